// The edition's own lists in its main window, as a person opens them through
// the X server: the setting page's buttons and a mail's menu in the list,
// as they are shown. The desktop program keeps its roads to the filter rules
// there; the USB-disk edition has none.
#include "MailListTestFixture.h"
#include "ShellFakes.h"
#include "UDiskEditionTest.h"

#include "browse/MailList.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "compose/MailWriterWindow.h"
#include "shell/MainWindow.h"
#include "shell/ToolBar.h"

#include "testsupport/PersonMenu.h"
#include "testsupport/Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTranslator>

#include <memory>
#include <string>

namespace {

class EditionLists : public SeededMailList, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        MainWindow::setTrayAvailableForTests(1);
        SeededMailList::SetUp();
        seed();
        show(96);
        if (QLatin1String(GetParam()) == QLatin1String("zh_CN") && m_translator.load(QStringLiteral(":/rs/zh_CN.qm")))
            QCoreApplication::installTranslator(&m_translator);
        services.accountList = {MakeAccount(pop, "first@nimbo.test")};
        window = std::make_unique<MainWindow>();
        window->resize(1280, 800);
        window->show();
        settle();
        // The window opens on its own folder; the person goes to the inbox.
        show(96);
        settle();
    }
    void TearDown() override
    {
        window.reset();
        MailWriterWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::removeTranslator(&m_translator);
        SeededMailList::TearDown();
        MainWindow::setTrayAvailableForTests(-1);
    }

    QString shot(const char *step) const
    {
        return QStringLiteral("%1-edition-%2-%3")
            .arg(QLatin1String(kUDiskEdition ? "udisk" : "desktop"), QLatin1String(step), QLatin1String(GetParam()));
    }

    // A mail's row of the window's list clicked, then the right button on
    // it; the menu it opens as a person sees it ("-" for a separator).
    QStringList menuOfRow(int mailId)
    {
        MailListView *view = window->mailList()->mailListView();
        const QModelIndex row = MailListModel::instance()->indexOfId(mailId, 2);
        EXPECT_TRUE(row.isValid());
        view->scrollTo(row);
        const QRect rect = view->visualRect(row);
        const QPoint at(rect.left() + 60, rect.center().y());
        EXPECT_TRUE(testsupport::personPress(view->viewport(), Qt::LeftButton, at));
        QStringList texts;
        QImage drawn;
        EXPECT_TRUE(testsupport::personReadMenu(view->viewport(), &texts, Qt::RightButton, at, &drawn));
        testsupport::saveShot(drawn, shot("mail-menu"));
        return texts;
    }

    RecordingServices services;
    std::unique_ptr<MainWindow> window;

private:
    QTranslator m_translator;
};

QString ToolBarText(const char *source)
{
    return QCoreApplication::translate("ToolBar", source);
}

QString ListText(const char *source)
{
    return QCoreApplication::translate("MailListView", source);
}

// A list as one line ("a | b | c"), so that a failure reads as a person
// reads the page or the menu.
std::string Line(const QStringList &texts)
{
    return texts.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

TEST_P(EditionLists, SettingPageAndMailMenuHoldTheEditionsEntries)
{
    // The setting page, through the title bar's tab.
    auto *tab = window->findChild<QAbstractButton *>(QStringLiteral("settingTab"));
    ASSERT_TRUE(tab);
    ASSERT_TRUE(testsupport::personPress(tab));
    ToolBar *bar = window->toolBar();
    QWidget *page = bar->currentWidget();
    ASSERT_EQ(page, bar->widget(3));
    QStringList shown;
    for (QPushButton *button : page->findChildren<QPushButton *>())
        if (button->isVisibleTo(page))
            shown << button->text();
    const QStringList desktop = {ToolBarText("account setting"), ToolBarText("system setting"),
                                 ToolBarText("Filter rules"),    ToolBarText("about"),
                                 ToolBarText("check update"),    ToolBarText("export udisk"),
                                 ToolBarText("Offline Migration")};
    const QStringList udisk = {ToolBarText("account setting"), ToolBarText("about")};
    EXPECT_EQ(Line(shown), Line(ForEdition(desktop, udisk)));
    testsupport::saveShot(bar->grab().toImage(), shot("setting-page"));

    // A mail's menu in the list: the replies, "edit again" and the two deletes;
    // the desktop program adds its rule entry and the marks, moves and exports.
    const QStringList replies = {ListText("reply"), ListText("reply all"), ListText("forward"),
                                 ListText("edit again"), QStringLiteral("-")};
    const QStringList deletes = {ListText("delete"), ListText("completely delete")};
    const QStringList menu = menuOfRow(seeded[4]);
    if (kUDiskEdition) {
        EXPECT_EQ(Line(menu), Line(replies + deletes));
    } else {
        ASSERT_GT(menu.size(), replies.size() + 1) << Line(menu);
        const QStringList ruleRoad = replies + QStringList{ListText("Create rule from this mail"), QStringLiteral("-")};
        EXPECT_EQ(Line(menu.mid(0, ruleRoad.size())), Line(ruleRoad));
        EXPECT_EQ(Line(menu.mid(menu.size() - 2)), Line(deletes));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EditionLists, ::testing::Values("en", "zh_CN"));
