// Requests and responses of the web API: URLs, packing and bounded unpacking.
#include "message/Message.h"

#include "Xml.h"

#include <QIODevice>
#include <QXmlStreamWriter>

using message::detail::XmlElement;
namespace xml = message::detail;

// Turns typed web API requests into a URL and a <request> XML body, and an XML answer back into
// typed fields. A request supplies path(), used both as the tail of the URL and as the name
// attribute, and writeFields() for the body; Request::respond() makes the response object that
// fits it. Respond::unpack() then drives the answer: it resets the object, bounds and parses the
// body, checks the root and <code>, and calls readFields() on success. A readFields() may stop
// half way, because unpack() calls clearFields() after a failure. The reason for a failure travels
// through m_error, set by fail().
Message::~Message() = default;

// ---- Request

QUrl Request::url(const QString &host, int port, const QString &prefix) const
{
    // Port 0 is accepted and means that no port is named. An invalid QUrl is the error result here
    // and below.
    if (host.isEmpty() || port < 0 || port > 65535)
        return QUrl();
    QUrl u;
    // The port alone picks the scheme: 443 gives https, 8080 gives http with the port spelled out.
    u.setScheme(port == 443 ? QStringLiteral("https") : QStringLiteral("http"));
    // StrictMode refuses forbidden characters instead of repairing them, so "bad host/x" leaves no
    // usable host and the next check returns.
    u.setHost(host, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return QUrl();
    if (port != 0 && port != 80 && port != 443)
        u.setPort(port);
    QString p = QStringLiteral("/");
    QString inner = prefix.trimmed();
    // Slashes go from both ends so that the joins below add exactly one: "/webmail/" becomes
    // "webmail" and the path "/webmail/api/login". A prefix of slashes alone counts as empty.
    while (inner.startsWith(QLatin1Char('/')))
        inner.remove(0, 1);
    while (inner.endsWith(QLatin1Char('/')))
        inner.chop(1);
    if (!inner.isEmpty())
        p += inner + QLatin1Char('/');
    p += QStringLiteral("api/") + path();
    // DecodedMode takes a percent sign as a literal character, so the prefix must not arrive
    // percent-encoded.
    u.setPath(p, QUrl::DecodedMode);
    return u.isValid() ? u : QUrl();
}

bool Request::pack(QIODevice *out) const
{
    if (!out || !out->isWritable())
        return false;
    QXmlStreamWriter writer(out);
    // Set before the declaration is written, because writeStartDocument() puts the encoding's name
    // into it.
    writer.setCodec("UTF-8");
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("request"));
    writer.writeAttribute(QStringLiteral("name"), path());
    writeFields(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    // The writer remembers a failed write to the device, so one check at the end covers the whole
    // body.
    return !writer.hasError();
}

QSharedPointer<Respond> Request::respond(const QSharedPointer<Request> &request)
{
    // A null request gives a null response, which the caller has to check for.
    if (!request)
        return {};
    QSharedPointer<Respond> r = request->createRespond();
    // The response keeps its request, so desc() and callers can later tell what was asked.
    if (r)
        r->m_request = request;
    return r;
}

QString Request::desc() const
{
    return QStringLiteral("request %1").arg(path());
}

// ---- Respond

bool Respond::unpack(const QByteArray &body)
{
    // Everything is reset before the first check, so an object that is unpacked again shows
    // nothing of its former answer. BadAnswer stands until a code has been read, and the early
    // returns below rely on that.
    clearFields();
    m_result = BadAnswer;
    m_error.clear();
    if (body.size() > kMaxBody)
        return fail(QStringLiteral("answer larger than %1 bytes").arg(kMaxBody));
    QString error;
    std::unique_ptr<XmlElement> root = xml::parseXml(body, error);
    if (!root)
        return fail(error);
    if (root->name != QLatin1String("response"))
        return fail(QStringLiteral("the answer is not a <response>"));
    const XmlElement *code = root->child(QStringLiteral("code"));
    int value = 0;
    if (!code || !xml::readInt(code->text, value))
        return fail(QStringLiteral("the answer has no readable <code>"));
    // The service's own text is kept whether the code is a success or not; a later fail() replaces
    // it.
    if (const XmlElement *text = root->child(QStringLiteral("error")))
        m_error = text->text;
    // A refusal is still a well-formed answer: its code becomes the result, so code 3 gives result
    // 3, and the fields stay cleared without being read.
    if (value != Success) {
        m_result = value;
        return false;
    }
    // Some fields may be stored already when a later one fails, so they are cleared again. The
    // reason given to fail() stays in m_error.
    if (!readFields(*root)) {
        clearFields();
        m_result = BadAnswer;
        return false;
    }
    m_result = Success;
    return true;
}

bool Respond::unpack(QIODevice *body)
{
    // Does the same reset as the other overload, so a reused object keeps no old fields when there
    // is no device to read.
    if (!body || !body->isReadable()) {
        clearFields();
        m_result = BadAnswer;
        return fail(QStringLiteral("no answer body"));
    }
    // Asks for one byte beyond the cap, so an oversized body arrives as kMaxBody + 1 bytes and
    // fails the size check, instead of being cut to a length that passes it.
    return unpack(body->read(kMaxBody + 1));
}

// Returns false so that a reader can end with a single return statement. It leaves m_result alone;
// unpack() looks after that.
bool Respond::fail(const QString &why)
{
    m_error = why;
    return false;
}

QString Respond::desc() const
{
    return QStringLiteral("respond %1 of %2").arg(m_result).arg(m_request ? m_request->desc() : QStringLiteral("no request"));
}

namespace {

// Only looks the child up. The caller decides whether null is an error, and <modifyTime>, for one,
// may be absent.
const XmlElement *required(const XmlElement &parent, const char *name)
{
    return parent.child(QLatin1String(name));
}

// The items of an optional list element; false when there are too many.
template <class F>
bool forEachItem(const XmlElement &parent, const char *list, const char *item, F f)
{
    const XmlElement *l = parent.child(QLatin1String(list));
    if (!l)
        return true;
    int n = 0;
    for (const auto &c : l->children) {
        // Children of another name are skipped and do not count towards the bound.
        if (c->name != QLatin1String(item))
            continue;
        // Counted before the item is handled: item 10000 is still passed to f, item 10001 ends the
        // walk. False can also come from f, so a caller that wants to tell the two apart needs an
        // error text set by f.
        if (++n > xml::kMaxListItems)
            return false;
        if (!f(*c))
            return false;
    }
    return true;
}

// An empty list still writes its outer element, with no items in it.
void writeList(QXmlStreamWriter &w, const char *list, const char *item, const QStringList &values)
{
    w.writeStartElement(QLatin1String(list));
    for (const QString &v : values)
        w.writeTextElement(QLatin1String(item), v);
    w.writeEndElement();
}

} // namespace

// ---- Login

QString LoginRequest::path() const { return QStringLiteral("login"); }

QString LoginRequest::desc() const
{
    // Names the address but not the password, as this text may end up in a log.
    return QStringLiteral("LoginRequest %1").arg(address);
}

void LoginRequest::writeFields(QXmlStreamWriter &w) const
{
    w.writeTextElement(QStringLiteral("address"), address);
    w.writeTextElement(QStringLiteral("password"), password);
}

// This pairing decides which type Request::respond() hands out, and so which readFields() sees the
// answer.
QSharedPointer<Respond> LoginRequest::createRespond() const { return QSharedPointer<LoginRespond>::create(); }

bool LoginRespond::readFields(const XmlElement &r)
{
    const XmlElement *n = required(r, "name");
    const XmlElement *c = required(r, "cookie");
    // Presence is what counts: an empty <name> or <cookie> passes. Both are checked before either
    // is stored.
    if (!n || !c)
        return fail(QStringLiteral("a login answer needs <name> and <cookie>"));
    name = n->text;
    cookie = c->text;
    return true;
}

void LoginRespond::clearFields()
{
    name.clear();
    cookie.clear();
}

// ---- Calendar list

QString CalendarListRequest::path() const { return QStringLiteral("calendar/list"); }
// Nothing to add: the name attribute written by pack() is the whole request.
void CalendarListRequest::writeFields(QXmlStreamWriter &) const {}
QSharedPointer<Respond> CalendarListRequest::createRespond() const { return QSharedPointer<CalendarListRespond>::create(); }

bool CalendarListRespond::readFields(const XmlElement &r)
{
    QString error;
    // Builds the item handler for one target list. The handler holds references to that list and
    // to the local error, so it must not outlive this call.
    auto readInto = [&](QList<QSharedPointer<CalendarData>> &out) {
        return [&out, &error](const XmlElement &e) {
            auto c = QSharedPointer<CalendarData>::create();
            if (!xml::readCalendar(e, *c, error))
                return false;
            out.append(c);
            return true;
        };
    };
    // Each list has its own bound of kMaxListItems. readCalendar() sets error whenever it fails,
    // so an empty error here means that the count was exceeded.
    if (!forEachItem(r, "calendars", "calendar", readInto(calendars))
        || !forEachItem(r, "shared", "calendar", readInto(shared)))
        return fail(error.isEmpty() ? QStringLiteral("too many calendars") : error);
    return true;
}

void CalendarListRespond::clearFields()
{
    calendars.clear();
    shared.clear();
}

// ---- Calendar create, modify, delete

QString CalendarCreateRequest::path() const { return QStringLiteral("calendar/create"); }
QString CalendarCreateRequest::desc() const { return QStringLiteral("CalendarCreateRequest %1").arg(calendar.name); }
void CalendarCreateRequest::writeFields(QXmlStreamWriter &w) const { xml::writeCalendar(w, calendar); }
QSharedPointer<Respond> CalendarCreateRequest::createRespond() const { return QSharedPointer<CalendarCreateRespond>::create(); }

bool CalendarCreateRespond::readFields(const XmlElement &r)
{
    const XmlElement *g = required(r, "gid");
    // Blanks around the number are tolerated: " 123456789012 " is stored as "123456789012", while
    // "12a" is refused.
    if (!g || !isCalendarGid(g->text.trimmed()))
        return fail(QStringLiteral("a create answer needs a decimal <gid>"));
    gid = g->text.trimmed();
    return true;
}

void CalendarCreateRespond::clearFields() { gid.clear(); }

QString CalendarModifyRequest::path() const { return QStringLiteral("calendar/modify"); }
QString CalendarModifyRequest::desc() const { return QStringLiteral("CalendarModifyRequest %1").arg(calendar.labelId); }
// Same body element as a create request; the path tells the two apart.
void CalendarModifyRequest::writeFields(QXmlStreamWriter &w) const { xml::writeCalendar(w, calendar); }
QSharedPointer<Respond> CalendarModifyRequest::createRespond() const { return QSharedPointer<CalendarModifyRespond>::create(); }

QString CalendarDeleteRequest::path() const { return QStringLiteral("calendar/delete"); }
QString CalendarDeleteRequest::desc() const { return QStringLiteral("CalendarDeleteRequest %1").arg(gid); }
void CalendarDeleteRequest::writeFields(QXmlStreamWriter &w) const { w.writeTextElement(QStringLiteral("gid"), QString::number(gid)); }
QSharedPointer<Respond> CalendarDeleteRequest::createRespond() const { return QSharedPointer<CalendarDeleteRespond>::create(); }

// ---- Events

QString CalendarActionCreateRequest::path() const { return QStringLiteral("calendar/action/create"); }
QString CalendarActionCreateRequest::desc() const { return QStringLiteral("CalendarActionCreateRequest %1").arg(action.calendarGid); }
void CalendarActionCreateRequest::writeFields(QXmlStreamWriter &w) const { xml::writeAction(w, action); }
QSharedPointer<Respond> CalendarActionCreateRequest::createRespond() const { return QSharedPointer<CalendarActionCreateRespond>::create(); }

bool CalendarActionCreateRespond::readFields(const XmlElement &r)
{
    const XmlElement *n = required(r, "seqNo");
    // The number must be there and fit an int, so "7x" and 99999999999 both fail.
    if (!n || !xml::readInt(n->text, seqNo))
        return fail(QStringLiteral("an event create answer needs a numeric <seqNo>"));
    const XmlElement *c = required(r, "createTime");
    const XmlElement *m = required(r, "modifyTime");
    // Either time may be missing and then stays null from clearFields(). An empty element also
    // reads as null; a time that is present but unreadable fails the answer.
    if ((c && !xml::readTime(c->text, createTime)) || (m && !xml::readTime(m->text, modifyTime)))
        return fail(QStringLiteral("an event create answer has a time that does not read"));
    return true;
}

void CalendarActionCreateRespond::clearFields()
{
    seqNo = 0;
    createTime = QDateTime();
    modifyTime = QDateTime();
}

QString CalendarActionUpdateRequest::path() const { return QStringLiteral("calendar/action/update"); }
QString CalendarActionUpdateRequest::desc() const { return QStringLiteral("CalendarActionUpdateRequest %1").arg(action.serverNumber); }
void CalendarActionUpdateRequest::writeFields(QXmlStreamWriter &w) const { xml::writeAction(w, action); }
QSharedPointer<Respond> CalendarActionUpdateRequest::createRespond() const { return QSharedPointer<CalendarActionUpdateRespond>::create(); }

bool CalendarActionUpdateRespond::readFields(const XmlElement &r)
{
    const XmlElement *m = required(r, "modifyTime");
    if (m && !xml::readTime(m->text, modifyTime))
        return fail(QStringLiteral("an event update answer has a time that does not read"));
    return true;
}

void CalendarActionUpdateRespond::clearFields() { modifyTime = QDateTime(); }

QString CalendarActionDeleteRequest::path() const { return QStringLiteral("calendar/action/delete"); }
QString CalendarActionDeleteRequest::desc() const { return QStringLiteral("CalendarActionDeleteRequest %1").arg(seqNos.join(QLatin1Char(','))); }
void CalendarActionDeleteRequest::writeFields(QXmlStreamWriter &w) const { writeList(w, "seqNos", "seqNo", seqNos); }
QSharedPointer<Respond> CalendarActionDeleteRequest::createRespond() const { return QSharedPointer<CalendarActionDeleteRespond>::create(); }

// ---- Synchronisation

QString CalendarSyncRequest::path() const { return QStringLiteral("calendar/sync"); }
QString CalendarSyncRequest::desc() const { return QStringLiteral("CalendarSyncRequest %1").arg(calendarGid); }

void CalendarSyncRequest::writeFields(QXmlStreamWriter &w) const
{
    // A null time is sent as an empty <time> element, not left out.
    w.writeTextElement(QStringLiteral("time"), xml::timeText(time));
    w.writeTextElement(QStringLiteral("calendarGid"), calendarGid);
    w.writeTextElement(QStringLiteral("flag"), QString::number(flag));
    w.writeTextElement(QStringLiteral("syncToken"), syncToken);
}

QSharedPointer<Respond> CalendarSyncRequest::createRespond() const { return QSharedPointer<CalendarSyncRespond>::create(); }

bool CalendarSyncRespond::readFields(const XmlElement &r)
{
    const XmlElement *t = required(r, "token");
    // The token is the one mandatory part; without <deleted> or <changed> those collections stay
    // empty.
    if (!t)
        return fail(QStringLiteral("a sync answer needs a <token>"));
    token = t->text;
    bool ok = forEachItem(r, "deleted", "gid", [this](const XmlElement &e) {
        const QString gid = e.text.trimmed();
        if (!isCalendarGid(gid))
            return false;
        deletedGids.append(gid);
        return true;
    });
    // Skipped once the deleted list has failed, so ok keeps the first failure.
    ok = ok && forEachItem(r, "changed", "gid", [this](const XmlElement &e) {
        const QString gid = e.text.trimmed();
        QDateTime modified;
        // A missing modifyTime attribute yields an empty string, which readTime() accepts as a
        // null time. The gid then counts as changed at an unknown time.
        if (!isCalendarGid(gid) || !xml::readTime(e.attributes.value(QStringLiteral("modifyTime")).toString(), modified))
            return false;
        changedGids.insert(gid, modified);
        return true;
    });
    if (!ok)
        return fail(QStringLiteral("a sync answer holds a gid or time that does not read, or too many"));
    return true;
}

void CalendarSyncRespond::clearFields()
{
    deletedGids.clear();
    changedGids.clear();
    token.clear();
}

QString CalendarActionRequest::path() const { return QStringLiteral("calendar/actions"); }
QString CalendarActionRequest::desc() const { return QStringLiteral("CalendarActionRequest %1 (%2 events)").arg(calendarGid).arg(gids.size()); }

void CalendarActionRequest::writeFields(QXmlStreamWriter &w) const
{
    writeList(w, "gids", "gid", gids);
    w.writeTextElement(QStringLiteral("calendarGid"), calendarGid);
    w.writeTextElement(QStringLiteral("newToken"), newToken);
    w.writeTextElement(QStringLiteral("oldToken"), oldToken);
}

QSharedPointer<Respond> CalendarActionRequest::createRespond() const { return QSharedPointer<CalendarActionRespond>::create(); }

bool CalendarActionRespond::readFields(const XmlElement &r)
{
    QString error;
    const bool ok = forEachItem(r, "actions", "action", [this, &error](const XmlElement &e) {
        auto a = QSharedPointer<CalendarActionData>::create();
        // On failure the events appended so far remain in actions until unpack() clears them.
        if (!xml::readAction(e, *a, error))
            return false;
        actions.append(a);
        return true;
    });
    // readAction() names its own failure in error; if that is empty, the list was too long.
    if (!ok)
        return fail(error.isEmpty() ? QStringLiteral("too many events") : error);
    return true;
}

void CalendarActionRespond::clearFields() { actions.clear(); }
