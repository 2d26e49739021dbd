// A large mail with a style sheet of its own shows in parts in the reader pane
// and in a mail's window unless the sheet's rules could see them: a table of
// rules of either kind, and a mail under harmless rules that draws the same
// pixels in parts as laid out whole.
#include "ReaderFixture.h"

#include "browse/MailReaderWindow.h"

#include <QFile>

#include <memory>

// Last: it brings Xlib's macros.
#include "LargeReplyAsFastAsBefore.h"

namespace {

using samemail::Mail;

class LargeMailUnderItsOwnRules : public MailReaderPane {
protected:
    void SetUp() override
    {
        MailReaderPane::SetUp();
        samemail::addTestScripts(reader->bodyView()->htmlPage());
        reader->resize(900, 700);
    }
    void TearDown() override
    {
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        whole.reset();
        MailReaderPane::TearDown();
    }

    // A pane that lays its text out whole, the mail shown there.
    void showWhole(int id)
    {
        whole = std::make_unique<MailReader>();
        samemail::addTestScripts(whole->bodyView()->htmlPage());
        whole->bodyView()->htmlPage()->setLaysOutInParts(false);
        whole->resize(900, 700);
        whole->show();
        QSignalSpy shown(whole.get(), &MailReader::sigBodyShown);
        whole->setMailId(id);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs));
    }

    // The mail as an .eml file shown in a window of its own.
    MailReaderWindow *window(const Mail &mail, bool inParts)
    {
        const QString path = QString::fromStdString(m_dir.path()) +
                             QStringLiteral("/harmless-%1.eml").arg(inParts ? "parts" : "whole");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(mail.text));
        file.close();
        const int id = IMail::instance()->openEmlFile(path);
        MailReaderWindow *shown = id > 0 ? MailReaderWindow::showMail(id) : nullptr;
        EXPECT_NE(shown, nullptr);
        if (!shown)
            return nullptr;
        samemail::addTestScripts(shown->reader()->bodyView()->htmlPage());
        shown->reader()->bodyView()->htmlPage()->setLaysOutInParts(inParts);
        shown->setFilePath(path);
        shown->resize(900, 700);
        return shown;
    }

    std::unique_ptr<MailReader> whole;
};

using LargeReplyAsFastAsBeforeKeepsParts = LargeMailUnderItsOwnRules;

// Each rule alone in a mail's sheet: in parts where it sees nothing of them,
// else laid out whole.
TEST_F(LargeReplyAsFastAsBeforeKeepsParts, WhereTheMailsRulesCannotSeeThem)
{
    for (const fastasbefore::Rule &rule : fastasbefore::rules()) {
        show(importMail(fastasbefore::underRule(rule.css).text, inbox));
        EXPECT_TRUE(samemail::settled(reader->bodyView())) << rule.css;
        EXPECT_EQ(reader->bodyView()->htmlPage()->hasParts(), rule.keepsParts) << rule.css;
    }
}

// A mail under harmless rules, each drawing something: in parts, the same
// elements selected by them, the same page and the same pixels as laid out
// whole, in the pane and in the mail's window.
TEST_F(LargeReplyAsFastAsBeforeKeepsParts, AndDrawsAsLaidOutWhole)
{
    const Mail mail = fastasbefore::harmlessRules();
    const int id = importMail(mail.text, inbox);
    show(id);
    ASSERT_NO_FATAL_FAILURE(showWhole(id));
    ASSERT_TRUE(reader->bodyView()->htmlPage()->hasParts());
    samemail::expectSameMail(reader->bodyView(), whole->bodyView(), mail, "reader");
    EXPECT_EQ(samemail::selected(reader->bodyView(), fastasbefore::harmlessSelectors()),
              samemail::selected(whole->bodyView(), fastasbefore::harmlessSelectors()));

    MailReaderWindow *inParts = window(mail, true);
    MailReaderWindow *laidOutWhole = window(mail, false);
    ASSERT_TRUE(inParts && laidOutWhole);
    ASSERT_TRUE(samemail::settled(inParts->reader()->bodyView()));
    EXPECT_TRUE(inParts->reader()->bodyView()->htmlPage()->hasParts());
    samemail::expectSameMail(inParts->reader()->bodyView(), laidOutWhole->reader()->bodyView(), mail, "window");
}

} // namespace
