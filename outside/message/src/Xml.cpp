// Bounded XML reading and the record encoding shared by all messages.
#include "Xml.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <type_traits>

namespace message {
namespace detail {

namespace {

// Seconds from 1970 up to the year 3000: wider than any calendar needs and
// far inside QDateTime's range.
constexpr qint64 kMaxStamp = 32503680000LL;

// Chooses the text form by the exact static type. Whatever is not a QString, bool or int goes to
// timeText(), so a record field of a new type needs a branch here and in readValue().
template <class T>
QString valueText(const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("1") : QStringLiteral("0");
    else if constexpr (std::is_same_v<T, int>)
        return QString::number(value);
    else
        return timeText(value);
}

// Counterpart of valueText(). Strings are taken as they are, blanks included, while the other
// readers trim first.
template <class T>
bool readValue(const QString &text, T &out)
{
    if constexpr (std::is_same_v<T, QString>) {
        out = text;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        return readBool(text, out);
    } else if constexpr (std::is_same_v<T, int>) {
        return readInt(text, out);
    } else {
        return readTime(text, out);
    }
}

template <class R, class Visit>
void writeRecord(QXmlStreamWriter &xml, const QString &tag, const R &record, Visit visitFields)
{
    xml.writeStartElement(tag);
    // Called once per visited field, so empty values are written too and the elements follow the
    // visitor's order.
    visitFields(record, [&xml](const char *name, const auto &value) {
        xml.writeTextElement(QLatin1String(name), valueText(value));
    });
    xml.writeEndElement();
}

template <class R, class Visit>
bool readRecord(const XmlElement &element, R &out, QString &error, Visit visitFields)
{
    QHash<QString, const XmlElement *> byName;
    for (const auto &c : element.children)
        byName.insert(c->name, c.get());
    bool ok = true;
    visitFields(out, [&](const char *name, auto &value) {
        // The visitor cannot be stopped, so after a failure the remaining calls do nothing and
        // error keeps naming the first bad field. Fields read before it are already stored in out.
        if (!ok)
            return;
        const XmlElement *field = byName.value(QLatin1String(name));
        if (field && !readValue(field->text, value)) {
            ok = false;
            error = QStringLiteral("<%1> of <%2> does not read as its type").arg(QLatin1String(name), element.name);
        }
    });
    return ok;
}

} // namespace

const XmlElement *XmlElement::child(const QString &childName) const
{
    // Looks at direct children only. The result belongs to this tree and is valid as long as the
    // tree is.
    for (const auto &c : children)
        if (c->name == childName)
            return c.get();
    return nullptr;
}

std::unique_ptr<XmlElement> parseXml(const QByteArray &body, QString &error)
{
    QXmlStreamReader reader(body);
    std::unique_ptr<XmlElement> root;
    // The elements from the root down to the current one; its size is the depth. The raw pointers
    // stay good because the tree owns each element through a unique_ptr, and moving that does not
    // move the element.
    std::vector<XmlElement *> open;
    int elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            error = QStringLiteral("a document type declaration is refused");
            return nullptr;
        // Without this case a reference the reader leaves unresolved would fall to the default
        // branch and vanish from the text.
        case QXmlStreamReader::EntityReference:
            error = QStringLiteral("an entity reference is refused");
            return nullptr;
        case QXmlStreamReader::StartElement: {
            // Tested before the new element is opened: 16 levels pass, the 17th is refused.
            if (static_cast<int>(open.size()) >= kMaxDepth) {
                error = QStringLiteral("elements nested deeper than %1").arg(kMaxDepth);
                return nullptr;
            }
            if (++elements > kMaxElements) {
                error = QStringLiteral("more than %1 elements").arg(kMaxElements);
                return nullptr;
            }
            auto element = std::make_unique<XmlElement>();
            element->name = reader.name().toString();
            element->attributes = reader.attributes();
            XmlElement *raw = element.get();
            if (open.empty())
                root = std::move(element);
            else
                open.back()->children.push_back(std::move(element));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Appended, since one element's text can arrive in several pieces, for example around
            // a child. Text outside the root is dropped.
            if (!open.empty())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    // The loop also ends on an error, so a truncated body leaves a partial tree here, which is
    // discarded.
    if (reader.hasError()) {
        error = QStringLiteral("malformed XML: %1").arg(reader.errorString());
        return nullptr;
    }
    if (!root) {
        error = QStringLiteral("no XML element");
        return nullptr;
    }
    return root;
}

bool readInt(const QString &text, int &out)
{
    bool ok = false;
    // Goes through a local value so that out is untouched on failure. Trailing characters and
    // overflow both fail.
    const int value = text.trimmed().toInt(&ok, 10);
    if (ok)
        out = value;
    return ok;
}

bool readInt64(const QString &text, qint64 &out)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (ok)
        out = value;
    return ok;
}

bool readBool(const QString &text, bool &out)
{
    const QString t = text.trimmed();
    // The comparison is case-sensitive: "true" reads, "True" does not.
    if (t == QLatin1String("1") || t == QLatin1String("true"))
        out = true;
    else if (t == QLatin1String("0") || t == QLatin1String("false"))
        out = false;
    else
        return false;
    return true;
}

bool readTime(const QString &text, QDateTime &out)
{
    const QString t = text.trimmed();
    // Mirrors timeText(), which writes a null time as empty text, so null survives a round trip.
    if (t.isEmpty()) {
        out = QDateTime();
        return true;
    }
    qint64 stamp = 0;
    // Both ends of the range are allowed; -5 is refused. As in the other readers, out changes only
    // on success.
    if (!readInt64(t, stamp) || stamp < 0 || stamp > kMaxStamp)
        return false;
    out = QDateTime::fromSecsSinceEpoch(stamp);
    return true;
}

QString timeText(const QDateTime &time)
{
    return time.isValid() ? QString::number(time.toSecsSinceEpoch()) : QString();
}

void writeCalendar(QXmlStreamWriter &xml, const CalendarData &calendar)
{
    // The lambda wraps visitCalendarFields in a single object that writeRecord() can call with its
    // own visitor.
    writeRecord(xml, QStringLiteral("calendar"), calendar,
                [](const CalendarData &r, auto &&v) { visitCalendarFields(r, v); });
}

void writeAction(QXmlStreamWriter &xml, const CalendarActionData &action)
{
    writeRecord(xml, QStringLiteral("action"), action,
                [](const CalendarActionData &r, auto &&v) { visitActionFields(r, v); });
}

bool readCalendar(const XmlElement &element, CalendarData &out, QString &error)
{
    if (!readRecord(element, out, error, [](CalendarData &r, auto &&v) { visitCalendarFields(r, v); }))
        return false;
    // Checked after the fields are read; an empty labelId is allowed. Both failures set error,
    // which the calendar list reader depends on.
    if (!out.labelId.isEmpty() && !isCalendarGid(out.labelId)) {
        error = QStringLiteral("a calendar's labelId is not a gid");
        return false;
    }
    return true;
}

bool readAction(const XmlElement &element, CalendarActionData &out, QString &error)
{
    if (!readRecord(element, out, error, [](CalendarActionData &r, auto &&v) { visitActionFields(r, v); }))
        return false;
    // Either gid may be empty, but one that is given must pass isCalendarGid().
    if ((!out.actionGid.isEmpty() && !isCalendarGid(out.actionGid))
        || (!out.calendarGid.isEmpty() && !isCalendarGid(out.calendarGid))) {
        error = QStringLiteral("an event's gid is not a gid");
        return false;
    }
    return true;
}

} // namespace detail
} // namespace message
