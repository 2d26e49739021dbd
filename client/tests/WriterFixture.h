#pragma once
// A writer over a fresh store: two accounts known to a started account
// manager (own@x.example over IMAP, first; pop@y.example over POP3), the
// real mail facade over a fresh text cache, the MIME work folder inside the
// test's data folder, settings in the test's program folder, and a sender
// that records what the writer asks of it.

#include "ComposeTestSupport.h"
#include "MailFacadeFixture.h"
#include "AccountsFixture.h"

#include "compose/AddressBar.h"
#include "compose/AttachmentEdit.h"
#include "compose/CustomTextEdit.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "compose/WriterSender.h"

#include "kelvane/CConfigMgr.h"
#include "store/CMailTextCache.h"
#include "quarlen/IMimeParse.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/HtmlProfile.h"
#include "basewidgets/QWebViewEdit.h"

#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Every call of the writer on the send facade, in order, as "name(id,...)".
class RecordingSender : public WriterSender {
public:
    RecordingSender() { install(this); }
    ~RecordingSender() override { install(nullptr); }

    int New() override
    {
        calls << QStringLiteral("New");
        return nextId++;
    }
    int dropUnused(int id) override { return log("dropUnused", id, QString()); }
    int setSender(int id, const QString &s) override { return log("setSender", id, s); }
    int setSubject(int id, const QString &s) override { return log("setSubject", id, s); }
    int setRecipients(int id, const QList<QString> &l) override { return log("setRecipients", id, l.join('|')); }
    int setCCRecipients(int id, const QList<QString> &l) override { return log("setCCRecipients", id, l.join('|')); }
    int setBccRecipients(int id, const QList<QString> &l) override { return log("setBccRecipients", id, l.join('|')); }
    int setGroupSingleSend(int id, bool on) override { return log("setGroupSingleSend", id, on ? "true" : "false"); }
    int setEncryptedSend(int id, bool on) override { return log("setEncryptedSend", id, on ? "true" : "false"); }
    int deleteAllAttachment(int id) override { return log("deleteAllAttachment", id, QString()); }
    int addAttachment(int id, const QString &p) override { return log("addAttachment", id, QFileInfo(p).fileName()); }
    int deleteAttachment(int id, const QString &p) override { return log("deleteAttachment", id, QFileInfo(p).fileName()); }
    int setCurrentTime(int id) override { return log("setCurrentTime", id, QString()); }
    int setInReplyTo(int id, int originalId) override { return log("setInReplyTo", id, QString::number(originalId)); }
    int addAttachNameList(int id) override { return log("addAttachNameList", id, QString()); }
    int setHtmlText(int id, const QString &html) override
    {
        lastHtml = html;
        return log("setHtmlText", id, QString());
    }
    int saveDraft(int account, int id, std::string &html) override
    {
        lastHtml = QString::fromStdString(html);
        log("saveDraft", id, QString::number(account));
        return saveResult;
    }
    int send(int account, int id, const QString &password, QString *refusal) override
    {
        log("send", id, QString::number(account) + QLatin1Char(',') + password);
        if (refusal)
            *refusal = sendRefusal;
        return sendResult;
    }

    // The names of the calls alone.
    QStringList names() const
    {
        QStringList out;
        for (const QString &call : calls)
            out << call.section(QLatin1Char('('), 0, 0);
        return out;
    }

    QStringList calls;
    QString lastHtml;
    int nextId = 900;
    int saveResult = 0;
    int sendResult = 0;
    QString sendRefusal; // the sentence a refused send gives

private:
    int log(const char *name, int id, const QString &value)
    {
        calls << QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(id).arg(value);
        return 0;
    }
};

// The writer's data folder inside a test's folder while it lives: the
// editor's pictures and the MIME work folder, whose pictures the HTML views
// may show.
class WriterDataHome {
public:
    explicit WriterDataHome(const std::string &testFolder)
        : m_old(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "")
    {
        ::setenv("XDG_DATA_HOME", (testFolder + "/data").c_str(), 1);
        workFolder = QString::fromStdString(testFolder) + QStringLiteral("/data/Orvana/TempImage");
        QDir().mkpath(workFolder);
        HtmlProfile::allowFolder(workFolder);
    }
    ~WriterDataHome()
    {
        if (m_old.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", m_old.c_str(), 1);
    }
    WriterDataHome(const WriterDataHome &) = delete;
    WriterDataHome &operator=(const WriterDataHome &) = delete;

    QString workFolder;

private:
    std::string m_old;
};

class WriterFixture : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        m_dataHome = std::make_unique<WriterDataHome>(m_dir.path());
        workFolder = m_dataHome->workFolder;
        own = store->addAccountFolder("own@x.example", PROTOCOL_IMAP);
        pop = store->addAccountFolder("pop@y.example", PROTOCOL_POP3);
        configureAccount("own@x.example", "IMAP", own);
        configureAccount("pop@y.example", "POP", pop);
        manager = startManager();
        // The windows start the facade's counts and numbering on threads of
        // their own; this one is ended with the test, and they with it.
        receiver = std::make_unique<TestReceiver>();
        cache = std::make_unique<TestTextCache>();
        mail = std::make_unique<TestMail>();
        inbox = static_cast<int>(store->GetAccountSystemFolderID(static_cast<unsigned>(own), FOLDER_TYPE_INBOX));
        drafts = static_cast<int>(store->GetAccountSystemFolderID(static_cast<unsigned>(own), FOLDER_TYPE_DRAFTS));
    }

    void TearDown() override
    {
        writer.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mail.reset();
        cache.reset();
        receiver.reset();
        manager.reset();
        m_dataHome.reset();
        AccountsFixture::TearDown();
    }

    static void setItem(CConfigMgr::SET_ITEM item, const QString &value) { CConfigMgr::instance()->set(item, value); }

    // The mail's text as the core's cache of recent texts holds it.
    static void cacheBody(int mailId, const QByteArray &html, const QString &charset = QStringLiteral("utf-8"))
    {
        CMailTextCache::instance()->put(mailId, charset, html);
    }

    // An HTML mail from Sam to the own account in `folder`, its text `html`
    // in the core's cache.
    int htmlMailOf(const QString &subject, const QString &html, int folder)
    {
        const int id = importMail("From: Sam <sam@x.example>\r\nTo: own@x.example\r\nSubject: "
                                      + subject.toStdString()
                                      + "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                        "<p>x</p>\r\n",
                                  folder);
        cacheBody(id, html.toUtf8());
        return id;
    }

    // The message `text` in `folder`, its text in the core's cache as the
    // body thread leaves it (the parser's HTML).
    int parsedMailOf(const std::string &text, int folder)
    {
        const int id = importMail(text, folder);
        std::unique_ptr<IMimeParse, void (*)(IMimeParse *)> parser(createIMimeParse(), destroyIMimeParse);
        stString html;
        parser->loadText(text);
        parser->getHtmlText(html, true);
        cacheBody(id, QByteArray::fromStdString(html.text), QString::fromStdString(html.charset));
        return id;
    }

    MailWriter *open(int mailId, int writeType)
    {
        writer = std::make_unique<MailWriter>(mailId, writeType);
        writer->resize(900, 700);
        writer->show();
        return writer.get();
    }

    AddressBar *bar(const char *name) const { return writer->findChild<AddressBar *>(QString::fromLatin1(name)); }
    CustomTextEdit *subject() const { return writer->findChild<CustomTextEdit *>(QStringLiteral("m_subjectEdit")); }
    AttachmentEdit *attachmentList() const { return writer->findChild<AttachmentEdit *>(QStringLiteral("m_enclosureEdit")); }
    QString content()
    {
        bool ok = false;
        const QString html = writer->bodyEditor()->getContent(&ok);
        EXPECT_TRUE(ok);
        return html;
    }
    QStringList attachmentNames() const
    {
        QStringList names;
        for (int row = 0; row < attachmentList()->count(); ++row)
            names << attachmentList()->item(row)->text();
        return names;
    }

    int own = 0;
    int pop = 0;
    int inbox = 0;
    int drafts = 0;
    QString workFolder;
    std::unique_ptr<TestAccountMgr> manager;
    std::unique_ptr<TestReceiver> receiver;
    std::unique_ptr<TestTextCache> cache;
    std::unique_ptr<TestMail> mail;
    std::unique_ptr<MailWriter> writer;

private:
    std::unique_ptr<WriterDataHome> m_dataHome;
};

// A reply in parts (`writer`) beside the same reply laid out whole (`whole`).
class WriterBesideWholeFixture : public WriterFixture {
protected:
    void TearDown() override
    {
        whole.reset();
        MailWriterWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WriterFixture::TearDown();
    }

    // Both replies to the mail `id`, their bodies loaded; `ready` is given
    // each body's page before it loads.
    void openBoth(int id, const std::function<void(QWebEnginePage *)> &ready = nullptr)
    {
        whole.reset();
        open(id, WriteType::WriteReply);
        if (ready)
            ready(writer->bodyEditor()->htmlPage());
        writer->bodyEditor()->htmlPage()->setLaysOutInParts(true);
        whole = std::make_unique<MailWriter>(id, WriteType::WriteReply);
        if (ready)
            ready(whole->bodyEditor()->htmlPage());
        whole->bodyEditor()->htmlPage()->setLaysOutInParts(false);
        whole->resize(900, 700);
        whole->show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded() && whole->isBodyLoaded(); },
                                           4 * testsupport::kHangLimitMs));
    }

    std::unique_ptr<MailWriter> whole;
};
