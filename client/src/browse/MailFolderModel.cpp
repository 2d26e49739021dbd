// The folder tree model: rows, roles and look-ups straight from the folder
// facade, and the folder operations started for a row.
#include "browse/MailFolderModel.h"

#include "kelvane/IMailFolder.h"
#include "services/OrvanaLog.h"


#include <QCoreApplication>

#include <log4cpp/Category.hh>

namespace {

// Answers the views' questions by translating between model indexes and folder ids, with the id
// stored inside the index, so no node objects have to be owned or freed. The invalid index and
// folder 1 stand for each other: idOf maps one way, and parent() maps back by returning an invalid
// index for children of the root. The static look-ups go from an id to its account row and then
// search below it, while the static operations take a row and hand its id to the facade.
constexpr int kRootFolder = 1;
constexpr int kNoFolder = -1;

IMailFolder *folders()
{
    return IMailFolder::Instance();
}

// An invalid index becomes folder 1, so rowCount(QModelIndex()) counts the top-level rows without
// a special case.
int idOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<int>(index.internalId()) : kRootFolder;
}

// Rejects just 1 and -1; 0 passes, which is why parent() tests for it separately.
bool isFolder(int id)
{
    return id != kRootFolder && id != kNoFolder;
}

} // namespace

MailFolderModel::MailFolderModel(QObject *parent) : QAbstractItemModel(parent)
{
}

MailFolderModel *MailFolderModel::instance()
{
    // The initialiser runs once, on the first call. dump() works on the facade and must not call
    // instance(), since re-entering a static's initialisation is undefined behaviour.
    static MailFolderModel *model = [] {
        auto *made = new MailFolderModel(QCoreApplication::instance());
        dump();
        return made;
    }();
    return model;
}

QModelIndex MailFolderModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so ChildAt is asked only
    // for a row the facade counts at this moment.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const int child = folders()->ChildAt(idOf(parent), row);
    if (!isFolder(child))
        return QModelIndex();
    return createIndex(row, column, quintptr(child));
}

QModelIndex MailFolderModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    const int parentId = folders()->GetParent(idOf(child));
    // Top-level rows (and folders the store no longer knows) hang on the root.
    if (!isFolder(parentId) || parentId == 0)
        return QModelIndex();
    // Qt needs the same index here that index() would make for the parent, so the row is the
    // parent's own position among its siblings, not the child's.
    const int row = folders()->index(parentId);
    if (row < 0)
        return QModelIndex();
    return createIndex(row, 0, quintptr(parentId));
}

int MailFolderModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return folders()->ChildNumber(idOf(parent));
}

int MailFolderModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant MailFolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int id = idOf(index);
    if (!isFolder(id))
        return QVariant();
    IMailFolder *f = folders();
    switch (role) {
    case Qt::DisplayRole:
        return f->shownName(id);
    case FolderIdRole:
        return id;
    case IsLeafFolderRole:
        return f->isEmpty(id);
    case UnreadCountRole:
        return f->UnReadedNumber(id);
    case IsAccountFolderRole:
        return f->isAccountFolder(id);
    case IsUserFolderRole:
        return f->isAccountDefined(id);
    case IsSystemFolderRole:
        return f->isSystem(id);
    case InSystemSubtreeRole: {
        // The test is on the folder sencondLevelMailFolder returns, not on the folder itself, so
        // one nested below a system folder counts too; -1 gives false.
        const int second = f->sencondLevelMailFolder(id);
        return second != kNoFolder && f->isSystem(second);
    }
    case IsUsualFolderRole:
        return f->isUsual(id);
    case IsTrashRole:
        return f->isTrash(id);
    case IsDeletedFolderRole:
        return f->isDeletedFolder(id);
    case IsSpamRole:
        return f->isSpamType(id);
    case ShowUnreadRole:
        return f->needShowUnreadedNumber(id);
    case MailCountRole:
        return f->mailNumber(id);
    default:
        return QVariant();
    }
}

QModelIndex MailFolderModel::findFolder(int id, const QModelIndex &start) const
{
    if (!isFolder(id))
        return QModelIndex();
    // Matters for the outermost call only, for example when folderIndex looks for an account's own
    // id; in the recursion the child was already compared before the descent.
    if (start.isValid() && start.data(FolderIdRole).toInt() == id)
        return start;
    const int rows = rowCount(start);
    for (int i = 0; i < rows; ++i) {
        const QModelIndex child = index(i, 0, start);
        if (!child.isValid())
            continue;
        if (child.data(FolderIdRole).toInt() == id)
            return child;
        const QModelIndex found = findFolder(id, child);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

int MailFolderModel::firstLevelFolder(int id)
{
    return folders()->firstLevelMailFolder(id);
}

QModelIndex MailFolderModel::accountIndex(int id)
{
    // A first-level id of 1 or -1 ends the search at once. Otherwise the subtrees of the accounts
    // listed earlier are walked before the wanted account row is reached.
    return instance()->findFolder(firstLevelFolder(id), QModelIndex());
}

QModelIndex MailFolderModel::folderIndex(int id)
{
    if (!isFolder(id))
        return QModelIndex();
    const QModelIndex account = accountIndex(id);
    // A folder outside every account is not searched for over all of them.
    if (!account.isValid())
        return QModelIndex();
    return instance()->findFolder(id, account);
}

void MailFolderModel::deleteFolder(const QModelIndex &index)
{
    // The row must be valid: an invalid index has no data, toInt() makes 0 of that, and 0 would go
    // to the facade as the folder id. The same holds for the four operations below.
    folders()->Delete(index.data(FolderIdRole).toInt());
}

void MailFolderModel::markAllRead(const QModelIndex &index)
{
    folders()->markReaded(index.data(FolderIdRole).toInt());
}

void MailFolderModel::clearFolder(const QModelIndex &index)
{
    folders()->clear(index.data(FolderIdRole).toInt());
}

void MailFolderModel::completelyClearFolder(const QModelIndex &index)
{
    folders()->completelyClear(index.data(FolderIdRole).toInt());
}

void MailFolderModel::importMails(const QStringList &files, const QModelIndex &index)
{
    const QStringList copy = files;
    folders()->import(copy, index.data(FolderIdRole).toInt());
}

void MailFolderModel::dump()
{
    OrvanaLog().debug("Mail Folder Begin");
    dumpFolder(kRootFolder, 0);
    OrvanaLog().debug("Mail Folder End");
}

void MailFolderModel::dumpFolder(int id, int depth)
{
    IMailFolder *f = folders();
    const int children = f->ChildNumber(id);
    const QString line = QString(depth, QLatin1Char(' ')) + f->GetName(id) + QStringLiteral("  mfID:")
        + QString::number(id) + QStringLiteral(" ChildNumber:") + QString::number(children)
        + QStringLiteral(" index:") + QString::number(f->index(id)) + QStringLiteral(" parent:")
        + QString::number(f->GetParent(id));
    // The line goes in as an argument, not as the format, so a percent sign in a folder name is
    // logged as it is.
    OrvanaLog().debug("%s", line.toUtf8().constData());
    // A broken chain of parents could loop; no real tree is this deep.
    if (depth > 64)
        return;
    for (int i = 0; i < children; ++i)
        dumpFolder(f->ChildAt(id, i), depth + 1);
}
