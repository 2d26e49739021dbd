// The encrypted send: the notice mail and its one archive (opened with
// libzip and with Python's zipfile), the archive's names, refusals, and that
// no temporary folder outlives a record.

#include "SendFixture.h"

#include "transport/send/CEncryptMailPacker.h"
#include "testsupport/HangLimit.h"

#include <QProcess>

#include <zip.h>

namespace {

// The one entry of the archive read with the password; false when it cannot be.
bool ReadEntry(const std::string &archive, const std::string &password, std::string &name, std::string &content)
{
    // The archive is opened read-only and closed with zip_discard, so checking it never rewrites
    // the file that later checks open again.
    int error = 0;
    zip_t *z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!z)
        return false;
    // Zip entry names are not encrypted, so the name is filled in even when the password turns out
    // to be wrong. Callers that try a bad password therefore still get their name variable
    // overwritten.
    bool ok = zip_get_num_entries(z, 0) == 1;
    if (ok) {
        name = zip_get_name(z, 0, 0);
        // An empty password means opening without one at all, which libzip refuses with a null
        // handle for an encrypted entry. That is how a caller proves the entry is not stored in
        // the clear.
        zip_file_t *f = password.empty() ? zip_fopen_index(z, 0, 0) : zip_fopen_index_encrypted(z, 0, 0, password.c_str());
        ok = f != nullptr;
        if (f) {
            char buffer[65536];
            zip_int64_t n;
            content.clear();
            while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
                content.append(buffer, static_cast<size_t>(n));
            // zip_fread gives 0 at the end and a negative number on an error, so n tells a
            // complete read from a broken one. A wrong password that passes the opening can still
            // be caught here or by the close.
            ok = n == 0 && zip_fclose(f) == 0;
        }
    }
    zip_discard(z);
    return ok;
}

// Python's zipfile: the entry's bytes, or an empty text when it refuses.
std::string PythonRead(const std::string &archive, const std::string &password)
{
    QProcess python;
    // The `or None` turns an empty argument into no password, matching ReadEntry. The bytes go
    // through stdout.buffer because text output could alter line ends, and the result is compared
    // byte for byte with libzip's.
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys,zipfile\n"
                  "z=zipfile.ZipFile(sys.argv[1])\n"
                  "pw=sys.argv[2].encode() or None\n"
                  "sys.stdout.buffer.write(z.read(z.namelist()[0], pwd=pw))\n",
                  QString::fromStdString(archive), QString::fromStdString(password)});
    python.waitForFinished(testsupport::kHangLimitMs);
    // A refused password raises an exception in Python, which ends it with a non-zero exit code
    // and so gives an empty text here. An entry that is really empty would look the same.
    return python.exitCode() == 0 ? python.readAllStandardOutput().toStdString() : std::string();
}

} // namespace

class EncryptedSend : public SendFixture {
protected:
    // The archive attached to the delivered notice mail, saved to a file.
    std::string savedArchive(const testservers::Delivery &d, std::string &name)
    {
        Parsed parsed = Parse(d.data);
        std::list<stMimePart> parts;
        parsed->getAttachments(parts);
        EXPECT_EQ(parts.size(), 1u);
        if (parts.empty())
            return std::string();
        // The name is the one the mail announces, while the file is always saved as received.zip.
        // A test with several deliveries must read one archive before it saves the next.
        name = parts.front().name;
        const std::string path = m_dir.file("received.zip");
        bool saved = false;
        parsed->saveAttachment(parts.front(), stString{path, "UTF-8"}, saved);
        EXPECT_TRUE(saved);
        return path;
    }

    int encryptedDraft(const Sender &me, const QList<QString> &to, const QString &subject, bool group = false)
    {
        // Each draft has a real attachment and a hidden recipient, so the tests can look for both:
        // the attachment has to be inside the packed message, the hidden address must not be.
        const std::string attachment = writeFile("plan.txt", "the plan\n");
        const int id = newDraft(me, to, {}, {"hidden@example.test"}, subject, "<p>secret body</p>",
                                {QString::fromStdString(attachment)});
        sender->setEncryptedSend(id, true);
        sender->setGroupSingleSend(id, group);
        return id;
    }
};

TEST_F(EncryptedSend, NoticeMailCarriesOneArchiveThatOpensOnlyWithThePassword)
{
    const Sender me = newSender(false);
    const int id = encryptedDraft(me, {"ann@example.test"}, "Q3: plan/final");
    // A 0 from send only says that the send was accepted. The outcome is in sendStatus, which is
    // read after finish has waited for the mail.
    ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString::fromLatin1(kArchiveMarker), 0), 0);
    finish({id});
    ASSERT_EQ(sendStatus(id), 3);

    const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].recipients, (std::vector<std::string>{"ann@example.test", "hidden@example.test"}));
    // The outer mail may carry only the notice. The real body is looked for again further down,
    // inside the packed message.
    EXPECT_EQ(sent[0].data.find("secret body"), std::string::npos);
    stString html;
    Parse(sent[0].data)->getHtmlText(html, false);
    EXPECT_NE(html.text.find("这是一封加密邮件"), std::string::npos);

    std::string attachmentName;
    const std::string archive = savedArchive(sent[0], attachmentName);
    // Characters a file name cannot hold are dropped, not replaced: "Q3: plan/final" loses ':' and
    // '/' and becomes "Q3 planfinal". The archive and its entry share that base name.
    EXPECT_EQ(attachmentName, "Q3 planfinal.zip");
    std::string entry, eml;
    ASSERT_TRUE(ReadEntry(archive, kArchiveMarker, entry, eml));
    EXPECT_EQ(entry, "Q3 planfinal.eml");
    // The failed reads get a text of their own, so that eml keeps the good content for the
    // comparison with Python below.
    std::string ignored;
    EXPECT_FALSE(ReadEntry(archive, "", entry, ignored));
    EXPECT_FALSE(ReadEntry(archive, "not-it", entry, ignored));
    EXPECT_EQ(PythonRead(archive, kArchiveMarker), eml);
    EXPECT_EQ(PythonRead(archive, ""), "");

    // The packed message is the mail itself, on the wire's terms.
    Parsed inner = Parse(eml);
    stString innerHtml;
    inner->getHtmlText(innerHtml, false);
    EXPECT_NE(innerHtml.text.find("secret body"), std::string::npos);
    std::list<stMimePart> parts;
    inner->getAttachments(parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts.front().name, "plan.txt");
    EXPECT_EQ(eml.find("hidden@example.test"), std::string::npos);

    EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(",").toStdString();
    EXPECT_EQ(mailOf(id).uFolderID, systemFolder(me.id, FOLDER_TYPE_SENT));
}

TEST_F(EncryptedSend, GroupSingleSendGivesEachRecipientTheSameArchiveWithoutTo)
{
    const Sender me = newSender(true);
    const int id = encryptedDraft(me, {"a@example.test", "b@example.test"}, "group", true);
    ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString::fromLatin1(kArchiveMarker), 0), 0);
    finish({id});
    ASSERT_EQ(sendStatus(id), 3);
    const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
    ASSERT_EQ(sent.size(), 2u);
    // Both deliveries are unpacked and their messages compared as whole texts, so a header that
    // differed per recipient would show. The inner To list has to be empty because the recipients
    // share one message.
    std::string first, second;
    for (size_t i = 0; i < 2; ++i) {
        std::string name, entry, eml;
        ASSERT_TRUE(ReadEntry(savedArchive(sent[i], name), kArchiveMarker, entry, eml));
        std::list<stAddress> to;
        Parse(eml)->getTo(to);
        EXPECT_TRUE(to.empty());
        (i == 0 ? first : second) = eml;
    }
    EXPECT_EQ(first, second);
    std::string pwd;
    // The password stays stored with the mail after the send, so it can still be looked up.
    store->getEncryptedPwd(static_cast<unsigned>(id), pwd);
    EXPECT_EQ(pwd, kArchiveMarker);
    EXPECT_TRUE(leftInTmp().isEmpty());
}

TEST_F(EncryptedSend, RefusalsLeaveTheDraftAndNoTemporaryFolder)
{
    const Sender me = newSender(false);
    struct Case {
        const char *name;
        std::string password;
        bool closedPort;
    };
    // The first case fails while packing, the second only once the archive exists, so the folder
    // clean-up is checked on both paths.
    const Case cases[] = {
        {"empty password", "", false},
        {"transfer fails after packing", kArchiveMarker, true},
    };
    // The real port is kept because a case may overwrite it in the shared account record, and each
    // case sets it afresh.
    const int port = services.accounts[static_cast<int>(me.id)].iSendPort;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        services.accounts[static_cast<int>(me.id)].iSendPort = c.closedPort ? closedPort() : port;
        const int id = encryptedDraft(me, {"a@example.test"}, "s");
        // Even an empty password is accepted here with 0. The refusal comes later, as status 2 and
        // the description of the last work.
        ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString::fromStdString(c.password), 0), 0);
        finish({id});
        EXPECT_EQ(sendStatus(id), 2);
        EXPECT_EQ(mailOf(id).uFolderID, systemFolder(me.id, FOLDER_TYPE_DRAFTS));
        EXPECT_TRUE(leftInTmp().isEmpty()) << leftInTmp().join(",").toStdString();
        if (c.password.empty()) {
            EXPECT_EQ(WorkInfoAt(worksOf(id).back())->getDescription(), "Encrypting email failed.");
        }
    }
    EXPECT_TRUE(servers().deliveriesBy(me.login).empty());
}

// A stop while the mail is being packed, the way the work facade stops a
// running send (status 3, then the sender), cancels it: nothing is sent.
TEST_F(EncryptedSend, StopDuringPackingCancelsTheSend)
{
    const Sender me = newSender(false);
    const int id = encryptedDraft(me, {"a@example.test"}, "stopped");
    // The handler acts on the progress text of this one mail, which places the stop inside the
    // packing step without any timing.
    work.onEvent = [&](const WorkRecorder::Event &e) {
        if (e.mailId == id && e.text == "Encrypting email, please wait...") {
            EXPECT_TRUE(CSendMail::cancelWork(e.workId));
            IMailSender::instance()->stopCurrentSend(e.workId);
        }
    };
    ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString::fromLatin1(kArchiveMarker), 0), 0);
    finish({id});
    // The handler holds references to locals of this test, so it is taken away before they go out
    // of scope.
    work.onEvent = nullptr;
    EXPECT_EQ(sendStatus(id), 4);
    EXPECT_EQ(WorkInfoAt(worksOf(id).back())->getDescription(), "You canceled the task.");
    EXPECT_TRUE(servers().deliveriesBy(me.login).empty());
    EXPECT_TRUE(leftInTmp().isEmpty());
    // One append command is still expected for the account, although nothing was sent.
    EXPECT_EQ(commands(me.id, IMAP_EXECUTE_APPEND).size(), 1u);
}

TEST(EncryptedSendNames, BaseNameFromSubject)
{
    struct Case {
        std::string subject;
        std::string base;
    };
    const std::string fallback = "加密邮件的附件，请下载查看";
    // Forbidden and control characters go first, then leading dots: "...hidden" gives "hidden",
    // and ".." leaves nothing, so the fallback is used. The limit counts bytes, not characters:
    // 250 letters are cut to 200.
    const Case cases[] = {
        {"Q3: plan/final", "Q3 planfinal"},
        {"\\/\":*?<>|", fallback},
        {"", fallback},
        {"...hidden", "hidden"},
        {"..", fallback},
        {"tab\tand\nnewline", "tabandnewline"},
        {"报告", "报告"},
        {std::string(250, 'a'), std::string(200, 'a')},
        // Cut at a character's boundary: 66 three-byte characters are 198 bytes.
        {[] { std::string s; for (int i = 0; i < 80; ++i) s += "报"; return s; }(),
         [] { std::string s; for (int i = 0; i < 66; ++i) s += "报"; return s; }()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CEncryptMailPacker::baseName(c.subject), c.base) << c.subject;
}
