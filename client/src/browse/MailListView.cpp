// The mail list view: per-folder states, commands, menu and clicks. Built
// once per edition (client/CMakeLists.txt): the USB-disk edition's menu
// keeps the replies and the two deletes.

#include "browse/MailListView.h"

#include "browse/FileDialog.h"
#include "browse/IdSelectionModel.h"
#include "browse/MailFolderModel.h"
#include "browse/MailListDelegate.h"
#include "browse/MailListHeaderDelegate.h"
#include "browse/MailListHeaderView.h"
#include "browse/MailListModel.h"
#include "browse/RightPress.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "kelvane/IFilterRule.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"
#include "kelvane/NotifyCodes.h"

#include "basewidgets/Action.h"
#include "basewidgets/FileChooser.h"
#include "basewidgets/Messagebox.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

constexpr int kToggleSlot = 20;        // read toggle up to here, star toggle up to twice this
constexpr int kMinimumSection = 120;
// Indexed by MailListModel section. The constructor applies only the first five entries, while a
// new folder state copies all six into its sectionWidths.
const int kDefaultWidths[] = {240, 240, 300, 170, 60, 0};

// Folder dialog modes.
constexpr int kCopyMode = 2;
constexpr int kMoveMode = 3;

// The function-local static is built on first use, so an editor can be registered at any time,
// even before a view exists. All views share it, and it stays an empty std::function until
// setRuleEditor() fills it.
MailListView::RuleEditor &ruleEditor()
{
    static MailListView::RuleEditor edit;
    return edit;
}

} // namespace

// ---- One folder's state -------------------------------------------------------

MailListViewState::MailListViewState(QAbstractItemView *view, int folderId)
    : m_selection(std::make_unique<IdSelectionModel>(view, folderId))
{
}

// Only the base record is copied in the initializer list. m_selection starts out null and
// attachCopy() then builds a fresh one, because a unique_ptr cannot be copied.
MailListViewState::MailListViewState(const MailListViewState &other) : TreeViewState(other)
{
    attachCopy(other);
}

MailListViewState &MailListViewState::operator=(const MailListViewState &other)
{
    // The guard is needed for more than speed: attachCopy() resets m_selection before it looks at
    // the other state's, so a self-assignment would find null there and lose the selection model
    // for good.
    if (this != &other) {
        TreeViewState::operator=(other);
        attachCopy(other);
    }
    return *this;
}

// Defaulted here and not in the header, where IdSelectionModel is only declared: the unique_ptr
// needs the complete type to delete it.
MailListViewState::~MailListViewState() = default;

// Shared by the copy constructor and the assignment. The view for the new selection model is found
// through the source's QObject parent. The new model has no signal connections yet:
// listViewState() connects only the states it creates itself, so a copy put into m_states would
// not refresh the actions.
void MailListViewState::attachCopy(const MailListViewState &other)
{
    collapsedGroups = other.collapsedGroups;
    restored = other.restored;
    // The old model goes first, so a source without a selection model leaves this state without
    // one too.
    m_selection.reset();
    if (IdSelectionModel *source = other.m_selection.get())
        m_selection = std::make_unique<IdSelectionModel>(qobject_cast<QAbstractItemView *>(source->parent()),
                                                         source->selectionFolderId());
}

const QSet<int> &MailListViewState::selectedIds() const
{
    // The m_none member gives the returned reference something lasting to point to when there is
    // no selection model.
    return m_selection ? m_selection->ids() : m_none;
}

// Gives a separate copy of the ids. The delete, spam and move commands rely on that: they take the
// vector and then move the selection on before they use it.
QVector<int> MailListViewState::selectedIdVector() const
{
    QVector<int> ids;
    ids.reserve(selectedIds().size());
    for (int id : selectedIds())
        ids.append(id);
    return ids;
}

// ---- Construction -------------------------------------------------------------

MailListView::MailListView(QWidget *parent)
    : TreeView(kNotifyMailList, kMailListChanged, true, parent), m_menuIndent(QStringLiteral("     "))
{
    setUniformRowHeights(true);
    // Mail rows start at the left edge like the header, so their icon slots
    // sit under the header's and on the read and star toggles.
    setIndentation(0);
    setHeader(new MailListHeaderView);
    auto *rows = new MailListDelegate(this);
    // Qt's own selection is switched off below, so the delegate has to ask the view which rows to
    // draw as selected.
    rows->setRowSelection([this](const QModelIndex &index) { return isRowSelected(index); });
    setItemDelegate(rows);
    setModel(MailListModel::instance());
    expandAll();
    // Qt must not select anything itself: the selection lives as mail ids in each folder's
    // IdSelectionModel, which survives the model being set anew on every rebuild.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Whole rows light up under the mouse.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click triggers the open command, so it must not open or close a group as well.
    setExpandsOnDoubleClick(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    header()->setItemDelegate(new MailListHeaderDelegate(this));
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(kMinimumSection);
    for (int section = 0; section < 5; ++section)
        header()->resizeSection(section, kDefaultWidths[section]);

    // Runs before the connections below, so what the first build expands or collapses is not
    // recorded as the user's doing.
    resetModel();

    connect(this, &QAbstractItemView::clicked, this, &MailListView::slotOnClicked);
    connect(this, &QAbstractItemView::pressed, this, &MailListView::slotPopupMenu);
    connect(this, &QAbstractItemView::doubleClicked, this, &MailListView::doubleClick);
    // Only top-level rows are groups. The name is the key, the same text restoreGroups() looks up
    // on the next rebuild.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!index.parent().isValid())
            listViewState().collapsedGroups.insert(index.data().toString());
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!index.parent().isValid())
            listViewState().collapsedGroups.remove(index.data().toString());
    });
    // Deleted mails leave the selection of every visited folder, not just the shown one, so that
    // no stored state comes back with ids that are gone.
    connect(this, &TreeView::sigItemDeleted, this, [this](const std::vector<int> &ids) {
        for (auto &state : m_states)
            if (IdSelectionModel *selection = state.second.selection())
                selection->removeIds(ids);
    });
    connect(MailListModel::instance(), &MailListModel::sigBeAboutToSort, this, &MailListView::onAboutToSort);
    connectActions();
}

// The members go before the QObject base does, so each selection model is deleted by its state's
// unique_ptr and has left the view's list of children by the time Qt deletes those.
MailListView::~MailListView() = default;

void MailListView::connectActions()
{
    // A null text leaves the shared action's text as it is. The read and star actions get theirs
    // in contextMenu(), where it depends on the selected mails.
    auto bind = [this](int action, const char *text, void (MailListView::*handler)()) {
        QAction *shared = text ? Action(action, m_menuIndent + tr(text)) : Action(action);
        connect(shared, &QAction::triggered, this, handler);
    };
    bind(ActionDeleteMails, QT_TR_NOOP("delete"), &MailListView::deleteMails);
    bind(ActionCompletelyDelete, QT_TR_NOOP("completely delete"), &MailListView::completelyDeleteMails);
    bind(ActionSpam, QT_TR_NOOP("spam"), &MailListView::spamMails);
    bind(ActionMarkRead, nullptr, &MailListView::markRead);
    bind(ActionStar, nullptr, &MailListView::markStar);
    bind(ActionMoveMails, QT_TR_NOOP("move to folder"), &MailListView::moveMails);
    bind(ActionCopyMails, QT_TR_NOOP("copy to folder"), &MailListView::copyMails);
    bind(ActionNewRule, QT_TR_NOOP("Create Distribution Rule"), &MailListView::createRule);
    bind(ActionExportMails, QT_TR_NOOP("Export mail"), &MailListView::exportMails);
    bind(ActionOpenMail, nullptr, &MailListView::newWindowOpen);
    // Whoever triggers this action puts the id of the mail to deselect into its data first; the
    // other selected mails stay selected.
    connect(Action(ActionDeselectMail), &QAction::triggered, this, [this] {
        if (IdSelectionModel *selection = listViewState().selection())
            selection->removeId(Action(ActionDeselectMail)->data().toInt());
    });
}

// ---- States -------------------------------------------------------------------

TreeViewState &MailListView::currentState()
{
    return listViewState();
}

// The state is created on the first visit to a folder, so this never fails. References to it stay
// valid while other folders are added, since a std::map does not move its elements; resetModel()
// and the commands hold on to them.
MailListViewState &MailListView::listViewState()
{
    auto found = m_states.find(m_currentFolder);
    if (found == m_states.end()) {
        // Built in place from the view and the folder id. Inserting a copy would give the stored
        // state a different selection model from the original's.
        found = m_states.try_emplace(m_currentFolder, this, m_currentFolder).first;
        found->second.sectionWidths = QList<int>(std::begin(kDefaultWidths), std::end(kDefaultWidths));
        // Connected once, at creation. Every visited folder's selection therefore reaches
        // slotSelectionChanged(), also while another folder is shown.
        connect(found->second.selection(), &IdSelectionModel::sigSelectionChanged, this,
                &MailListView::slotSelectionChanged);
    }
    return found->second;
}

const QSet<int> &MailListView::selectedIds()
{
    return listViewState().selectedIds();
}

void MailListView::setSelectedIds(const QSet<int> &ids)
{
    // No null check is needed: listViewState() builds its states with a selection model.
    listViewState().selection()->setIds(ids);
}

// Looks the state up without creating it, as the method is const and the delegate calls it for
// rows it draws. A folder without a state has no selected rows.
bool MailListView::isRowSelected(const QModelIndex &index) const
{
    const auto found = m_states.find(m_currentFolder);
    return found != m_states.end() && found->second.selectedIds().contains(index.data(MailListModel::MailIdRole).toInt());
}

void MailListView::setCurrentRow(const QModelIndex &index)
{
    listViewState().selection()->setCurrent(index);
}

void MailListView::initAfterShown()
{
    // Until this is set selectFirstMail() does nothing, so the rebuilds before the window is shown
    // select no mail of their own accord.
    m_shown = true;
    selectFirstMail();
}

// ---- Rebuilding ---------------------------------------------------------------

void MailListView::resetModel()
{
    // Must come before m_currentFolder changes, or the old folder's layout would be saved under
    // the new folder. On the first call m_currentFolder is still -1, so the save goes to a state
    // under that key.
    saveState(listViewState());
    m_currentFolder = IMailList::instance()->currentMailFolder();

    // Qt makes a selection model for each model set and keeps the old ones.
    QItemSelectionModel *before = selectionModel();
    // QTreeView ignores a model it already has. Taking it away first makes the second setModel() a
    // real one that drops all old rows.
    setModel(nullptr);
    QItemSelectionModel *empty = selectionModel();
    setModel(MailListModel::instance());
    // Both replaced selection models are deleted, or each rebuild would leave two more behind as
    // children of the view. The one now in use is left alone.
    for (QItemSelectionModel *old : {before, empty})
        if (old && old != selectionModel())
            delete old;

    IMailFolder *folders = IMailFolder::Instance();
    header()->setSectionHidden(MailListModel::RecipientsSection, !folders->isShowRecipientColumn());
    header()->setSectionHidden(MailListModel::SenderSection, !folders->isShowSenderColumn());
    header()->setSectionHidden(MailListModel::FolderSection, true);

    MailListViewState &state = listViewState();
    // restoreGroups() fills expandedRows with keys for the new rows, so it has to run before
    // recoveryState() is given the state.
    restoreGroups(state);
    recoveryState(state);

    // Set after recoveryState(), so the time column gets the width its font needs whatever width
    // was stored. Subject stretches over what the other columns leave, and only sender and
    // recipients can be dragged.
    header()->setSectionResizeMode(MailListModel::TimeSection, QHeaderView::Fixed);
    header()->resizeSection(MailListModel::TimeSection,
                            MailListDelegate::timeColumnWidth(font(), kDefaultWidths[MailListModel::TimeSection]));
    header()->setSectionResizeMode(MailListModel::SizeSection, QHeaderView::Fixed);
    header()->setSectionResizeMode(MailListModel::SubjectSection, QHeaderView::Stretch);
    header()->setSectionResizeMode(MailListModel::SenderSection, QHeaderView::Interactive);
    header()->setSectionResizeMode(MailListModel::RecipientsSection, QHeaderView::Interactive);
    limitFirstColumn();

    // A selected mail that the list no longer holds (a search left it out,
    // a rule or another client moved it away) is selected no more: no
    // command acts on a mail out of sight, and the reader lets it go.
    state.selection()->dropUnlisted();
    // Emitted by hand because the shown folder may have changed while its selection did not:
    // slotSelectionChanged() must still set the actions for the folder now on screen.
    if (model()->rowCount() > 0)
        emit state.selection()->sigSelectionChanged();
    else
        state.selection()->clear();
    selectFirstMail();

    // onAboutToSort() leaves the id of a selected mail that was in view. It is used for one
    // rebuild only, so later ones do not scroll by themselves.
    if (m_sortAnchorId != -1) {
        const QModelIndex anchor = MailListModel::instance()->indexOfId(m_sortAnchorId, MailListModel::SubjectSection);
        m_sortAnchorId = -1;
        if (anchor.isValid())
            scrollTo(anchor, QAbstractItemView::PositionAtCenter);
    }
}

// Every group opens but those the user closed in this folder (by name, so
// a group keeps its state when others come or go).
void MailListView::restoreGroups(MailListViewState &state)
{
    // Built anew each time, since the keys of earlier rows mean nothing after a rebuild. A group
    // seen for the first time is not in collapsedGroups and so opens.
    state.expandedRows.clear();
    QAbstractItemModel *m = model();
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex group = m->index(row, 0);
        if (!state.collapsedGroups.contains(group.data().toString()))
            state.expandedRows.append(rowKey(group));
    }
}

// Picks the first mail of the first group that has one: with groups of 0 and 3 mails it takes row
// 0 of the second. The flag is set only when a mail was found, so an empty folder gets another try
// on its next rebuild, and a folder already served keeps the user's selection.
void MailListView::selectFirstMail()
{
    MailListViewState &state = listViewState();
    if (!m_shown || state.firstMailSelected)
        return;
    QAbstractItemModel *m = model();
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex group = m->index(row, 0);
        if (m->rowCount(group) > 0) {
            setCurrentRow(m->index(0, 0, group));
            state.firstMailSelected = true;
            return;
        }
    }
}

void MailListView::limitFirstColumn()
{
    // Leaves room for the size and time columns and a minimal third one. With a width of 900, size
    // 60 and time 170 the limit is 900 - (60 + 170 + 120) = 550. At a width of 400 the sum gives
    // 50, and the floor of 120 keeps the maximum from falling below the minimum section size.
    const int limit = std::max(kMinimumSection, width() - (header()->sectionSize(MailListModel::SizeSection)
                                                           + header()->sectionSize(MailListModel::TimeSection)
                                                           + kMinimumSection));
    // The maximum holds for every section of the header, but only a sender column that is already
    // wider is pulled back here.
    header()->setMaximumSectionSize(limit);
    if (header()->sectionSize(MailListModel::SenderSection) > limit)
        header()->resizeSection(MailListModel::SenderSection, limit);
}

void MailListView::resizeEvent(QResizeEvent *event)
{
    TreeView::resizeEvent(event);
    // The limit depends on the view's width, so it is worked out again after the base class has
    // handled the new size.
    limitFirstColumn();
}

void MailListView::visibleIds(QList<int> &ids) const
{
    // With no row at the top edge the list is empty, and ids stays as the caller passed it.
    const QModelIndex top = indexAt(QPoint(0, 0));
    if (!top.isValid())
        return;
    // The last pixel row inside the viewport is height - 1. When the rows end above it there is no
    // index there, and the last entry of the whole list is taken instead: the last mail of the
    // last group, or the group's own id if it holds no mails.
    QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
    int last = -1;
    if (bottom.isValid()) {
        last = bottom.data(MailListModel::MailIdRole).toInt();
    } else {
        IMailList *list = IMailList::instance();
        const int group = list->groupAt(list->groupNumber() - 1);
        const int count = list->mailNumber(group);
        last = count > 0 ? list->mailAt(group, count - 1) : group;
    }
    const auto found = m_states.find(m_currentFolder);
    if (found != m_states.end() && found->second.selection())
        found->second.selection()->collectRange(top.data(MailListModel::MailIdRole).toInt(), last, ids);
}

// Remembers the topmost selected mail in view, so that the rebuild after the sort can centre it
// again. If no selected mail is visible the anchor stays -1 and the rebuild does not scroll.
void MailListView::onAboutToSort()
{
    m_sortAnchorId = -1;
    QList<int> ids;
    visibleIds(ids);
    const QSet<int> &selected = selectedIds();
    for (int id : ids)
        if (selected.contains(id)) {
            m_sortAnchorId = id;
            return;
        }
}

// ---- Selection and enabling ---------------------------------------------------

void MailListView::slotSelectionChanged()
{
    // The signal may come from another folder's selection, for instance when deleted ids are taken
    // out of all states. What is refreshed is always the shown folder.
    MailListViewState &state = listViewState();
    saveState(state);
    int count = 0;
    MailListModel::instance()->selectionSummary(state.selectedIds(), count);
    if (count == 0) {
        for (ActionType_e action : {ActionReply, ActionReplyAll, ActionForward, ActionDeleteMails, ActionCompletelyDelete,
                                     ActionSpam, ActionMarkRead, ActionStar, ActionMoveMails, ActionCopyMails,
                                     ActionExportMails, ActionOpenMail})
            Action(action)->setEnabled(false);
    } else {
        const int folder = m_currentFolder;
        IMailFolder *folders = IMailFolder::Instance();
        // In the trash folder only the complete delete stays available. This also switches off the
        // Delete key, which asks this action whether it is enabled.
        Action(ActionDeleteMails)->setEnabled(!folders->isTrash(folder));
        Action(ActionCompletelyDelete)->setEnabled(true);
        // One shared action serves both ways; the label follows the type of the shown folder.
        Action(ActionSpam, m_menuIndent + (folders->isSpamType(folder) ? tr("Non Spam") : tr("Spam")))
            ->setEnabled(true);
        for (ActionType_e action : {ActionMarkRead, ActionStar, ActionMoveMails, ActionCopyMails, ActionExportMails})
            Action(action)->setEnabled(true);
        // Replying, forwarding and opening work on one mail, so two or more selected mails disable
        // them.
        for (ActionType_e action : {ActionReply, ActionReplyAll, ActionForward, ActionOpenMail})
            Action(action)->setEnabled(count == 1);
    }
    emit sigMailSelectionChanged();
}

// Gives 0 when nothing is selected and there is no current row. The current row can be a group, so
// a caller that needs a mail has to check for a group id, as newWindowOpen() does.
int MailListView::commandMailId() const
{
    const auto found = m_states.find(m_currentFolder);
    if (found != m_states.end() && found->second.selectedIds().size() == 1)
        return *found->second.selectedIds().constBegin();
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.data(MailListModel::MailIdRole).toInt() : 0;
}

// ---- Mouse and keys -----------------------------------------------------------

void MailListView::mousePressEvent(QMouseEvent *event)
{
    // Stored before the base class runs, because it emits pressed() from inside its handler and
    // slotPopupMenu() reads both values.
    m_mousePos = event->pos();
    m_pressButtons = event->buttons();
    TreeView::mousePressEvent(event);
}

// A second right-click soon after the first is a double click to Qt: it
// opens the menu again, as the first did, and never the mail's window.
void MailListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        TreeView::mouseDoubleClickEvent(event);
        return;
    }
    QMouseEvent press = RightPressOf(*event);
    mousePressEvent(&press);
}

void MailListView::mouseReleaseEvent(QMouseEvent *event)
{
    // Updated before the base class, which emits clicked() on release; slotOnClicked() then judges
    // the toggles by where the button came up.
    m_mousePos = event->pos();
    TreeView::mouseReleaseEvent(event);
}

void MailListView::slotOnClicked(const QModelIndex &index)
{
    // Group rows have no toggles, and their ids are not mail ids.
    if (!index.isValid() || !index.parent().isValid())
        return;
    const int x = m_mousePos.x();
    const int id = index.data(MailListModel::MailIdRole).toInt();
    IMail *mail = IMail::instance();
    // With a slot of 20 pixels, a click at x = 12 toggles read, one at 35 toggles the star, and
    // one at 60 changes neither. The edges 20 and 40 belong to the slot on their left.
    if (x <= kToggleSlot) {
        // Mails for which isEncryptedSend() holds keep their read state; the click does nothing.
        if (!mail->isEncryptedSend(id))
            mail->SetReaded(id, !mail->isReaded(id));
    } else if (x <= 2 * kToggleSlot) {
        mail->SetStar(id, !mail->isStar(id));
    }
}

void MailListView::doubleClick(const QModelIndex &)
{
    Action(ActionOpenMail)->trigger();
}

void MailListView::keyPressEvent(QKeyEvent *event)
{
    TreeView::keyPressEvent(event);
    // Checked here so that the key does nothing in the trash folder or without a selection, where
    // slotSelectionChanged() has disabled the action.
    if (event->key() == Qt::Key_Delete && Action(ActionDeleteMails)->isEnabled())
        Action(ActionDeleteMails)->trigger();
}

void MailListView::slotPopupMenu(const QModelIndex &index)
{
    // pressed() comes for every mouse button, and only a right press opens the menu.
    if (!(m_pressButtons & Qt::RightButton))
        return;
    // The menu is owned here and goes when exec() has returned. The shared actions in it survive,
    // since QMenu does not take ownership of actions added to it ready-made; entries it made from
    // text die with it.
    std::unique_ptr<QMenu> menu = contextMenu(index);
    menu->exec(viewport()->mapToGlobal(m_mousePos));
}

std::unique_ptr<QMenu> MailListView::contextMenu(const QModelIndex &index)
{
    MailListViewState &state = listViewState();
    // A press outside the selection moves the selection to that row first, while a press on one of
    // several selected mails keeps them all, so the commands apply to the whole set.
    if (!state.selection()->isSelected(index))
        state.selection()->setCurrent(index);
    auto menu = std::make_unique<QMenu>();
    int count = 0;
    bool anyUnread = false;
    bool anyUnstarred = false;
    MailListModel::instance()->selectionSummary(state.selectedIds(), count, nullptr, nullptr, &anyUnread,
                                                &anyUnstarred);
    const bool groupRow = !index.parent().isValid();
    // On a group row the menu is filled only if several mails are selected. Past this point a
    // count of 1 therefore means that index is a mail row.
    if (groupRow && count <= 1)
        return menu;

    if (count == 1) {
        const int mailId = index.data(MailListModel::MailIdRole).toInt();
        const struct {
            const char *text;
            const char *icon;
            int writeType;
        } replies[] = {
            {QT_TR_NOOP("reply"), ":/rs/mainframe/dropdown list_icon_reply.png", WriteType::WriteReply},
            {QT_TR_NOOP("reply all"), ":/rs/mainframe/dropdown list_icon_reply-all.png", WriteType::WriteReplyAll},
            {QT_TR_NOOP("forward"), ":/rs/mainframe/dropdown list_icon_forward.png", WriteType::WriteForward},
            {QT_TR_NOOP("edit again"), nullptr, WriteType::WriteEditAgain},
        };
        for (const auto &reply : replies) {
            // Copied out of the table for the lambda to keep by value: the entry is triggered
            // after this function has returned and its local table is gone.
            const int type = reply.writeType;
            QAction *entry = menu->addAction(m_menuIndent + tr(reply.text));
            if (reply.icon)
                entry->setIcon(QIcon(QString::fromLatin1(reply.icon)));
            connect(entry, &QAction::triggered, this, [mailId, type] {
                if (MailWriterWindow *writer = MailWriterWindow::findOrCreateWindow(mailId, type)) {
                    writer->showMaximized();
                    writer->activateWindow();
                }
            });
        }
        menu->addSeparator();
#ifndef ORVANA_UDISK_EDITION
        // The rule editor filled from this mail's sender and subject: the
        // list's new-rule command, under the name a person looks for here.
        // The edition's menu keeps to the reply and delete commands.
        QAction *rule = menu->addAction(m_menuIndent + tr("Create rule from this mail"));
        rule->setObjectName(QStringLiteral("createRuleFromMail"));
        connect(rule, &QAction::triggered, this, [] { Action(ActionNewRule)->trigger(); });
        menu->addSeparator();
#endif
    }
#ifdef ORVANA_UDISK_EDITION
    Q_UNUSED(anyUnread);
    Q_UNUSED(anyUnstarred);
    for (ActionType_e action : {ActionDeleteMails, ActionCompletelyDelete})
        menu->addAction(Action(action));
#else
    // One unread mail is enough to offer marking as read: with 1 unread among 3, all three become
    // read, and only then does the menu offer the way back.
    QAction *read = Action(ActionMarkRead, m_menuIndent + (anyUnread ? tr("Mark Readed") : tr("Mark UnReaded")));
    read->setIcon(QIcon(anyUnread ? QStringLiteral(":/rs/mail_account/mail_account_read_pre.png")
                                  : QStringLiteral(":/rs/mail_account/mail_account_unread_pre.png")));
    // markRead() takes its direction from here, so the command does what the label promised. The
    // star action below works the same way with markStar().
    read->setData(anyUnread);
    menu->addAction(read);
    QAction *star = Action(ActionStar, m_menuIndent + (anyUnstarred ? tr("Mark Star") : tr("Cancel Star")));
    star->setIcon(QIcon(anyUnstarred ? QStringLiteral(":/rs/mail_account/mail_account_star_pre.png")
                                     : QStringLiteral(":/rs/mail_account/mail_account_star_normal.png")));
    star->setData(anyUnstarred);
    menu->addAction(star);
    menu->addSeparator();
    QMenu *moveTo = menu->addMenu(m_menuIndent + tr("move to"));
    moveTo->addAction(Action(ActionMoveMails));
    moveTo->addAction(Action(ActionCopyMails));
    menu->addSeparator();
    for (ActionType_e action : {ActionSpam, ActionExportMails, ActionDeleteMails, ActionCompletelyDelete})
        menu->addAction(Action(action));
#endif
    return menu;
}

// ---- Commands -----------------------------------------------------------------

// A command that takes mails out of the list re-reads it before returning:
// the view must never paint or hit-test its old rows over the changed list.

void MailListView::newWindowOpen()
{
    const int id = commandMailId();
    IMailList *list = IMailList::instance();
    // Both checks are needed, as commandMailId() gives 0 for no row and a group's id when a group
    // row is current.
    if (id <= 0 || list->isGroupID(id))
        return;
    IMail *mail = IMail::instance();
    if (mail->isDraft(id)) {
        if (MailWriterWindow *writer = MailWriterWindow::findOrCreateWindow(id, WriteType::WriteDraft)) {
            writer->showMaximized();
            writer->activateWindow();
        }
        // Emitting the signal directly reaches the action's handlers whatever its enabled state,
        // with true as the checked value.
        if (mail->isGroupSingleSend(id))
            emit Action(ActionGroupSingleSend)->triggered(true);
    } else {
        MailReaderWindow::showMail(id);
    }
}

void MailListView::reportMailsLeft(int stayed, bool spam)
{
    if (stayed <= 0)
        return;
    const QString text = spam ? tr("The mails could not all be moved: %1 stayed where they were.")
                              : tr("The mails could not all be moved to the deleted folder: %1 stayed where they were.");
    Messagebox::warning(spam ? tr("Spam") : tr("Delete"), text.arg(stayed), QMessageBox::Ok);
}

void MailListView::deleteMails()
{
    // The ids are taken first, because moveToNeighbour() replaces the selection. That in turn runs
    // before the delete, while the mails are still in the list to find a neighbour by.
    const QVector<int> ids = listViewState().selectedIdVector();
    listViewState().selection()->moveToNeighbour();
    const int stayed = IMailList::instance()->del(ids);
    applyPendingReset();
    // The warning comes last: a message box runs its own event loop, in which the view can
    // repaint, so the rows must be rebuilt by then.
    reportMailsLeft(stayed, false);
}

void MailListView::completelyDeleteMails()
{
    if (Messagebox::warning(tr("Completely Delete"), tr("Do you want to Completely Delete?"),
                            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    // Read only after the question is answered, so the ids are those selected at that moment and
    // not when the box opened.
    const QVector<int> ids = listViewState().selectedIdVector();
    listViewState().selection()->moveToNeighbour();
    IMailList::instance()->completelyDelete(ids);
    applyPendingReset();
}

void MailListView::spamMails()
{
    const QVector<int> ids = listViewState().selectedIdVector();
    listViewState().selection()->moveToNeighbour();
    const int stayed = IMailList::instance()->spam(ids);
    applyPendingReset();
    reportMailsLeft(stayed, true);
}

void MailListView::markRead()
{
    const MailListViewState &state = listViewState();
    const QVariant data = Action(ActionMarkRead)->data();
    bool flag = false;
    // contextMenu() leaves a bool in the action's data. Without one the direction is worked out
    // here by the same rule: mark as read if any selected mail is unread.
    if (data.type() == QVariant::Bool) {
        flag = data.toBool();
    } else {
        int count = 0;
        MailListModel::instance()->selectionSummary(state.selectedIds(), count, nullptr, nullptr, &flag);
    }
    IMailList::instance()->markReaded(state.selectedIdVector(), flag);
}

void MailListView::markStar()
{
    const MailListViewState &state = listViewState();
    const QVariant data = Action(ActionStar)->data();
    bool flag = false;
    if (data.type() == QVariant::Bool) {
        flag = data.toBool();
    } else {
        int count = 0;
        // The star flag is the last argument of the summary, after the unread one, which is not
        // needed here and is passed as null.
        MailListModel::instance()->selectionSummary(state.selectedIds(), count, nullptr, nullptr, nullptr, &flag);
    }
    IMailList::instance()->targetStar(state.selectedIdVector(), flag);
}

void MailListView::moveMails()
{
    moveOrCopy(false);
}

void MailListView::copyMails()
{
    moveOrCopy(true);
}

void MailListView::moveOrCopy(bool copy)
{
    // The account of the shown folder is passed for both index arguments of the dialog.
    const QModelIndex account = MailFolderModel::instance()->accountIndex(m_currentFolder);
    FileDialog dialog(copy ? kCopyMode : kMoveMode, account, account);
    if (dialog.exec() != QMessageBox::Ok)
        return;
    // No folder chosen (the selection moved away meanwhile) is a cancel.
    const int folder = dialog.selectedFolderId();
    if (folder == -1)
        return;
    // Taken after the dialog has closed, since the selection can change while it is open.
    const QVector<int> ids = listViewState().selectedIdVector();
    // A copy leaves the mails where they are, so the selection stays and no reset is applied. A
    // move takes them out of the list and follows the same order as a delete.
    if (copy) {
        IMailList::instance()->copy(ids, folder);
    } else {
        listViewState().selection()->moveToNeighbour();
        IMailList::instance()->move(ids, folder);
        applyPendingReset();
    }
}

void MailListView::setRuleEditor(RuleEditor edit)
{
    ruleEditor() = std::move(edit);
}

void MailListView::createRule()
{
    FilterRuleData rule;
    // The first test also protects the call: invoking an empty std::function throws. The editor
    // returns false when the user did not save, and then nothing is stored.
    if (!ruleEditor() || !ruleEditor()(commandMailId(), rule))
        return;
    QList<FilterRuleData> rules;
    IFilterRule *filters = IFilterRule::getInstance();
    // Rules that cannot be read are not replaced by the new rule alone.
    if (filters->all(rule.accountId, rules) == -3)
        return;
    // The whole list is read, extended at its end and saved again for the account the editor put
    // into the rule, so the existing rules keep their order before the new one.
    rules.append(rule);
    filters->save(rule.accountId, rules);
}

void MailListView::exportMails()
{
    const QString directory = ChooseDirectory(this, tr("Open Directory"), QString(),
                                              QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled chooser gives no directory: nothing is exported.
    if (directory.isEmpty())
        return;
    // The selection is read after the chooser closes, and exporting neither changes it nor
    // rebuilds the list.
    IMailList::instance()->exportTo(listViewState().selectedIdVector(), directory);
}
