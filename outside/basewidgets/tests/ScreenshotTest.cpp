// Pictures of the library's windows for people to look at, in the build
// folder's screenshots/; each must show more than one colour, so a window
// that draws nothing fails.
#include "basewidgets/CustomColor.h"
#include "basewidgets/CustomTable.h"
#include "basewidgets/Dialog.h"
#include "basewidgets/HyperLinksDialog.h"
#include "basewidgets/ListDialog.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/PageNavigation.h"
#include "basewidgets/ReloginDialog.h"
#include "basewidgets/StretchWidget.h"
#include "basewidgets/TitleBar.h"

#include "testsupport/Screenshot.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Puts the library's name before the picture's, so "Dialog" is passed on as "basewidgets_Dialog".
void shoot(QWidget *widget, const QString &name)
{
    // The namespace must be spelled out: a bare shoot here would find this function again and
    // recurse without end.
    testsupport::shoot(widget, QStringLiteral("basewidgets_") + name);
}

} // namespace

TEST(BaseWidgetsScreenshots, Dialogs)
{
    Dialog dialog(QStringLiteral("Manage Rule"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    dialog.accountLabel()->setText(QStringLiteral("someone@example.com"));
    // Giving the content widget to the constructor installs the layout on it, which also makes the
    // label added next that widget's child, freed with the dialog.
    auto *layout = new QVBoxLayout(dialog.contentWidget());
    layout->addWidget(new QLabel(QString::fromUtf8("收件箱 — 12 mails to collect")));
    dialog.resize(420, 220);
    shoot(&dialog, "Dialog");

    Messagebox box(Messagebox::Warning, QStringLiteral("tips"),
                   QStringLiteral("The message contains sensitive information, you can delete it or encrypt it."),
                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    shoot(&box, "Messagebox");

    ReloginDialog relogin;
    relogin.setAccount(QStringLiteral("someone@example.com"));
    relogin.setMemberAccount(QStringLiteral("member01"));
    shoot(&relogin, "ReloginDialog");

    HyperLinksDialog link;
    shoot(&link, "HyperLinksDialog");

    ListDialog years;
    years.addItems({"2021", "2022", "2023", "2024", "2025"});
    // Rows count from 0, so the year picked is 2023, with two years on either side of it.
    years.setCurrentRow(2);
    years.resize(80, 140);
    shoot(&years, "ListDialog");
}

TEST(BaseWidgetsScreenshots, FramesAndBars)
{
    StretchWidget window;
    auto *bar = new TitleBar(&window, 62, 10);
    bar->setTitleBarFlag(1017);
    bar->setLeftTitle(QStringLiteral("Inbox"));
    auto *layout = new QVBoxLayout(&window);
    // A margin of 1 on each side keeps the bar and the navigation off the 1px border that the
    // style sheet draws.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(bar);
    layout->addStretch(1);
    // Created without a parent, but the layout already belongs to the window, so adding it makes
    // the window its owner.
    layout->addWidget(new PageNavigation);
    // The type selector keeps the border and background off the children; bare properties without
    // a selector would be inherited by them.
    window.setStyleSheet(QStringLiteral("StretchWidget { background: white; border: 1px solid #2e94d1; }"));
    window.resize(640, 240);
    shoot(&window, "StretchWidget");
    shoot(bar, "TitleBar");

    CustomTable table;
    shoot(&table, "CustomTable");
    shoot(CustomColor::getInstance(), "CustomColor");
}
