/*
 * Imports contacts from comma-separated files into the local address book and exports them again,
 * and lists the fields and folders a caller can choose from. The table kFields links database
 * field names to label keys; the label map built from it turns the labels the user sees back into
 * field names in both directions of transfer. An import reads the whole file, matches header cells
 * to fields, hands all rows to the address-book operator in one request and then reports the
 * result. An export fetches finished rows from the operator, puts a header before them and
 * replaces the target file only when all was written.
 */
#include "kelvane/IAddressBook.h"

#include "contacts/CAddressBookCache.h"
#include "contacts/ContactsCsv.h"
#include "kelvane/IContactInfo.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "ribbonet/ribbonet.h"

#include <QObject>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>

#include <set>

IAddressBook *IAddressBook::s_instance = nullptr;
QMap<QString, QString> IAddressBook::m_sUIField2dbField;

namespace {

// One row of the field table: the database field name and the key under which its label is
// translated.
struct FieldKey {
    const char *field;
    const char *key;
};

// The importable and exportable contact fields with their label keys.
const FieldKey kFields[] = {
    {"ContactName", QT_TRANSLATE_NOOP("QObject", "rosterName")},
    {"ContactMailAddress", QT_TRANSLATE_NOOP("QObject", "rosterEmail")},
    {"ContactMailAddress2", QT_TRANSLATE_NOOP("QObject", "rosterEmail2")},
    {"ContactMailAddress3", QT_TRANSLATE_NOOP("QObject", "rosterEmail3")},
    {"ContactPhoneNum", QT_TRANSLATE_NOOP("QObject", "rosterPhoneNum")},
    {"ContactPhoneNum2", QT_TRANSLATE_NOOP("QObject", "rosterPhoneNum2")},
    {"ContactPhoneNum3", QT_TRANSLATE_NOOP("QObject", "rosterPhoneNum3")},
    {"ContactTelNo", QT_TRANSLATE_NOOP("QObject", "rosterTelNo")},
    {"ContactTelNo2", QT_TRANSLATE_NOOP("QObject", "rosterTelNo2")},
    {"ContactTelNo3", QT_TRANSLATE_NOOP("QObject", "rosterTelNo3")},
    {"ContactDpm_Job", QT_TRANSLATE_NOOP("QObject", "rosterDpm_Job")},
    {"FaxNo", QT_TRANSLATE_NOOP("QObject", "rosterFax")},
    {"Mark", QT_TRANSLATE_NOOP("QObject", "rosterMark")},
    {"companyName", QT_TRANSLATE_NOOP("QObject", "rosterCompanyName")},
    {"companyAdd", QT_TRANSLATE_NOOP("QObject", "rosterCompanyAdd")},
    {"sex", QT_TRANSLATE_NOOP("QObject", "rostrSex")},
    {"Birthday", QT_TRANSLATE_NOOP("QObject", "rosterBirthday")},
    {"QQNo", QT_TRANSLATE_NOOP("QObject", "QQ")},
    {"BlogNo", QT_TRANSLATE_NOOP("QObject", "rosterBlogNo")},
    {"HomeAddress", QT_TRANSLATE_NOOP("QObject", "rosterHomeAddress")},
};

// Filled once, with the labels of the language active at that moment; later calls return at once.
// Import and export must call it before they look up a label, since the map starts empty.
void fillLabelToField(QMap<QString, QString> &map)
{
    if (!map.isEmpty())
        return;
    for (const FieldKey &f : kFields)
        map.insert(QObject::tr(f.key), QString::fromLatin1(f.field));
}

// The result lives on this function's stack and is passed by address, so a receiver must copy what
// it wants to keep. For an import, count is the number of stored contacts; the export uses the
// same member as a status, 0 for success and 1 for failure.
void postImportResult(int code, int count, std::multimap<QString, eImportRosterFailCode> failures = {})
{
    RosterImportResult result;
    result.count = count;
    result.failures = std::move(failures);
    ExecNotify(kNotifyContactsFile, code, &result);
}

} // namespace

IAddressBook *IAddressBook::instance()
{
    if (!s_instance)
        s_instance = new IAddressBook;
    return s_instance;
}

IAddressBook::IAddressBook()
    : m_operator(CAddressBookCache::local())
{
}

IAddressBook::~IAddressBook() = default;

// Reads the header only, but readFile still loads and decodes the whole file, so its size and
// charset checks apply here too. A file without records returns true and leaves fields as it was.
bool IAddressBook::getFileFirstLine(const QString &path, const QString &charset,
                                    QVector<QString> &fields) const
{
    QVector<ContactsCsv::Record> records;
    if (ContactsCsv::readFile(path, charset, records, true) != ContactsCsv::ReadStatus::Ok)
        return false;
    if (!records.isEmpty())
        fields = records.front().cells;
    return true;
}

QVector<QString> IAddressBook::fileFields(const QString &path) const
{
    return fileFields(path, QString());
}

// The result of getFileFirstLine is dropped: a file that cannot be read and a file without records
// both give an empty list.
QVector<QString> IAddressBook::fileFields(const QString &path, const QString &charset) const
{
    QVector<QString> fields;
    getFileFirstLine(path, charset, fields);
    return fields;
}

QVector<QString> IAddressBook::importableFields() const
{
    static QMap<QString, QString> fieldToLabel;
    static QVector<QString> labels;
    // The labels are kept after the first call that finds some; an empty result is not kept, so
    // the next call asks the operator again.
    if (labels.isEmpty()) {
        if (fieldToLabel.isEmpty()) {
            for (const FieldKey &f : kFields)
                fieldToLabel.insert(QString::fromLatin1(f.field), QObject::tr(f.key));
        }
        QVector<QString> fields;
        m_operator->getLocalABFeild(fields);
        for (const QString &field : fields) {
            // The operator sets the order and kFields the choice: a field without a row in the
            // table has no label and is left out.
            const auto it = fieldToLabel.constFind(field);
            if (it != fieldToLabel.constEnd())
                labels.append(it.value());
        }
    }
    return labels;
}

QVector<int> IAddressBook::importableGroupFolders() const
{
    QVector<int> ids;
    m_operator->getAllFolderid(ids, 1);
    return ids;
}

QVector<int> IAddressBook::exportableGroupFolders() const
{
    QVector<int> ids;
    m_operator->getAllFolderid(ids, 0);
    return ids;
}

int IAddressBook::import(const QString &path, QVector<std::pair<QString, QString>> mapping,
                         int folder, eImportRosterType type)
{
    return importWith(path, mapping, folder, type, QString());
}

int IAddressBook::import(const QString &path, QVector<std::pair<QString, QString>> mapping,
                         int folder, eImportRosterType type, const QString &charset)
{
    return importWith(path, mapping, folder, type, charset);
}

// Both import overloads end here. Each way out posts kContactsImported once, so a listener that
// waits for the end of an import is told of failures as well. Returns 0 when the operator reports
// success, else 1.
int IAddressBook::importWith(const QString &path,
                             const QVector<std::pair<QString, QString>> &mapping, int folder,
                             eImportRosterType type, const QString &charset)
{
    fillLabelToField(m_sUIField2dbField);

    QVector<ContactsCsv::Record> records;
    if (ContactsCsv::readFile(path, charset, records) != ContactsCsv::ReadStatus::Ok) {
        postImportResult(kContactsImported, 0);
        return 1;
    }

    sImportRostrTag request;
    request.folderId = folder;
    request.importType = type;
    if (!records.isEmpty()) {
        const QVector<QString> &columns = records.front().cells;
        for (const auto &pair : mapping) {
            // Compares the whole header cell, case included, and takes the first match when two
            // columns share a name. Pairs whose column or label is unknown are skipped, and the
            // rest are still imported.
            const int column = columns.indexOf(pair.first);
            if (column < 0)
                continue;
            const QString field = m_sUIField2dbField.value(pair.second);
            if (field.isEmpty())
                continue;
            // Maps the field to its column index, counted from 0. tr returns its source text when
            // there is no translation, so the key is then the plain field name. With the header
            // Name,Email and a pair for Email, the index is 1.
            request.fieldColumns[QObject::tr(field.toUtf8().constData()).toStdString()] = column;
        }
        // Starts at 1 because record 0 is the header. The rows are keyed by the record's own
        // number, which counts the header as 1, so the first contact has key 2; empty lines in the
        // file do not shift it.
        for (int r = 1; r < records.size(); ++r) {
            std::vector<std::string> cells;
            cells.reserve(static_cast<size_t>(records[r].cells.size()));
            for (const QString &cell : records[r].cells)
                cells.push_back(cell.toStdString());
            request.rows[records[r].number] = std::move(cells);
        }
    }

    std::multimap<QString, eImportRosterFailCode> failures;
    const bool stored = m_operator->importRoster(request, failures);
    // Read after importRoster, which has the request to fill in. It can be above 0 even when
    // stored is false, so the refresh below looks at the count and not at stored.
    const int count = static_cast<int>(request.importedCount);
    postImportResult(kContactsImported, count, std::move(failures));
    if (count > 0) {
        // Set before the message, so that a listener that reads the lists at once finds the
        // refresh request already in the cache.
        IContactInfo::instance()->needRefresh();
        IContactInfo::instance()->sendMessage(1, 0);
    }
    return stored ? 0 : 1;
}

int IAddressBook::exportTo(int folder, const QVector<QString> &labels, const QString &path)
{
    return exportWith(folder, labels, path, QString());
}

int IAddressBook::exportTo(int folder, const QVector<QString> &labels, const QString &path,
                           const QString &charset)
{
    return exportWith(folder, labels, path, charset);
}

// Both export overloads end here. Returns 0 on success and 1 on failure, and posts the same number
// under kContactsExported, except for an empty label list, which returns 1 without a notification.
int IAddressBook::exportWith(int folder, const QVector<QString> &labels, const QString &path,
                             const QString &charset)
{
    if (labels.isEmpty())
        return 1;
    fillLabelToField(m_sUIField2dbField);

    // field -> the label the caller chose for it
    std::map<std::string, QString> chosen;
    std::set<std::string> fields;
    for (const QString &label : labels) {
        const QString field = m_sUIField2dbField.value(label);
        if (field.isEmpty())
            continue;
        const std::string name = QObject::tr(field.toUtf8().constData()).toStdString();
        if (name.empty())
            continue;
        fields.insert(name);
        // emplace keeps the first entry, so a label listed twice still gives one column.
        chosen.emplace(name, label);
    }

    QVector<QString> rows;
    QTextCodec *codec = ContactsCsv::codecFor(charset);
    // The codec is tested first, so an unknown charset ends the export without a database query
    // and before the target file is opened.
    if (!codec || !m_operator->getLocalABContantByFolderid(folder, rows, fields)) {
        postImportResult(kContactsExported, 1);
        return 1;
    }

    // The header names the chosen fields in the table's order, as the rows
    // hold them.
    QStringList header;
    // Walks the table and not the caller's list: labels given as e-mail, then name come out as
    // name, then e-mail.
    for (const FieldKey &f : kFields) {
        const auto it = chosen.find(f.field);
        if (it != chosen.end())
            header.append(it->second);
    }

    // QSaveFile writes to a temporary file and puts it in place of the target at commit. Each
    // failure below returns before that, so an existing file at the path keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        postImportResult(kContactsExported, 1);
        return 1;
    }
    {
        QTextStream out(&file);
        out.setCodec(codec);
        // The output carries no mark. ContactsCsv::decode still recognises UTF-8 without one, but
        // a UTF-16 export has to be read back with its charset named.
        out.setGenerateByteOrderMark(false);
        out << header.join(QLatin1Char(',')) << "\r\n";
        for (const QString &row : rows)
            out << row << "\r\n";
        // The stream buffers its text, so a write error may show in the status only after the
        // flush. The inner block also ends the stream's life before commit.
        out.flush();
        if (out.status() != QTextStream::Ok) {
            file.cancelWriting();
            postImportResult(kContactsExported, 1);
            return 1;
        }
    }
    if (!file.commit()) {
        postImportResult(kContactsExported, 1);
        return 1;
    }
    postImportResult(kContactsExported, 0);
    return 0;
}
