// The activity editor window and its openWindows.
#include "editor/NewActivitiesWindow.h"

#include "editor/DefaultTimes.h"
#include "editor/NewActivitiesSubject.h"
#include "editor/NewActivitiesToolBar.h"
#include "util/CalendarStyle.h"

#include "basewidgets/TitleBar.h"
#include "kelvane/ICalendar.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace {

// The list holds plain pointers in opening order and owns none of the windows; closeEvent() and
// the destructor take them out.
QList<NewActivitiesWindow *> &openWindows()
{
    static QList<NewActivitiesWindow *> open;
    return open;
}

} // namespace

NewActivitiesWindow *NewActivitiesWindow::open(QSharedPointer<CalendarActionData> action, bool editing)
{
    // A null action matches no window, because both constructors make sure m_action is set.
    if (NewActivitiesWindow *window = find(action)) {
        window->show();
        return window;
    }
    if (!action)
        action = QSharedPointer<CalendarActionData>::create();
    if (!editing) {
        // A valid startTime means the caller chose a day, as a month cell does with the start of
        // its date; otherwise today is used. The times must be set before the window is built,
        // since build() hands the record to the form.
        const bool clicked = action->startTime.isValid();
        giveDefaultTimes(*action, clicked ? action->startTime.date() : editorNow().date(), clicked);
    }
    auto *window = new NewActivitiesWindow(std::move(action), editing);
    openWindows().append(window);
    window->show();
    return window;
}

NewActivitiesWindow *NewActivitiesWindow::openNew(int calendarId)
{
    // No lookup is needed: the record is created inside this constructor, so no other window can
    // hold it.
    auto *window = new NewActivitiesWindow(calendarId);
    openWindows().append(window);
    window->show();
    return window;
}

NewActivitiesWindow *NewActivitiesWindow::find(const QSharedPointer<CalendarActionData> &action)
{
    for (NewActivitiesWindow *window : openWindows())
        if (window->m_action == action)
            return window;
    return nullptr;
}

QList<NewActivitiesWindow *> NewActivitiesWindow::windows()
{
    return openWindows();
}

void NewActivitiesWindow::closeAll()
{
    const QList<NewActivitiesWindow *> open = openWindows(); // closing edits the openWindows
    // The pointers in the copy stay valid through the loop, because closeEvent() deletes with
    // deleteLater() and not at once.
    for (NewActivitiesWindow *window : open)
        window->close();
}

NewActivitiesWindow::NewActivitiesWindow(QSharedPointer<CalendarActionData> action, bool editing)
    : m_editing(editing)
    , m_action(action ? std::move(action) : QSharedPointer<CalendarActionData>::create())
{
    // Only a new record gets the device reminder switched on; an edited one keeps its own value.
    // This comes before build() so that the form is given the finished record.
    if (!m_editing)
        m_action->remindOnDevice = 1;
    build();
}

NewActivitiesWindow::NewActivitiesWindow(int calendarId)
    : m_editing(false)
    , m_action(QSharedPointer<CalendarActionData>::create())
{
    m_action->calendarId = calendarId;
    m_action->remindOnDevice = 1;
    build();
}

void NewActivitiesWindow::build()
{
    setStyleSheet(calendarStyleSheet("NewActivitiesWindow"));
    m_titleBar = new TitleBar(this, TitleBar::WindowParts, 10);
    m_titleBar->setObjectName(QStringLiteral("m_newActivitierTitleBar"));
    m_toolBar = new NewActivitiesToolBar(this);
    m_form = new NewActivitiesSubject(m_action, m_editing, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_form);

    // The form never closes the window itself: its signal leads through close() to closeEvent(),
    // which unlists the window and schedules its deletion.
    connect(m_form, &NewActivitiesSubject::sigClose, this, &QWidget::close);
    connect(m_toolBar, &NewActivitiesToolBar::sigSaveAndCloseBtnClicked, m_form, &NewActivitiesSubject::slotSaveAndColse);
    connect(m_toolBar, &NewActivitiesToolBar::sigDeleteBtnClicked, m_form, &NewActivitiesSubject::slotDelete);

    ICalendar *calendar = ICalendar::instance();
    const int calendarId = m_action->calendarId;
    if (calendar->calendarActionIsSync(calendarId))
        m_titleBar->setLeftTitle(tr("new sync activities(%1)").arg(calendar->getAccountNameBygroupid(calendarId)));
    else
        m_titleBar->setLeftTitle(tr("new local activities"));
    resize(820, 560);
}

NewActivitiesWindow::~NewActivitiesWindow()
{
    // Also a window destroyed without a close event leaves the openWindows.
    openWindows().removeAll(this);
}

void NewActivitiesWindow::closeEvent(QCloseEvent *event)
{
    // removeOne() succeeds only for the first close of a listed window, so a repeated close event
    // schedules no second deletion. A window constructed directly, without open() or openNew(), is
    // not in the list and stays its creator's to delete.
    const bool listed = openWindows().removeOne(this);
    event->accept();
    if (listed)
        deleteLater();
}
