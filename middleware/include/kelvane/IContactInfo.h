#pragma once
// The contacts facade: the address-book page lists a folder's contacts row by
// row with sorting, a letter bar and a search box; the composer completes
// recipients and expands groups; the reader finds the contact behind a
// sender. One process-wide object over the core's address-book cache, which
// answers the count-then-row questions from memory.
//
// GUI thread only. Field getters read the local contact table or the
// corporate directory according to the cache's mode, which the last folder
// list, completion row or readMailPageShowCard set; setters always write the
// local table.

#include "kelvane/IContactInfoMessageNotify.h"
#include "kelvane/KelvaneGlobal.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <string>

class CAddressBookCache;

enum e_Contact_Type { eContact = 1, eContactGroup = 2, eCorporateUser = 3 };
enum ADDRESSBOOK_SORT_TYPE { eSortName = 0, eSortEmail = 1, eSortPhone = 2, eSortFolder = 3 };

// One entry the contact pickers offer (IContactInfo::pickerEntries).
struct ContactPickEntry {
    enum Kind { Often = 0, Contact = 1, Group = 2, Corporate = 3 };
    Kind kind = Contact;
    // The local contact or group, whose type getContactType tells; 0 for a
    // corporate user, which the picker carries by its name and address (its
    // directory id could be taken for a local contact's).
    int id = 0;
    QString name;
    QString address;  // empty for a group
};

class KELVANE_EXPORT IContactInfo {
public:
    static IContactInfo *instance();

    IContactInfo(const IContactInfo &) = default;
    IContactInfo &operator=(const IContactInfo &) = default;

    // Listeners are not owned. With two or more registered, sendMessage tells
    // only the second one.
    virtual void registerCallBack(IContactInfoMessageNotify *listener);
    virtual void unregisterCallBack(IContactInfoMessageNotify *listener);
    virtual void sendMessage(int code, int value);

    virtual unsigned int newContact();
    virtual unsigned int newContactGroup();
    virtual e_Contact_Type getContactType(unsigned int &id);
    virtual bool deleteContact(int &id);
    virtual bool deleteContactFolderRelation(unsigned int folder, unsigned int contact);
    virtual bool deleteContactGroupRelation(unsigned int group, unsigned int contact);
    virtual void addContactToGroup(unsigned int &group, unsigned int &contact);
    virtual bool addContactToGroupFolder(unsigned int &folder, unsigned int &contact);
    virtual int getContactCountByGroupID(unsigned int group, bool includeGroups);
    // Letters receives the folder's letter buckets ("ALL", "A".."Z", "其他").
    virtual int getContactCountByFolderID(int folder, QList<QString> &letters, bool flag);
    // Completion: at most 100 hits, often-used first.
    virtual unsigned int getAllContact(const QString &text, int kind);
    virtual unsigned int getContactByindex(const QString &text, unsigned int row, int &corporate);
    // 0xFFFF beyond the folder list; 0 beyond the search hits.
    virtual unsigned int getContactIdByFolderID(unsigned int folder, int row);
    virtual unsigned int getContactIdByGroupID(unsigned int group, unsigned int row);

    virtual QString getContactName(int id, int unused = 0);
    virtual void setContactName(int id, QString text);
    virtual QString getDepartment(int id);
    virtual void setDepartment(int id, QString text);
    virtual QString getEmail1(int id, int unused = 0);
    virtual void setEmail1(int id, QString text);
    virtual QString getEmail2(int id);
    virtual void setEmail2(int id, QString text);
    virtual QString getEmail3(int id);
    virtual void setEmail3(int id, QString text);
    virtual QString getMobilePhone1(int id);
    virtual void setMobilePhone1(int id, QString text);
    virtual QString getMobilePhone2(int id);
    virtual void setMobilePhone2(int id, QString text);
    virtual QString getMobilePhone3(int id);
    virtual void setMobilePhone3(int id, QString text);
    virtual QString getFixedPhone1(int id);
    virtual void setFixedPhone1(int id, QString text);
    virtual QString getFixedPhone2(int id);
    virtual void setFixedPhone2(int id, QString text);
    virtual QString getFixedPhone3(int id);
    virtual void setFixedPhone3(int id, QString text);
    virtual QString getFax(int id);
    virtual void setFax(int id, QString text);
    virtual QString getRemark(int id);
    virtual void setRemark(int id, QString text);
    virtual QString getCompanyName(int id);
    virtual void setCompanyName(int id, QString text);
    virtual QString getCompanyAddress(int id);
    virtual void setCompanyAddress(int id, QString text);
    virtual QString getSex(int id);
    virtual void setSex(int id, QString text);
    virtual QDateTime getBirthday(int id);
    virtual void setBirthday(int id, QDateTime date);
    virtual QString getQQ(int id);
    virtual void setQQ(int id, QString text);
    virtual QString getWeiBo(int id);
    virtual void setWeiBo(int id, QString text);
    virtual QString getHomeAddress(int id);
    virtual void setHomeAddress(int id, QString text);

    // A second call on the current column reverses its order; another column
    // starts with order flag 1.
    void sortByColumn(ADDRESSBOOK_SORT_TYPE column, int unused = 0);
    int sortingColumn() const;
    bool sortingOrder() const;
    // Leaves search mode (the typed text stays readable) and filters by the
    // letter: "ALL", "A".."Z" or "其他".
    void showByChar(QString letter);
    // A non-empty text starts search mode; Latin letter case is ignored.
    void search(QString text);
    QString getSearchText() const;
    bool contactIsExist(QString name, QString email);
    unsigned int getParentFolderId(unsigned int id);
    QList<unsigned int> getParentGroupId(int id);
    QList<QString> getContactAllGroupName(int id);
    void setCurrentOperatorType(int type);
    bool moveAllFolderContact(int to, int from);
    bool moveContact(int to, QList<int> &ids, int from);
    bool getEnableEditByEmail(QString email);
    // The contact behind an address (a corporate user first), -1 when none;
    // later field reads go to the table it was found in (local when none).
    int readMailPageShowCard(QString account, QString email);
    QString getRosterFolderNameByid(int folder, int contact);
    // The next folder list rebuilds everything.
    void needRefresh();

    // The contact pickers' entries whose name or address holds `filter`
    // (all for an empty one), in this order: the often-used correspondents
    // (local or corporate), the local book's contacts with an address, its
    // groups, and, while a filter is typed, the corporate directory's users.
    // At most `limit` of each kind; one entry per address. Leaves the field
    // reads in local mode, where the local ids it gives are read.
    virtual QList<ContactPickEntry> pickerEntries(const QString &filter, int limit = 500);
    static void corpListMsg(int code, void *data, void *context);
    void sendMessageToRoster(int code, void *data, void *context);

protected:
    IContactInfo();
    virtual ~IContactInfo();

private:
    QString textField(int id, int field);
    void setTextField(int id, int field, const QString &text);

    QList<IContactInfoMessageNotify *> m_listeners;
    int m_operatorType = 0;
    int m_orderBits = 15;
    QString m_searchUpper;
    QString m_searchTyped;
    int m_sortingColumn = 0;
    std::string m_letter;
    CAddressBookCache *m_cache = nullptr;

    static IContactInfo *m_psContact;
};
