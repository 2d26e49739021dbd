// The address-book operator: roster export rows and roster import.

#include "ribbonet/CABdbOperator.h"

#include "ABRows.h"
#include "OperatorPrivate.h"
#include "../roster/RosterText.h"

#include "base/CTrans.h"

namespace {

// The fields an import reads besides the name, in the order it fills them.
const abrows::ContactTextField *const *importFields()
{
    return abrows::kRosterFields + 1;
}
constexpr int kImportFieldCount = 19;

// Cells of one import row, located through the request's field-column map.
class ImportRow {
public:
    ImportRow(const std::map<std::string, int> &columns, std::vector<std::string> &cells)
        : m_columns(columns), m_cells(cells)
    {
    }

    bool mapped(const char *field) const { return m_columns.count(field) != 0; }
    // The field is mapped and this row is long enough to hold its cell.
    bool hasCell(const char *field) const
    {
        const auto it = m_columns.find(field);
        return it != m_columns.end() && static_cast<unsigned>(it->second) < m_cells.size();
    }
    std::string &cell(const char *field) { return m_cells[static_cast<unsigned>(m_columns.find(field)->second)]; }
    std::string value(const char *field) { return hasCell(field) ? cell(field) : std::string(); }
    // Takes a cell's text and leaves the cell empty.
    std::string take(const char *field)
    {
        if (!hasCell(field))
            return std::string();
        std::string text;
        text.swap(cell(field));
        return text;
    }

private:
    const std::map<std::string, int> &m_columns;
    std::vector<std::string> &m_cells;
};

constexpr const char *kMail1 = "ContactMailAddress";
constexpr const char *kMail2 = "ContactMailAddress2";
constexpr const char *kMail3 = "ContactMailAddress3";

// Moves the row's later addresses up to fill an empty first one. False when
// the row has no address at all.
bool settleAddress(ImportRow &row, std::string &address)
{
    address = row.cell(kMail1);
    if (address.empty()) {
        if (row.mapped(kMail2)) {
            address = row.take(kMail2);
            if (!address.empty()) {
                if (row.hasCell(kMail3))
                    row.cell(kMail2) = row.take(kMail3);
            } else if (row.mapped(kMail3)) {
                address = row.take(kMail3);
            }
        } else if (row.mapped(kMail3)) {
            address = row.take(kMail3);
        }
        if (address.empty())
            return false;
    }
    row.cell(kMail1) = address;
    return true;
}

// The name of a row without one: the part of its address before the "@", the
// part after it when the address starts with one, or the whole address.
std::string nameFromAddress(const std::string &address)
{
    const size_t at = address.find('@');
    if (at == std::string::npos)
        return address;
    if (at == 0)
        return address.substr(1);
    return address.substr(0, at);
}

} // namespace

bool CABdbOperator::getLocalABFeild(QVector<QString> &fields)
{
    return guarded("getLocalABFeild", false, [&] {
        auto tx = d->read();
        if (!tx.commit())
            return false;
        for (const abrows::ContactTextField *field : abrows::kRosterFields)
            fields.append(CTrans::StdString2QString(field->name));
        return true;
    });
}

bool CABdbOperator::getLocalABContantByFolderid(const int &folder, QVector<QString> &rows,
                                                const std::set<std::string> &fields)
{
    return guarded("getLocalABContantByFolderid", false, [&] {
        std::vector<const abrows::ContactTextField *> chosen;
        std::string columns;
        for (const abrows::ContactTextField *field : abrows::kRosterFields) {
            if (fields.count(field->name)) {
                chosen.push_back(field);
                columns += columns.empty() ? "" : ", ";
                columns += field->name;
            }
        }
        auto tx = d->read();
        std::string sql = "SELECT " + (chosen.empty() ? std::string("ContactID") : columns)
            + " FROM CContactInfoTb WHERE ";
        sql += folder == 0 ? "accountid=?" : abrows::kInFolder;
        sql += " ORDER BY ContactName COLLATE GB18030, ContactID";
        auto st = tx.query(sql, folder);
        while (st.next()) {
            // A row needs at least one chosen field.
            if (chosen.empty())
                return false;
            std::string line;
            for (size_t i = 0; i < chosen.size(); ++i) {
                if (i)
                    line += ',';
                line += quoteExportCell(st.get<std::string>(static_cast<int>(i)));
            }
            rows.append(CTrans::StdString2QString_local(line));
        }
        return tx.commit();
    });
}

// Renders the chosen text columns as they are stored, keys included, with no
// quoting. Nothing calls it; the export proper is getLocalABContantByFolderid.
bool CABdbOperator::exportString(const CContactInfoTb &record, const std::set<std::string> &fields,
                                 QVector<QString> &rows)
{
    std::string line;
    bool any = false;
    for (const abrows::ContactTextField &field : abrows::kContactTextFields) {
        if (!fields.count(field.name))
            continue;
        if (any)
            line += ',';
        line += record.*field.member;
        any = true;
    }
    if (!any)
        return false;
    rows.append(CTrans::StdString2QString(line));
    return true;
}

bool CABdbOperator::getFolderRef(const int &folder, int &folderRef)
{
    return guarded("getFolderRef", false, [&] {
        auto tx = d->read();
        readFirst(tx, folderRef, "SELECT id FROM CFolderInfoTb WHERE id=? AND folderType=0", folder);
        return tx.commit();
    });
}

bool CABdbOperator::importRoster(sImportRostrTag &request, std::multimap<QString, eImportRosterFailCode> &failures)
{
    int target = 0;
    if (!getFolderRef(request.folderId, target) || target == 0)
        return false;
    return guarded("importRoster", false, [&] {
        auto tx = d->write();
        // The folder may have gone since it was looked up.
        if (!abrows::folderExists(tx, target))
            return false;

        CContactInfoTb blank;
        blank.dept_id.push_back(target);
        blank.folderRef = target;
        const bool overwriteAllowed = request.importType == eImportOverwrite;

        for (auto &numbered : request.rows) {
            ImportRow row(request.fieldColumns, numbered.second);
            const std::string nameCell = row.value("ContactName");
            auto fail = [&](eImportRosterFailCode code) {
                failures.emplace(CTrans::StdString2QString_local(nameCell), code);
            };

            CContactInfoTb target = blank;
            bool overwrite = false;
            if (row.hasCell(kMail1)) {
                std::string address;
                if (!settleAddress(row, address)) {
                    fail(eImportNoAddress);
                    continue;
                }
                int stored = 0;
                readFirst(tx, stored,
                          "SELECT ContactID FROM CContactInfoTb WHERE ContactMailAddress=? ORDER BY ContactID LIMIT 1",
                          address);
                if (stored && !overwriteAllowed) {
                    fail(eImportExists);
                    continue;
                }
                bool corporate = false;
                {
                    auto st = tx.query("SELECT 1 FROM CUserTb WHERE email=? LIMIT 1", address);
                    corporate = st.next();
                }
                if (!tx.ok())
                    return false;
                if (corporate) {
                    fail(eImportCorporate);
                    continue;
                }
                if (stored) {
                    if (!abrows::readContact(tx, stored, target))
                        return false;
                    const std::string folderName = target.folderName;
                    for (const abrows::ContactTextField &field : abrows::kContactTextFields)
                        (target.*field.member).clear();
                    target.folderName = folderName;
                    overwrite = true;
                }
            }

            for (int i = 0; i < kImportFieldCount; ++i) {
                const abrows::ContactTextField *field = importFields()[i];
                target.*field->member = collapseDoubledQuotes(row.value(field->name));
            }
            target.ContactName = nameCell.empty() ? nameFromAddress(target.ContactMailAddress) : nameCell;
            // With neither a name nor an address there is nothing to file the
            // row under.
            if (target.ContactName.empty()) {
                fail(eImportNoAddress);
                continue;
            }
            d->setKeys(target);
            target.ContactNameFirst = PinyinTable::nameFirst(target.ContactShortPinyin);

            const bool written = overwrite ? abrows::updateContactTexts(tx, target) : abrows::insertContact(tx, target);
            if (!written || !tx.precommit())
                return false;
            ++request.importedCount;
        }
        return tx.commit();
    });
}
