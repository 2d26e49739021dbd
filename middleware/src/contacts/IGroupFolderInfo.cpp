// The group-folder facade: the folder tree over the address-book cache, and
// the corporate directory's notifications about it.

#include "kelvane/IGroupFolderInfo.h"

#include "contacts/CAddressBookCache.h"
#include "contacts/ContactsListeners.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "ribbonet/ribbonet.h"

#include <QCoreApplication>

#include <set>
#include <vector>

namespace {
// The constructor subscribes corpListGroupMsg() to this notification; the two codes below are the
// ones for which handleCorpListMsg() drops cached child lists.
constexpr int kNotifyCorporateDirectory = 12;
constexpr int kRootsChanged = 34;
constexpr int kDepartmentsChanged = 35;
// A folder with a fixed id: deleteGroupFolder() refuses it, and getNotNameFolderId() answers it
// whatever its argument.
constexpr unsigned kUngroupedFolder = 1;
}

IGroupFolderInfo *IGroupFolderInfo::m_psGroup = nullptr;

// Built on the first call, which is also when the directory's notifications are subscribed to;
// until then no change there reaches a listener of this class.
IGroupFolderInfo *IGroupFolderInfo::instance()
{
    if (!m_psGroup)
        m_psGroup = new IGroupFolderInfo; // never freed
    return m_psGroup;
}

IGroupFolderInfo::IGroupFolderInfo()
    : m_pLocal(CAddressBookCache::local())
    , m_pCorp(CAddressBookCache::companyBook())
    , m_cache(CAddressBookCache::instance())
{
    AddNotify(kNotifyCorporateDirectory, &IGroupFolderInfo::corpListGroupMsg, nullptr);
}

IGroupFolderInfo::~IGroupFolderInfo() = default;

void IGroupFolderInfo::registerCallBack(IGroupInfoMessageNotify *listener)
{
    m_listeners.append(listener);
}

// Takes out a single entry. registerCallBack() doesn't look for duplicates, so a listener added
// twice has to be removed twice. The list holds bare pointers: a listener must be taken out before
// it is destroyed.
void IGroupFolderInfo::unregisterCallBack(IGroupInfoMessageNotify *listener)
{
    m_listeners.removeOne(listener);
}

void IGroupFolderInfo::sendMessage(int code, int value)
{
    sendToListeners(m_listeners, code, value);
}

unsigned int IGroupFolderInfo::newGroupFolderId()
{
    unsigned id = 0;
    if (!CAddressBookCache::local()->CreateNewFloder(id))
        return 0;
    // Node 0 is the local book; without this its cached child list would go on lacking the new
    // folder.
    m_cache->dropChildren(0);
    return id;
}

// A non-zero exists gives false even when the call itself succeeds, so true means a newly added
// account.
bool IGroupFolderInfo::newAccount(const std::string &name, const int &mailAccount)
{
    int root = 0;
    int exists = 0;
    return CAddressBookCache::local()->addAccountInfo(name, mailAccount, root, exists) && exists == 0;
}

int IGroupFolderInfo::getRootGroupFolderId()
{
    return -1;
}

int IGroupFolderInfo::getLocalABItemId()
{
    return 0;
}

QString IGroupFolderInfo::getGroupFolderName(unsigned int id)
{
    if (id == 0)
        return QCoreApplication::translate("IGroupFolderInfo", "Local address book"); // named, not stored
    std::string name;
    CAddressBookCache::local()->GetFolderNameByID(static_cast<int>(id), name);
    // The folder of ungrouped contacts keeps the name it was made with and is
    // shown in the window's language.
    if (id == kUngroupedFolder && name == CABdbOperator::DefaultFolderName())
        return QCoreApplication::translate("IGroupFolderInfo", "No group");
    return CTrans::StdString2QString_local(name);
}

void IGroupFolderInfo::setGroupFolderName(unsigned int id, QString name)
{
    std::string text = CTrans::QString2StdString_local(name);
    CAddressBookCache::local()->SetFolderNameByID(static_cast<int>(id), text);
}

int IGroupFolderInfo::getParentGroupFolderId(int id)
{
    return m_cache->parentOf(id);
}

void IGroupFolderInfo::setParentGroupFolderId(unsigned int, unsigned int) {}

unsigned int IGroupFolderInfo::getChildGroupFolderCount(int id)
{
    return static_cast<unsigned>(m_cache->childCount(id));
}

unsigned int IGroupFolderInfo::getGroupFolderID(int parent, unsigned int index)
{
    return static_cast<unsigned>(m_cache->childAt(parent, index));
}

bool IGroupFolderInfo::addGroupFolderRelation(unsigned int, unsigned int folder)
{
    sendMessage(0, static_cast<int>(folder));
    return true;
}

bool IGroupFolderInfo::deleteGroupFolder(unsigned int id, bool withContacts)
{
    if (id == kUngroupedFolder)
        return false;
    if (!CAddressBookCache::local()->DeleteGroupFolderByID(id, withContacts ? 1 : 0))
        return false;
    // Dropped before the listeners are told, so that one which reads the tree again inside the
    // call doesn't get the deleted folder from the cache.
    m_cache->dropChildren(0);
    sendMessage(2, 0);
    return true;
}

unsigned int IGroupFolderInfo::getNotNameFolderId(unsigned int)
{
    return kUngroupedFolder;
}

void IGroupFolderInfo::setCurrentOperatorType(int type)
{
    m_operatorType = type;
}

int IGroupFolderInfo::getAccountCount()
{
    return 0;
}

int IGroupFolderInfo::getAccountidByindex(int)
{
    return 0;
}

bool IGroupFolderInfo::getEnableByChar(int folder, QString letter)
{
    const std::string text = CTrans::QString2StdString(letter);
    // The mode belongs to the shared cache, and IContactInfo::pickerEntries() for one switches it
    // to local, so the same folder and letter can go to either query.
    if (m_cache->localMode())
        return CAddressBookCache::local()->getEnableByChar_Local(folder, text);
    return CAddressBookCache::local()->getEnableByChar_Net(folder, text);
}

void IGroupFolderInfo::updateAccountUserInfo(int folder)
{
    if (!CAddressBookCache::http()->getAccountIsSync(folder))
        m_cache->queueAccountSync(folder);
}

// The result stays 0, the local book's id, when the lookup leaves root untouched.
int IGroupFolderInfo::getRootFolderId(int id)
{
    int root = 0;
    CAddressBookCache::local()->getRootFolderId(id, root);
    return root;
}

// The notification takes a plain function, so this static one passes the call on to the single
// object.
void IGroupFolderInfo::corpListGroupMsg(int code, void *data, void *context)
{
    instance()->handleCorpListMsg(code, data, context);
}

// Drops only the child lists the notice concerns, then sends code 1 whatever the code was. A
// department set {5, 9} drops the lists of nodes 5 and 9; a null or empty set drops nothing, yet
// the listeners are still told.
void IGroupFolderInfo::handleCorpListMsg(int code, void *data, void *)
{
    if (code == kRootsChanged) {
        m_cache->dropChildren(-1);
    } else if (code == kDepartmentsChanged && data) {
        // The pointer carries no type: whoever posts this code must pass a std::set<int>, or the
        // cast reads foreign memory.
        const auto *removed = static_cast<const std::set<int> *>(data);
        if (!removed->empty())
            m_cache->dropChildren(std::vector<int>(removed->begin(), removed->end()));
    }
    sendMessage(1, 0);
}
