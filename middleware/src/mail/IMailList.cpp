// The mail-list facade: the shown folder and the list readers.

#include "kelvane/IMailList.h"

#include "mail/imaillist/CMailListEngine.h"
#include "transport/CReadImapThreadMgr.h"

#include <QTimer>

IMailList *IMailList::m_pInstance = nullptr;

IMailList *IMailList::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IMailList;
    return m_pInstance;
}

IMailList::IMailList() = default;

IMailList::~IMailList() = default;

void IMailList::attach(CMailListEngine *engine)
{
    m_engine = engine ? engine : CMailListEngine::instance();
    m_attached = true;
}

int IMailList::groupNumber() { return m_engine ? m_engine->groupNumber() : 0; }
int IMailList::groupAt(int position) { return m_engine ? m_engine->groupAt(position) : -1; }
bool IMailList::isGroupID(int id) { return m_engine && m_engine->isGroupID(id); }
QString IMailList::groupName(int) { return QString(); }
int IMailList::mailNumber(int groupId) { return m_engine ? m_engine->mailNumber(groupId) : 0; }
int IMailList::mailAt(int groupId, int position) { return m_engine ? m_engine->mailAt(groupId, position) : 0; }
int IMailList::group(int mailId) { return m_engine ? m_engine->group(mailId) : -1; }
int IMailList::groupIndex(int groupId) { return m_engine ? m_engine->groupIndex(groupId) : -1; }
int IMailList::index(int mailId) { return m_engine ? m_engine->index(mailId) : -1; }
int IMailList::totalMailNumber() { return m_engine ? m_engine->totalMailNumber() : 0; }
int IMailList::sortingColumn() { return m_engine ? m_engine->sortingColumn() : 0; }
bool IMailList::sortingOrder() { return !m_engine || m_engine->sortingOrder(); }
bool IMailList::deleteMail(const int &) { return false; }
int IMailList::currentMailFolder() { return m_folder; }
int IMailList::currentMailAccountID() { return 0; }
bool IMailList::isCurrentAtAccount() { return false; }
void IMailList::setCurrentMailFolder(int folderId) { m_folder = folderId; }
void IMailList::refreshMailFolder(int folderId)
{
    if (folderId == m_folder)
        setCurrentMailFolder(folderId);
}
void IMailList::sortBy(int) {}
void IMailList::search(QList<std::pair<QString, SearchScope_e>>) {}
void IMailList::search(const QString &, int) {}
void IMailList::del(const QVector<int> &) {}
void IMailList::completelyDelete(const QVector<int> &) {}
void IMailList::spam(const QVector<int> &) {}
void IMailList::copy(const QVector<int> &, int) {}
void IMailList::move(const QVector<int> &, int) {}
void IMailList::targetStar(const QVector<int> &, bool) {}
void IMailList::markReaded(const QVector<int> &, bool) {}
void IMailList::exportTo(const QVector<int> &, const QString &) {}
void IMailList::exportTo(const int &, const QVector<int> &, const QString &) {}
bool IMailList::delAccount(int) { return true; }
void IMailList::mailRecvNotify(int code, void *data, void *context)
{
    if (context)
        static_cast<IMailList *>(context)->addUpdateMailData(code, data, context);
}
void IMailList::addUpdateMailData(int, void *, void *) {}
void IMailList::resetDate() {}
void IMailList::time_fun()
{
    if (m_pInstance)
        m_pInstance->resetDate();
}
void IMailList::startImapRefresh(int folderId)
{
    if (m_imapRefresh)
        m_imapRefresh->setCurrentFolder(folderId);
}
void IMailList::tellReceiver(int) {}
void IMailList::startTimer() {}
void IMailList::stopTimer() {}
void IMailList::postListChanged(int, int) {}
int IMailList::accountFolder(unsigned, const char *) { return -1; }
