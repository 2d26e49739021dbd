#pragma once
// A fresh address book in a temporary folder for each test. The folder is both
// the current folder, where the database files are made, and the program
// folder, where the pinyin table lies, as at run time.

#include "ribbonet/ribbonet.h"

#include "base/ProgramFolder.h"
#include "db/CAddressBookDB.h"
#include "sqlstore/Database.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

class ABFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(m_dir.path()));
        SetProgramFolder(m_dir.path());
        if (withPinyinTable())
            QFile::copy(RIBBONET_PINYIN_FILE, QString::fromStdString(m_dir.file("PINYIN.txt")));
        start();
    }

    void TearDown() override
    {
        stop();
        SetProgramFolder(std::string());
        QDir::setCurrent(m_previous);
    }

    virtual bool withPinyinTable() const { return true; }

    // Library start and stop as the core does them; stop also closes the
    // database, as unloading the library would.
    void start()
    {
        ab = CExportClass::GetInit()->GetAB_DBOperator();
    }
    void stop()
    {
        CExportClass::deleteExportClass();
        CAddressBookDB::releaseInstance();
        ab = nullptr;
    }
    void restart()
    {
        stop();
        start();
    }

    std::string file(const std::string &name) const { return m_dir.file(name); }

    // A contact with the given name and first address, in folder `folder`
    // (0 for none), stored through the operator's own writers.
    int addContact(const std::string &name, const std::string &address = std::string(), int folder = 0)
    {
        unsigned id = 0;
        EXPECT_TRUE(ab->AddEmptyContact(id, 1));
        int contact = static_cast<int>(id);
        std::string value = name;
        EXPECT_TRUE(ab->SetContactInfoByID(contact, eSetContactName, value));
        value = address;
        EXPECT_TRUE(ab->SetContactInfoByID(contact, eSetMailAddress, value));
        if (folder) {
            unsigned f = static_cast<unsigned>(folder);
            EXPECT_TRUE(ab->addContactToGroupFolder(f, id));
        }
        return contact;
    }

    // A new local folder, made by the operator.
    int newFolder(const std::string &name = std::string())
    {
        unsigned id = 0;
        EXPECT_TRUE(ab->CreateNewFloder(id));
        std::string value = name;
        EXPECT_TRUE(ab->SetFolderNameByID(static_cast<int>(id), value));
        return static_cast<int>(id);
    }

    std::string field(int contact, e_setValue_Type which)
    {
        std::string value = "<unset>";
        EXPECT_TRUE(ab->GetContactInfoByID(contact, which, value));
        return value;
    }

    // The address-book database itself, for setting up what no local
    // operation writes (corporate users) and for looking at stored rows.
    sqlstore::Database &db() { return *GetAddressBookDB(); }

    // A corporate directory user in the given folders; returns its autoid.
    int addUser(const std::string &name, const std::string &email, const std::string &initials,
                const std::vector<int> &folders = {}, int accountid = 0)
    {
        auto tx = db().write();
        tx.exec("INSERT INTO CUserTb(name, email, nameFirst, nameFirstChar, nameFullChar, accountid) "
                "VALUES(?1, ?2, substr(?3, 1, 1), ?3, ?1, ?4)",
                name, email, initials, accountid);
        const int id = static_cast<int>(tx.lastInsertId());
        for (size_t i = 0; i < folders.size(); ++i)
            tx.exec("INSERT INTO CUserTb_dept_id(autoid, pos, value) VALUES(?, ?, ?)", id, static_cast<int>(i),
                    folders[i]);
        EXPECT_TRUE(tx.commit());
        return id;
    }

    // One integer of the database, for checks.
    template <class... A>
    long long scalar(const std::string &sql, const A &...args)
    {
        auto tx = db().read();
        auto st = tx.query(sql, args...);
        const long long value = st.next() ? st.template get<long long>(0) : -999;
        EXPECT_TRUE(tx.commit()) << sql;
        return value;
    }

    std::vector<int> deptIds(int contact)
    {
        std::vector<int> ids;
        auto tx = db().read();
        auto st = tx.query("SELECT value FROM CContactInfoTb_dept_id WHERE ContactID=? ORDER BY pos", contact);
        while (st.next())
            ids.push_back(st.get<int>(0));
        return ids;
    }

    CABdbOperator *ab = nullptr;

private:
    testsupport::TempDir m_dir;
    QString m_previous;
};
