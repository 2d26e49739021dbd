// Where a clicked link may lead, and the HTML view where WebEngine cannot
// run (these widget tests are on the offscreen platform).
#include "basewidgets/Dialog.h"
#include "basewidgets/HtmlProfile.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/LinkPolicy.h"

#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

TEST(LinkPolicy, WebLinksOpenOthersAskScriptsNever)
{
    QList<QUrl> opened;
    SetDesktopOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    int asked = 0;
    int answer = QMessageBox::Cancel;
    // The hook closes each dialog with the current row's answer; it holds `asked` and `answer` by
    // reference, so the loop can change them without setting it again.
    SetDialogHook([&](QDialog *dialog) {
        ++asked;
        dialog->done(answer);
    });
    // The answers are chosen against the expected result: web links open although a question would
    // get Cancel, and scripts stay shut although it would get Ok. The two file rows show the
    // answer deciding: one question each, Cancel gives false, Ok gives true.
    const struct {
        const char *url;
        int answer;
        bool opened;
        int asks;
    } cases[] = {
        {"http://example.com/a", QMessageBox::Cancel, true, 0},
        {"HTTPS://example.com/b", QMessageBox::Cancel, true, 0},
        {"mailto:a@example.com", QMessageBox::Cancel, true, 0},
        {"ftp://example.com/c", QMessageBox::Cancel, true, 0},
        {"javascript:alert(1)", QMessageBox::Ok, false, 0},
        {"JavaScript:alert(1)", QMessageBox::Ok, false, 0},
        {"file:///usr/bin/xterm", QMessageBox::Cancel, false, 1},
        {"file:///home/a/report.pdf", QMessageBox::Ok, true, 1},
        {"smb://server/share", QMessageBox::Cancel, false, 1},
        {"", QMessageBox::Ok, false, 0},
    };
    for (const auto &c : cases) {
        opened.clear();
        asked = 0;
        answer = c.answer;
        EXPECT_EQ(OpenLink(QUrl(c.url)), c.opened) << c.url;
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0) << c.url;
        EXPECT_EQ(asked, c.asks) << c.url;
    }
    // Both hooks refer to locals of this test, so they are emptied before those go out of scope.
    SetDialogHook({});
    SetDesktopOpener({});
}

TEST(HtmlViewWithoutWebEngine, StaysBlankAndKeepsItsText)
{
    // The expectations below hold only without WebEngine, so the test stops here if it is
    // available.
    ASSERT_FALSE(HtmlProfile::isAvailable());
    EXPECT_EQ(HtmlProfile::profile(), nullptr);
    HtmlView view;
    view.resize(300, 200);
    view.show();
    view.showHtml("<p>x</p>");
    QApplication::processEvents();
    EXPECT_EQ(view.htmlPage(), nullptr);
    EXPECT_EQ(view.shownHtml(), "<p>x</p>");
    EXPECT_EQ(view.inputWidget(), &view);
    // A default QSize is -1 by -1, which is invalid and differs from an empty 0 by 0.
    EXPECT_EQ(view.contentsSize(), QSize());
    view.close();
}
