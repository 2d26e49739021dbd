// The calendar facade: every operation goes to the calendar manager, the
// lunar calendar, the holiday table or the account's calendar session.

#include "kelvane/ICalendar.h"

#include "base/Holiday.h"
#include "base/LunarCalendar.h"
#include "calendar/CalendarMgr.h"
#include "calendar/CalendarSession.h"
#include "calendar/SessionAccounts.h"
#include "db/CalendarDB.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

// Gives the widgets one object to call and passes most calls straight to CalendarMgr, turning its
// yes or no into 1 or 0. Some answers are shaped here: ids outside the tree, the names of the
// first calendars, the colour's leading sign, and lunar and holiday texts. instance() hands out a
// facade put in place by a test, or else the process's own, and the call that makes the latter
// also sees to the accounts' sessions. Login goes directly to the account's CalendarSession.
ICalendar *ICalendar::m_pInstance = nullptr;

namespace {
std::mutex &instanceMutex()
{
    // A static inside the function is made on first use, even when several threads arrive
    // together, so the lock is ready whenever instance() is first called.
    static std::mutex m;
    return m;
}

// The process's own facade, made on first use and kept to the end. A test's
// facade put in place and taken away again leaves it as it was.
ICalendar *s_made = nullptr;
} // namespace

ICalendar::ICalendar() : ICalendar(CalendarMgr::instance()) {}

ICalendar::ICalendar(CalendarMgr *manager) : m_mgr(manager) {}

ICalendar::~ICalendar() = default;

ICalendar *ICalendar::instance()
{
    ICalendar *made = nullptr;
    {
        // Only the call that makes the facade gets past this block. Another thread may therefore
        // receive the facade while the sessions are still being made.
        std::lock_guard<std::mutex> lock(instanceMutex());
        if (m_pInstance)
            return m_pInstance;
        if (s_made)
            return s_made;
        // The constructor runs with the lock held and calls CalendarMgr::instance(). Nothing on
        // that path may call ICalendar::instance(), because this mutex cannot be taken twice by
        // one thread.
        made = s_made = new ICalendar; // never freed
    }
    // Outside the lock: the account list may call back into the facade.
    made->initExistingAccount();
    const auto makeSessions = [] {
        // The account list is read when the lambda runs, so on a handed-over call it is read on
        // the GUI thread and shows the accounts of that moment.
        for (int accountId : SessionAccounts::instance()->accountIds()) {
            CalendarSession::forAccount(accountId); // makes the session; nothing starts
            CalendarSession::start();
        }
    };
    // The sessions belong to the GUI thread, like their network replies; a
    // worker (the account check) that asks first hands their making over.
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no thread to hand over to, and the sessions are made
    // right here.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, makeSessions, Qt::QueuedConnection);
    else
        makeSessions();
    return made;
}

void ICalendar::setInstanceForTesting(ICalendar *calendar)
{
    std::lock_guard<std::mutex> lock(instanceMutex());
    // Null takes the replacement away, and instance() then falls back to the process's own facade.
    // The facade replaced is not deleted; it stays with whoever made it.
    m_pInstance = calendar;
}

// ---- The tree.

int ICalendar::groupChildNumber(int id)
{
    // -1 is what groupParent answers for node 0 and for unknown nodes, so it has no children and
    // the manager is not asked.
    return id == -1 ? 0 : m_mgr->childCount(id);
}

int ICalendar::groupChildAt(int id, int index)
{
    // Ask groupChildNumber for the same node first: childAt only reads what that call has cached.
    return m_mgr->childAt(id, index);
}

int ICalendar::groupParent(int id)
{
    // Node 0 is the top of the tree, so a walk upwards ends here with -1 and needs no look-up.
    return id == 0 ? -1 : m_mgr->parentOf(id);
}

int ICalendar::groupIndex(int id)
{
    return m_mgr->indexOf(id);
}

int ICalendar::groupType(int id)
{
    return m_mgr->groupNumber(id, CalendarMgr::KindType);
}

int ICalendar::groupFlags(int id)
{
    return m_mgr->groupNumber(id, CalendarMgr::KindFlags);
}

QString ICalendar::groupName(int id)
{
    // The calendars a new store starts with are stored under Chinese names;
    // a person reads them in the window's language until renaming them.
    const QString stored = m_mgr->groupText(id, CalendarMgr::KindName);
    const int type = groupType(id);
    // Type and stored name must both match. A renamed calendar shows the name it was given, and a
    // synchronised one that happens to have the same name keeps it untranslated.
    if (type == LocalCalendarContainer && stored == QString::fromUtf8(CalendarDB::kSeededContainerName))
        return QCoreApplication::translate("ICalendar", "Local calendars");
    if (type == LocalCalendar && stored == QString::fromUtf8(CalendarDB::kSeededCalendarName))
        return QCoreApplication::translate("ICalendar", "My calendar");
    return stored;
}

QString ICalendar::groupColor(int id)
{
    const QString color = m_mgr->groupText(id, CalendarMgr::KindColor);
    // Colours may be stored with or without the sign: "ff0000" becomes "#ff0000", and "#ff0000"
    // stays as it is. An empty text comes back as "#" alone.
    return color.startsWith(QLatin1Char('#')) ? color : QLatin1Char('#') + color;
}

int ICalendar::groupCheckState(int id)
{
    return m_mgr->groupNumber(id, CalendarMgr::KindCheckState);
}

void ICalendar::toggleGroupCheckState(int id)
{
    m_mgr->toggleCheckState(id);
}

bool ICalendar::groupIsSync(int id)
{
    const int type = groupType(id);
    // The account's node, the group and the calendar itself all count, so the answer holds at each
    // level of a synchronised branch.
    return type == AccountCalendarNode || type == SyncCalendarGroup || type == SyncCalendar;
}

bool ICalendar::calendarIsSync(int id)
{
    return groupIsSync(id);
}

bool ICalendar::calendarActionIsSync(int id)
{
    return groupIsSync(id);
}

int ICalendar::groupAccount(int)
{
    // The same for every node; getAccountIdByGroupid is the call that looks the account up.
    return -1;
}

int ICalendar::getAccountIdByGroupid(int id)
{
    return m_mgr->accountIdOf(id);
}

QString ICalendar::getAccountNameBygroupid(int id)
{
    return m_mgr->accountName(id);
}

QSharedPointer<CalendarData> ICalendar::getCalendarDataByGroupId(int &id)
{
    // The manager takes the id by value, so the caller's variable is never changed despite the
    // reference.
    return m_mgr->calendarData(id);
}

void ICalendar::setCurrentGroup(int id)
{
    // Only remembered here for currentGroup; the manager is not told.
    m_currentGroup = id;
}

int ICalendar::currentGroup()
{
    return m_currentGroup;
}

// ---- Calendars and groups.

int ICalendar::newCalendarGroup(int, const QString &, int)
{
    return -1;
}

int ICalendar::renameCalendarGroup(int id, const QString &name)
{
    // For this and the other changes, 0 need not mean failure: a change to a synchronised node is
    // only queued, and the result shows up later through the store's notices.
    return m_mgr->renameGroup(id, name) ? 1 : 0;
}

int ICalendar::addCalendar(QSharedPointer<CalendarData> calendar)
{
    return m_mgr->addCalendar(calendar) ? 1 : 0;
}

int ICalendar::modifyCalendar(QSharedPointer<CalendarData> calendar)
{
    return m_mgr->modifyCalendar(calendar) ? 1 : 0;
}

int ICalendar::deleteGroup(int id)
{
    return m_mgr->deleteNode(id) ? 1 : 0;
}

int ICalendar::syncGroup(int)
{
    return 0;
}

bool ICalendar::hasSameNameCalendar(const int &id, const QString &name)
{
    return m_mgr->hasSameNameCalendar(id, name);
}

bool ICalendar::leaderCalendarMembers(int id, QVector<QSharedPointer<CalendarLeaderMember>> &members)
{
    return m_mgr->leaderCalendarMembers(id, members);
}

void ICalendar::leaderCalendarMembers(QVector<QString> &) {}

// ---- Events.

int ICalendar::addAction(QSharedPointer<CalendarActionData> action)
{
    return m_mgr->addAction(action) ? 1 : 0;
}

void ICalendar::modifyAction(QSharedPointer<CalendarActionData> action)
{
    m_mgr->modifyAction(action);
}

void ICalendar::deleteAction(QSharedPointer<CalendarActionData> action)
{
    m_mgr->deleteAction(action);
}

QList<QSharedPointer<CalendarActionData>> ICalendar::allActionsByDate(const QDate &day)
{
    return m_mgr->actionsByDate(day);
}

bool ICalendar::hasAction(const QDate &day)
{
    return m_mgr->hasAction(day);
}

void ICalendar::setMonthViewRange(const QDate &from, const QDate &to)
{
    m_mgr->setMonthViewRange(from, to);
}

QSharedPointer<CalendarData> ICalendar::actionCalendar(QSharedPointer<CalendarActionData> action)
{
    return m_mgr->actionCalendar(action);
}

// ---- Reminders.

QList<QSharedPointer<CalendarActionData>> ICalendar::allRemindActions()
{
    return m_mgr->remindActions();
}

bool ICalendar::clearActionRemind(QVector<unsigned int> &actionIds)
{
    return m_mgr->clearActionRemind(actionIds);
}

// ---- Day texts.

QString ICalendar::lunarCalendar(const QDate &date)
{
    return QString::fromStdString(lunar::lunarDayText(date));
}

bool ICalendar::lunarMonthDay(const QDate &date, int &month, int &day, bool &leapMonth)
{
    lunar::LunarDate found;
    // On a date without a lunar counterpart the three outputs keep whatever the caller had in
    // them.
    if (!lunar::lunarDateOf(date, &found))
        return false;
    month = found.month;
    day = found.day;
    leapMonth = found.leap;
    return true;
}

QString ICalendar::holiday(const QDate &date)
{
    const QStringList names = Holiday::getHoliday(date);
    // A day with several holidays shows only the first. The empty check must stay, as first() may
    // not be called on an empty list.
    return names.isEmpty() ? QString() : names.first();
}

// ---- Accounts.

int ICalendar::getFixedCalendarByAccountId(const int &accountId)
{
    return m_mgr->fixedCalendar(accountId);
}

bool ICalendar::getCalendarIDByAccountID(const int &accountId, int &id)
{
    return m_mgr->calendarIdOfAccount(accountId, id);
}

int ICalendar::login(int accountId)
{
    // An account not seen before gets its session here, on the calling thread, so this belongs on
    // the GUI thread like the sessions themselves.
    CalendarSession *session = CalendarSession::forAccount(accountId);
    // No account, no session: nothing is started, as for any login.
    return session ? session->login() : 4;
}

bool ICalendar::logout(int accountId)
{
    // Removes the account's calendars but leaves its session in place, so a later login is given
    // the same session object.
    return m_mgr->deleteAccountCalendars(accountId);
}

void ICalendar::initExistingAccount() {}
