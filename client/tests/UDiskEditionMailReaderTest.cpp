// The reader pane's menu in both editions, on Xvfb over the real mail
// facade: the edition prints from a "Print" submenu and exports nothing.
#include "ReaderFixture.h"
#include "UDiskEditionTest.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "PrintedAsAPerson.h"

namespace {

// The menu's entries as texts ("|" a separator, "name[a,b]" a submenu).
QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            texts << QStringLiteral("|");
        } else if (action->menu()) {
            QStringList inner;
            for (QAction *child : action->menu()->actions())
                inner << child->text().trimmed();
            texts << action->text().trimmed() + "[" + inner.join(",") + "]";
        } else {
            texts << action->text().trimmed();
        }
    }
    return texts;
}

QAction *quitPrint(QMenu *menu)
{
    for (QAction *action : menu->actions())
        if (action->menu())
            for (QAction *child : action->menu()->actions())
                if (child->text().trimmed() == "Quit Print")
                    return child;
    return nullptr;
}

class UDiskEditionReader : public MailReaderPane {};

} // namespace

TEST_F(UDiskEditionReader, ContextMenuPrintsFromASubmenuInTheEdition)
{
    const QStringList head = {"reply", "reply all", "forward", "edit again", "|", "Copy", "Select All", "|"};
    const QStringList tail = {"|", "View mail source code", "View mail html code"};
    EXPECT_EQ(entries(reader->contextMenu()),
              ForEdition(head + QStringList{"Export mail", "Print"} + tail,
                         head + QStringList{"Print[Quit Print,Print Preview]"} + tail));
}

// "Quit Print" from the body's menu, through the X server: where no printer
// is installed the print dialog asks where the print goes.
TEST_F(UDiskEditionReader, QuitPrintWritesTheShownMail)
{
    const int id = importHtml("", "<p>PRINTED body text</p>");
    show(id);
    EXPECT_EQ(quitPrint(reader->contextMenu()) != nullptr, kUDiskEdition);
    if (!kUDiskEdition)
        return;
    ASSERT_TRUE(testsupport::waitUntil([&] { return reader->bodyView()->inputWidget() != reader->bodyView(); }));
    QTemporaryDir out;
    const QString pdf = out.filePath("direct.pdf");
    printed::PrintDialogAnswer answer(pdf);
    ASSERT_TRUE(testsupport::personChooseInPage(reader->bodyView()->inputWidget(), "Print > Quit Print", QPoint(20, 20)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.seen() || !answer.why().empty(); }));
    EXPECT_TRUE(answer.why().empty()) << answer.why();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(pdf).size() > 0; }));
    EXPECT_TRUE(printed::pdfText(pdf).contains("PRINTED body text"));
}
