#pragma once
// The address-book page of the main window. Left: the group-folder tree (the
// local address book with its groups, then each corporate directory with its
// departments), a count beside each, and the page switch at its foot.
// Middle: the commands, the search field, the letter bar and the contact
// list of the selected folder. Right: the selected contact's card. The page
// works through the core's contact facades only and follows their messages
// (an import, a directory sync), and re-reads the book whenever it is shown
// (the writer raises often-used contacts without telling anyone).
// GUI thread only; the facades' messages may come from another thread and
// are queued.

#include "basewidgets/QssWidget.h"

#include "kelvane/IContactInfoMessageNotify.h"
#include "kelvane/IGroupInfoMessageNotify.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <atomic>
#include <memory>

class ContactCard;
class ContactListModel;
class PageNavigation;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class AddressBookPage : public QssWidget, public IContactInfoMessageNotify, public IGroupInfoMessageNotify {
    Q_OBJECT
public:
    // The local address book and the group of contacts without a group.
    static constexpr int kLocalBook = 0;
    static constexpr int kNoGroup = 1;

    explicit AddressBookPage(QWidget *parent = nullptr);
    ~AddressBookPage() override;

    PageNavigation *pageNavigation() const { return m_navigation; }
    QTreeWidget *groupTree() const { return m_tree; }
    QTableView *contactView() const { return m_view; }
    ContactListModel *contactModel() const { return m_model; }
    ContactCard *card() const { return m_card; }
    QLineEdit *searchEdit() const { return m_search; }
    // The letters of the bar, in order: the facade's keys.
    QStringList letters() const;
    // The text of a letter key's button.
    static QString letterText(const QString &key);
    QString currentLetter() const { return m_letter; }

    int currentFolder() const { return m_folder; }
    bool isDirectoryFolder(int folder) const;
    // The count shown beside a folder; -1 when the tree has no such folder.
    int folderCount(int folder) const;
    QList<int> selectedContacts() const;
    // Local groups (children of the local book) with their names, in order.
    QList<QPair<int, QString>> groups() const;

    // The menus as a right click shows them (not run here).
    std::unique_ptr<QMenu> contactMenu();
    std::unique_ptr<QMenu> groupMenu(int folder);

    void onMessage(int code, int value) override;

signals:
    void sigClickedSendMail(QList<int> contactIds);
    void sigClickedSendOneMail(QString address);

public slots:
    // Re-reads the tree (with counts) and the list; keeps folder and selection.
    void refresh();
    void selectFolder(int folder);
    void selectContact(int contactId);
    void showLetter(const QString &letter);
    void search(const QString &text);

    void newContact();
    void deleteSelected();
    void newGroup();
    void renameGroup(int folder);
    void deleteGroup(int folder);
    void moveSelectedTo(int folder);
    void copySelectedTo(int folder);
    void writeToSelected();
    void importContacts();
    void exportContacts();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildGroupColumn();
    QWidget *buildContactColumn();
    void connectParts();
    void buildTree();
    void addDirectory(QTreeWidgetItem *parent, int folder, int depth);
    QTreeWidgetItem *addFolderItem(QTreeWidgetItem *parent, int folder, bool directory);
    void countFolders();
    void reloadList();
    void rebuildLetterBar();
    void updateCommands();
    void showSelectedContact();
    QString askGroupName(const QString &title, const QString &name);
    QTreeWidgetItem *itemOf(int folder) const;

    PageNavigation *m_navigation;
    QTreeWidget *m_tree;
    QTableView *m_view;
    ContactListModel *m_model;
    ContactCard *m_card;
    QLineEdit *m_search;
    QWidget *m_letterBar;
    QHBoxLayout *m_letterLayout;
    QPushButton *m_newContactBtn;
    QPushButton *m_deleteBtn;
    QPushButton *m_writeBtn;
    QPushButton *m_newGroupBtn;
    QPushButton *m_importBtn;
    QPushButton *m_exportBtn;

    int m_folder = kLocalBook;
    QString m_letter = QStringLiteral("ALL");
    bool m_readSinceShown = false;     // the constructor's read stands for the first show
    bool m_quiet = false;              // the page's own facade calls: their messages are not news
    std::atomic<bool> m_refreshQueued{false};
};
