// The calendar page's tool bar.
#include "page/CalendarToolBar.h"

#include "remind/RemindManageDialog.h"
#include "util/CalendarStyle.h"
#include "util/TightLayout.h"

#include "basewidgets/Action.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"

#include <QAction>
#include <QButtonGroup>
#include <QPushButton>

namespace {

QPushButton *toolButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The enabled state of `button` follows shared action `type`, and a click
// fires the action's triggered without changing the action.
void mirror(QPushButton *button, int type)
{
    QAction *action = Action(type);
    // The state is copied once here, since changed only reports what happens later.
    button->setEnabled(action->isEnabled());
    // The button is the context object, so this link ends with it and the lambda cannot run on a
    // deleted button.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    // Signal to signal, past the action's own trigger(): the disabled button is what keeps a
    // disabled action from firing.
    QObject::connect(button, &QPushButton::clicked, action, &QAction::triggered);
}

} // namespace

CalendarToolBar::CalendarToolBar(TitleBar *titleBar, QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("CalendarToolBar"));
    m_newActionButton = toolButton(tr("New Action"), "m_newActionButton");
    m_newCalendarButton = toolButton(tr("New Calendar"), "m_newCalendarButton");
    m_newCalendarGroupButton = toolButton(tr("New Calendar Group"), "m_newCalendarGroupButton");
    // A widget can sit on only one page, so each page gets its own month-view button. Both carry
    // the same object name, and one style rule fits them.
    m_startMonthViewButton = toolButton(tr("Month View"), "m_monthViewButton");
    m_viewMonthViewButton = toolButton(tr("Month View"), "m_monthViewButton");
    m_tipWindowButton = toolButton(tr("Tip Window"), "m_tipWindowButton");
    for (QPushButton *month : {m_startMonthViewButton, m_viewMonthViewButton}) {
        month->setCheckable(true);
        month->setAutoExclusive(true);
        // Alone on its page an auto-exclusive button could be switched off;
        // an exclusive group of its own keeps it on: the month view is the
        // only view, and a click changes nothing.
        (new QButtonGroup(this))->addButton(month);
    }
    setStyleSheet(calendarStyleSheet("CalendarToolBar"));

    auto *start = new QssWidget;
    start->setObjectName(QStringLiteral("startPage"));
    QHBoxLayout *startRow = tightRow(start);
    startRow->addSpacing(20);
    startRow->addWidget(m_newActionButton);
    startRow->addSpacing(20);
    startRow->addWidget(MakeSeparator());
    startRow->addSpacing(20);
    startRow->addWidget(m_newCalendarButton);
    startRow->addWidget(m_newCalendarGroupButton);
    // The button stays in the row but takes no room there. An explicit hide lasts when the page is
    // shown, and mirror below changes only the enabled state.
    m_newCalendarGroupButton->hide();
    startRow->addSpacing(20);
    startRow->addWidget(MakeSeparator());
    startRow->addSpacing(20);
    startRow->addWidget(m_startMonthViewButton);
    startRow->addStretch();
    // The order of the two addWidget calls sets the page numbers: start is 0 and the first page
    // shown, view is 1. The title bar links below depend on it.
    addWidget(start);

    auto *view = new QssWidget;
    view->setObjectName(QStringLiteral("viewPage"));
    QHBoxLayout *viewRow = tightRow(view);
    viewRow->addSpacing(20);
    viewRow->addWidget(m_viewMonthViewButton);
    viewRow->addSpacing(20);
    viewRow->addWidget(MakeSeparator());
    viewRow->addSpacing(20);
    viewRow->addWidget(m_tipWindowButton);
    viewRow->addStretch();
    addWidget(view);

    // Without a title bar nothing here switches pages, and the start page stays in front.
    if (titleBar) {
        connect(titleBar, &TitleBar::sigStartClicked, this, [this] { setCurrentIndex(0); });
        connect(titleBar, &TitleBar::sigViewClicked, this, [this] { setCurrentIndex(1); });
    }
    mirror(m_newActionButton, 21);
    mirror(m_newCalendarButton, 22);
    mirror(m_newCalendarGroupButton, 23);
    connect(m_tipWindowButton, &QPushButton::clicked, this, [] { RemindManageDialog::instance()->show(); });

    // A new exclusive group has no checked button, so each one is switched on here; after that a
    // click cannot switch it off.
    m_startMonthViewButton->setChecked(true);
    m_viewMonthViewButton->setChecked(true);
}

// Nothing is released by hand: the pages, with the buttons in them, and the button groups are
// children of this widget and go with it.
CalendarToolBar::~CalendarToolBar() = default;
