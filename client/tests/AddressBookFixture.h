#pragma once
// The address-book page over the real contacts core and address-book
// library. The library keeps one book per process (in the temporary program
// folder of ShellEnvironment.cpp), so each test makes groups and contacts of
// its own, with names no other test uses, and compares with what it made.

#include "ShellFakes.h"

#include "contacts/AddressBookPage.h"
#include "contacts/ContactCard.h"
#include "contacts/ContactFields.h"
#include "contacts/ContactListModel.h"

#include "kelvane/IContactInfo.h"
#include "kelvane/IGroupFolderInfo.h"

#include "testsupport/EventLoop.h"

#include <QCoreApplication>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

class AddressBookFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The facades' filters are process-wide: every test starts unfiltered.
        IContactInfo::instance()->search(QString());
        IContactInfo::instance()->showByChar(QStringLiteral("ALL"));
    }
    void TearDown() override
    {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static IContactInfo *contacts() { return IContactInfo::instance(); }
    static IGroupFolderInfo *folders() { return IGroupFolderInfo::instance(); }

    static int newGroup(const QString &name)
    {
        const unsigned id = folders()->newGroupFolderId();
        EXPECT_GT(id, 0u);
        folders()->setGroupFolderName(id, name);
        return static_cast<int>(id);
    }

    // A local contact, in `group` when one is given.
    static int newContact(const QString &name, const QString &email, const QString &phone = QString(),
                          int group = 0)
    {
        const int id = static_cast<int>(contacts()->newContact());
        EXPECT_GT(id, 0);
        contacts()->setContactName(id, name);
        contacts()->setEmail1(id, email);
        if (!phone.isEmpty())
            contacts()->setMobilePhone1(id, phone);
        if (group > 0) {
            unsigned g = static_cast<unsigned>(group);
            unsigned c = static_cast<unsigned>(id);
            EXPECT_TRUE(contacts()->addContactToGroupFolder(g, c));
        }
        contacts()->needRefresh();
        return id;
    }

    AddressBookPage &makePage()
    {
        page = std::make_unique<AddressBookPage>();
        page->resize(1100, 640);
        return *page;
    }

    // The ids the list shows, in order.
    QList<int> listed() const
    {
        QList<int> ids;
        for (int r = 0; r < page->contactModel()->rowCount(); ++r)
            ids << page->contactModel()->contactId(r);
        return ids;
    }

    QString treeText(int folder) const
    {
        for (QTreeWidgetItemIterator it(page->groupTree()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == folder)
                return (*it)->text(0);
        return QString();
    }

    void selectRows(const QList<int> &contactIds)
    {
        page->contactView()->clearSelection();
        for (int id : contactIds)
            page->selectContact(id);
    }

    std::unique_ptr<AddressBookPage> page;
};
