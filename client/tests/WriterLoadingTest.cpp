// The writer while the body it was given still loads into its editor: a
// reply to a mail of a few MB shows the whole mail quoted, and Save, Send and
// the timer's save answer at once meanwhile instead of holding the window
// until the load ends; the timer keeps only what changed.
#include "LargeBodyMails.h"
#include "WriterFixture.h"

#include "compose/MailWriterWindow.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/WebWait.h"
#include "kelvane/NotifyCodes.h"
#include "base/Notify.h"
#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"
#include "testsupport/Screenshot.h"

#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <csignal>
#include <thread>

namespace {

class WriterLoading : public WriterFixture {
protected:
    void TearDown() override
    {
        MailWriterWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WriterFixture::TearDown();
    }

    // A mail of the case in the inbox, its text in the core's cache as the
    // body thread leaves it (the parser's HTML).
    int largeMail(const largebody::Case &c, QStringList *lines)
    {
        return parsedMailOf(largebody::message(c, lines), inbox);
    }

    QString whole(const QStringList &lines)
    {
        QVariant answer;
        EXPECT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(), largebody::wholeCheck(lines), &answer));
        return answer.toString();
    }

    RecordingSender sender;
};

using LargeBodiesWriter = WriterLoading;

TEST_F(LargeBodiesWriter, AReplyShowsTheWholeMailQuotedUnderTheSignature)
{
    for (const largebody::Case &c : largebody::kCases) {
        QStringList lines;
        open(largeMail(c, &lines), WriteType::WriteReply);
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, testsupport::kHangLimitMs)) << c.name;
        EXPECT_EQ(whole(lines), "whole") << c.name;
        QVariant order;
        ASSERT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(),
                                 QStringLiteral("(function () { var q = document.querySelector('blockquote[type=cite]');"
                                                " var s = document.querySelector('[id^=SIGNNAME]');"
                                                " if (!q || !s) return 'missing';"
                                                " return (s.compareDocumentPosition(q) & Node.DOCUMENT_POSITION_FOLLOWING)"
                                                " && q.textContent.indexOf(%1) >= 0 ? 'quoted' : 'misplaced'; })()")
                                     .arg(QStringLiteral("'%1'").arg(largebody::lastLine())),
                                 &order));
        EXPECT_EQ(order.toString(), "quoted") << c.name;
        EXPECT_FALSE(writer->hasUnsavedChanges()) << c.name << ": filling the reply is no change";
        if (c.kind == largebody::Kind::Plain && c.bytes == largebody::kCases[2].bytes)
            testsupport::saveShot(writer->grab().toImage(), QStringLiteral("largebodies_writer_reply_plain5MB"));
    }
}

// Clicked while the body loads, Save, Send and Ctrl+Return answer at once
// with a word that nothing was saved or sent, and leave the mail alone; a
// sender chosen meanwhile changes the signature once the body is there. The
// old writer waited inside the click, with input held back, until the load
// ended (minutes for a large mail).
TEST_F(WriterLoading, SaveSendAndASenderChangeAnswerAtOnceWhileTheBodyLoads)
{
    QStringList lines;
    const int id = largeMail(largebody::kCases[2], &lines);
    CConfigMgr::instance()->setUserSign(pop, QStringLiteral("work"), CConfigMgr::SET_NEW_MAIL_SIGN);
    CConfigMgr::instance()->modifySign(QStringLiteral("work"), QStringLiteral("<b>Pop Signature</b>"));
    CConfigMgr::instance()->set(QStringLiteral("NoRemindAgain"), QString());
    MailWriterWindow *window = MailWriterWindow::findOrCreateWindow(id, WriteType::WriteReply);
    window->show();
    MailWriter *mailWriter = window->mailWriter();
    ASSERT_FALSE(mailWriter->isBodyLoaded()) << "5 MB take longer than opening the window";

    QStringList told;
    DialogAnswers answers([&told](QDialog *dialog) {
        if (auto *box = qobject_cast<Messagebox *>(dialog))
            told << box->text();
        return int(QMessageBox::Ok);
    });
    auto *save = window->findChild<QPushButton *>(QStringLiteral("m_saveToolbarBtn"));
    auto *send = mailWriter->findChild<QPushButton *>(QStringLiteral("m_sendBtn"));
    ASSERT_TRUE(save && send);
    mailWriter->addRecipientAddress(QStringLiteral("a@x.example"));
    for (QPushButton *button : {save, send}) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(mailWriter->isBodyLoaded()) << button->objectName().toStdString() << " waited for the load";
    }
    QShortcut *sendKey = nullptr;
    for (QShortcut *shortcut : window->findChildren<QShortcut *>())
        if (shortcut->key() == QKeySequence(Qt::CTRL + Qt::Key_Return))
            sendKey = shortcut;
    ASSERT_NE(sendKey, nullptr);
    emit sendKey->activated();
    const QString notSaved = QStringLiteral(
        "The mail was not saved: its content is still loading. Please save it again once it has loaded.");
    const QString notSent = QStringLiteral(
        "The mail was not sent: its content is still loading. Please send it again once it has loaded.");
    EXPECT_EQ(told, (QStringList{notSaved, notSent, notSent}));
    EXPECT_EQ(answers.seen, (QStringList{"Messagebox", "Messagebox", "Messagebox"}))
        << "Ctrl+Return asks nothing about a mail it cannot send";
    EXPECT_FALSE(sender.names().contains(QStringLiteral("saveDraft")));
    EXPECT_FALSE(sender.names().contains(QStringLiteral("send")));

    // The timer's save while it loads: silent, nothing kept.
    QMetaObject::invokeMethod(mailWriter->findChild<QTimer *>(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(told.size(), 3);
    EXPECT_FALSE(sender.names().contains(QStringLiteral("saveDraft")));

    // The other account chosen through the sender menu while it loads.
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        menu->actions().at(1)->trigger();
        menu->close();
    });
    mailWriter->slotAddresserBtnClicked();
    EXPECT_FALSE(mailWriter->isBodyLoaded()) << "the sender menu waited for the load";

    ASSERT_TRUE(testsupport::waitUntil([&] { return mailWriter->isBodyLoaded(); }, testsupport::kHangLimitMs));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(sender.names().count(QStringLiteral("saveDraft")), 1);
    EXPECT_TRUE(sender.lastHtml.contains(largebody::lastLine().toHtmlEscaped())) << "the whole mail is kept";
    EXPECT_TRUE(sender.lastHtml.contains(QStringLiteral("Pop Signature"))) << "the sender chosen while it loaded";
    EXPECT_FALSE(sender.lastHtml.contains(QStringLiteral(">own@x.example<")));
    EXPECT_EQ(sender.lastHtml.count(QStringLiteral("OvSigSeperator")), 1);
    EXPECT_EQ(told.size(), 3);
}

// A draft whose body the editor could not load (its renderer ended in the
// middle) is said at once; Save, Send and the timer then keep nothing, and
// say why, instead of counting the load as done and reading an editor that
// holds part of the mail or none of it.
TEST_F(WriterLoading, ABodyTheEditorCouldNotLoadIsSaidAndNothingIsSavedOrSent)
{
    QStringList lines;
    const int id = largeMail(largebody::kCases[2], &lines);
    QStringList told;
    DialogAnswers answers([&told](QDialog *dialog) {
        if (auto *box = qobject_cast<Messagebox *>(dialog))
            told << box->text();
        return int(QMessageBox::Ok);
    });
    open(id, WriteType::WriteDraft);
    QWebViewEdit *editor = writer->bodyEditor();
    // Killed while the draft's own text loads (an earlier page that a
    // renderer's end cuts short just gives way to it).
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return editor->isLoading() && editor->htmlPage()->url() == editor->htmlPage()->contentUrl()
                && editor->htmlPage()->renderProcessPid() > 0;
        },
        testsupport::kHangLimitMs));
    ASSERT_FALSE(writer->isBodyLoaded()) << "5 MB take longer than opening the writer";
    ::kill(pid_t(editor->htmlPage()->renderProcessPid()), SIGKILL);

    const QString failed = QStringLiteral("The content of the mail could not be shown. This window cannot save or "
                                          "send it; please close it and open the mail again.");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !told.isEmpty(); }, testsupport::kHangLimitMs));
    EXPECT_EQ(told, QStringList{failed});
    EXPECT_FALSE(writer->isBodyLoaded());

    writer->addRecipientAddress(QStringLiteral("a@x.example"));
    QTest::keyClicks(subject(), QStringLiteral("changed"));
    writer->slotAddSaveMail();
    writer->slotSendLetter();
    QMetaObject::invokeMethod(writer->findChild<QTimer *>(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(told, (QStringList{failed, failed, failed}));
    EXPECT_FALSE(sender.names().contains(QStringLiteral("saveDraft")));
    EXPECT_FALSE(sender.names().contains(QStringLiteral("send")));
}

// The timer keeps a draft only when something changed since the last save:
// a typed word, an address, a swapped sender.
TEST_F(WriterLoading, TheTimerSavesOnlyWhatChanged)
{
    open(0, WriteType::WriteNew);
    auto *timer = writer->findChild<QTimer *>();
    const auto tick = [&] {
        const int before = sender.names().count(QStringLiteral("saveDraft"));
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        return sender.names().count(QStringLiteral("saveDraft")) - before;
    };
    EXPECT_TRUE(writer->loadingSign()->isHidden()) << "a new mail has no body to load";
    EXPECT_EQ(tick(), 0) << "a new mail nobody touched";
    bar("m_addresseeEdit")->addAddressList({"a@x.example"});
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(tick(), 0) << "saved already";
    QTest::keyClicks(writer->bodyEditor()->inputWidget(), QStringLiteral("typed"));
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(tick(), 0);
    writer->changeSignName();
    EXPECT_EQ(tick(), 1) << "a new signature";
}

// Keys typed into a reply while the mail's text is on its way from the core
// and then loads into the editor: the keyboard is in the body from the
// start, a loading sign covers the body, and once the text is there every
// key stands in it, in order, above the signature, the quote below holding
// the original alone. The old writer disabled its body meanwhile, and the
// keys went nowhere.
using TypedKeysKeptInTheWriter = WriterLoading;

TEST_F(TypedKeysKeptInTheWriter, KeysTypedWhileTheMailsTextIsOnItsWayGoAboveTheSignature)
{
    const int id = importMail("From: Sam Source <sam@x.example>\r\nTo: own@x.example\r\nSubject: Hello\r\n"
                              "Date: Tue, 3 Mar 2026 10:20:00 +0800\r\n\r\nOriginal body\r\n",
                              inbox);
    MailWriterWindow *window = MailWriterWindow::findOrCreateWindow(id, WriteType::WriteReply);
    window->show();
    window->activateWindow();
    MailWriter *mailWriter = window->mailWriter();
    QWebViewEdit *editor = mailWriter->bodyEditor();
    ASSERT_FALSE(mailWriter->isBodyLoaded()) << "the text is not in the core's cache";
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == editor || editor->isAncestorOf(focus));
    })) << "the keyboard is in the body while its text is on its way";
    EXPECT_TRUE(mailWriter->loadingSign()->isVisible());
    auto *picture = mailWriter->loadingSign()->findChild<QLabel *>(QStringLiteral("htmlViewCoverPicture"));
    ASSERT_TRUE(picture && picture->movie());
    EXPECT_TRUE(picture->isVisible() && picture->height() >= 40) << picture->height();
    EXPECT_FALSE(picture->movie()->currentPixmap().isNull()) << "the sign turns";
    testsupport::saveShot(window->grab().toImage(), QStringLiteral("writer_reply_loading_sign"));

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Typed at once, "));
    std::thread core([id] {
        CMailTextCache::instance()->put(id, QStringLiteral("utf-8"), QByteArray("<p>Original body</p>"));
        int mail = id;
        ExecNotify(kNotifyMail, kMailBodyReady, &mail);
    });
    core.join();
    // Typed while the text loads into the editor.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("and more."));
    ASSERT_TRUE(testsupport::waitUntil([&] { return mailWriter->isBodyLoaded(); }));
    EXPECT_FALSE(mailWriter->loadingSign()->isVisible());

    const QVariantList parts = [&] {
        QVariant answer;
        EXPECT_TRUE(WebRunScript(editor->htmlPage(),
                                 QStringLiteral("(function () { var q = document.querySelector('blockquote[type=cite]');"
                                                " var s = document.querySelector('[id^=_ORVANANAME]');"
                                                " if (!q || !s) return [];"
                                                " return [document.body.innerText, s.innerText,"
                                                " q.lastElementChild.querySelector('[id$=-body]').innerHTML,"
                                                " q.children.length]; })()"),
                                 &answer));
        return answer.toList();
    }();
    ASSERT_EQ(parts.size(), 4);
    const QString text = parts[0].toString();
    const QString typed = QStringLiteral("Typed at once, and more.");
    EXPECT_TRUE(text.startsWith(typed)) << text.toStdString();
    EXPECT_LT(text.indexOf(typed), text.indexOf(parts[1].toString().trimmed())) << "above the signature";
    EXPECT_EQ(parts[2].toString(), QStringLiteral("<p>Original body</p>")) << "the quote holds the original alone";
    EXPECT_EQ(parts[3].toInt(), 2) << "its header and the original";
    EXPECT_TRUE(mailWriter->hasUnsavedChanges()) << "the typed words are a change to keep";
    testsupport::saveShot(window->grab().toImage(), QStringLiteral("writer_reply_typed_while_loading"));
}

} // namespace
