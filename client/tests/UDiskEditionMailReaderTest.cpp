// The reader pane's menu in both editions, on Xvfb over the real mail
// facade: the edition prints from a "Print" submenu and exports nothing.
#include "ReaderFixture.h"
#include "UDiskEditionTest.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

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

class UDiskEditionReader : public MailReaderPane {
protected:
    void TearDown() override
    {
        MailReader::setPreviewFile(QString());
        MailReaderPane::TearDown();
    }
};

} // namespace

TEST_F(UDiskEditionReader, ContextMenuPrintsFromASubmenuInTheEdition)
{
    const QStringList head = {"reply", "reply all", "forward", "edit again", "|", "Copy", "Select All", "|"};
    const QStringList tail = {"|", "View mail source code", "View mail html code"};
    EXPECT_EQ(entries(reader->contextMenu()),
              ForEdition(head + QStringList{"Export mail", "Print"} + tail,
                         head + QStringList{"Print[Quit Print,Print Preview]"} + tail));
}

TEST_F(UDiskEditionReader, QuitPrintWritesTheShownMail)
{
    const int id = importHtml("", "<p>PRINTED body text</p>");
    show(id);
    QAction *direct = quitPrint(reader->contextMenu());
    EXPECT_EQ(direct != nullptr, kUDiskEdition);
    if (!direct)
        return;
    QTemporaryDir out;
    const QString pdf = out.filePath("direct.pdf");
    MailReader::setPreviewFile(pdf);
    direct->trigger();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF")) << bytes.left(16).toStdString();
    EXPECT_GT(bytes.size(), 1000);
}
