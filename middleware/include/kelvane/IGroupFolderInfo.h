#pragma once
// The group-folder facade: the tree of address-book folders (the root -1, the
// local address book 0 with its groups, one root per corporate-directory
// account with its departments) for the address-book widgets. Names, creates,
// deletes and walks folders and queues a corporate account for directory
// sync. One process-wide object over the core's address-book cache.
//
// GUI thread, except the handler of the corporate directory's notifications
// (type 12), which runs on the directory sync thread.

#include "kelvane/IGroupInfoMessageNotify.h"
#include "kelvane/KelvaneGlobal.h"

#include <QList>
#include <QString>

#include <string>

class CABdbOperator;
class CCompanyABdbOperator;
class CAddressBookCache;

class KELVANE_EXPORT IGroupFolderInfo {
public:
    static IGroupFolderInfo *instance();

    IGroupFolderInfo(const IGroupFolderInfo &) = default;
    IGroupFolderInfo &operator=(const IGroupFolderInfo &) = default;

    // Listeners are not owned. With two or more registered, sendMessage tells
    // only the second one.
    virtual void registerCallBack(IGroupInfoMessageNotify *listener);
    virtual void unregisterCallBack(IGroupInfoMessageNotify *listener);
    virtual void sendMessage(int code, int value);
    // 0 when the folder could not be made.
    virtual unsigned int newGroupFolderId();
    // True when a new account root was made.
    virtual bool newAccount(const std::string &name, const int &mailAccount);
    virtual int getRootGroupFolderId();
    virtual int getLocalABItemId();
    virtual QString getGroupFolderName(unsigned int id);
    virtual void setGroupFolderName(unsigned int id, QString name);
    // -2 when there is none.
    virtual int getParentGroupFolderId(int id);
    virtual void setParentGroupFolderId(unsigned int id, unsigned int parent);
    virtual unsigned int getChildGroupFolderCount(int id);
    // -2 beyond the children; for the root, index 0 is the local address book.
    virtual unsigned int getGroupFolderID(int parent, unsigned int index);
    virtual bool addGroupFolderRelation(unsigned int parent, unsigned int folder);
    // Folder 1 (contacts without a group) cannot be deleted.
    virtual bool deleteGroupFolder(unsigned int id, bool withContacts);
    virtual unsigned int getNotNameFolderId(unsigned int id);
    virtual void setCurrentOperatorType(int type);
    virtual int getAccountCount();
    virtual int getAccountidByindex(int index);

    bool getEnableByChar(int folder, QString letter);
    // Queues the corporate account of this root folder for directory sync,
    // unless it is syncing already.
    void updateAccountUserInfo(int folder);
    int getRootFolderId(int id);
    static void corpListGroupMsg(int code, void *data, void *context);
    void handleCorpListMsg(int code, void *data, void *context);

protected:
    IGroupFolderInfo();
    virtual ~IGroupFolderInfo();

private:
    QList<IGroupInfoMessageNotify *> m_listeners;
    CABdbOperator *m_pLocal = nullptr;
    CCompanyABdbOperator *m_pCorp = nullptr;
    CAddressBookCache *m_cache = nullptr;
    int m_operatorType = 0;

    static IGroupFolderInfo *m_psGroup;
};
