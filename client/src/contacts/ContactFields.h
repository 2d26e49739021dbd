#pragma once
// The 20 text fields of a local contact, in the contact table's order (the
// order of IAddressBook::importableFields): how the page reads and writes
// each through the contacts facade. The labels are the address book's own
// (IAddressBook::importableFields), so the card, the import's mapping and the
// export's header name a field alike.

#include <QString>
#include <QStringList>

namespace ContactFields {

enum Field {
    Name = 0,
    Email1,
    Email2,
    Email3,
    Mobile1,
    Mobile2,
    Mobile3,
    Phone1,
    Phone2,
    Phone3,
    Department,
    Fax,
    Remark,
    Company,
    CompanyAddress,
    Sex,
    Birthday,
    QQ,
    WeiBo,
    HomeAddress,
    Count
};

// Whether the field holds an e-mail address (Email1..Email3).
bool isAddress(int field);
// The labels of the fields, in Field order.
QStringList labels();
// A field's text; a birthday as "yyyy-MM-dd" (empty when none).
QString read(int contactId, int field);
// Writes a field; a birthday from "yyyy-MM-dd" (empty clears it).
void write(int contactId, int field, const QString &text);
// Whether a text is acceptable for the field: an address needs an "@" with
// text on both sides, a birthday must be a date; empty is always acceptable.
// The reason when not, else empty.
QString refusal(int field, const QString &text);
// A text shown in a list cell or on one line: line breaks become spaces.
QString oneLine(const QString &text);

} // namespace ContactFields
