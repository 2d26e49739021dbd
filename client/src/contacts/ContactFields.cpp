// The contact fields through the contacts facade.
#include "contacts/ContactFields.h"

#include "kelvane/IAddressBook.h"
#include "kelvane/IContactInfo.h"

#include <QCoreApplication>
#include <QDate>

namespace ContactFields {

namespace {

using Getter = QString (IContactInfo::*)(int);
using Setter = void (IContactInfo::*)(int, QString);

// The pair of facade methods behind one field. Its place in kAccess is the Field value, so a new
// field needs its row at the same position as in the enum. A null getter marks a field that read()
// handles in its own case, and a null setter one that write() handles before it looks at the
// table.
struct Access {
    Getter get;
    Setter set;
};

// Name and the first address go through these wrappers because their getters take a further
// argument and so do not fit the Getter type.
QString name(IContactInfo *c, int id) { return c->getContactName(id); }
QString email(IContactInfo *c, int id) { return c->getEmail1(id); }

// Field order; the two getters with a second (ignored) argument and the
// birthday are handled apart.
const Access kAccess[Count] = {
    {nullptr, &IContactInfo::setContactName},
    {nullptr, &IContactInfo::setEmail1},
    {&IContactInfo::getEmail2, &IContactInfo::setEmail2},
    {&IContactInfo::getEmail3, &IContactInfo::setEmail3},
    {&IContactInfo::getMobilePhone1, &IContactInfo::setMobilePhone1},
    {&IContactInfo::getMobilePhone2, &IContactInfo::setMobilePhone2},
    {&IContactInfo::getMobilePhone3, &IContactInfo::setMobilePhone3},
    {&IContactInfo::getFixedPhone1, &IContactInfo::setFixedPhone1},
    {&IContactInfo::getFixedPhone2, &IContactInfo::setFixedPhone2},
    {&IContactInfo::getFixedPhone3, &IContactInfo::setFixedPhone3},
    {&IContactInfo::getDepartment, &IContactInfo::setDepartment},
    {&IContactInfo::getFax, &IContactInfo::setFax},
    {&IContactInfo::getRemark, &IContactInfo::setRemark},
    {&IContactInfo::getCompanyName, &IContactInfo::setCompanyName},
    {&IContactInfo::getCompanyAddress, &IContactInfo::setCompanyAddress},
    {&IContactInfo::getSex, &IContactInfo::setSex},
    {nullptr, nullptr},
    {&IContactInfo::getQQ, &IContactInfo::setQQ},
    {&IContactInfo::getWeiBo, &IContactInfo::setWeiBo},
    {&IContactInfo::getHomeAddress, &IContactInfo::setHomeAddress},
};

// Shared by read(), write() and refusal(), so a birthday that is shown can be parsed again when
// the card is saved.
const char kDateFormat[] = "yyyy-MM-dd";

} // namespace

bool isAddress(int field)
{
    return field == Email1 || field == Email2 || field == Email3;
}

QStringList labels()
{
    QStringList out;
    for (const QString &label : IAddressBook::instance()->importableFields())
        out << label;
    return out;
}

// Three fields have their own case; the rest are looked up in kAccess. A field outside the enum
// gives an empty text.
QString read(int contactId, int field)
{
    IContactInfo *c = IContactInfo::instance();
    switch (field) {
    case Name:
        return name(c, contactId);
    case Email1:
        return email(c, contactId);
    case Birthday: {
        const QDateTime when = c->getBirthday(contactId);
        // An invalid date stands for no birthday and reads as empty text, which write() turns back
        // into an invalid date.
        return when.isValid() ? when.date().toString(QLatin1String(kDateFormat)) : QString();
    }
    default:
        // This check must come before the lookup, since field indexes the table directly. Name
        // itself never gets here, so the lower bound may exclude it.
        if (field <= Name || field >= Count)
            return QString();
        const Getter get = kAccess[field].get;
        return get ? (c->*get)(contactId) : QString();
    }
}

// Writes without judging the text: callers that want a reason for a bad value ask refusal() first.
// A field outside the enum is ignored.
void write(int contactId, int field, const QString &text)
{
    IContactInfo *c = IContactInfo::instance();
    if (field == Birthday) {
        const QDate date = QDate::fromString(text.trimmed(), QLatin1String(kDateFormat));
        // Text that is not a date clears the birthday just as empty text does. startOfDay gives
        // the first moment of that day, which also exists where a clock change skips midnight.
        c->setBirthday(contactId, date.isValid() ? QDateTime(date.startOfDay()) : QDateTime());
        return;
    }
    if (field < Name || field >= Count)
        return;
    const Setter set = kAccess[field].set;
    if (set)
        (c->*set)(contactId, text);
}

QString refusal(int field, const QString &text)
{
    // The text is judged without its outer spaces, so a field of spaces alone counts as empty and
    // is accepted.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    if (isAddress(field)) {
        const int at = t.indexOf(QLatin1Char('@'));
        // There must be exactly one @, neither first nor last, and no space inside. "a@b" passes
        // with the @ at 1 of 3 characters; "@b" fails at position 0, and "a@" fails because 1 is
        // the last position.
        if (at <= 0 || at == t.size() - 1 || t.count(QLatin1Char('@')) != 1 || t.contains(QLatin1Char(' ')))
            return QCoreApplication::translate("ContactCard", "An e-mail address needs one \"@\" between its name and its domain.");
    }
    if (field == Birthday && !QDate::fromString(t, QLatin1String(kDateFormat)).isValid())
        return QCoreApplication::translate("ContactCard", "A birthday is written as year-month-day, e.g. 1990-05-31.");
    return QString();
}

// Replaces character by character, so the length stays the same: a CR LF pair becomes two spaces.
// Tabs and the Unicode line and paragraph separators are replaced too.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029)
            || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return out;
}

} // namespace ContactFields
