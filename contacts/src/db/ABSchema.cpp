#include "ABSchema.h"

#include "sqlstore/Database.h"

namespace {

const char *const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS CFolderInfoTb (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parentAutoid INTEGER NOT NULL DEFAULT -101,
    folderName TEXT NOT NULL DEFAULT '',
    SortType INTEGER NOT NULL DEFAULT 0,
    ShowType INTEGER NOT NULL DEFAULT 0,
    folderType INTEGER NOT NULL DEFAULT 1,
    serviceID INTEGER NOT NULL DEFAULT 0,
    parentID INTEGER NOT NULL DEFAULT 0,
    accountid INTEGER NOT NULL DEFAULT 0,
    Dept_count INTEGER NOT NULL DEFAULT 0,
    Sort_seq INTEGER NOT NULL DEFAULT 0,
    user_count INTEGER NOT NULL DEFAULT 0,
    dept_type INTEGER NOT NULL DEFAULT 0,
    deptStatus INTEGER NOT NULL DEFAULT 0,
    mailAccountid INTEGER NOT NULL DEFAULT 0,
    struct_modify_seq INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS CFolderInfoTb_parentAutoid ON CFolderInfoTb(parentAutoid);
CREATE INDEX IF NOT EXISTS CFolderInfoTb_folderName ON CFolderInfoTb(folderName);
CREATE INDEX IF NOT EXISTS CFolderInfoTb_serviceID ON CFolderInfoTb(serviceID);
CREATE INDEX IF NOT EXISTS CFolderInfoTb_parentID ON CFolderInfoTb(parentID);
CREATE INDEX IF NOT EXISTS CFolderInfoTb_accountid ON CFolderInfoTb(accountid);
CREATE INDEX IF NOT EXISTS CFolderInfoTb_mailAccountid ON CFolderInfoTb(mailAccountid);

CREATE TABLE IF NOT EXISTS CAddressBookRltTb (
    AddressBookID INTEGER NOT NULL,
    FolderID INTEGER NOT NULL,
    FoldertRef INTEGER REFERENCES CFolderInfoTb(id) ON DELETE SET NULL);
CREATE INDEX IF NOT EXISTS CAddressBookRltTb_AddressBookID ON CAddressBookRltTb(AddressBookID);
CREATE INDEX IF NOT EXISTS CAddressBookRltTb_FolderID ON CAddressBookRltTb(FolderID);

CREATE TABLE IF NOT EXISTS CContactInfoTb (
    ContactID INTEGER PRIMARY KEY AUTOINCREMENT,
    ContactName TEXT NOT NULL DEFAULT '',
    ContactFullPinyin TEXT NOT NULL DEFAULT '',
    ContactShortPinyin TEXT NOT NULL DEFAULT '',
    ContactMailAddress TEXT NOT NULL DEFAULT '',
    ContactNameFirst TEXT NOT NULL DEFAULT '',
    folderName TEXT NOT NULL DEFAULT '',
    ContactMailAddress2 TEXT NOT NULL DEFAULT '',
    ContactMailAddress3 TEXT NOT NULL DEFAULT '',
    ContactPhoneNum TEXT NOT NULL DEFAULT '',
    ContactPhoneNum2 TEXT NOT NULL DEFAULT '',
    ContactPhoneNum3 TEXT NOT NULL DEFAULT '',
    ContactTelNo TEXT NOT NULL DEFAULT '',
    ContactTelNo2 TEXT NOT NULL DEFAULT '',
    ContactTelNo3 TEXT NOT NULL DEFAULT '',
    ContactDpm_Job TEXT NOT NULL DEFAULT '',
    FaxNo TEXT NOT NULL DEFAULT '',
    Mark TEXT NOT NULL DEFAULT '',
    companyName TEXT NOT NULL DEFAULT '',
    companyAdd TEXT NOT NULL DEFAULT '',
    sex TEXT NOT NULL DEFAULT '',
    Birthday TEXT NOT NULL DEFAULT '',
    QQNo TEXT NOT NULL DEFAULT '',
    BlogNo TEXT NOT NULL DEFAULT '',
    HomeAddress TEXT NOT NULL DEFAULT '',
    ContactType INTEGER NOT NULL DEFAULT 1,
    accountid INTEGER NOT NULL DEFAULT 0,
    folderRef INTEGER REFERENCES CFolderInfoTb(id) ON DELETE SET NULL);
CREATE INDEX IF NOT EXISTS CContactInfoTb_ContactName ON CContactInfoTb(ContactName);
CREATE INDEX IF NOT EXISTS CContactInfoTb_ContactMailAddress ON CContactInfoTb(ContactMailAddress);
CREATE INDEX IF NOT EXISTS CContactInfoTb_accountid ON CContactInfoTb(accountid);

CREATE TABLE IF NOT EXISTS CContactInfoTb_dept_id (
    ContactID INTEGER NOT NULL REFERENCES CContactInfoTb(ContactID) ON DELETE CASCADE,
    pos INTEGER NOT NULL,
    value INTEGER NOT NULL,
    PRIMARY KEY (ContactID, pos)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS CContactInfoTb_dept_id_value ON CContactInfoTb_dept_id(value, ContactID);

CREATE TABLE IF NOT EXISTS CUserTb (
    autoid INTEGER PRIMARY KEY AUTOINCREMENT,
    id INTEGER NOT NULL DEFAULT 0,
    corpid INTEGER NOT NULL DEFAULT 0,
    nameFirst TEXT NOT NULL DEFAULT '',
    uin INTEGER NOT NULL DEFAULT 0,
    accountid INTEGER NOT NULL DEFAULT 0,
    rm_userid TEXT NOT NULL DEFAULT '',
    sort_seq INTEGER NOT NULL DEFAULT 0,
    name TEXT NOT NULL DEFAULT '',
    nameFirstChar TEXT NOT NULL DEFAULT '',
    nameFullChar TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    telephone TEXT NOT NULL DEFAULT '',
    imagePath TEXT NOT NULL DEFAULT '',
    memo TEXT NOT NULL DEFAULT '',
    status_mail INTEGER NOT NULL DEFAULT 0,
    status_disk INTEGER NOT NULL DEFAULT 0,
    modify_seq INTEGER NOT NULL DEFAULT 0,
    create_time TEXT NOT NULL DEFAULT '',
    modify_time TEXT NOT NULL DEFAULT '',
    folderRef INTEGER REFERENCES CFolderInfoTb(id) ON DELETE SET NULL);
CREATE INDEX IF NOT EXISTS CUserTb_id ON CUserTb(id);
CREATE INDEX IF NOT EXISTS CUserTb_corpid ON CUserTb(corpid);
CREATE INDEX IF NOT EXISTS CUserTb_accountid ON CUserTb(accountid);
CREATE INDEX IF NOT EXISTS CUserTb_name ON CUserTb(name);
CREATE INDEX IF NOT EXISTS CUserTb_email ON CUserTb(email);
CREATE INDEX IF NOT EXISTS CUserTb_telephone ON CUserTb(telephone);

CREATE TABLE IF NOT EXISTS CUserTb_dept_id (
    autoid INTEGER NOT NULL REFERENCES CUserTb(autoid) ON DELETE CASCADE,
    pos INTEGER NOT NULL,
    value INTEGER NOT NULL,
    PRIMARY KEY (autoid, pos)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS CUserTb_dept_id_value ON CUserTb_dept_id(value, autoid);

CREATE TABLE IF NOT EXISTS COftenContactTb (
    ContactID INTEGER NOT NULL DEFAULT 0,
    ContactType INTEGER NOT NULL DEFAULT 0,
    UserRef INTEGER REFERENCES CUserTb(autoid) ON DELETE CASCADE,
    ContactRef INTEGER REFERENCES CContactInfoTb(ContactID) ON DELETE CASCADE,
    LastContactTime INTEGER NOT NULL DEFAULT -1,
    WeightUpdateTime INTEGER NOT NULL DEFAULT -1,
    ContactWeight INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS COftenContactTb_ContactID ON COftenContactTb(ContactID, ContactType);
CREATE INDEX IF NOT EXISTS COftenContactTb_UserRef ON COftenContactTb(UserRef);
CREATE INDEX IF NOT EXISTS COftenContactTb_ContactRef ON COftenContactTb(ContactRef);

CREATE TABLE IF NOT EXISTS CFolderMemberRltTb (
    FolderMemberID INTEGER NOT NULL,
    FolderID INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS CFolderMemberRltTb_FolderID ON CFolderMemberRltTb(FolderID);
CREATE INDEX IF NOT EXISTS CFolderMemberRltTb_FolderMemberID ON CFolderMemberRltTb(FolderMemberID);

CREATE TABLE IF NOT EXISTS CGroupMemberRltTb (
    GroupMemberID INTEGER NOT NULL,
    GroupID INTEGER NOT NULL,
    ContactRef INTEGER REFERENCES CContactInfoTb(ContactID) ON DELETE CASCADE);
CREATE INDEX IF NOT EXISTS CGroupMemberRltTb_GroupID ON CGroupMemberRltTb(GroupID);
CREATE INDEX IF NOT EXISTS CGroupMemberRltTb_GroupMemberID ON CGroupMemberRltTb(GroupMemberID);
CREATE INDEX IF NOT EXISTS CGroupMemberRltTb_ContactRef ON CGroupMemberRltTb(ContactRef);

CREATE TABLE IF NOT EXISTS CCorpTb (
    CorpID INTEGER NOT NULL DEFAULT 0,
    accountid INTEGER NOT NULL DEFAULT 0,
    CorpName TEXT NOT NULL DEFAULT '',
    struct_modify_seq INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS CCorpTb_CorpID ON CCorpTb(CorpID);

CREATE TABLE IF NOT EXISTS CDeptMentTb (
    DeptID INTEGER NOT NULL DEFAULT 0,
    ParentID INTEGER NOT NULL DEFAULT 0,
    accountid INTEGER NOT NULL DEFAULT 0,
    Dept_count INTEGER NOT NULL DEFAULT 0,
    DeptName TEXT NOT NULL DEFAULT '',
    Sort_seq INTEGER NOT NULL DEFAULT 0,
    user_count INTEGER NOT NULL DEFAULT 0,
    dept_type INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS CDeptMentTb_DeptID ON CDeptMentTb(DeptID);
CREATE INDEX IF NOT EXISTS CDeptMentTb_ParentID ON CDeptMentTb(ParentID);

CREATE TABLE IF NOT EXISTS CPhoneInfoTb (
    mobile_number TEXT NOT NULL DEFAULT '',
    city_desc TEXT NOT NULL DEFAULT '',
    province_desc TEXT NOT NULL DEFAULT '',
    tel_code TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS CPhoneInfoTb_mobile_number ON CPhoneInfoTb(mobile_number);

CREATE TABLE IF NOT EXISTS CAccountTb (
    accountid INTEGER PRIMARY KEY AUTOINCREMENT,
    accountName TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS CAccountTb_accountName ON CAccountTb(accountName);

CREATE TABLE IF NOT EXISTS CDelContactTb (
    accountid INTEGER NOT NULL DEFAULT 0,
    corpid INTEGER NOT NULL DEFAULT 0,
    modify INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS CDelContactTb_accountid ON CDelContactTb(accountid, corpid);
)SQL";

} // namespace

const std::string &addressBookSchema()
{
    static const std::string schema(kSchema);
    return schema;
}

bool otherContact(const std::string *text)
{
    if (!text)
        return false;
    const signed char first = text->empty() ? 0 : static_cast<signed char>((*text)[0]);
    return first < 'A' || first > 'Z';
}

bool addAddressBookFunctions(sqlstore::Database &db)
{
    return db.addFunction("otherContact", 1, [](const sqlstore::FunctionArgs &args) -> sqlstore::Value {
        if (args.type(0) != sqlstore::ValueType::Text)
            return false;
        const std::string text(args.text(0));
        return otherContact(&text);
    });
}
