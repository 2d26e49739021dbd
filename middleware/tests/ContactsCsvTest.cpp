// The contacts' CSV import and export over the real address-book library.
// Labels are the untranslated keys (no translator installed). Every test makes
// its own folders and addresses, as the whole program shares one book.

#include "contacts/ContactsCsv.h"
#include "kelvane/IAddressBook.h"
#include "kelvane/IContactInfo.h"
#include "kelvane/IContactInfoMessageNotify.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "ribbonet/ribbonet.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextCodec>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace {

using Mapping = QVector<std::pair<QString, QString>>;

// Tests the CSV reader on its own and then the address book's import and export through files in a
// temporary folder, comparing bytes, return codes and notifications. Contacts are set up by field
// number through the database operator, and what an import stored is read back through an export
// of the same folder. The import checks therefore depend on the export working. Results are looked
// at right after a call, without a wait, so the tests count on the notification being posted
// before import or export returns.
struct Posted {
    int code = -1;
    // Means two things: for an import, the number of contacts taken in; for an export, a status, 0
    // when it was written and 1 when it failed.
    int count = -1;
    // Pairs of the row's name and a reason. The tests see 0 when none of the mapped columns is in
    // the file, and 1 when the address is already in the book.
    std::vector<std::pair<QString, int>> failures;
};

// Records the type-5 notifications posted while it lives.
class NotifyRecorder {
public:
    // The recorder's own address is the context that onNotify gets back, so the object must stay
    // where it is while registered.
    NotifyRecorder() { AddNotify(kNotifyContactsFile, &NotifyRecorder::onNotify, this); }
    // Takes off the pair of function and context. The function is shared by all recorders, so the
    // context is what tells them apart; without this a later post would write into a dead object.
    ~NotifyRecorder() { DeleteNotify(&NotifyRecorder::onNotify, this); }
    std::vector<Posted> posted;

private:
    static void onNotify(int code, void *data, void *context)
    {
        auto *self = static_cast<NotifyRecorder *>(context);
        // The cast is unchecked: it relies on imports and exports both posting a
        // RosterImportResult under this notification type.
        const auto *result = static_cast<const RosterImportResult *>(data);
        // Copies everything out, so the tests never hold a pointer to the poster's result. The
        // reason becomes a plain int to compare with numbers.
        Posted p;
        p.code = code;
        p.count = result->count;
        for (const auto &f : result->failures)
            p.failures.emplace_back(f.first, static_cast<int>(f.second));
        self->posted.push_back(p);
    }
};

struct RecordingContactsListener : IContactInfoMessageNotify {
    std::vector<std::pair<int, int>> messages;
    void onMessage(int code, int value) override { messages.emplace_back(code, value); }
};

std::string unique(const char *stem)
{
    // One counter serves every stem, so "q" and then "gbk" could give q1 and gbk2. Addresses must
    // differ between tests because an import in keep mode turns down one the book already has.
    static std::atomic<int> counter{0};
    return std::string(stem) + std::to_string(++counter);
}

// The order matters: it is the export's column order, and importableFields() must return exactly
// this list. A label's place plus one is also the field number used with addContact: rosterMark at
// index 12 is field 13, rosterCompanyName at 13 is field 14.
const QVector<QString> kAllLabels = {
    "rosterName", "rosterEmail", "rosterEmail2", "rosterEmail3", "rosterPhoneNum",
    "rosterPhoneNum2", "rosterPhoneNum3", "rosterTelNo", "rosterTelNo2", "rosterTelNo3",
    "rosterDpm_Job", "rosterFax", "rosterMark", "rosterCompanyName", "rosterCompanyAdd",
    "rostrSex", "rosterBirthday", "QQ", "rosterBlogNo", "rosterHomeAddress"};

class ContactsCsvFixture : public ::testing::Test {
protected:
    // The operator belongs to the library; the fixture only borrows the pointer and never deletes
    // it.
    void SetUp() override { ab = CExportClass::GetInit()->GetAB_DBOperator(); }

    int newFolder()
    {
        unsigned id = 0;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions that
        // return void.
        EXPECT_TRUE(ab->CreateNewFloder(id));
        return static_cast<int>(id);
    }

    // A contact in the folder with the given fields (e_setValue_Type -> text).
    int addContact(int folder, const std::vector<std::pair<int, std::string>> &fields)
    {
        // The order is fixed by the id: the empty contact is made first to get one, then its
        // fields are filled in, and last it is put into the folder.
        unsigned id = 0;
        EXPECT_TRUE(ab->AddEmptyContact(id, 1));
        int contact = static_cast<int>(id);
        for (auto field : fields)
            EXPECT_TRUE(ab->SetContactInfoByID(contact, static_cast<e_setValue_Type>(field.first),
                                               field.second));
        unsigned f = static_cast<unsigned>(folder);
        EXPECT_TRUE(ab->addContactToGroupFolder(f, id));
        return contact;
    }

    std::string field(int contact, int type)
    {
        std::string out;
        ab->GetContactInfoByID(contact, static_cast<e_setValue_Type>(type), out);
        return out;
    }

    QString path(const char *name) { return QString::fromStdString(dir.file(name)); }

    // Opening with WriteOnly empties an existing file, so a second write replaces the first. Text
    // mode is not set, so line ends reach the disk as given. A failing ASSERT leaves only this
    // helper; the calling test goes on.
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // A file that can't be opened reads as empty, the same as a file with no bytes.
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The rows of a folder's export with every field, header dropped.
    QByteArray exportedRows(int folder)
    {
        const QString out = path(unique("rows").append(".csv").c_str());
        // This export posts a notification too. A recorder alive at the time gets one more entry,
        // so tests check or clear `posted` around calls to this helper.
        EXPECT_EQ(IAddressBook::instance()->exportTo(folder, kAllLabels, out), 0);
        QByteArray bytes = read(out);
        // The first CR LF ends the header, as no label holds a line break. A folder without
        // contacts leaves an empty array.
        return bytes.mid(bytes.indexOf("\r\n") + 2);
    }

    IAddressBook *book() { return IAddressBook::instance(); }

    // gtest builds a new fixture object for each test, so fixed names such as "gbk.csv" don't meet
    // across tests.
    testsupport::TempDir dir;
    CABdbOperator *ab = nullptr;
};

// ---- the reader ----

struct ReaderCase {
    const char *name;
    QString text;
    QVector<QVector<QString>> cells;
    // Runs parallel to `cells`. Numbers start at 1 with the header and skip empty lines: in the
    // case with empty lines, "a" stands on the sixth line of the text but is record 2.
    QVector<int> numbers;
};

TEST(ContactsCsvReader, SplitsRecordsAndCells)
{
    // The parser strips the outer quotes but leaves doubled ones inside a cell as they are. An
    // empty last cell is dropped when it is bare ("x,y," gives two cells) and kept when it is
    // quoted; empty cells before the last stay.
    const std::vector<ReaderCase> cases = {
        {"quoted and bare header names", "\"Name\",\"Email\",Phone", {{"Name", "Email", "Phone"}}, {1}},
        {"trailing comma", "Name,Email,\r\nx,y,", {{"Name", "Email"}, {"x", "y"}}, {1, 2}},
        {"quoted empty last cell kept", "a,\"\"", {{"a", ""}}, {1}},
        {"CR LF, LF and CR", "h\r\na\nb\rc", {{"h"}, {"a"}, {"b"}, {"c"}}, {1, 2, 3, 4}},
        {"empty lines skipped and not counted", "\r\n\nh\r\n\r\n\r\na\n\n", {{"h"}, {"a"}}, {1, 2}},
        {"quoted comma, line breaks and doubled quotes",
         "h\r\n\"A,B\",\"line1\r\nline2\",\"say \"\"hi\"\"\"",
         {{"h"}, {"A,B", "line1\r\nline2", "say \"\"hi\"\""}}, {1, 2}},
        {"header keeps doubled quotes", "\"a\"\"b\",c", {{"a\"\"b", "c"}}, {1}},
        {"unclosed quote ends at the end", "h\r\nx,y\r\n\"open,\r\nrest", {{"h"}, {"x", "y"}, {"open,\r\nrest"}}, {1, 2, 3}},
        {"empty cells kept", ",,x", {{"", "", "x"}}, {1}},
    };
    for (const ReaderCase &c : cases) {
        QVector<ContactsCsv::Record> records;
        ASSERT_EQ(ContactsCsv::parse(c.text, records), ContactsCsv::ReadStatus::Ok) << c.name;
        // Has to stop the test on a mismatch, because the loop below uses the record index on the
        // expected lists as well.
        ASSERT_EQ(records.size(), c.cells.size()) << c.name;
        for (int i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].cells, c.cells[i]) << c.name << " record " << i;
            EXPECT_EQ(records[i].number, c.numbers[i]) << c.name << " record " << i;
        }
    }
}

TEST(ContactsCsvReader, RefusesOversizedInput)
{
    QVector<ContactsCsv::Record> records;
    QString wide = "h\r\n";
    // Writes kMaxCells cells, and the "x" after the loop adds one more: with a limit of 256 the
    // row has 257.
    for (int i = 0; i < ContactsCsv::kMaxCells; ++i)
        wide += "x,";
    wide += "x";
    EXPECT_EQ(ContactsCsv::parse(wide, records), ContactsCsv::ReadStatus::TooManyCells);

    QString exactly = "h\r\n";
    // One round fewer, so the final "x" makes the row exactly kMaxCells wide, which must still be
    // accepted.
    for (int i = 0; i < ContactsCsv::kMaxCells - 1; ++i)
        exactly += "x,";
    exactly += "x";
    records.clear();
    EXPECT_EQ(ContactsCsv::parse(exactly, records), ContactsCsv::ReadStatus::Ok);

    records.clear();
    // The quotes make the run a single cell, one character over the limit. A short header comes
    // first, so it is the second record that is refused.
    const QString longRecord = "h\r\n\"" + QString(ContactsCsv::kMaxRecordChars + 1, 'a') + "\"";
    EXPECT_EQ(ContactsCsv::parse(longRecord, records), ContactsCsv::ReadStatus::RecordTooLong);
}

TEST(ContactsCsvReader, DecodesByMarkValidityOrName)
{
    // Chinese text, because its UTF-8 and GBK bytes differ. The GBK bytes are not valid UTF-8,
    // which is how the reader can tell the two apart when there is neither a mark nor a name.
    const QString text = QString::fromUtf8("姓名,邮件地址");
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QTextCodec *utf16le = QTextCodec::codecForName("UTF-16LE");
    const struct {
        const char *name;
        QByteArray bytes;
        QString charset;
    } cases[] = {
        {"UTF-8", text.toUtf8(), {}},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), {}},
        {"UTF-16LE with a mark", QByteArray("\xFF\xFE") + utf16le->fromUnicode(text), {}},
        {"GBK without a mark", gbk->fromUnicode(text), {}},
        {"GBK named", gbk->fromUnicode(text), "GBK"},
    };
    for (const auto &c : cases) {
        QString decoded;
        ASSERT_TRUE(ContactsCsv::decode(c.bytes, c.charset, decoded)) << c.name;
        EXPECT_EQ(decoded, text) << c.name;
    }
    QString decoded;
    // A named charset is binding: an unknown name fails although the bytes are valid UTF-8, with
    // no fallback to detection.
    EXPECT_FALSE(ContactsCsv::decode(text.toUtf8(), "no-such-charset", decoded));
}

// ---- fields and folders ----

TEST_F(ContactsCsvFixture, ListsFieldsFoldersAndFileColumns)
{
    EXPECT_EQ(book()->importableFields(), kAllLabels);

    const int folder = newFolder();
    const QVector<int> importable = book()->importableGroupFolders();
    const QVector<int> exportable = book()->exportableGroupFolders();
    EXPECT_TRUE(importable.contains(folder));
    EXPECT_FALSE(importable.contains(0));
    ASSERT_FALSE(exportable.isEmpty());
    // Folder 0 can be exported but not imported into. It leads the exportable list, and the rest
    // is the importable list in the same order.
    EXPECT_EQ(exportable.front(), 0);
    EXPECT_EQ(exportable.mid(1), importable);

    const QString file = path("header.csv");
    // The empty first line must be skipped and the comma after Phone must not yield a fourth
    // field.
    write(file, "\r\n\"Name\",\"Email\",Phone,\r\nx,y,z\r\n");
    EXPECT_EQ(book()->fileFields(file), (QVector<QString>{"Name", "Email", "Phone"}));
    // Failure shows only as an empty list; a missing file and an unknown charset look the same to
    // the caller.
    EXPECT_TRUE(book()->fileFields(path("missing.csv")).isEmpty());
    EXPECT_TRUE(book()->fileFields(file, "no-such-charset").isEmpty());
}

// ---- export ----

TEST_F(ContactsCsvFixture, ExportsHeaderInTableOrderAndQuotesCells)
{
    const QString file = path("empty.csv");
    NotifyRecorder recorder;
    // The labels are out of table order and one is unknown: the columns still come in table order,
    // and the unknown label is left out without an error.
    EXPECT_EQ(book()->exportTo(newFolder(), {"rosterEmail", "rosterName", "no such label"}, file), 0);
    EXPECT_EQ(read(file), QByteArray("rosterName,rosterEmail\r\n"));
    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(recorder.posted[0].code, kContactsExported);
    EXPECT_EQ(recorder.posted[0].count, 0);

    const int folder = newFolder();
    const std::string mail = unique("q") + "@example.com";
    // Only the cells holding a comma or a quote come out quoted; Zed and the address stay bare.
    // Field 14 is asked for first below but written last, after field 13.
    addContact(folder, {{1, "Zed"}, {2, mail}, {14, "A,B"}, {13, "say \"hi\""}});
    const QString quoted = path("quoted.csv");
    EXPECT_EQ(book()->exportTo(folder, {"rosterCompanyName", "rosterName", "rosterEmail", "rosterMark"}, quoted), 0);
    EXPECT_EQ(read(quoted), QByteArray("rosterName,rosterEmail,rosterMark,rosterCompanyName\r\nZed,")
                                + QByteArray::fromStdString(mail)
                                + ",\"say \"\"hi\"\"\",\"A,B\"\r\n");
}

TEST_F(ContactsCsvFixture, ExportFailuresWriteNothing)
{
    const int folder = newFolder();
    const QString file = path("kept.csv");
    write(file, "older file\r\n");
    NotifyRecorder recorder;

    // An empty label list is refused before anything is posted, unlike the two failures below,
    // which return 1 and also post a count of 1.
    EXPECT_EQ(book()->exportTo(folder, {}, file), 1);
    EXPECT_TRUE(recorder.posted.empty());

    // Aims at the existing file on purpose: the charset has to be refused before the file is
    // opened for writing, or its old content would be lost.
    EXPECT_EQ(book()->exportTo(folder, {"rosterName"}, file, "no-such-charset"), 1);
    EXPECT_EQ(book()->exportTo(folder, {"rosterName"}, path("no/such/folder/out.csv")), 1);
    ASSERT_EQ(recorder.posted.size(), 2u);
    for (const Posted &p : recorder.posted) {
        EXPECT_EQ(p.code, kContactsExported);
        EXPECT_EQ(p.count, 1);
    }
    EXPECT_EQ(read(file), QByteArray("older file\r\n"));
}

TEST_F(ContactsCsvFixture, ExportsNamedCharset)
{
    const int folder = newFolder();
    addContact(folder, {{1, "张三"}, {2, unique("gbk") + "@example.com"}});
    const QString file = path("gbk.csv");
    EXPECT_EQ(book()->exportTo(folder, {"rosterName"}, file, "GBK"), 0);
    // The header is plain ASCII and so has the same bytes in GBK; only the name shows the charset.
    // Without a charset the export below is UTF-8 with no mark in front.
    EXPECT_EQ(read(file), QByteArray("rosterName\r\n") + QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8("张三\r\n")));
    EXPECT_EQ(book()->exportTo(folder, {"rosterName"}, path("utf8.csv")), 0);
    EXPECT_EQ(read(path("utf8.csv")), QByteArray("rosterName\r\n张三\r\n"));
}

// ---- import ----

TEST_F(ContactsCsvFixture, UnmatchedColumnsImportNothing)
{
    const int folder = newFolder();
    const QString file = path("nomatch.csv");
    write(file, "A,B\r\nx,y\r\nu,v\r\n");
    NotifyRecorder recorder;
    // A file with none of the mapped columns is not an error: the call returns 0, takes in nothing
    // and lists both data rows as failures.
    EXPECT_EQ(book()->import(file, {{"Name", "rosterName"}, {"Mail", "rosterEmail"}}, folder, eImportKeep), 0);
    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(recorder.posted[0].code, kContactsImported);
    EXPECT_EQ(recorder.posted[0].count, 0);
    ASSERT_EQ(recorder.posted[0].failures.size(), 2u);
    for (const auto &f : recorder.posted[0].failures)
        EXPECT_EQ(f.second, 0);
    EXPECT_TRUE(exportedRows(folder).isEmpty());
}

TEST_F(ContactsCsvFixture, ImportsShortRowsKeepsOrOverwritesAndTellsTheListener)
{
    RecordingContactsListener listener;
    IContactInfo::instance()->registerCallBack(&listener);

    const std::string mail = unique("short") + "@example.com";
    const int folder = newFolder();
    const QString file = path("short.csv");
    // The row has two cells for three columns, and the header order differs from the mapping's, so
    // columns must be found by name and the missing phone taken as empty.
    write(file, QByteArray("Mail,Name,Phone\r\n") + QByteArray::fromStdString(mail) + ",Ann\r\n");
    const Mapping mapping = {{"Name", "rosterName"}, {"Mail", "rosterEmail"}, {"Phone", "rosterPhoneNum"}};
    NotifyRecorder recorder;
    EXPECT_EQ(book()->import(file, mapping, folder, eImportKeep), 0);
    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(recorder.posted[0].count, 1);
    recorder.posted.clear();
    // Twenty columns need 19 commas: one follows "Ann" and the other 18 follow the address, as all
    // later fields are empty.
    EXPECT_EQ(exportedRows(folder), QByteArray("Ann,") + QByteArray::fromStdString(mail)
                                        + QByteArray(18, ',') + "\r\n");
    // One message for the one new contact; the export in between adds none.
    EXPECT_EQ(listener.messages, (std::vector<std::pair<int, int>>{{1, 0}}));
    listener.messages.clear();

    // The same address again: kept in keep mode, overwritten in overwrite mode.
    write(file, QByteArray("Mail,Name,Phone\r\n") + QByteArray::fromStdString(mail) + ",Bob,555\r\n");
    // Drops the entry that the exportedRows call above posted, so the size check after the import
    // counts that import alone.
    recorder.posted.clear();
    EXPECT_EQ(book()->import(file, mapping, folder, eImportKeep), 0);
    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(recorder.posted[0].count, 0);
    // The failed row is reported by the name in the file, Bob, not by that of the stored contact,
    // Ann.
    EXPECT_EQ(recorder.posted[0].failures, (std::vector<std::pair<QString, int>>{{"Bob", 1}}));
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_TRUE(exportedRows(folder).startsWith("Ann,"));

    recorder.posted.clear();
    EXPECT_EQ(book()->import(file, mapping, folder, eImportOverwrite), 0);
    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(recorder.posted[0].count, 1);
    // After the address come the empty second and third addresses and then the phone, hence three
    // commas before 555. The overwritten contact counted as 1 above, like a new one.
    EXPECT_TRUE(exportedRows(folder).startsWith(QByteArray("Bob,") + QByteArray::fromStdString(mail) + ",,,555,"));
    // The listener is a local variable, so it must be taken off before it goes out of scope.
    IContactInfo::instance()->unregisterCallBack(&listener);
}

TEST_F(ContactsCsvFixture, RefusesUnreadableOversizedAndMalformedFiles)
{
    const int folder = newFolder();
    const QByteArray before = exportedRows(0);

    const QString big = path("big.csv");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sets the size without writing any content. The inner block closes the file before the
        // import opens it.
        ASSERT_TRUE(f.resize(33LL * 1024 * 1024));
    }
    const QString wide = path("wide.csv");
    QByteArray wideRow = "Name\r\n";
    // The comma after the last x adds no cell, so the row has 300 cells, still above the limit of
    // 256.
    for (int i = 0; i < 300; ++i)
        wideRow += "x,";
    write(wide, wideRow);

    const Mapping mapping = {{"Name", "rosterName"}};
    const struct {
        const char *name;
        QString file;
        QString charset;
    } cases[] = {
        {"missing file", path("missing.csv"), {}},
        {"33 MiB", big, {}},
        {"row over 256 cells", wide, {}},
        {"unknown charset", wide, "no-such-charset"},
    };
    for (const auto &c : cases) {
        // A new recorder for each case, so a size of 1 means this import posted exactly once.
        NotifyRecorder recorder;
        EXPECT_EQ(book()->import(c.file, mapping, folder, eImportKeep, c.charset), 1) << c.name;
        ASSERT_EQ(recorder.posted.size(), 1u) << c.name;
        EXPECT_EQ(recorder.posted[0].code, kContactsImported) << c.name;
        EXPECT_EQ(recorder.posted[0].count, 0) << c.name;
        // A file refused as a whole returns 1 and lists no rows, whereas a readable file with
        // unusable rows returns 0 and lists them.
        EXPECT_TRUE(recorder.posted[0].failures.empty()) << c.name;
    }
    EXPECT_EQ(exportedRows(0), before);

    // A file ending inside a quoted cell imports its whole records.
    const std::string a = unique("open") + "@example.com";
    const std::string b = unique("open") + "@example.com";
    const QString open = path("open.csv");
    write(open, QByteArray("Name,Mail\r\nAnn,") + QByteArray::fromStdString(a) + "\r\n\"Bob,"
                    + QByteArray::fromStdString(b));
    NotifyRecorder recorder;
    EXPECT_EQ(book()->import(open, {{"Name", "rosterName"}, {"Mail", "rosterEmail"}}, folder, eImportKeep), 0);
    ASSERT_EQ(recorder.posted.size(), 1u);
    // A row without an address still counts as imported.
    EXPECT_EQ(recorder.posted[0].count, 2);
    // The open cell is one name; the row has no address cell.
    const QByteArray rows = exportedRows(folder);
    EXPECT_TRUE(rows.contains(QByteArray("Ann,") + QByteArray::fromStdString(a) + ",")) << rows.constData();
    // The name holds a comma, so the export quotes it; the two commas after it show that the
    // address is empty.
    EXPECT_TRUE(rows.contains(QByteArray("\"Bob,") + QByteArray::fromStdString(b) + "\",,")) << rows.constData();


    // A folder that does not exist.
    EXPECT_EQ(book()->import(open, {{"Name", "rosterName"}}, 999999, eImportKeep), 1);
}

// ---- round trips ----

TEST_F(ContactsCsvFixture, RoundTripKeepsEveryFieldByteForByte)
{
    const int source = newFolder();
    std::vector<std::pair<int, std::string>> fields;
    // Field n lands at index n - 1, so fields[12] below is field 13. The values replaced there
    // cover non-ASCII text, CR LF, a lone LF, commas and quotes.
    for (int type = 1; type <= 20; ++type)
        fields.emplace_back(type, "v" + std::to_string(type));
    fields[0].second = "张三";
    fields[1].second = unique("trip") + "@example.com";
    fields[12].second = "line one\r\nline \"two\", end";
    fields[13].second = "A,B";
    fields[19].second = "Road 1\nCity";
    const int original = addContact(source, fields);

    const QString file = path("trip.csv");
    ASSERT_EQ(book()->exportTo(source, kAllLabels, file), 0);
    const QByteArray first = read(file);
    ASSERT_EQ(book()->fileFields(file), kAllLabels);
    Mapping mapping;
    for (const QString &label : kAllLabels)
        mapping.append({label, label});

    // The contact leaves the book and comes back from the file in a new folder.
    ASSERT_TRUE(ab->DeleteGroupInfo(static_cast<unsigned>(original)));
    const int target = newFolder();
    NotifyRecorder recorder;
    EXPECT_EQ(book()->import(file, mapping, target, eImportKeep), 0);
    ASSERT_EQ(recorder.posted.size(), 1u);
    EXPECT_EQ(recorder.posted[0].count, 1);
    EXPECT_TRUE(recorder.posted[0].failures.empty());

    const QString again = path("again.csv");
    ASSERT_EQ(book()->exportTo(target, kAllLabels, again), 0);
    // Equal bytes also prove that the import undoes the doubled quotes: if it stored them doubled,
    // the second export would double them again.
    EXPECT_EQ(read(again), first);
    EXPECT_TRUE(first.contains("\"line one\r\nline \"\"two\"\", end\""));
}

TEST_F(ContactsCsvFixture, SameContactsFromEveryLineEndAndCharset)
{
    const struct {
        const char *name;
        const char *lineEnd;
        // A plain function pointer, which the lambdas in the table convert to because they capture
        // nothing.
        QByteArray (*encode)(const QString &);
        QString charset;
    } cases[] = {
        {"CR LF", "\r\n", [](const QString &t) { return t.toUtf8(); }, {}},
        {"LF", "\n", [](const QString &t) { return t.toUtf8(); }, {}},
        {"UTF-8 with a mark", "\r\n", [](const QString &t) { return QByteArray("\xEF\xBB\xBF") + t.toUtf8(); }, {}},
        {"UTF-16LE with a mark", "\r\n",
         [](const QString &t) { return QByteArray("\xFF\xFE") + QTextCodec::codecForName("UTF-16LE")->fromUnicode(t); }, {}},
        {"GBK without a mark", "\r\n", [](const QString &t) { return QTextCodec::codecForName("GBK")->fromUnicode(t); }, {}},
        {"GBK named", "\n", [](const QString &t) { return QTextCodec::codecForName("GBK")->fromUnicode(t); }, "GBK"},
    };
    // The header names are Chinese, so a wrongly decoded file would match no column and import
    // nothing.
    const Mapping mapping = {{"名字", "rosterName"}, {"地址", "rosterEmail"}, {"备注", "rosterMark"},
                             {"公司", "rosterCompanyName"}};
    for (const auto &c : cases) {
        // New addresses in every round, as keep mode would refuse those of the round before.
        const QString a = QString::fromStdString(unique("cs") + "@example.com");
        const QString b = QString::fromStdString(unique("cs") + "@example.com");
        const QString nl = QString::fromLatin1(c.lineEnd);
        // The doubled line end puts an empty line between the records. The CR LF inside the quoted
        // remark is the same in every case and must survive as it is, and the second row ends in a
        // bare comma, so its company is empty.
        const QString text = QString::fromUtf8("名字,地址,备注,公司") + nl + QString::fromUtf8("张三,") + a
                             + ",\"多行\r\n备注\",\"甲,乙\"" + nl + nl + QString::fromUtf8("李四,") + b
                             + ",\"说\"\"好\"\"\"," + nl;
        const QString file = path(unique("cs").append(".csv").c_str());
        write(file, c.encode(text));
        const int folder = newFolder();
        // A return of 0 proves little, since it also comes when no column matches; the comparison
        // of the export below is the real check.
        EXPECT_EQ(book()->import(file, mapping, folder, eImportKeep, c.charset), 0) << c.name;
        const QString out = path(unique("out").append(".csv").c_str());
        ASSERT_EQ(book()->exportTo(folder, {"rosterName", "rosterEmail", "rosterMark", "rosterCompanyName"}, out), 0);
        // The export is UTF-8 whatever the import's charset was, and its rows do not follow the
        // file: the second contact comes first.
        EXPECT_EQ(QString::fromUtf8(read(out)),
                  "rosterName,rosterEmail,rosterMark,rosterCompanyName\r\n" + QString::fromUtf8("李四,") + b
                      + QString::fromUtf8(",\"说\"\"好\"\"\",\r\n张三,") + a
                      + QString::fromUtf8(",\"多行\r\n备注\",\"甲,乙\"\r\n"))
            << c.name;
    }
}

} // namespace
