// Keeping and sending a mail (on Xvfb, with a recording sender): the calls of
// a draft save in both modes, draft ids, failed saves by hand and by timer,
// the send road's refusals, attachments within their limit, the auto-save
// timer, and the sensitive-word check called directly.
#include "WriterFixture.h"

#include "testsupport/EventLoop.h"

#include "compose/ConfirmEncrptyDialog.h"
#include "compose/InputEncrptyPwdDlg.h"

#include "kelvane/CMailInfo.h"

#include "basewidgets/Messagebox.h"

#include "base/ProgramFolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The four aliases below share this one fixture but give each group of tests a suite name of its
// own. GoogleTest makes a new object per test, so recorded calls and result settings do not carry
// over from one test to the next.
class MailWriterSendFixture : public WriterFixture {
protected:
    void SetUp() override
    {
        WriterFixture::SetUp();
        home = QDir(QString::fromStdString(m_dir.path()));
    }

    // WriteOnly truncates, so a name used again replaces the earlier file. The file closes when f
    // goes out of scope, before the path reaches the writer.
    QString file(const QString &name, qint64 size)
    {
        QFile f(home.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));  // sparse: the size without the bytes
        return f.fileName();
    }

    void addFiles(const QStringList &paths)
    {
        // A copy of its own for the slot, so the caller's list stays as it was whatever the slot
        // does with its argument.
        QStringList files = paths;
        writer->slotAddAttachmentList(files);
    }

    // calls holds each call with its arguments, as "setSubject(900,Plan)", and names() the bare
    // method names. Tests clear calls between steps, while saveResult and sendResult stay set
    // until they are changed.
    RecordingSender sender;
    QDir home;
};

using MailWriterDraft = MailWriterSendFixture;
using MailWriterSend = MailWriterSendFixture;
using MailWriterAttach = MailWriterSendFixture;
using SensitiveWordCheck = MailWriterSendFixture;

} // namespace

TEST_F(MailWriterDraft, SaveCallsInOrderInBothModes)
{
    // Write type 0 is a new mail: the 55 passed here does not become the draft's id, which comes
    // from New and is 900.
    open(55, 0);
    bar("m_addresseeEdit")->addAddressList({"a@x.example"});
    bar("m_carbonCopyEdit")->addAddressList({"c@x.example"});
    subject()->setPlainText(QStringLiteral("Plan"));
    addFiles({file(QStringLiteral("one.txt"), 10)});
    ASSERT_EQ(writer->slotAddSaveMail(), 0);
    // The whole list is compared, so an extra, lost or reordered call fails. The old attachments
    // go before the current ones are added, an empty Bcc is still written, and saveDraft comes
    // last, once every field is set.
    EXPECT_EQ(sender.calls, (QStringList{"New", "deleteAllAttachment(900,)", "addAttachment(900,one.txt)",
                                         "setSender(900,own@x.example)", "setSubject(900,Plan)",
                                         "setRecipients(900,a@x.example)", "setCCRecipients(900,c@x.example)",
                                         "setBccRecipients(900,)", "setGroupSingleSend(900,false)",
                                         "setEncryptedSend(900,false)", "setCurrentTime(900,)",
                                         "addAttachNameList(900,)", QStringLiteral("saveDraft(900,%1)").arg(own)}));
    EXPECT_TRUE(sender.lastHtml.contains(QStringLiteral("SIGNNAME")));
    EXPECT_FALSE(writer->hasUnsavedChanges());

    sender.calls.clear();
    // Mass mode has one recipient list: a in To and c in Cc are written together as "a|c" by
    // setRecipients, group single send turns true, and the Cc and Bcc setters are not called at
    // all.
    writer->slotMassToolbarBtnClicked(true);
    ASSERT_EQ(writer->slotAddSaveMail(), 0);
    EXPECT_FALSE(sender.names().contains(QStringLiteral("New"))) << "saving again keeps the draft id";
    EXPECT_TRUE(sender.calls.contains(QStringLiteral("setRecipients(900,a@x.example|c@x.example)")));
    EXPECT_TRUE(sender.calls.contains(QStringLiteral("setGroupSingleSend(900,true)")));
    EXPECT_FALSE(sender.names().contains(QStringLiteral("setCCRecipients")));
    EXPECT_FALSE(sender.names().contains(QStringLiteral("setBccRecipients")));
}

// Replies name the mail they answer (its In-Reply-To and References go with
// them); a forward and a new mail answer none.
TEST_F(MailWriterDraft, RepliesSayWhichMailTheyAnswer)
{
    const int answered = importMail("From: a@x.example\r\nSubject: Hi\r\nMessage-ID: <hi@x.example>\r\n\r\nhi\r\n", inbox);
    // The cached body lets the writer finish loading; a save is refused while the body is still
    // missing.
    cacheBody(answered, "<p>hi</p>");
    // Each pair is a write type and whether setInReplyTo is expected: 1 and 2 are the replies, 3
    // the forward, 0 the new mail.
    for (const auto &c : {std::pair<int, bool>{1, true}, {2, true}, {3, false}, {0, false}}) {
        sender.calls.clear();
        open(answered, c.first);
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }));
        ASSERT_EQ(writer->slotAddSaveMail(), 0);
        // Each save here makes a new draft, and nextId is the id the next one will get, so the
        // draft just saved has nextId - 1. After draft 900, for example, nextId is 901.
        EXPECT_EQ(sender.calls.contains(QStringLiteral("setInReplyTo(%1,%2)").arg(sender.nextId - 1).arg(answered)),
                  c.second)
            << "write type " << c.first << ": " << sender.calls.join(' ').toStdString();
    }
}

TEST_F(MailWriterDraft, DraftsKeepTheirIdAndFailedSavesAreToldOnlyByHand)
{
    const int draft = importMail("From: own@x.example\r\nTo: a@x.example\r\nSubject: D\r\n\r\nx\r\n", drafts);
    cacheBody(draft, "<p>x</p>");
    // Write type 5 opens a stored draft for editing, so the save must write to that same id and
    // not ask for a new one.
    open(draft, 5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }));
    ASSERT_EQ(writer->slotAddSaveMail(), 0);
    EXPECT_FALSE(sender.names().contains(QStringLiteral("New")));
    EXPECT_TRUE(sender.calls.contains(QStringLiteral("setSubject(%1,D)").arg(draft)));

    // Stays in force to the end of the test, so the timer's save further down fails as well.
    sender.saveResult = -1;
    writer->bodyEditor()->insertHtml(QStringLiteral("<p>more</p>"));
    {
        // The callback answers each dialog and seen collects their class names. The block ends
        // this object before the next DialogAnswers is made for the timer's save.
        DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
        EXPECT_NE(writer->slotAddSaveMail(), 0);
        EXPECT_EQ(answers.seen, QStringList{"Messagebox"});
    }
    EXPECT_TRUE(writer->hasUnsavedChanges()) << "the content stays unsaved";

    // The timer's save: silent, still modified.
    setItem(CConfigMgr::SET_AUTO_SAVE_INTERVAL, QStringLiteral("2"));
    writer->startAutoSave();
    writer->bodyEditor()->insertHtml(QStringLiteral("<p>again</p>"));
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
    // The calls were not cleared after the saves by hand, so the timer's save is measured as one
    // more than this count.
    const int saves = sender.names().count(QStringLiteral("saveDraft"));
    // Emits the timer's signal at once instead of waiting out the two minutes; the direct
    // connection type has it emitted before the next line runs. findChild takes the first QTimer
    // it finds under the writer, so a second timer there could be fired in place of the auto-save
    // one.
    QMetaObject::invokeMethod(writer->findChild<QTimer *>(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(sender.names().count(QStringLiteral("saveDraft")), saves + 1);
    EXPECT_TRUE(answers.seen.isEmpty());
    EXPECT_TRUE(writer->hasUnsavedChanges());
}

TEST_F(MailWriterSend, RefusalsLeaveEverythingAsItWas)
{
    struct Case {
        const char *name;
        QStringList to, cc, bcc;
        QString subject;
        QString body;
        bool missingAttachment;
        int sendResult;
        QStringList boxes;
    };
    // Each row is in order except for one thing, so the single box it expects can only come from
    // that check. A new row should keep to this, or another refusal may answer first and hide the
    // one meant.
    const Case cases[] = {
        {"no recipient", {}, {}, {}, "S", "", false, 0, {"Messagebox"}},
        {"bad To", {"a@localhost"}, {}, {}, "S", "", false, 0, {"Messagebox"}},
        {"bad Cc", {"a@x.example"}, {"Bob<bob@nodot>"}, {}, "S", "", false, 0, {"Messagebox"}},
        {"bad Bcc", {"a@x.example"}, {}, {"a+b@x.example"}, "S", "", false, 0, {"Messagebox"}},
        {"missing attachment, Cancel", {"a@x.example"}, {}, {}, "S", "", true, 0, {"Messagebox"}},
        {"enclosure mentioned", {"a@x.example"}, {}, {}, "S", "see the ENCLOSURE", false, 0, {"Messagebox"}},
        {"empty subject", {"a@x.example"}, {}, {}, "", "", false, 0, {"Messagebox"}},
        {"queueing refused", {"a@x.example"}, {}, {}, "S", "", false, -1, {"Messagebox"}},
    };
    for (const Case &c : cases) {
        // Every row starts from a newly opened mail, so addresses, text and attachments of the row
        // before cannot affect it.
        open(0, 0);
        sender.calls.clear();
        sender.sendResult = c.sendResult;
        bar("m_addresseeEdit")->addAddressList(c.to);
        bar("m_carbonCopyEdit")->addAddressList(c.cc);
        bar("m_blindCarbonCopyEdit")->addAddressList(c.bcc);
        subject()->setPlainText(c.subject);
        if (!c.body.isEmpty())
            writer->bodyEditor()->insertHtml(c.body);
        if (c.missingAttachment) {
            const QString path = file(QStringLiteral("gone.txt"), 5);
            // The file has to exist while it is added, because paths that are no files are turned
            // away at that point. Removing it afterwards leaves an attachment that is missing only
            // when the mail is sent.
            addFiles({path});
            QFile::remove(path);
        }
        QSignalSpy closed(writer.get(), &MailWriter::sigClose);
        DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
        writer->slotSendLetter();
        EXPECT_EQ(answers.seen, c.boxes) << c.name;
        EXPECT_TRUE(closed.isEmpty()) << c.name;
        EXPECT_EQ(Texts(*bar("m_addresseeEdit")), c.to) << c.name;
        EXPECT_EQ(writer->subjectText(), c.subject) << c.name;
        // In the "queueing refused" row the sender itself is reached and answers -1, so a recorded
        // "send" is right there. The other rows must stop before it.
        if (c.sendResult == 0) {
            EXPECT_FALSE(sender.names().contains(QStringLiteral("send"))) << c.name;
        }
    }

    open(0, 0);
    sender.calls.clear();
    sender.sendResult = 0;
    bar("m_addresseeEdit")->addAddressList({"Ann<ann@x.example>"});
    subject()->setPlainText(QStringLiteral("Go"));
    QSignalSpy closed(writer.get(), &MailWriter::sigClose);
    writer->slotSendLetter();
    EXPECT_EQ(closed.size(), 1);
    const QStringList from = sender.calls.filter(QStringLiteral("setSender("));
    ASSERT_EQ(from.size(), 1);
    EXPECT_TRUE(from.first().endsWith(QStringLiteral("<own@x.example>)"))) << from.first().toStdString();
    EXPECT_EQ(sender.names().last(), QStringLiteral("send"));
}

// An address typed but not yet ended with ";", Enter or Tab is a recipient
// the user sees: it goes with the mail and into a draft saved by hand.
TEST_F(MailWriterSend, AddressesStillBeingTypedGoWithTheMail)
{
    for (const bool send : {true, false}) {
        SCOPED_TRACE(send ? "send" : "save");
        open(0, 0);
        sender.calls.clear();
        sender.sendResult = 0;
        subject()->setPlainText(QStringLiteral("Go"));
        bar("m_addresseeEdit")->addAddressList({"ann@x.example"});
        const std::pair<const char *, QString> typed[] = {{"m_addresseeEdit", "bo@x.example"},
                                                          {"m_carbonCopyEdit", "Cy <cy@x.example>"}};
        for (const auto &field : typed) {
            AddressBar *b = bar(field.first);
            OpenInputChip(*b);
            AddressLineEdit *editor = OpenEditor(*b);
            ASSERT_NE(editor, nullptr);
            // setText only fills the editor; nothing ends the entry, so the save or send itself
            // has to pick it up.
            editor->setText(field.second);
        }
        if (send)
            writer->slotSendLetter();
        else
            ASSERT_EQ(writer->slotAddSaveMail(), 0);
        // "name(id,a|b|)": the addresses, without the empty input chip.
        const auto addresses = [&](const QString &name) {
            // value(0) gives an empty string when the call was not recorded, so the comparison
            // below fails with an empty list instead of reading past the end.
            const QString call = sender.calls.filter(name + QLatin1Char('(')).value(0);
            const int from = call.indexOf(QLatin1Char(',')) + 1;
            // For "setRecipients(900,a|b|)", 23 characters long, from is 18 and 23 - 18 - 1 = 4
            // characters are taken, "a|b|", without the closing bracket. Skipping empty parts then
            // drops what follows the last bar.
            return call.mid(from, call.size() - from - 1).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        };
        EXPECT_EQ(addresses(QStringLiteral("setRecipients")), (QStringList{"ann@x.example", "bo@x.example"}));
        EXPECT_EQ(addresses(QStringLiteral("setCCRecipients")), QStringList{"Cy<cy@x.example>"});
        EXPECT_EQ(sender.names().last(), send ? QStringLiteral("send") : QStringLiteral("saveDraft"));
    }
}

// A draft whose earlier sending was cut off after its transfer began may have been delivered:
// sending it again asks first, and Cancel sends nothing.
TEST_F(MailWriterSend, AMailThatMayHaveBeenSentAsksBeforeItGoesAgain)
{
    const int draft = importMail("From: own@x.example\r\nTo: a@x.example\r\nSubject: D\r\n\r\nx\r\n", drafts);
    ASSERT_TRUE(store->SetMailSendStatus(static_cast<unsigned>(draft), kSendSending));
    cacheBody(draft, "<p>x</p>");
    // Cancel goes first because it must leave the draft unsent, so the second round opens it in
    // the same state and is asked again.
    for (const int answer : {int(QMessageBox::Cancel), int(QMessageBox::Ok)}) {
        SCOPED_TRACE(answer == QMessageBox::Ok ? "Ok" : "Cancel");
        open(draft, 5);
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }));
        sender.calls.clear();
        QStringList texts;
        DialogAnswers answers([&](QDialog *dialog) {
            // Only the wording of Messagebox dialogs is kept, and the question about the earlier
            // delivery must be the first of them.
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                texts << box->text();
            return answer;
        });
        writer->slotSendLetter();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts.first().contains(QStringLiteral("may already have been delivered"))) << texts.first().toStdString();
        EXPECT_EQ(sender.names().contains(QStringLiteral("send")), answer == QMessageBox::Ok);
    }
}

TEST_F(MailWriterSend, ABodyStillLoadingRefusesSaveAndSend)
{
    const int draft = importMail("From: own@x.example\r\nTo: a@x.example\r\nSubject: D\r\n\r\nx\r\n", drafts);
    open(draft, 5);
    // No body was cached for this draft, unlike in the other tests. This makes sure the writer
    // really is still loading, otherwise the refusals below would prove nothing.
    ASSERT_FALSE(writer->isBodyLoaded());
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
    EXPECT_NE(writer->slotAddSaveMail(), 0);
    writer->slotSendLetter();
    // One box for the save and one for the send; neither gets as far as the sender.
    EXPECT_EQ(answers.seen, (QStringList{"Messagebox", "Messagebox"}));
    EXPECT_TRUE(sender.calls.isEmpty());
}

TEST_F(MailWriterAttach, LimitFoldersMissingFilesAndTheSubject)
{
    open(0, 0);
    setItem(CConfigMgr::SET_ATTACHMENT_LIMIT, QString());
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
    // With the limit empty, 50 MB applies and is written back to the settings. This file has
    // 52428801 bytes, one too many; the next one has exactly 52428800 and is accepted, so the
    // limit itself is still allowed.
    addFiles({file(QStringLiteral("big.bin"), 50 * 1024 * 1024 + 1)});
    EXPECT_EQ(attachmentNames(), QStringList());
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(CConfigMgr::instance()->get(CConfigMgr::SET_ATTACHMENT_LIMIT), QStringLiteral("50"));
    addFiles({file(QStringLiteral("report.final.pdf"), 50 * 1024 * 1024)});
    EXPECT_EQ(attachmentNames(), QStringList{"report.final.pdf"});
    // The empty subject is filled from the file name up to its last dot, so "report.final.pdf"
    // gives "report.final".
    EXPECT_EQ(writer->subjectText(), QStringLiteral("report.final"));

    open(0, 0);
    setItem(CConfigMgr::SET_ATTACHMENT_LIMIT, QStringLiteral("10"));
    answers.seen.clear();
    addFiles({file(QStringLiteral("six1.bin"), 6 * 1024 * 1024)});
    // The limit counts all attachments together: 6 + 6 = 12 MB is over 10, though each file alone
    // would fit. The first one stays.
    addFiles({file(QStringLiteral("six2.bin"), 6 * 1024 * 1024)});
    EXPECT_EQ(attachmentNames(), QStringList{"six1.bin"});
    EXPECT_EQ(answers.seen.size(), 1);

    open(0, 0);
    setItem(CConfigMgr::SET_ATTACHMENT_LIMIT, QStringLiteral("x"));
    answers.seen.clear();
    home.mkpath(QStringLiteral("folder"));
    // A refused path does not hold up the rest of the list: a.txt is added although it stands
    // between bad ones. The folder gets one box, the empty and the missing path share the second.
    addFiles({home.filePath(QStringLiteral("folder")), file(QStringLiteral("a.txt"), 3), QString(),
              home.filePath(QStringLiteral("missing.txt"))});
    EXPECT_EQ(attachmentNames(), QStringList{"a.txt"});
    EXPECT_EQ(answers.seen.size(), 2) << "the folder is named, then the paths that are no files";
    EXPECT_EQ(CConfigMgr::instance()->get(CConfigMgr::SET_ATTACHMENT_LIMIT), QStringLiteral("50"));
}

TEST_F(MailWriterAttach, AutoSaveIntervalFromTheSettings)
{
    struct Case {
        QString on, minutes;
        bool active;
        int interval;
    };
    // Minutes become milliseconds, so "2" gives 2 * 60 * 1000 = 120000. Empty, "0", "x" and "100"
    // fall back to five minutes, 300000. An empty on-setting counts as on; "false" turns the timer
    // off, and its interval is then not checked.
    for (const Case &c : {Case{"", "2", true, 120000}, Case{"", "", true, 300000}, Case{"true", "0", true, 300000},
                          Case{"", "x", true, 300000}, Case{"", "100", true, 300000}, Case{"false", "2", false, 0}}) {
        setItem(CConfigMgr::SET_AUTO_SAVE_DRAFT, c.on);
        setItem(CConfigMgr::SET_AUTO_SAVE_INTERVAL, c.minutes);
        // The settings are stored before opening, since the timer is expected to be set up by
        // opening the mail, with no call to startAutoSave.
        open(0, 0);
        EXPECT_EQ(writer->autoSaveActive(), c.active) << c.on.toStdString() << "/" << c.minutes.toStdString();
        if (c.active) {
            EXPECT_EQ(writer->autoSaveInterval(), c.interval) << c.minutes.toStdString();
        }
    }
}

TEST_F(SensitiveWordCheck, DeleteCleansTextSubjectAndAttachmentsSecureAsksAPassword)
{
    QDir config(QString::fromStdString(ProgramFolder()) + QStringLiteral("/config"));
    config.mkpath(QStringLiteral("."));
    open(0, 0);
    QString password;
    EXPECT_TRUE(writer->checkSensitiveWords(1, QStringLiteral("secret"), QString(), password))
        << "without a word list everything passes";

    QFile words(config.filePath(QStringLiteral("sensitivewords.txt")));
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    // "div" is listed because it is also a tag name: the words are looked for in the visible text,
    // and the markup around it must come through unchanged.
    words.write("secret\ndiv\n");
    words.close();
    // The capital S shows that case does not matter: "Secret" is replaced by "**" although the
    // list has "secret".
    writer->bodyEditor()->insertHtml(QStringLiteral("<div class=\"box\">a Secret plan</div>"));
    subject()->setPlainText(QStringLiteral("secret subject"));
    addFiles({file(QStringLiteral("secret.txt"), 4), file(QStringLiteral("plain.txt"), 4)});
    sender.calls.clear();
    DialogAnswers answers([](QDialog *dialog) {
        // Ok in this dialog chooses deleting the words, Cancel chooses securing the mail with a
        // password.
        return qobject_cast<ConfirmEncrptyDialog *>(dialog) ? int(QMessageBox::Ok) : 0;
    });
    // After deleting, the result is false, even though text, subject and attachments have been
    // cleaned by then. The attachment names are passed as one string with a space after each.
    EXPECT_FALSE(writer->checkSensitiveWords(1, writer->subjectText(), QStringLiteral("secret.txt plain.txt "), password));
    EXPECT_EQ(answers.seen, QStringList{"ConfirmEncrptyDialog"});
    const QString html = content();
    EXPECT_TRUE(html.contains(QStringLiteral("<div class=\"box\">a ** plan</div>"))) << html.toStdString();
    EXPECT_EQ(writer->subjectText(), QStringLiteral("** subject"));
    EXPECT_EQ(attachmentNames(), QStringList{"plain.txt"});
    // The attachment is taken out of the sender's mail too, under the id passed to the check, not
    // only out of the writer's list.
    EXPECT_TRUE(sender.calls.contains(QStringLiteral("deleteAttachment(1,secret.txt)")));

    // The body and the attachments are already cleaned, so the subject alone brings up the
    // question this time.
    subject()->setPlainText(QStringLiteral("secret again"));
    DialogAnswers secure([](QDialog *dialog) {
        if (qobject_cast<ConfirmEncrptyDialog *>(dialog))
            return int(QMessageBox::Cancel);
        // The field is found by its object name; if that is renamed, findChild returns null and
        // this line crashes.
        dialog->findChild<QLineEdit *>(QStringLiteral("m_inputPwdLineEdit"))->setText(QStringLiteral("Pass123"));
        return int(QMessageBox::Ok);
    });
    // Securing lets the mail pass with its words in place, and the password typed comes back
    // through the last argument.
    EXPECT_TRUE(writer->checkSensitiveWords(1, writer->subjectText(), QString(), password));
    EXPECT_EQ(password, QStringLiteral("Pass123"));
}
