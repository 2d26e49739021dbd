// The mail facade on a seeded temporary store: the body road through the
// cache and the body threads, fields and marks, attachments written from real
// messages (hostile names included), .eml files opened and exported.

#include "MailFacadeFixture.h"

#include "mail/AttachmentPath.h"
#include "mail/EmlFileName.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Resolves symbolic links in the part of the path that exists and normalises the rest, so the path
// need not exist yet. Both sides of a folder comparison go through this, because the temporary
// folder may itself be reached through a link and plain strings would then differ.
std::string Canonical(const std::string &path)
{
    return std::filesystem::weakly_canonical(path).string();
}

// The path is resolved before its parent is taken. If the last component is a link, the answer is
// the folder of the link's target, so a file that leaves the work folder through a link fails the
// comparison with Canonical(workFolder).
std::string ParentOf(const std::string &path)
{
    return std::filesystem::weakly_canonical(path).parent_path().string();
}

} // namespace

// ---- The body road --------------------------------------------------------------

class MailFacadeBody : public MailFacadeFixture {};

// The ids are compared whole: 34 must not match the cached 134. A miss answers 1 and leaves both
// output arguments as they were, which is why they start as "before".
TEST_F(MailFacadeBody, AMailOfAnotherIdInTheSlotIsAMissThatStartsAFetch)
{
    cache->put(134, "UTF-8", "<p>134</p>");
    QByteArray html("before");
    QString charset("before");
    EXPECT_EQ(mail->Text(34, html, charset), 1);
    EXPECT_EQ(html, QByteArray("before"));
    EXPECT_EQ(charset, "before");
    EXPECT_EQ(mail->readMgr->fetches, std::vector<unsigned>{34});

    // The slot still holds 134 because onFetch is not set and the fetch for 34 delivered nothing.
    // A hit answers 0 and tells the manager that this mail's thread may be released. The exact
    // list {134} also shows that the earlier miss released nothing.
    EXPECT_EQ(mail->htmlText(134, html, charset), 0);
    EXPECT_EQ(html, QByteArray("<p>134</p>"));
    EXPECT_EQ(charset, "UTF-8");
    EXPECT_EQ(mail->readMgr->released, std::vector<unsigned>{134});
}

// RecordingReadMgr notes a fetch when the id differs from the current mail, so two misses in a row
// on mail 7 must leave a single entry. A caller may therefore poll Text until the body arrives.
TEST_F(MailFacadeBody, ASecondMissStartsNoSecondFetchAndTheArrivedBodyIsAnswered)
{
    QByteArray html;
    QString charset;
    EXPECT_EQ(mail->Text(7, html, charset), 1);
    EXPECT_EQ(mail->Text(7, html, charset), 1);
    EXPECT_EQ(mail->readMgr->fetches, std::vector<unsigned>{7});

    // What the body thread does when it is done.
    cache->put(7, "GB18030", "<p>seven</p>");
    // The same call that missed twice now finds the body in the cache. The fetch list is checked
    // again afterwards, since a hit must not start another fetch.
    EXPECT_EQ(mail->Text(7, html, charset), 0);
    EXPECT_EQ(html, QByteArray("<p>seven</p>"));
    EXPECT_EQ(charset, "GB18030");
    EXPECT_EQ(mail->readMgr->fetches, std::vector<unsigned>{7});
}

// Id 0 counts as a hit on an empty slot: the answer is 0, not 1, and no fetch starts. Unlike a
// miss, it overwrites the output arguments, so they start as "x" to make the clearing visible.
// IsMailID draws the line between 0 and 1.
TEST_F(MailFacadeBody, AFreshCacheAnswersMailZeroEmpty)
{
    QByteArray html("x");
    QString charset("x");
    EXPECT_EQ(mail->Text(0, html, charset), 0);
    EXPECT_TRUE(html.isEmpty());
    EXPECT_TRUE(charset.isEmpty());
    EXPECT_TRUE(mail->readMgr->fetches.empty());
    EXPECT_FALSE(mail->IsMailID(0));
    EXPECT_TRUE(mail->IsMailID(1));
}

// ---- Fields and marks -----------------------------------------------------------

class MailFacadeFields : public MailFacadeFixture {};

// Every accessor must answer an unknown id with an empty or zero value instead of an error, so
// callers can ask without checking first. Folder and folder type 0 both mean that there is none.
TEST_F(MailFacadeFields, AbsentMailsGiveEmptyValues)
{
    const int absent = 9999;
    QList<QString> list;
    mail->Recipients(absent, list);
    mail->CCRecipients(absent, list);
    QList<qint64> sizes;
    mail->Attachment(absent, list, &sizes);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(sizes.isEmpty());
    EXPECT_EQ(mail->Subject(absent), "");
    EXPECT_EQ(mail->Sender(absent), "");
    EXPECT_TRUE(mail->Time(absent).isNull());
    EXPECT_EQ(mail->Size(absent), 0);
    EXPECT_EQ(mail->Folder(absent), 0);
    EXPECT_EQ(mail->getMailFolderType(absent), 0);
    EXPECT_FALSE(mail->isStar(absent));
    EXPECT_FALSE(mail->isReaded(absent));
    EXPECT_FALSE(mail->isTempMail(absent));
    EXPECT_EQ(mail->AttachmentNumber(absent), 0);
    EXPECT_EQ(mail->message(absent), "");
    EXPECT_EQ(mail->GetAttachment(absent, 0), "");
}

TEST_F(MailFacadeFields, AStoredMailAnswersItsFields)
{
    // The import returns the id of the new row, and the expected values below come from the
    // headers and the attachment of that test message.
    const int id = importMail(dataFile("thunderbird_attachment.eml"), inbox);
    EXPECT_EQ(mail->Subject(id), "Quarterly report");
    EXPECT_TRUE(mail->Sender(id).contains("alice@example.org"));
    EXPECT_EQ(mail->Folder(id), static_cast<int>(inbox));
    EXPECT_EQ(mail->getMailFolderType(id), FOLDER_TYPE_INBOX);
    EXPECT_FALSE(mail->isDraft(id));
    QList<QString> to, cc;
    mail->Recipients(id, to);
    mail->CCRecipients(id, cc);
    EXPECT_EQ(to.size(), 2);
    // Every piece of the stored text, the empty one after a trailing ";" too.
    ASSERT_FALSE(cc.isEmpty());
    EXPECT_TRUE(cc.first().contains("dave@example.org"));
    EXPECT_TRUE(mail->message(id).startsWith("Message-ID:"));
    QList<QString> names;
    // Names and sizes are parallel lists: entry n of one belongs to entry n of the other.
    QList<qint64> sizes;
    mail->Attachment(id, names, &sizes);
    EXPECT_EQ(names, QList<QString>{"report-Q2.pdf"});
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_GT(sizes[0], 0);

    // Draft and spam follow from the folder that holds the mail, not from a mark of their own, so
    // moving the mail is enough to change the answers. The id stays the same across the moves.
    ASSERT_NE(store->moveMail(id, systemFolder(account, FOLDER_TYPE_DRAFTS)), -1);
    EXPECT_TRUE(mail->isDraft(id));
    ASSERT_NE(store->moveMail(id, systemFolder(account, FOLDER_TYPE_SPAM)), -1);
    EXPECT_TRUE(mail->isSpam(id));
}

// The list's batch read answers what the single accessors answer, for every
// id in the order asked (absent and repeated ids too), past the size of one
// store chunk.
TEST_F(MailFacadeFields, TheListsBatchReadMatchesTheSingleAccessors)
{
    std::vector<int> ids{importMail(dataFile("thunderbird_attachment.eml"), inbox)};
    // The moduli differ so that the fields vary independently of each other. The attachment flag
    // is set on every sixth row and the names on every seventh: row 6 has the flag without names,
    // row 7 names without the flag, row 42 both. The batch must agree with the single accessor in
    // each of these cases.
    for (int i = 0; i < 300; ++i) {
        CMailInfo m;
        m.uFolderID = inbox;
        m.sSubject = "s" + std::to_string(i);
        m.sSender = "Name <n" + std::to_string(i) + "@x.test>";
        // Odd rows have an empty piece in the middle and one after the trailing ";", even rows
        // have no recipient at all. Both ways of reading must split these the same way.
        m.sReceiver = i % 2 ? "a@x.test;;b@x.test;" : "";
        m.cMailTime = sqlstore::DateTime(1000000 + i);
        m.uMailSize = static_cast<uint32_t>(i * 1000);
        m.iMailStatus = static_cast<int16_t>(i % 3);
        m.uMailStar = i % 4 == 0;
        m.uEncrypt = i % 5 == 0;
        m.uHaveAttach = i % 6 == 0;
        m.sAttachName = i % 7 == 0 ? "|a.txt|b.txt" : "";
        ids.push_back(db->addMail(m));
    }
    // The ids are asked in reverse, so an answer in the store's own ascending order would fail.
    std::vector<int> asked{ids.rbegin(), ids.rend()};
    // Four extra ids go in at position 3: three absent ones and ids[5], the row with i = 4. That
    // row is then asked twice, at positions 6 and 299, in a request of 305 ids.
    asked.insert(asked.begin() + 3, {9999, 0, -12, ids[5]});
    const std::vector<MailListFields> fields = mail->listFields(asked);
    ASSERT_EQ(fields.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const int id = asked[i];
        const MailListFields &f = fields[i];
        // An absent id still takes up a place in the answer, with id 0, so fields[i] lines up with
        // asked[i]. The test relies on the small fresh store never reaching id 9999.
        const bool present = id > 0 && id != 9999;
        EXPECT_EQ(f.id, present ? id : 0) << i;
        EXPECT_EQ(f.subject, mail->Subject(id)) << id;
        EXPECT_EQ(f.sender, mail->Sender(id)) << id;
        QList<QString> to;
        mail->Recipients(id, to);
        EXPECT_EQ(f.recipients, to) << id;
        EXPECT_EQ(f.time, mail->Time(id)) << id;
        EXPECT_EQ(f.size, mail->Size(id)) << id;
        EXPECT_EQ(f.folder, mail->Folder(id)) << id;
        EXPECT_EQ(f.read, mail->isReaded(id)) << id;
        EXPECT_EQ(f.star, mail->isStar(id)) << id;
        EXPECT_EQ(f.encryptedSend, mail->isEncryptedSend(id)) << id;
        EXPECT_EQ(f.attachments, mail->AttachmentNumber(id)) << id;
    }
    EXPECT_TRUE(mail->listFields({}).empty());

    // Without texts: the same numbers and flags, no texts.
    const std::vector<MailListFields> flags = mail->listFields(asked, false);
    // Compared with the first batch instead of the accessors, since that batch has just been
    // matched against them. The texts must be empty even for rows that have a subject and a sender
    // in the store.
    ASSERT_EQ(flags.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(flags[i].id, fields[i].id) << i;
        EXPECT_EQ(flags[i].folder, fields[i].folder) << i;
        EXPECT_EQ(flags[i].size, fields[i].size) << i;
        EXPECT_EQ(flags[i].read, fields[i].read) << i;
        EXPECT_EQ(flags[i].star, fields[i].star) << i;
        EXPECT_EQ(flags[i].encryptedSend, fields[i].encryptedSend) << i;
        EXPECT_EQ(flags[i].attachments, fields[i].attachments) << i;
        EXPECT_TRUE(flags[i].subject.isEmpty() && flags[i].sender.isEmpty() && flags[i].recipients.isEmpty()) << i;
    }
}

// The reader's one read of a header answers what the single accessors
// answer: empty recipient pieces, a group-single-send draft with its sent
// list, a starred mail, absent ids.
TEST_F(MailFacadeFields, TheHeaderReadMatchesTheSingleAccessors)
{
    // The imported mail is an ordinary received one; 9999, 0 and -3 are absent and must come back
    // with id 0 and the same empty values as the accessors give.
    std::vector<int> ids{importMail(dataFile("thunderbird_attachment.eml"), inbox), 9999, 0, -3};
    CMailInfo group;
    group.uFolderID = systemFolder(account, FOLDER_TYPE_DRAFTS);
    group.sSubject = "to each";
    group.sSender = "Me <me@x.test>";
    group.sReceiver = "a@x.test;;b@x.test;";
    group.sCcReceiver = ";c@x.test;";
    group.sBccReceiver = "d@x.test";
    group.cMailTime = sqlstore::DateTime(1700000000);
    group.uMailGroup = true;
    group.uMailStar = true;
    ids.push_back(db->addMail(group));
    ASSERT_EQ(store->addMailEx(static_cast<unsigned>(ids.back()), "a@x.test;", ""), ids.back());
    for (const int id : ids) {
        const MailHeaderFields f = mail->headerFields(id);
        const bool present = id > 0 && id != 9999;
        EXPECT_EQ(f.id, present ? id : 0) << id;
        EXPECT_EQ(f.subject, mail->Subject(id)) << id;
        EXPECT_EQ(f.sender, mail->Sender(id)) << id;
        QList<QString> to, cc, bcc;
        mail->Recipients(id, to);
        mail->CCRecipients(id, cc);
        mail->BccRecipients(id, bcc);
        EXPECT_EQ(f.to, to) << id;
        EXPECT_EQ(f.cc, cc) << id;
        EXPECT_EQ(f.bcc, bcc) << id;
        EXPECT_EQ(f.time, mail->Time(id)) << id;
        EXPECT_EQ(f.star, mail->isStar(id)) << id;
        EXPECT_EQ(f.folderType, mail->getMailFolderType(id)) << id;
        EXPECT_EQ(f.groupSingleSend, mail->isGroupSingleSend(id)) << id;
        // Declared anew in each round, so a list left over from the previous mail cannot pass for
        // this one's.
        QString sent;
        mail->GroupSingleSentList(id, sent);
        EXPECT_EQ(f.groupSingleSent, sent) << id;
    }
    // The loop would also pass if both ways of reading were wrong in the same way, for example
    // both empty. These fixed values rule that out for the group draft.
    const MailHeaderFields last = mail->headerFields(ids.back());
    EXPECT_EQ(last.folderType, FOLDER_TYPE_DRAFTS);
    EXPECT_EQ(last.groupSingleSent, "a@x.test;");
    EXPECT_EQ(last.cc.size(), 3);
}

// The marks are set and then cleared, so a setter that ignores its argument fails. Deletion is
// checked by what reaches FacadeMailList, which records the ids and removes nothing; the same mail
// can therefore be deleted twice here, once in each way.
TEST_F(MailFacadeFields, MarksGoThroughTheMarkerAndDeletionThroughTheList)
{
    const int id = importMail(dataFile("thunderbird_attachment.eml"), inbox);
    mail->SetStar(id, true);
    mail->SetReaded(id, true);
    EXPECT_TRUE(mail->isStar(id));
    EXPECT_TRUE(mail->isReaded(id));
    mail->SetStar(id, false);
    mail->SetReaded(id, false);
    EXPECT_FALSE(mail->isStar(id));
    EXPECT_FALSE(mail->isReaded(id));

    EXPECT_TRUE(mail->Delete(id));
    EXPECT_TRUE(mail->CompleteDelete(id));
    ASSERT_EQ(mailList.deleted.size(), 1u);
    EXPECT_EQ(mailList.deleted[0], QVector<int>{id});
    ASSERT_EQ(mailList.deletedForGood.size(), 1u);
    EXPECT_EQ(mailList.deletedForGood[0], QVector<int>{id});
}

// ---- Attachments ----------------------------------------------------------------

class MailFacadeAttachments : public MailFacadeFixture {};

TEST_F(MailFacadeAttachments, TwoOfOneNameAreToldApartBySize)
{
    const int id = importMail(dataFile("attach_same_name.eml"), inbox);
    QList<QString> names;
    QList<qint64> sizes;
    mail->Attachment(id, names, &sizes);
    ASSERT_EQ(names, (QList<QString>{"report.txt", "report.txt"}));
    // "short\n" has 6 bytes and "a longer report body\n" has 21. The sizes are what tells the two
    // rows apart, as their names are equal.
    ASSERT_EQ(sizes, (QList<qint64>{6, 21}));

    const std::string first = mail->GetAttachment(id, 0).toStdString();
    ASSERT_FALSE(first.empty());
    // The fixture sets the path of the work folder but does not create it, so the folder must come
    // into being by the time the first attachment is written.
    EXPECT_EQ(ParentOf(first), Canonical(workFolder));
    EXPECT_EQ(readFile(first), "short\n");
    const std::string second = mail->GetAttachment(id, 1).toStdString();
    EXPECT_EQ(readFile(second), "a longer report body\n");
    EXPECT_NE(first, second);
    // The first file is read again after the second was written, to show that the second did not
    // replace it.
    EXPECT_EQ(readFile(first), "short\n");

    // One past the last row, well past it, and negative: each gives an empty path.
    for (int index : {2, 5, -1})
        EXPECT_EQ(mail->GetAttachment(id, index), "") << index;

    // Writing every part keeps both: the second gets a name of its own.
    std::vector<std::string> paths;
    EXPECT_TRUE(mail->GetAttachListFromMime(id, paths));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_EQ(readFile(paths[0]), "short\n");
    EXPECT_EQ(readFile(paths[1]), "a longer report body\n");
}

TEST_F(MailFacadeAttachments, TwoOfOneNameAndSizeAreToldApartByTheirOrder)
{
    // Save All asks for every row in turn and copies the files afterwards:
    // each row needs its own part and a file that the next row leaves alone.
    const int id = importMail(dataFile("attach_same_name_size.eml"), inbox);
    QList<QString> names;
    // A null pointer for the sizes is allowed when the caller wants the names alone.
    mail->Attachment(id, names, nullptr);
    ASSERT_EQ(names, (QList<QString>{"note.txt", "note.txt"}));
    // Both rows are fetched before either file is read, in the order Save All uses. Both bodies
    // are 4 bytes long, so neither name nor size can pick the part and the row's position has to.
    const std::string first = mail->GetAttachment(id, 0).toStdString();
    const std::string second = mail->GetAttachment(id, 1).toStdString();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(first), "one\n");
    EXPECT_EQ(readFile(second), "two\n");
}

TEST_F(MailFacadeAttachments, HostileNamesAreWrittenInsideTheWorkFolderOnly)
{
    // Where the names would land if taken literally: "../../.bashrc" climbs from
    // data/Orvana/TempImage to data/.bashrc, and "/etc/x" is absolute. None of these may exist
    // beforehand, or the check at the end would say nothing.
    const std::string outside[] = {m_dir.path() + "/data/.bashrc", m_dir.path() + "/x", "/etc/x", "/x"};
    for (const std::string &path : outside)
        ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(path))) << path;

    const int id = importMail(dataFile("attach_hostile_names.eml"), inbox);
    QList<QString> names;
    mail->Attachment(id, names, nullptr);
    ASSERT_FALSE(names.isEmpty());

    std::vector<std::string> written;
    for (int index = 0; index < names.size(); ++index) {
        // An empty path is an accepted answer for a name that cannot be used. Whatever was written
        // is collected, and the two other ways of extracting, all parts at once and for
        // forwarding, add to the paths checked below.
        const std::string path = mail->GetAttachment(id, index).toStdString();
        if (!path.empty())
            written.push_back(path);
    }
    EXPECT_FALSE(written.empty());
    mail->GetAttachListFromMime(id, written);
    QList<QString> forwarded;
    mail->GetAttachment(id, forwarded);
    for (const QString &path : forwarded)
        written.push_back(path.toStdString());

    // "../../.bashrc", "/etc/x", "..\\..\\x", control characters: each is
    // reduced to a base name in the work folder; ".." and "" get nothing or
    // a stand-in name there.
    for (const std::string &path : written) {
        EXPECT_EQ(ParentOf(path), Canonical(workFolder)) << path;
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_NE(name, "..");
        // Compared as unsigned, because the bytes of UTF-8 names from 0x80 up are negative where
        // char is signed and would look like control characters.
        for (char c : name)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << path;
    }
    for (const std::string &path : outside)
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path))) << path;
}

// The facade's own guard, whatever names the parser hands out.
TEST_F(MailFacadeAttachments, NamesFromOutsideBecomeOneFileOfTheWorkFolder)
{
    // PathInWorkFolder is called directly here and does not create the folder; the last check of
    // this test shows that a missing folder gives an empty path.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(workFolder)));
    ASSERT_EQ(::symlink("/etc/passwd", (workFolder + "/planted").c_str()), 0);
    const std::string in = workFolder + "/";
    // Copy 0 keeps the name; copy n puts "(n)" before the extension, so "report.txt" with 2
    // becomes "report(2).txt". The leading dot of ".bashrc" starts no extension, so its number
    // goes at the end. Each control character becomes one "_": two of them give "a__b.txt". An
    // empty path means refusal, as for "planted", which exists as a link.
    struct Case {
        std::string name;
        int copy;
        std::string path;
    } cases[] = {
        {"../../.bashrc", 0, in + ".bashrc"},
        {"/etc/x", 0, in + "x"},
        {"..\\..\\x", 0, in + "x"},
        {"a\x01\nb.txt", 0, in + "a__b.txt"},
        {"report.txt", 2, in + "report(2).txt"},
        {".bashrc", 1, in + ".bashrc(1)"},
        {"..", 0, ""},
        {".", 0, ""},
        {"", 0, ""},
        {"  ", 0, ""},
        {"dir/..", 0, ""},
        {"planted", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathInWorkFolder(workFolder, c.name, c.copy), c.path) << c.name;
    // The name of 304 bytes must come out with at most 200, counted after the folder and its
    // slash.
    EXPECT_LE(PathInWorkFolder(workFolder, std::string(300, 'n') + ".txt").size(), in.size() + 200);
    EXPECT_EQ(PathInWorkFolder(m_dir.path() + "/no-such-folder", "a.txt"), "");
}

TEST_F(MailFacadeAttachments, ALinkPlantedInTheWorkFolderIsNotFollowed)
{
    const int id = importMail(dataFile("attach_same_name.eml"), inbox);
    // The folder has to exist before the facade's first use of it, so that the link is in place
    // under the very name the first attachment would take.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(workFolder)));
    const std::string target = m_dir.path() + "/precious.txt";
    writeFile(target, "keep me");
    ASSERT_EQ(::symlink(target.c_str(), (workFolder + "/report.txt").c_str()), 0);

    const std::string path = mail->GetAttachment(id, 0).toStdString();
    std::vector<std::string> paths;
    mail->GetAttachListFromMime(id, paths);
    // The content of the target is what counts. The facade may refuse the name and give an empty
    // path or choose another one, but a path it does give must resolve into the work folder, not
    // to the target's folder.
    EXPECT_EQ(readFile(target), "keep me");
    if (!path.empty()) {
        EXPECT_EQ(ParentOf(path), Canonical(workFolder));
    }
    for (const std::string &written : paths)
        EXPECT_EQ(ParentOf(written), Canonical(workFolder)) << written;
}

TEST_F(MailFacadeAttachments, ForwardingAComposedMailTakesItsLocalFilesThatStillExist)
{
    // Imported into the sent folder, which marks it as composed here; the next test does the same
    // with a mail in the inbox and expects the opposite.
    const int id = importMail(dataFile("attach_composed.eml"), sent);
    const std::string local = m_dir.path() + "/notes.txt";
    writeFile(local, "notes on the disk\n");
    // The rows made by the import are replaced by two full local paths, as a composed mail would
    // have them. The first file exists, while gone.txt is never created on the disk.
    ASSERT_EQ(store->deleteAllAttachment(static_cast<unsigned>(id)), 0);
    ASSERT_GT(store->addAttachment2Mail(static_cast<unsigned>(id), QString::fromStdString(local)), 0);
    ASSERT_GT(store->addAttachment2Mail(static_cast<unsigned>(id), QString::fromStdString(m_dir.path() + "/gone.txt")),
              0);

    QList<QString> paths;
    mail->GetAttachment(id, paths);
    ASSERT_EQ(paths.size(), 2);
    // A file that still exists is handed out under its own path and is not copied to the work
    // folder.
    EXPECT_EQ(paths[0].toStdString(), local);
    // The file is gone from the disk: the copy in the message serves.
    EXPECT_EQ(ParentOf(paths[1].toStdString()), Canonical(workFolder));
    EXPECT_EQ(readFile(paths[1].toStdString()), "gone but kept in the mail\n");
}

TEST_F(MailFacadeAttachments, ForwardingAReceivedMailNeverTakesALocalFile)
{
    // The store's own database lies in the current folder under this name.
    ASSERT_TRUE(QFileInfo::exists("tamsin.fdb"));
    // The attachment has the same name as the database in the current folder. A lookup by bare
    // name would find that file and forward it, which is why its existence is asserted first.
    const int id = importMail(dataFile("attach_received_fdb.eml"), inbox);
    // A row naming a local file by its full path, in a mail from outside.
    const std::string local = m_dir.path() + "/secret.txt";
    writeFile(local, "secret");
    ASSERT_GT(store->addAttachment2Mail(static_cast<unsigned>(id), QString::fromStdString(local)), 0);

    QList<QString> paths;
    mail->GetAttachment(id, paths);
    // The message's own part is the single answer: the row with the full path gives nothing,
    // although secret.txt exists. The content check then shows that the part was taken and not the
    // database.
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(ParentOf(paths[0].toStdString()), Canonical(workFolder));
    EXPECT_EQ(readFile(paths[0].toStdString()), "not your database\n");
}

// ---- .eml files ---------------------------------------------------------------

class MailFacadeEml : public MailFacadeFixture {
protected:
    // The subject is changed in the store after the import, so the expected file name follows the
    // stored subject and not the one the message came with.
    int mailWithSubject(const std::string &subject)
    {
        const int id = importMail(dataFile("thunderbird_attachment.eml"), inbox);
        EXPECT_EQ(store->setSubject(static_cast<unsigned>(id), subject), 0);
        return id;
    }

    // The raw message as the store holds it; an exported file must equal it byte for byte.
    std::string stored(int id)
    {
        std::string text;
        EXPECT_EQ(store->readMailContent(static_cast<unsigned>(id), text), 0);
        return text;
    }

    // May be called repeatedly, since mkpath succeeds on a folder that is already there. The
    // folder must exist before an export, because Export answers -1 for a missing one.
    std::string outFolder()
    {
        const std::string out = m_dir.path() + "/out";
        QDir().mkpath(QString::fromStdString(out));
        return out;
    }
};

TEST_F(MailFacadeEml, TheSubjectNamesTheExportedFile)
{
    const int id = mailWithSubject("a/b:c?");
    EXPECT_EQ(mail->Export(id, QString::fromStdString(outFolder())), 1);
    EXPECT_EQ(readFile(outFolder() + "/a_b_c_.eml"), stored(id));
}

TEST_F(MailFacadeEml, FileStemsAreCutOnACharacterBoundary)
{
    // Characters that cannot stand in a file name and control characters become "_" one for one,
    // so "a/b:c?" gives "a_b_c_". The limit is 200 bytes, not characters: 66 of the three-byte
    // characters take 198, and a 67th would be cut in the middle. An empty subject and ".." come
    // back unchanged.
    struct Case {
        std::string subject, stem;
    } cases[] = {
        {"a/b:c?", "a_b_c_"},
        {"\\*\"<>|", "______"},
        {"tab\there\nnew", "tab_here_new"},
        {"", ""},
        {"..", ".."},
        {std::string(250, 'a'), std::string(200, 'a')},
        // 67 three-byte characters are 201 bytes: 66 of them fit.
        {[] { std::string s; for (int i = 0; i < 67; ++i) s += "邮"; return s; }(),
         [] { std::string s; for (int i = 0; i < 66; ++i) s += "邮"; return s; }()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EmlFileStem(c.subject), c.stem) << c.subject;
}

TEST_F(MailFacadeEml, AFailedWriteGivesMinusOneAndKeepsTheOlderFile)
{
    const int id = mailWithSubject("Report");
    const std::string older = outFolder() + "/Report.eml";
    writeFile(older, "older");

    // A file-size limit makes the write fail half-way, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. Ignored, the
    // write fails with an error instead, which is the case wanted here.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit and keeps the hard one, so the process can raise it again. The limit
    // holds for every file the process writes, so nothing but the export runs before it is
    // restored.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rc = mail->Export(id, QString::fromStdString(outFolder()));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(rc, -1);
    EXPECT_EQ(readFile(older), "older");
    // Hidden files are listed too, so a partly written temporary file left beside the older one
    // would show up.
    EXPECT_EQ(QDir(QString::fromStdString(outFolder())).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Report.eml"});

    EXPECT_EQ(mail->Export(id, QString::fromStdString(m_dir.path() + "/missing")), -1);
    EXPECT_EQ(mail->Export(9999, QString::fromStdString(outFolder())), -1);
    EXPECT_EQ(mail->Export(id, QString()), -1);
    // With the limit lifted the same export succeeds and replaces the older file, so an existing
    // file of that name is no obstacle and the failure left nothing in the way.
    EXPECT_EQ(mail->Export(id, QString::fromStdString(outFolder())), 1);
    EXPECT_EQ(readFile(older), stored(id));
}

TEST_F(MailFacadeEml, OpeningMissingOrEmptyFilesGivesMinusOne)
{
    const std::string empty = m_dir.path() + "/empty.eml";
    writeFile(empty, "");
    EXPECT_EQ(mail->openEmlFile(QString::fromStdString(m_dir.path() + "/missing.eml")), -1);
    EXPECT_EQ(mail->openEmlFile(QString::fromStdString(empty)), -1);
    EXPECT_EQ(mail->openEmlFile(QString()), -1);

    const int id =
        mail->openEmlFile(QString::fromStdString(std::string(KELVANE_TEST_DATA) + "/thunderbird_attachment.eml"));
    // An opened file becomes a mail in the store with an id of its own, marked as temporary, and
    // the ordinary accessors read it like any other.
    ASSERT_GT(id, 0);
    EXPECT_TRUE(mail->isTempMail(id));
    EXPECT_EQ(mail->Subject(id), "Quarterly report");
}
