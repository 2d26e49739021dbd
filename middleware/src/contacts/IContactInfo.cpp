// The contacts facade: forwards to the address-book cache and converts text
// between QString and the cache's byte strings.

#include "kelvane/IContactInfo.h"

#include "contacts/CAddressBookCache.h"
#include "contacts/ContactsListeners.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "ribbonet/ribbonet.h"

namespace {
// The notification code that the constructor ties to corpListMsg.
constexpr int kNotifyCorporateList = 11;
}

IContactInfo *IContactInfo::m_psContact = nullptr;

// The first call also registers for the corporate-list notification, through the constructor, so
// nothing arrives here from it before someone has asked for the instance.
IContactInfo *IContactInfo::instance()
{
    if (!m_psContact)
        m_psContact = new IContactInfo; // never freed
    return m_psContact;
}

IContactInfo::IContactInfo()
    : m_cache(CAddressBookCache::instance())
{
    // The callback is a static function and gets no context pointer; corpListMsg finds the object
    // through instance().
    AddNotify(kNotifyCorporateList, &IContactInfo::corpListMsg, nullptr);
}

IContactInfo::~IContactInfo() = default;

// The position in the list matters, since sendToListeners picks by index. The list holds plain
// pointers, so a listener has to unregister before it is destroyed; one registered twice needs two
// calls to unregister.
void IContactInfo::registerCallBack(IContactInfoMessageNotify *listener)
{
    m_listeners.append(listener);
}

void IContactInfo::unregisterCallBack(IContactInfoMessageNotify *listener)
{
    // The later entries move up: with A, B and C registered, B is told; after A is removed, C is
    // told.
    m_listeners.removeOne(listener);
}

void IContactInfo::sendMessage(int code, int value)
{
    sendToListeners(m_listeners, code, value);
}

unsigned int IContactInfo::newContact()
{
    unsigned id = 0;
    // The second argument is the kind of entry, 1 for a contact and 2 for a group, the same
    // numbers that contactType gives back. The id stays 0 when the operator sets none.
    CAddressBookCache::local()->AddEmptyContact(id, 1);
    return id;
}

unsigned int IContactInfo::newContactGroup()
{
    unsigned id = 0;
    CAddressBookCache::local()->AddEmptyContact(id, 2);
    return id;
}

e_Contact_Type IContactInfo::getContactType(unsigned int &id)
{
    return static_cast<e_Contact_Type>(m_cache->contactType(id));
}

bool IContactInfo::deleteContact(int &id)
{
    // Both caches are marked before the deletion and whatever its result. They must be stale by
    // the time sendMessage runs, because listeners are called directly and may ask for counts and
    // rows at once.
    m_cache->markListsDirty();
    m_cache->markGroupDirty();
    const unsigned contact = static_cast<unsigned>(id);
    const bool ok = CAddressBookCache::local()->DeleteGroupInfo(contact);
    sendMessage(1, 0);
    return ok;
}

bool IContactInfo::deleteContactFolderRelation(unsigned int, unsigned int)
{
    return false;
}

bool IContactInfo::deleteContactGroupRelation(unsigned int group, unsigned int contact)
{
    const bool ok = CAddressBookCache::local()->DeleteGroupRelation(group, contact);
    // Only a removal that succeeded makes the cached members stale. No message is sent, so the
    // caller has to update its own view.
    if (ok)
        m_cache->groupChanged(group);
    return ok;
}

void IContactInfo::addContactToGroup(unsigned int &group, unsigned int &contact)
{
    int added = 0;
    // Success alone is not enough: the cached members are dropped only when the operator also
    // reports one added entry through added.
    if (CAddressBookCache::local()->addContactToGroup(group, contact, added) && added == 1)
        m_cache->groupChanged(group);
}

bool IContactInfo::addContactToGroupFolder(unsigned int &folder, unsigned int &contact)
{
    const bool ok = CAddressBookCache::local()->addContactToGroupFolder(folder, contact);
    if (ok)
        m_cache->markListsDirty();
    // Sent on failure too, with code 0 and the contact's id as the value; the other changes in
    // this class send code 1 and no id.
    sendMessage(0, static_cast<int>(contact));
    return ok;
}

int IContactInfo::getContactCountByGroupID(unsigned int group, bool includeGroups)
{
    return m_cache->groupCount(group, includeGroups);
}

// Fills the list that getContactIdByFolderID reads, so it has to run again after a change of
// folder, letter, search or sort column and before rows are fetched. A search text takes
// precedence over the letter, and letters is then left untouched.
int IContactInfo::getContactCountByFolderID(int folder, QList<QString> &letters, bool)
{
    // Turns the button captions into the forms the cache knows: an empty string for all and
    // "other" for the rest. The result is stored in m_letter, so later calls find it already
    // converted.
    if (m_letter == "ALL")
        m_letter.clear();
    else if (m_letter == "其他")
        m_letter = "other";
    if (m_searchUpper.isEmpty())
        return m_cache->folderCount(folder, m_letter, letters);
    return m_cache->searchCount(folder, CTrans::QString2StdString_local(m_searchUpper));
}

// Runs the completion whose hits getContactByindex then returns by row; the second argument has no
// effect.
unsigned int IContactInfo::getAllContact(const QString &text, int)
{
    return static_cast<unsigned>(m_cache->completionCount(CTrans::QString2StdString_local(text)));
}

unsigned int IContactInfo::getContactByindex(const QString &, unsigned int row, int &corporate)
{
    // Set first, so that a row beyond the hits does not leave the caller's old value in place. The
    // text argument is not used: rows refer to the last getAllContact call.
    corporate = 0;
    return m_cache->completionRow(row, corporate);
}

// The folder argument is not used: the row belongs to the list of the last
// getContactCountByFolderID call. The value for a row past the end depends on the mode, 0xFFFF in
// a folder list and 0 in a search, so callers should stay below the count.
unsigned int IContactInfo::getContactIdByFolderID(unsigned int, int row)
{
    return m_searchUpper.isEmpty() ? m_cache->folderRow(row) : m_cache->searchRow(row);
}

unsigned int IContactInfo::getContactIdByGroupID(unsigned int group, unsigned int row)
{
    return m_cache->groupRow(group, row);
}

// The result of getField is dropped, so a failed read looks the same as an empty field. Whether
// the local table or the corporate directory answers depends on the mode the cache holds at that
// moment.
QString IContactInfo::textField(int id, int field)
{
    std::string text;
    m_cache->getField(id, static_cast<e_setValue_Type>(field), text);
    return CTrans::StdString2QString_local(text);
}

void IContactInfo::setTextField(int id, int field, const QString &text)
{
    std::string value = CTrans::QString2StdString_local(text);
    m_cache->setField(id, static_cast<e_setValue_Type>(field), value);
}

// The accessors below differ only in the field selector they pass. The extra int of getContactName
// and getEmail1 has no effect.
QString IContactInfo::getContactName(int id, int) { return textField(id, eSetContactName); }
void IContactInfo::setContactName(int id, QString text) { setTextField(id, eSetContactName, text); }
QString IContactInfo::getDepartment(int id) { return textField(id, eSetDpmJob); }
void IContactInfo::setDepartment(int id, QString text) { setTextField(id, eSetDpmJob, text); }
QString IContactInfo::getEmail1(int id, int) { return textField(id, eSetMailAddress); }
void IContactInfo::setEmail1(int id, QString text) { setTextField(id, eSetMailAddress, text); }
QString IContactInfo::getEmail2(int id) { return textField(id, eSetMailAddress2); }
void IContactInfo::setEmail2(int id, QString text) { setTextField(id, eSetMailAddress2, text); }
QString IContactInfo::getEmail3(int id) { return textField(id, eSetMailAddress3); }
void IContactInfo::setEmail3(int id, QString text) { setTextField(id, eSetMailAddress3, text); }
QString IContactInfo::getMobilePhone1(int id) { return textField(id, eSetPhoneNum); }
void IContactInfo::setMobilePhone1(int id, QString text) { setTextField(id, eSetPhoneNum, text); }
QString IContactInfo::getMobilePhone2(int id) { return textField(id, eSetPhoneNum2); }
void IContactInfo::setMobilePhone2(int id, QString text) { setTextField(id, eSetPhoneNum2, text); }
QString IContactInfo::getMobilePhone3(int id) { return textField(id, eSetPhoneNum3); }
void IContactInfo::setMobilePhone3(int id, QString text) { setTextField(id, eSetPhoneNum3, text); }
QString IContactInfo::getFixedPhone1(int id) { return textField(id, eSetTelNo); }
void IContactInfo::setFixedPhone1(int id, QString text) { setTextField(id, eSetTelNo, text); }
QString IContactInfo::getFixedPhone2(int id) { return textField(id, eSetTelNo2); }
void IContactInfo::setFixedPhone2(int id, QString text) { setTextField(id, eSetTelNo2, text); }
QString IContactInfo::getFixedPhone3(int id) { return textField(id, eSetTelNo3); }
void IContactInfo::setFixedPhone3(int id, QString text) { setTextField(id, eSetTelNo3, text); }
QString IContactInfo::getFax(int id) { return textField(id, eSetFaxNo); }
void IContactInfo::setFax(int id, QString text) { setTextField(id, eSetFaxNo, text); }
QString IContactInfo::getRemark(int id) { return textField(id, eSetMark); }
void IContactInfo::setRemark(int id, QString text) { setTextField(id, eSetMark, text); }
QString IContactInfo::getCompanyName(int id) { return textField(id, eSetCompanyName); }
void IContactInfo::setCompanyName(int id, QString text) { setTextField(id, eSetCompanyName, text); }
QString IContactInfo::getCompanyAddress(int id) { return textField(id, eSetCompanyAdd); }
void IContactInfo::setCompanyAddress(int id, QString text) { setTextField(id, eSetCompanyAdd, text); }
QString IContactInfo::getSex(int id) { return textField(id, eSetSex); }
void IContactInfo::setSex(int id, QString text) { setTextField(id, eSetSex, text); }
// The birthday goes past textField, because the cache takes and returns it as a QDateTime and not
// as text.
QDateTime IContactInfo::getBirthday(int id) { return m_cache->getBirthday(id); }
void IContactInfo::setBirthday(int id, QDateTime date) { m_cache->setBirthday(id, date); }
QString IContactInfo::getQQ(int id) { return textField(id, eSetQQNo); }
void IContactInfo::setQQ(int id, QString text) { setTextField(id, eSetQQNo, text); }
QString IContactInfo::getWeiBo(int id) { return textField(id, eSetBlogNo); }
void IContactInfo::setWeiBo(int id, QString text) { setTextField(id, eSetBlogNo, text); }
QString IContactInfo::getHomeAddress(int id) { return textField(id, eSetHomeAddress); }
void IContactInfo::setHomeAddress(int id, QString text) { setTextField(id, eSetHomeAddress, text); }

void IContactInfo::sortByColumn(ADDRESSBOOK_SORT_TYPE column, int)
{
    int flag = 1;
    // The range test keeps the shifts below valid, as the order bits cover columns 0 to 3 only.
    if (column == m_sortingColumn && column >= 0 && column <= 3) {
        // One bit per column: with all bits 0, column 2 flips 1 << 2, so m_orderBits becomes 4 and
        // flag 1; the next flip gives 0 and flag 0. The bits of the other columns stay as they
        // are.
        m_orderBits ^= 1 << column;
        flag = (m_orderBits >> column) & 1;
    }
    m_sortingColumn = column;
    // The cache must have the new column before the message goes out, since a listener may fetch
    // rows while it handles it.
    m_cache->setQuery(column, flag);
    sendMessage(1, 0);
}

int IContactInfo::sortingColumn() const
{
    return m_sortingColumn;
}

bool IContactInfo::sortingOrder() const
{
    // A column outside 0 to 3 has no order bit, and shifting by a negative number would be
    // undefined.
    if (m_sortingColumn < 0 || m_sortingColumn > 3)
        return false;
    return (m_orderBits >> m_sortingColumn) & 1;
}

void IContactInfo::showByChar(QString letter)
{
    // While a search text is set, the count and row calls ignore the letter, so it has to be
    // cleared for the letter to take effect.
    m_searchUpper.clear();
    m_letter = CTrans::QString2StdString_local(letter);
    sendMessage(1, 0);
}

// Keeps two forms: the text as typed for getSearchText and the upper-cased one that the cache
// expects. An empty text ends the search, and the folder list with the last letter is shown again.
// Listeners get code 3 here, not 1.
void IContactInfo::search(QString text)
{
    m_searchTyped = text;
    m_searchUpper = text.toUpper();
    sendMessage(3, 0);
}

QString IContactInfo::getSearchText() const
{
    return m_searchTyped;
}

bool IContactInfo::contactIsExist(QString name, QString email)
{
    // Starts as "absent", so the contact counts as existing only when the call succeeds and also
    // sets this to 0.
    unsigned char absent = 1;
    return CAddressBookCache::local()->contactIsExist(CTrans::QString2StdString(name), CTrans::QString2StdString(email),
                                                      absent)
        && absent == 0;
}

unsigned int IContactInfo::getParentFolderId(unsigned int id)
{
    // Remains 0 when the operator finds no folder, as its result is not checked.
    unsigned folder = 0;
    CAddressBookCache::local()->getParentFolderId(id, folder);
    return folder;
}

QList<unsigned int> IContactInfo::getParentGroupId(int id)
{
    QList<unsigned> groups;
    CAddressBookCache::local()->getParentGroupId(id, groups);
    return groups;
}

QList<QString> IContactInfo::getContactAllGroupName(int id)
{
    QList<QString> names;
    CAddressBookCache::local()->getContactAllGroupName(id, names);
    return names;
}

void IContactInfo::setCurrentOperatorType(int type)
{
    m_operatorType = type;
}

// The target comes first and the source second, in this call and in moveContact. The lists are
// marked stale only on success, but the message goes out in both cases, so a page redraws after a
// failed move as well.
bool IContactInfo::moveAllFolderContact(int to, int from)
{
    const bool ok = CAddressBookCache::local()->moveAllFolderContact(to, from);
    if (ok)
        m_cache->markListsDirty();
    sendMessage(1, 0);
    return ok;
}

bool IContactInfo::moveContact(int to, QList<int> &ids, int from)
{
    const bool ok = CAddressBookCache::local()->moveContact(to, ids, from);
    if (ok)
        m_cache->markListsDirty();
    sendMessage(1, 0);
    return ok;
}

bool IContactInfo::getEnableEditByEmail(QString email)
{
    // Both the call and the flag it sets have to be true; a failed query counts as not found.
    bool found = false;
    return CAddressBookCache::local()->getEnableEditByEmail(CTrans::QString2StdString(email), found) && found;
}

// Besides finding the contact, this switches the shared cache to the mode that the card's field
// reads need. Id 12 with corporate 1 selects the corporate directory; id 12 with corporate 0, or
// no hit at all (-1), selects the local table. The mode stays that way after the call, for other
// readers too.
int IContactInfo::readMailPageShowCard(QString account, QString email)
{
    int id = -1;
    int corporate = 0;
    CAddressBookCache::local()->getContacidByAccountName_EmailAdd(CTrans::QString2StdString(account),
                                                                  CTrans::QString2StdString(email), id, corporate);
    m_cache->setLocalMode(id == -1 || corporate == 0);
    return id;
}

QString IContactInfo::getRosterFolderNameByid(int folder, int contact)
{
    // The folder id serves only to find the folder's type; the name is looked up by contact and
    // type. It is empty when the operator sets none.
    int type = m_cache->folderType(folder);
    std::string name;
    CAddressBookCache::local()->getRosterFolderNameById(contact, name, type);
    return CTrans::StdString2QString_local(name);
}

// Only sets a flag in the cache and tells nobody; a caller that wants the page to react sends a
// message afterwards, as the import does.
void IContactInfo::needRefresh()
{
    m_cache->setNeedRefresh();
}

// Static, to fit the notification's callback type; it passes its arguments on to the single
// instance.
void IContactInfo::corpListMsg(int code, void *data, void *context)
{
    instance()->sendMessageToRoster(code, data, context);
}

void IContactInfo::sendMessageToRoster(int, void *, void *) {}
