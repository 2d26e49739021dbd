// The mail-list facade: the shown folder, the list readers, sorting and
// search, the bus handler of stored mails and the timer that reloads the
// shown list. The operations on selected mails are in
// imaillist/IMailListOperations.cpp, the export in imaillist/MailExport.cpp.

#include "kelvane/IMailList.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailReceiver.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/StoreTypes.h"
#include "mail/imaillist/CMailListEngine.h"
#include "transport/imap/CReadImapThreadMgr.h"

#include "base/CTrans.h"
#include "base/LogInit.h"
#include "base/Notify.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <utility>

IMailList *IMailList::m_pInstance = nullptr;

IMailList *IMailList::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance) {
        auto *facade = new IMailList;
        facade->attach();
        m_pInstance = facade;
    }
    return m_pInstance;
}

IMailList::IMailList() = default;

IMailList::~IMailList()
{
    if (!m_attached)
        return;
    DeleteNotify(&IMailList::mailRecvNotify, this);
    // The timer lives on the main thread; a queued start or reload still on
    // its way dies with it (a reload queued from elsewhere after this point
    // would outlive the facade: facades of tests end on the list's thread).
    if (m_timer) {
        if (m_timer->thread() == QThread::currentThread()) {
            delete m_timer;
        } else {
            QCoreApplication::removePostedEvents(m_timer, QEvent::MetaCall);
            m_timer->deleteLater();
        }
    }
}

void IMailList::attach(CMailListEngine *engine)
{
    m_engine = engine;
    m_imapRefresh = std::make_unique<CReadImapThreadMgr>();

    m_timer = new QTimer;
    if (QCoreApplication *app = QCoreApplication::instance())
        m_timer->moveToThread(app->thread());
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { resetDate(); });

    m_attached = true;
    AddNotify(kNotifyStored, &IMailList::mailRecvNotify, this);
}

// Neither is kept: a store or engine of a test may come and go while the
// facade lives.
CCMIStorage *IMailList::store() const
{
    return CCMIStorage::getInstance();
}

CMailListEngine *IMailList::engine() const
{
    if (m_engine)
        return m_engine;
    return m_attached ? CMailListEngine::instance() : nullptr;
}

// ---- The shown list, as the engine holds it.

int IMailList::groupNumber()
{
    return engine() ? engine()->groupNumber() : 0;
}

int IMailList::groupAt(int position)
{
    return engine() ? engine()->groupAt(position) : -1;
}

bool IMailList::isGroupID(int id)
{
    return engine() && engine()->isGroupID(id);
}

QString IMailList::groupName(int groupId)
{
    std::string name;
    if (!engine() || !engine()->groupName(groupId, name))
        return QString();
    // Fixed names (read state, attachment, date and size bands) are texts of
    // the program, shown in the window's language; the others are stored
    // field texts.
    return engine()->isLocalGroupName() ? QCoreApplication::translate("IMailList", name.c_str())
                                        : CTrans::StdString2QString(name);
}

int IMailList::mailNumber(int groupId)
{
    return engine() ? engine()->mailNumber(groupId) : 0;
}

int IMailList::mailAt(int groupId, int position)
{
    return engine() ? engine()->mailAt(groupId, position) : 0;
}

int IMailList::group(int mailId)
{
    return engine() ? engine()->group(mailId) : -1;
}

int IMailList::groupIndex(int groupId)
{
    return engine() ? engine()->groupIndex(groupId) : -1;
}

int IMailList::index(int mailId)
{
    return engine() ? engine()->index(mailId) : -1;
}

int IMailList::totalMailNumber()
{
    return engine() ? engine()->totalMailNumber() : 0;
}

int IMailList::sortingColumn()
{
    return engine() ? engine()->sortingColumn() : 0;
}

bool IMailList::sortingOrder()
{
    return !engine() || engine()->sortingOrder();
}

bool IMailList::deleteMail(const int &mailId)
{
    if (!engine() || !engine()->deleteMail(mailId))
        return false;
    engine()->decreaseTotal();
    return true;
}

// ---- The shown folder.

int IMailList::currentMailFolder()
{
    return m_folder;
}

int IMailList::currentMailAccountID()
{
    const int folder = m_folder;
    unsigned account = 0;
    if (folder <= 0 || !store() || store()->getAccountId(static_cast<unsigned>(folder), account) != 0)
        return 0;
    return static_cast<int>(account);
}

bool IMailList::isCurrentAtAccount()
{
    const int account = currentMailAccountID();
    return account > 0 && AccountMgr::Instance()->mailFolder(account) == m_folder;
}

void IMailList::setCurrentMailFolder(int folderId)
{
    if (!m_attached) {
        m_folder = folderId;
        return;
    }
    const int shown = m_folder;
    const bool changed = folderId != shown;
    if (changed && m_timerStarted) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_operations.clear();
            m_newMailIds.clear();
        }
        stopTimer();
    }

    int type = -1;
    if (folderId > 0 && store()->getFolderType(static_cast<unsigned>(folderId), type) == 0
        && type != FOLDER_TYPE_ACCOUNT)
        startImapRefresh(folderId);
    tellReceiver(folderId);

    engine()->showFolder(folderId);

    if (changed) {
        startTimer();
        m_folder = folderId;
    }
    postListChanged(kIdsReload);
}

// A worker that changed a folder (a send's move into Sent) asks from its own
// thread. Decided there, a refresh that came while the GUI was showing that
// very folder was lost: the folder was not yet the shown one, and the load
// had read the folder before the change.
void IMailList::refreshMailFolder(int folderId)
{
    onListThread([this, folderId] {
        if (folderId == currentMailFolder())
            setCurrentMailFolder(folderId);
    });
}

void IMailList::reloadShownFolder()
{
    onListThread([this] { setCurrentMailFolder(currentMailFolder()); });
}

void IMailList::onListThread(std::function<void()> work)
{
    if (!m_timer || m_timer->thread() == QThread::currentThread() || !QCoreApplication::instance()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_timer, std::move(work), Qt::QueuedConnection);
}

void IMailList::startImapRefresh(int folderId)
{
    std::lock_guard<std::mutex> lock(m_refreshLock);
    if (m_imapRefresh && !m_refreshStopped)
        m_imapRefresh->setCurrentFolder(folderId);
}

// A refresh left running would go on writing into the store while the
// process closes it.
void IMailList::stopFolderRefresh()
{
    IMailList *list = m_pInstance;
    if (!list)
        return;
    CReadImapThreadMgr *refresh = nullptr;
    {
        std::lock_guard<std::mutex> lock(list->m_refreshLock);
        list->m_refreshStopped = true;
        refresh = list->m_imapRefresh.get();
    }
    // Waited for outside the lock: a refresh's last steps may ask the list
    // for a reload.
    if (refresh)
        refresh->stop();
}

void IMailList::startFolderRefresh()
{
    IMailList *list = m_pInstance;
    if (!list || !list->m_attached)
        return;
    std::unique_ptr<CReadImapThreadMgr> stopped;  // ends after the lock
    std::lock_guard<std::mutex> lock(list->m_refreshLock);
    if (!list->m_refreshStopped)
        return;
    list->m_refreshStopped = false;
    stopped = std::exchange(list->m_imapRefresh, std::make_unique<CReadImapThreadMgr>());
}

CReadImapThreadMgr *IMailList::folderRefresh()
{
    std::lock_guard<std::mutex> lock(m_refreshLock);
    return m_imapRefresh.get();
}

void IMailList::tellReceiver(int folderId)
{
    if (IMailReceiver *receiver = IMailReceiver::instance())
        receiver->setCurrentFolder(folderId);
}

// ---- Sorting and search.

void IMailList::sortBy(int column)
{
    if (!engine())
        return;
    // The star column has no sort.
    if (column != 1)
        engine()->setSort(column);
    postListChanged(kIdsReload);
}

void IMailList::search(QList<std::pair<QString, SearchScope_e>> conditions)
{
    if (!engine())
        return;
    m_searching = true;
    SearchList list;
    for (const auto &condition : conditions)
        list.emplace_back(CTrans::QString2StdString(condition.first.toUpper()), condition.second);
    engine()->setSearch(list);
    postListChanged(kIdsReload);
}

void IMailList::search(const QString &, int)
{
    if (!engine())
        return;
    engine()->clearSearch();
    postListChanged(kIdsReload);
    m_searching = false;
}

// ---- An account went.

bool IMailList::delAccount(int accountId)
{
    if (!m_attached)
        return true;
    const int shown = m_folder;
    if (store()->mailFolderIsexist(shown))
        return true;
    if (m_timerStarted) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_operations.clear();
            m_newMailIds.clear();
        }
        stopTimer();
    }
    // The account's folders are gone, so the list comes out empty.
    engine()->setFolder(accountId);
    engine()->reload();
    return true;
}

// ---- Stored mails and the timer.

void IMailList::mailRecvNotify(int code, void *data, void *context)
{
    if (context)
        static_cast<IMailList *>(context)->addUpdateMailData(code, data, context);
}

void IMailList::addUpdateMailData(int code, void *data, void *)
{
    if (!m_attached || !data)
        return;

    if (code == kAccountMailStored) {
        const int account = *static_cast<const int *>(data);
        if (!AccountMgr::Instance()->IsExist(account)) {
            // Announcements of accounts that are gone are dropped.
            std::lock_guard<std::mutex> lock(m_lock);
            for (auto it = m_newMailByFolder.begin(); it != m_newMailByFolder.end();) {
                unsigned owner = 0;
                if (store()->getAccountId(static_cast<unsigned>(it->first), owner) != 0)
                    it = m_newMailByFolder.erase(it);
                else
                    ++it;
            }
            return;
        }

        bool reloaded = false;
        NewMailData announced;
        announced.accountId = account;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The pending lists stay: the next timer pass empties them.
            if (!m_newMailIds.empty()) {
                engine()->reload();
                reloaded = true;
            }
            for (auto it = m_newMailByFolder.begin(); it != m_newMailByFolder.end();) {
                unsigned owner = 0;
                if (store()->getAccountId(static_cast<unsigned>(it->first), owner) != 0
                    || static_cast<int>(owner) != account) {
                    ++it;
                    continue;
                }
                if (announced.mailIds.size() < 2)
                    announced.mailIds.insert(announced.mailIds.end(), it->second.begin(), it->second.end());
                announced.mailCount += static_cast<int>(it->second.size());
                it = m_newMailByFolder.erase(it);
            }
        }
        if (reloaded)
            postListChanged(kIdsAdded);
        if (announced.mailCount == 0)
            return;
        if (announced.mailIds.size() > 2)
            announced.mailIds.clear();
        ExecNotify(kNotifyMail, kNewMailAnnounced, &announced);
        return;
    }

    const NotifyFolderMail mail = *static_cast<const NotifyFolderMail *>(data);
    if (mail.op != kIdsAdded)
        return;
    // Asked before the lock is taken: the store is not read under it.
    const bool announce = code == kStoredUnreadMail && store()->isShowNewMail(mail.mailId);
    std::lock_guard<std::mutex> lock(m_lock);
    const int shown = m_folder;
    if (shown != 0 && static_cast<int>(mail.folderId) == shown && !m_searching) {
        if (std::find(m_operations.begin(), m_operations.end(), 1) == m_operations.end())
            m_operations.push_back(1);
        m_newMailIds.push_back(static_cast<int>(mail.mailId));
    }
    if (announce)
        m_newMailByFolder[static_cast<int>(mail.folderId)].push_back(static_cast<int>(mail.mailId));
}

void IMailList::resetDate()
{
    if (!m_attached)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_operations.empty())
            return;
        mail_storage_log.debug("recv new mail");
        engine()->reload();
        m_operations.clear();
        m_newMailIds.clear();
    }
    postListChanged(kIdsAdded);
}

void IMailList::time_fun()
{
    if (m_pInstance)
        m_pInstance->resetDate();
}

// Started and stopped on the timer's own thread; from any other thread the
// call is queued there.
void IMailList::startTimer()
{
    m_timerStarted = true;
    QTimer *timer = m_timer;
    const int interval = m_timerInterval;
    QMetaObject::invokeMethod(timer, [timer, interval] { timer->start(interval); }, Qt::AutoConnection);
}

void IMailList::stopTimer()
{
    QTimer *timer = m_timer;
    QMetaObject::invokeMethod(timer, [timer] { timer->stop(); }, Qt::AutoConnection);
}

bool IMailList::timerActive() const
{
    return m_timer && m_timer->isActive();
}

void IMailList::postListChanged(int operation, int mailId)
{
    NotifyIdList list;
    list.operation = operation;
    if (operation == kIdsRemoved)
        list.ids.push_back(mailId);
    ExecNotify(kNotifyMailList, kMailListChanged, &list);
}
