#pragma once
// A fresh address book in a temporary folder for each test: the database
// files are made in the current folder, as in the program folder at run time.

#include "ribbonet/ribbonet.h"

#include "db/CAddressBookDB.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

class ABFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(m_dir.path()));
        start();
    }

    void TearDown() override
    {
        stop();
        QDir::setCurrent(m_previous);
    }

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

    std::string field(int contact, e_setValue_Type which)
    {
        std::string value = "<unset>";
        EXPECT_TRUE(ab->GetContactInfoByID(contact, which, value));
        return value;
    }

    CABdbOperator *ab = nullptr;

private:
    testsupport::TempDir m_dir;
    QString m_previous;
};
