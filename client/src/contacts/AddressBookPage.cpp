// The address-book page: the folder tree, the contact list with its letter
// bar and search, the card, and the page's commands.
#include "contacts/AddressBookPage.h"

#include "contacts/ContactCard.h"
#include "contacts/ContactExportDialog.h"
#include "contacts/ContactFields.h"
#include "contacts/ContactImportDialog.h"
#include "contacts/ContactListModel.h"
#include "services/ShellServices.h"

#include "kelvane/IContactInfo.h"
#include "kelvane/IGroupFolderInfo.h"

#include "basewidgets/Dialog.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/PageNavigation.h"
#include "basewidgets/SearchEdit.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Shows the folders, the contacts of one folder and the card of a selected contact, and carries
// out the commands on them. The facades hold the data; the page keeps the current folder and
// letter and reads the rest again after a change. refresh rebuilds tree, counts and list, while
// reloadList reads only the list and then brings letter bar, card and buttons into line. Commands
// change the facades under a Quiet guard, so that the callbacks they cause are ignored, and then
// refresh once themselves. Changes from elsewhere arrive through onMessage and are gathered into
// one queued refresh.
constexpr int kFolderRole = Qt::UserRole;
constexpr int kDirectoryRole = Qt::UserRole + 1;
constexpr int kCountRole = Qt::UserRole + 2;
// The bare name is kept apart because the visible text gets the count added, as in "Friends (12)".
constexpr int kNameRole = Qt::UserRole + 3;
// The property that keeps a letter button's key.
const char kLetterKey[] = "letterKey";
// Departments nest; a directory deeper than this is cut (a loop of parents).
constexpr int kMaxDepth = 16;
// The facade's answer for "no folder there".
constexpr unsigned kNoGroupFolder = static_cast<unsigned>(-2);

IContactInfo *contacts()
{
    return IContactInfo::instance();
}

IGroupFolderInfo *groupFolders()
{
    return IGroupFolderInfo::instance();
}

// Holds a flag for the length of a scope.
class Quiet {
public:
    // The old value is read before the flag is set, and the destructor puts that value back
    // instead of false. A guard inside another one therefore does not end the outer one early.
    explicit Quiet(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~Quiet() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};

QPushButton *commandButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The order matters. The columns create the buttons and give the view its model, connectParts
// needs both, and the first refresh comes after the callbacks are registered so that a change in
// between is not missed.
AddressBookPage::AddressBookPage(QWidget *parent)
    : QssWidget(parent)
    , m_navigation(new PageNavigation)
    , m_tree(new QTreeWidget)
    , m_view(new QTableView)
    , m_model(new ContactListModel(this))
    , m_card(new ContactCard)
    , m_search(new SearchEdit(tr("Search name, e-mail or phone")))
    , m_letterBar(new QWidget)
{
    InitShellResources();
    setObjectName(QStringLiteral("addressBookPage"));
    setFont(GetCommonFont());
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/addressbook.qss")));

    QWidget *left = buildGroupColumn();
    QWidget *middle = buildContactColumn();
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("abSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(left);
    splitter->addWidget(middle);
    splitter->addWidget(m_card);
    // Index 1 is the contact column, which takes the extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({190, 520, 340});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connectParts();

    contacts()->registerCallBack(this);
    groupFolders()->registerCallBack(this);
    refresh();
    // Tells the first showEvent that the data was read just now.
    m_readSinceShown = true;
}

QWidget *AddressBookPage::buildGroupColumn()
{
    m_tree->setObjectName(QStringLiteral("m_groupTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *left = new QssWidget;
    left->setObjectName(QStringLiteral("abLeft"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 8, 0, 8);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(m_tree, 1);
    leftLayout->addWidget(m_navigation);
    return left;
}

QWidget *AddressBookPage::buildContactColumn()
{
    m_newContactBtn = commandButton(tr("New contact"), "m_newContactBtn");
    m_deleteBtn = commandButton(tr("Delete"), "m_deleteContactBtn");
    m_writeBtn = commandButton(tr("Write mail"), "m_writeMailBtn");
    m_newGroupBtn = commandButton(tr("New group"), "m_newGroupBtn");
    m_importBtn = commandButton(tr("Import"), "m_importBtn");
    m_exportBtn = commandButton(tr("Export"), "m_exportBtn");
    auto *commands = new QHBoxLayout;
    commands->setSpacing(6);
    for (QPushButton *b : {m_newContactBtn, m_deleteBtn, m_writeBtn, m_newGroupBtn, m_importBtn, m_exportBtn})
        commands->addWidget(b);
    commands->addStretch(1);

    m_search->setObjectName(QStringLiteral("m_contactSearch"));
    m_letterBar->setObjectName(QStringLiteral("m_letterBar"));
    m_letterLayout = new QHBoxLayout(m_letterBar);
    m_letterLayout->setContentsMargins(0, 0, 0, 0);
    m_letterLayout->setSpacing(2);

    m_view->setObjectName(QStringLiteral("m_contactView"));
    // Setting the model also gives the view the selection model that connectParts connects to, so
    // this has to happen before it.
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->verticalHeader()->hide();
    // Uniform rows: the view never measures the rows it does not show.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(28);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(ContactListModel::NameColumn, 140);
    m_view->setColumnWidth(ContactListModel::EmailColumn, 200);
    m_view->setColumnWidth(ContactListModel::PhoneColumn, 130);

    auto *middle = new QWidget;
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(8, 8, 8, 8);
    middleLayout->setSpacing(6);
    middleLayout->addLayout(commands);
    middleLayout->addWidget(m_search);
    middleLayout->addWidget(m_letterBar);
    middleLayout->addWidget(m_view, 1);
    return middle;
}

void AddressBookPage::connectParts()
{
    // The test against m_folder avoids reading the list again for the folder that is already
    // shown. Code that sets the current item itself blocks the tree's signals, so this answers to
    // the person's choice.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item && item->data(0, kFolderRole).toInt() != m_folder)
            selectFolder(item->data(0, kFolderRole).toInt());
    });
    // The position is in viewport coordinates, which is what itemAt expects and why the viewport
    // maps it to the screen. The menu lives in a unique_ptr until exec returns.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QTreeWidgetItem *item = m_tree->itemAt(at)) {
            std::unique_ptr<QMenu> menu = groupMenu(item->data(0, kFolderRole).toInt());
            if (!menu->actions().isEmpty())
                menu->exec(m_tree->viewport()->mapToGlobal(at));
        }
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        showSelectedContact();
        updateCommands();
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        std::unique_ptr<QMenu> menu = contactMenu();
        if (!menu->actions().isEmpty())
            menu->exec(m_view->viewport()->mapToGlobal(at));
    });
    connect(m_search, &QLineEdit::textChanged, this, &AddressBookPage::search);
    connect(m_newContactBtn, &QPushButton::clicked, this, &AddressBookPage::newContact);
    connect(m_deleteBtn, &QPushButton::clicked, this, &AddressBookPage::deleteSelected);
    connect(m_writeBtn, &QPushButton::clicked, this, &AddressBookPage::writeToSelected);
    connect(m_newGroupBtn, &QPushButton::clicked, this, &AddressBookPage::newGroup);
    connect(m_importBtn, &QPushButton::clicked, this, &AddressBookPage::importContacts);
    connect(m_exportBtn, &QPushButton::clicked, this, &AddressBookPage::exportContacts);
    connect(m_card, &ContactCard::sigWriteTo, this, &AddressBookPage::sigClickedSendOneMail);
    connect(m_card, &ContactCard::sigSaved, this, [this](int id, bool created) {
        // A new contact changes the counts; an edit only its row.
        if (created)
            refresh();
        else
            reloadList();
        // The list has just been read again, so the saved contact is looked up by its id and not
        // by its former row.
        selectContact(id);
    });
}

// The facades hold a plain pointer to the page, so it must be taken back before the page is gone.
AddressBookPage::~AddressBookPage()
{
    contacts()->unregisterCallBack(this);
    groupFolders()->unregisterCallBack(this);
}

void AddressBookPage::onMessage(int, int)
{
    // From the facades: a change made elsewhere (an import, a directory
    // sync), possibly on another thread. One refresh for a burst.
    if (m_quiet)
        return;
    // exchange returns the former value, so only the first message of a burst gets past this line.
    // Of 200 messages that arrive before the event loop runs, one queues a refresh and 199 return.
    if (m_refreshQueued.exchange(true))
        return;
    // With the page as its context the call runs on the page's thread, where widgets may be
    // touched, and Qt drops it if the page is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the refresh, so a change that comes in while it runs can queue another
        // one.
        m_refreshQueued = false;
        refresh();
    }, Qt::QueuedConnection);
}

void AddressBookPage::showEvent(QShowEvent *event)
{
    QssWidget::showEvent(event);
    // The first show follows the construction's read; later ones read again.
    if (m_readSinceShown) {
        m_readSinceShown = false;
        return;
    }
    {
        // The refresh below follows in any case, so a callback caused by needRefresh would only
        // queue a second one.
        Quiet quiet(m_quiet);
        contacts()->needRefresh();
    }
    refresh();
}

// ---- The folder tree ------------------------------------------------------------

QTreeWidgetItem *AddressBookPage::addFolderItem(QTreeWidgetItem *parent, int folder, bool directory)
{
    // The item starts with its bare name and no count; countFolders adds the count once the whole
    // tree stands. The tree owns the item after either branch.
    auto *item = new QTreeWidgetItem;
    const QString name = groupFolders()->getGroupFolderName(static_cast<unsigned>(folder));
    item->setData(0, kFolderRole, folder);
    item->setData(0, kDirectoryRole, directory);
    item->setData(0, kNameRole, name);
    item->setText(0, name);
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    return item;
}

// Adds the departments below a folder, each one before its own children. A root is called with
// depth 0 and adds level 1; the call with depth 16 adds level 17, and the one with depth 17
// returns at once.
void AddressBookPage::addDirectory(QTreeWidgetItem *parent, int folder, int depth)
{
    if (depth > kMaxDepth)
        return;
    const unsigned children = groupFolders()->getChildGroupFolderCount(folder);
    for (unsigned i = 0; i < children; ++i) {
        const unsigned child = groupFolders()->getGroupFolderID(folder, i);
        if (child == kNoGroupFolder)
            continue;
        addDirectory(addFolderItem(parent, static_cast<int>(child), true), static_cast<int>(child), depth + 1);
    }
}

void AddressBookPage::buildTree()
{
    // Clearing and filling the tree can change the current item, which would make the page switch
    // folders halfway through the rebuild.
    const QSignalBlocker block(m_tree);
    // Deletes the old items, so a pointer from an earlier itemOf must not be kept across this
    // call. The counts go with them, which is why refresh runs countFolders next.
    m_tree->clear();
    QTreeWidgetItem *book = addFolderItem(nullptr, kLocalBook, false);
    const unsigned groupCount = groupFolders()->getChildGroupFolderCount(kLocalBook);
    for (unsigned i = 0; i < groupCount; ++i) {
        const unsigned group = groupFolders()->getGroupFolderID(kLocalBook, i);
        if (group != kNoGroupFolder)
            addFolderItem(book, static_cast<int>(group), false);
    }
    // The root's first child is the local book; the others are the corporate
    // directories of the accounts that have one.
    const unsigned roots = groupFolders()->getChildGroupFolderCount(-1);
    for (unsigned i = 1; i < roots; ++i) {
        const unsigned root = groupFolders()->getGroupFolderID(-1, i);
        if (root != kNoGroupFolder)
            addDirectory(addFolderItem(nullptr, static_cast<int>(root), true), static_cast<int>(root), 0);
    }
    m_tree->expandAll();
}

void AddressBookPage::countFolders()
{
    // A folder's count is the length of its list; the facade lists under the
    // current letter and search text, so both are put aside for the counts.
    // The shown folder is counted last: its list is the one the page shows.
    Quiet quiet(m_quiet);
    const QString typed = m_search->text();
    if (m_letter != QLatin1String("ALL"))
        contacts()->showByChar(QStringLiteral("ALL"));
    else if (!typed.isEmpty())
        contacts()->search(QString());

    QList<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        items.append(*it);
    QTreeWidgetItem *shown = itemOf(m_folder);
    // Takes the shown folder out of its place so that it can go to the end. If no item stands for
    // it, nothing is removed or appended.
    items.removeAll(shown);
    if (shown)
        items.append(shown);
    QList<QString> letters;
    for (QTreeWidgetItem *item : items) {
        const int count = contacts()->getContactCountByFolderID(item->data(0, kFolderRole).toInt(), letters, false);
        item->setData(0, kCountRole, count);
        item->setText(0, QStringLiteral("%1 (%2)").arg(item->data(0, kNameRole).toString()).arg(count));
    }

    // Puts back what was set aside above, the letter first and then the search text, before the
    // page reads its list.
    if (m_letter != QLatin1String("ALL"))
        contacts()->showByChar(m_letter);
    if (!typed.isEmpty())
        contacts()->search(typed);
}

// Walks the whole tree, collapsed branches included. The result is null for an unknown folder and
// stays valid only until the next buildTree.
QTreeWidgetItem *AddressBookPage::itemOf(int folder) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kFolderRole).toInt() == folder)
            return *it;
    return nullptr;
}

// A folder that is not in the tree also gives false, so a caller that needs an existing folder
// must ask itemOf as well.
bool AddressBookPage::isDirectoryFolder(int folder) const
{
    const QTreeWidgetItem *item = itemOf(folder);
    return item && item->data(0, kDirectoryRole).toBool();
}

// -1 means that there is no such folder, which keeps it apart from an empty folder with 0.
int AddressBookPage::folderCount(int folder) const
{
    const QTreeWidgetItem *item = itemOf(folder);
    return item ? item->data(0, kCountRole).toInt() : -1;
}

// Read from the tree and not from the facade, so the answer is as fresh as the last buildTree. The
// stored name is used because the visible text contains the count.
QList<QPair<int, QString>> AddressBookPage::groups() const
{
    QList<QPair<int, QString>> out;
    if (QTreeWidgetItem *book = itemOf(kLocalBook))
        for (int i = 0; i < book->childCount(); ++i)
            out.append({book->child(i)->data(0, kFolderRole).toInt(), book->child(i)->data(0, kNameRole).toString()});
    return out;
}

void AddressBookPage::refresh()
{
    // Taken before anything is rebuilt, because reading the list again can lose the selection.
    const QList<int> selected = selectedContacts();
    buildTree();
    // The current folder may have been deleted elsewhere. The fallback comes before countFolders,
    // which has to count the shown folder last.
    if (!itemOf(m_folder))
        m_folder = kLocalBook;
    countFolders();
    {
        // Without the block, setting the current item could reach selectFolder and read the list
        // twice.
        const QSignalBlocker block(m_tree);
        m_tree->setCurrentItem(itemOf(m_folder));
    }
    reloadList();
    // A contact that is no longer in the list is passed over by selectContact.
    for (int id : selected)
        selectContact(id);
}

void AddressBookPage::selectFolder(int folder)
{
    // A new folder can be selected only after a refresh has put it into the tree; newGroup keeps
    // that order.
    if (!itemOf(folder))
        return;
    m_folder = folder;
    {
        const QSignalBlocker block(m_tree);
        m_tree->setCurrentItem(itemOf(folder));
    }
    reloadList();
}

// ---- The list, the letter bar and the search -------------------------------------

void AddressBookPage::reloadList()
{
    {
        Quiet quiet(m_quiet);
        m_model->reload(m_folder);
    }
    rebuildLetterBar();
    showSelectedContact();
    updateCommands();
}

// The letter bar's keys are the contacts facade's ("ALL", "A" to "Z", "其他");
// its two words are shown in the window's language.
QString AddressBookPage::letterText(const QString &key)
{
    if (key == QLatin1String("ALL"))
        return tr("All");
    if (key == QString::fromUtf8("其他"))
        return tr("Other");
    return key;
}

// The keys are taken from the buttons' property, not from their translated text. The stretch at
// the end of the layout has no widget and is skipped.
QStringList AddressBookPage::letters() const
{
    QStringList out;
    for (int i = 0; i < m_letterLayout->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(m_letterLayout->itemAt(i)->widget()))
            out << b->property(kLetterKey).toString();
    return out;
}

void AddressBookPage::rebuildLetterBar()
{
    // In search mode the facade leaves the letters alone: the bar stays.
    if (m_model->letters().isEmpty() && !m_search->text().isEmpty())
        return;
    QStringList wanted;
    for (const QString &letter : m_model->letters())
        wanted << letter;
    // Keeps a button for the full list in the bar even when the folder offers no letters.
    if (!wanted.contains(QStringLiteral("ALL")))
        wanted.prepend(QStringLiteral("ALL"));
    // Keys and order are both compared, so the buttons stay in place while the letters do not
    // change.
    if (wanted != letters()) {
        // takeAt hands over the layout item but not the deletion of its widget, so both are
        // deleted here.
        while (QLayoutItem *item = m_letterLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString &letter : wanted) {
            auto *b = new QPushButton(letterText(letter));
            b->setProperty(kLetterKey, letter);
            b->setObjectName(QStringLiteral("m_letter_%1").arg(letter));
            b->setCheckable(true);
            b->setFlat(true);
            b->setMinimumWidth(GetStringWidth(b->text()) + 12);
            connect(b, &QPushButton::clicked, this, [this, letter] { showLetter(letter); });
            m_letterLayout->addWidget(b);
        }
        m_letterLayout->addStretch(1);
    }
    // A click toggles a checkable button on its own, so the checks are set again from m_letter.
    // Clicking the active letter a second time thus leaves it checked.
    for (int i = 0; i < m_letterLayout->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(m_letterLayout->itemAt(i)->widget()))
            b->setChecked(b->property(kLetterKey).toString() == m_letter);
}

// A letter replaces a search. The search box is cleared with its signals blocked, since its
// textChanged would run search() and read the list one time more; the facade's search text is then
// cleared explicitly.
void AddressBookPage::showLetter(const QString &letter)
{
    m_letter = letter;
    {
        Quiet quiet(m_quiet);
        const QSignalBlocker block(m_search);
        m_search->clear();
        contacts()->search(QString());
        contacts()->showByChar(letter);
    }
    reloadList();
}

// Runs at each change of the text. Blanks at either end do not count, and m_letter is left as it
// is.
void AddressBookPage::search(const QString &text)
{
    {
        Quiet quiet(m_quiet);
        contacts()->search(text.trimmed());
    }
    reloadList();
}

// ---- The selection and the card ---------------------------------------------------

QList<int> AddressBookPage::selectedContacts() const
{
    QList<int> ids;
    if (!m_view->selectionModel())
        return ids;
    for (const QModelIndex &row : m_view->selectionModel()->selectedRows()) {
        const int id = m_model->contactId(row.row());
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

void AddressBookPage::selectContact(int contactId)
{
    int row = m_model->rowOf(contactId);
    // Rows not yet fetched are looked for through the facade's id list.
    for (int r = 0; row < 0 && r < m_model->rowCount(); ++r)
        if (m_model->contactId(r) == contactId)
            row = r;
    if (row < 0)
        return;
    // Added to the selection: several contacts may be chosen one by one.
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_view->scrollTo(m_model->index(row, 0));
}

void AddressBookPage::showSelectedContact()
{
    const QList<int> ids = selectedContacts();
    // A new contact still being entered stays on the card; a change of selection or a refresh must
    // not wipe it.
    if (m_card->isNew())
        return;
    // With several contacts selected the card shows the first; -1 stands for none.
    m_card->showContact(ids.isEmpty() ? -1 : ids.first(), isDirectoryFolder(m_folder));
}

void AddressBookPage::updateCommands()
{
    // Directory contacts can be written to but not added or deleted here. Import and export stay
    // enabled because both commands fall back to the local book.
    const bool directory = isDirectoryFolder(m_folder);
    const bool any = !selectedContacts().isEmpty();
    m_newContactBtn->setEnabled(!directory);
    m_deleteBtn->setEnabled(any && !directory);
    m_writeBtn->setEnabled(any);
    m_importBtn->setEnabled(true);
    m_exportBtn->setEnabled(true);
}

// ---- Menus -------------------------------------------------------------------------

std::unique_ptr<QMenu> AddressBookPage::contactMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const QList<int> ids = selectedContacts();
    if (ids.isEmpty())
        return menu;
    menu->addAction(tr("Write mail"), this, &AddressBookPage::writeToSelected);
    if (isDirectoryFolder(m_folder))
        return menu;
    QMenu *copy = menu->addMenu(tr("Copy to group"));
    // Moving takes a contact out of one group and into another, so it is offered only while a
    // group is shown. From the book itself contacts can only be copied.
    QMenu *move = m_folder > kLocalBook ? menu->addMenu(tr("Move to group")) : nullptr;
    for (const auto &group : groups()) {
        if (group.first == m_folder)
            continue;
        const int target = group.first;
        copy->addAction(group.second, this, [this, target] { copySelectedTo(target); });
        if (move)
            move->addAction(group.second, this, [this, target] { moveSelectedTo(target); });
    }
    menu->addSeparator();
    menu->addAction(tr("Delete"), this, &AddressBookPage::deleteSelected);
    return menu;
}

std::unique_ptr<QMenu> AddressBookPage::groupMenu(int folder)
{
    auto menu = std::make_unique<QMenu>(this);
    // Checks that the folder exists too, as isDirectoryFolder alone would let an unknown id
    // through.
    if (isDirectoryFolder(folder) || !itemOf(folder))
        return menu;
    menu->addAction(tr("New group"), this, &AddressBookPage::newGroup);
    if (folder > kNoGroup) {
        menu->addAction(tr("Rename group"), this, [this, folder] { renameGroup(folder); });
        menu->addAction(tr("Delete group"), this, [this, folder] { deleteGroup(folder); });
    }
    return menu;
}

// ---- Commands ----------------------------------------------------------------------

void AddressBookPage::newContact()
{
    if (isDirectoryFolder(m_folder))
        return;
    // Clearing first empties the card through the selection handler; startNew then opens it for
    // entry in the current folder.
    m_view->clearSelection();
    m_card->startNew(m_folder);
}

void AddressBookPage::deleteSelected()
{
    // The ids are fixed before the question. A queued refresh may run while the dialog is open,
    // and the deletion must still concern the contacts the person was asked about.
    const QList<int> ids = selectedContacts();
    if (ids.isEmpty() || isDirectoryFolder(m_folder))
        return;
    // A single contact is named, on one line and with at most 60 characters; several are only
    // counted, so three give "Delete the 3 selected contacts?".
    const QString text = ids.size() == 1
        ? tr("Delete the contact \"%1\"?").arg(ContactFields::oneLine(m_model->index(m_model->rowOf(ids.first()), 0).data().toString()).left(60))
        : tr("Delete the %1 selected contacts?").arg(ids.size());
    if (Messagebox::question(tr("Delete contact"), text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    {
        Quiet quiet(m_quiet);
        for (int id : ids)
            contacts()->deleteContact(id);
        contacts()->needRefresh();
    }
    m_card->showContact(-1, true);
    refresh();
}

// Returns an empty string when the dialog is cancelled, which the callers take as a reason to
// stop. A name of blanks cannot be confirmed, because Ok is enabled only while the trimmed text is
// not empty.
QString AddressBookPage::askGroupName(const QString &title, const QString &name)
{
    Dialog dialog(title, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, this);
    dialog.setObjectName(QStringLiteral("groupNameDialog"));
    auto *layout = new QHBoxLayout(dialog.contentWidget());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(new QLabel(tr("Group name:")));
    auto *edit = new QLineEdit(name);
    edit->setObjectName(QStringLiteral("m_groupNameEdit"));
    edit->setMaxLength(64);
    layout->addWidget(edit, 1);
    QPushButton *ok = dialog.button(QMessageBox::Ok);
    // Sets the starting state, since textChanged does not fire for the text given to the
    // constructor: off for a new group, on for a rename.
    ok->setEnabled(!name.trimmed().isEmpty());
    connect(edit, &QLineEdit::textChanged, ok, [ok](const QString &t) { ok->setEnabled(!t.trimmed().isEmpty()); });
    dialog.resize(360, 160);
    if (dialog.exec() != QMessageBox::Ok)
        return QString();
    return ContactFields::oneLine(edit->text()).trimmed();
}

void AddressBookPage::newGroup()
{
    const QString name = askGroupName(tr("New group"), QString());
    if (name.isEmpty())
        return;
    // Declared outside the guarded block so that the warning below appears after the guard has
    // ended. The warning runs an event loop, and messages arriving in that time must not be
    // ignored.
    unsigned id = 0;
    {
        Quiet quiet(m_quiet);
        id = groupFolders()->newGroupFolderId();
        if (id != 0)
            groupFolders()->setGroupFolderName(id, name);
    }
    if (id == 0) {
        Messagebox::warning(tr("New group"), tr("The group could not be made."));
        return;
    }
    refresh();
    selectFolder(static_cast<int>(id));
}

void AddressBookPage::renameGroup(int folder)
{
    // The menu already leaves these folders out; the test is repeated because the method takes any
    // id.
    if (folder <= kNoGroup || isDirectoryFolder(folder))
        return;
    const QString name = askGroupName(tr("Rename group"), groupFolders()->getGroupFolderName(static_cast<unsigned>(folder)));
    if (name.isEmpty())
        return;
    {
        Quiet quiet(m_quiet);
        groupFolders()->setGroupFolderName(static_cast<unsigned>(folder), name);
    }
    refresh();
}

void AddressBookPage::deleteGroup(int folder)
{
    if (folder <= kNoGroup || isDirectoryFolder(folder))
        return;
    const QString name = groupFolders()->getGroupFolderName(static_cast<unsigned>(folder));
    if (Messagebox::question(tr("Delete group"),
                             tr("Delete the group \"%1\"? Its contacts stay in the address book.").arg(ContactFields::oneLine(name).left(60)),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    {
        Quiet quiet(m_quiet);
        groupFolders()->deleteGroupFolder(static_cast<unsigned>(folder), false);
        contacts()->needRefresh();
    }
    if (m_folder == folder)
        m_folder = kLocalBook;
    refresh();
}

void AddressBookPage::moveSelectedTo(int folder)
{
    QList<int> ids = selectedContacts();
    // Both ends must be groups: the one shown, which the contacts leave, and the target. The local
    // book itself is neither.
    if (ids.isEmpty() || m_folder <= kLocalBook || folder <= kLocalBook || isDirectoryFolder(m_folder))
        return;
    {
        Quiet quiet(m_quiet);
        contacts()->moveContact(folder, ids, m_folder);
    }
    refresh();
}

void AddressBookPage::copySelectedTo(int folder)
{
    const QList<int> ids = selectedContacts();
    // Unlike a move, a copy may start from the local book, so only the target has to be a group.
    if (ids.isEmpty() || folder <= kLocalBook || isDirectoryFolder(m_folder))
        return;
    {
        Quiet quiet(m_quiet);
        for (int id : ids) {
            unsigned f = static_cast<unsigned>(folder);
            unsigned c = static_cast<unsigned>(id);
            contacts()->addContactToGroupFolder(f, c);
        }
    }
    refresh();
}

// Works in directories too, since writing changes no contact. The ids go out as a signal, and
// whoever listens opens the writer.
void AddressBookPage::writeToSelected()
{
    const QList<int> ids = selectedContacts();
    if (!ids.isEmpty())
        emit sigClickedSendMail(ids);
}

void AddressBookPage::importContacts()
{
    // A directory cannot take contacts, so an import started there goes to the local book. The
    // dialog's outcome is not looked at: the list is read again even if nothing was imported.
    ContactImportDialog::run(this, isDirectoryFolder(m_folder) ? kLocalBook : m_folder);
    {
        Quiet quiet(m_quiet);
        contacts()->needRefresh();
    }
    refresh();
}

void AddressBookPage::exportContacts()
{
    // Uses the same fallback to the local book, but nothing is read again afterwards.
    ContactExportDialog::run(this, isDirectoryFolder(m_folder) ? kLocalBook : m_folder);
}
