// The mail list's item model: tree walk over the facade, cells, header,
// search keys and selection summaries.

#include "browse/MailListModel.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailList.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace {

// The rows read around a missed one: a screenful before and after it, so
// that one query serves a page whichever way the view scrolls.
constexpr int kReadBefore = 16;
// With the asked mail itself, one miss reads at most 16 + 1 + 48 = 65 mails, which has to stay
// below kCacheLimit.
constexpr int kReadAfter = 48;
// The cache never holds more than a few pages.
constexpr int kCacheLimit = 512;
// Mails per store query when a selection is summed up.
constexpr int kSummaryChunk = 256;

// Indexed by section number, so the order must follow the Section enum. The macro only marks the
// texts for translation; headerData translates them when asked.
const char *const kHeaderTexts[MailListModel::SectionCount] = {
    QT_TRANSLATE_NOOP("MailListModel", "Sender"),  QT_TRANSLATE_NOOP("MailListModel", "Recipients"),
    QT_TRANSLATE_NOOP("MailListModel", "Subject"), QT_TRANSLATE_NOOP("MailListModel", "Time"),
    QT_TRANSLATE_NOOP("MailListModel", "Size"),    QT_TRANSLATE_NOOP("MailListModel", "folder"),
};

IMailList *facade()
{
    return IMailList::instance();
}

int mailIdOf(const QModelIndex &index)
{
    return static_cast<int>(index.internalId());
}

} // namespace

MailListModel *MailListModel::instance()
{
    // The parent is taken once, at the first call, so the application object has to exist by then.
    static MailListModel *const model = new MailListModel(QCoreApplication::instance());
    return model;
}

MailListModel::MailListModel(QObject *parent) : QAbstractItemModel(parent)
{
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { dropCache(); });
    AddNotify(kNotifyMailList, &MailListModel::onListNotify, this);
    AddNotify(kNotifyMail, &MailListModel::onMailNotify, this);
}

// The bus holds `this` as the callbacks' context, so both must be taken off before the object
// goes.
MailListModel::~MailListModel()
{
    DeleteNotify(&MailListModel::onListNotify, this);
    DeleteNotify(&MailListModel::onMailNotify, this);
}

// Touches nothing but the atomic counter, since the cache belongs to the GUI thread. The next call
// of fields sees the new number and drops the cache there.
void MailListModel::onListNotify(int code, void *, void *context)
{
    if (code == kMailListChanged)
        ++static_cast<MailListModel *>(context)->m_generation;
}

void MailListModel::onMailNotify(int code, void *, void *context)
{
    if (code == kReadStarChanged)
        ++static_cast<MailListModel *>(context)->m_generation;
}

// ---- The tree ---------------------------------------------------------------

// Mail ids are positive and group ids -10 and below, so a row's kind is
// known from its id alone; each call below asks the facade once or twice,
// which matters when a view lays out 100,000 rows.

QModelIndex MailListModel::index(int row, int column, const QModelIndex &parent) const
{
    IMailList *list = facade();
    if (!list || row < 0 || column < 0 || column >= SectionCount || parent.column() > 0)
        return QModelIndex();
    // Stays -1 when the parent is a mail, which has no children, and so leads to an invalid index.
    int id = -1;
    if (!parent.isValid()) {
        id = list->groupAt(row);
    } else if (mailIdOf(parent) <= 0) {
        id = list->mailAt(mailIdOf(parent), row);  // 0 outside the group or for no group
        if (id == 0)
            return QModelIndex();
    }
    if (id == -1)
        return QModelIndex();
    // The id travels in the index's internal pointer value. Going through qintptr keeps the sign,
    // so that mailIdOf gets a group id such as -10 back unchanged.
    return createIndex(row, column, static_cast<quintptr>(static_cast<qintptr>(id)));
}

QModelIndex MailListModel::parent(const QModelIndex &child) const
{
    IMailList *list = facade();
    if (!child.isValid() || !list || mailIdOf(child) <= 0)
        return QModelIndex();
    const int group = list->group(mailIdOf(child));
    const int row = group == -1 ? -1 : list->groupIndex(group);
    if (row < 0)
        return QModelIndex();
    // Column 0, since only the first column has children here: index, rowCount and columnCount
    // turn down a parent in another column.
    return createIndex(row, 0, static_cast<quintptr>(static_cast<qintptr>(group)));
}

int MailListModel::rowCount(const QModelIndex &parent) const
{
    IMailList *list = facade();
    if (parent.column() > 0 || !list)
        return 0;
    if (!parent.isValid())
        return list->groupNumber();
    return mailIdOf(parent) > 0 ? 0 : list->mailNumber(mailIdOf(parent));
}

bool MailListModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

int MailListModel::columnCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : SectionCount;
}

// Id 0 is neither a mail nor a group, so this index serves only to carry the section number to the
// painter.
QModelIndex MailListModel::headerIndex(int section) const
{
    return createIndex(0, section, quintptr(0));
}

QModelIndex MailListModel::indexOfId(int id, int column) const
{
    IMailList *list = facade();
    if (!list)
        return QModelIndex();
    // Groups are sorted out first, because their row is their place among the groups, while a
    // mail's row counts within its own group.
    if (list->isGroupID(id))
        return createIndex(list->groupIndex(id), column, static_cast<quintptr>(static_cast<qintptr>(id)));
    const int row = list->index(id);
    if (row < 0)
        return QModelIndex();
    return createIndex(row, column, static_cast<quintptr>(static_cast<qintptr>(id)));
}

// ---- Cells ------------------------------------------------------------------

QVariant MailListModel::data(const QModelIndex &index, int role) const
{
    IMailList *list = facade();
    if (!index.isValid() || !list || !IMail::instance())
        return QVariant();
    const int id = mailIdOf(index);
    if (id <= 0) {
        if (!list->isGroupID(id))
            return QVariant();
        if (role == Qt::DisplayRole)
            return list->groupName(id);
        if (role == MailIdRole)
            return id;
        return QVariant();
    }
    // Settles the roles that need no mail fields. A view asks for many roles per cell, and the
    // ones not listed here leave without causing a store read.
    switch (role) {
    case MailIdRole:
        return id;
    case KeysRole:
        // The column number doubles as the search scope below, so the first three sections and the
        // SearchScope_e values must agree. QMap::value gives an empty list for a scope without
        // keys and inserts nothing.
        if (m_keys.isEmpty() || index.column() > SubjectSection)
            return QStringList();
        return m_keys.value(index.column()) + m_keys.value(SEARCH_ALL);
    case AllFieldKeysRole:
        return m_keys.value(SEARCH_ALL);
    case AttachmentKeysRole:
        return m_keys.value(SEARCH_ATTACHMENT);
    case Qt::DisplayRole:
    case ReadRole:
    case StarRole:
    case AttachmentRole:
    case EncryptedSendRole:
        break;
    default:
        return QVariant();
    }
    const MailListFields f = fields(id);
    switch (role) {
    case ReadRole:
        return f.read;
    case StarRole:
        return f.star;
    case AttachmentRole:
        return f.attachments;
    case EncryptedSendRole:
        return f.encryptedSend;
    default:
        break;
    }
    // Only Qt::DisplayRole gets this far.
    switch (index.column()) {
    case SenderSection:
        return f.sender;
    case RecipientsSection:
        return QStringList(f.recipients);
    case SubjectSection:
        // A mail whose sending the end of the program cut off says so where it is listed.
        return f.mayHaveBeenSent ? tr("[May have been sent] %1").arg(f.subject) : f.subject;
    case TimeSection:
        return f.time;
    case SizeSection:
        return f.size;
    case FolderSection:
        return f.folder;
    default:
        return QVariant();
    }
}

QVariant MailListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    IMailList *list = facade();
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != SortIndicatorRole))
        return QAbstractItemModel::headerData(section, orientation, role);
    if (!list || !IMail::instance() || section < 0 || section >= SectionCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return tr(kHeaderTexts[section]);
    const int column = list->sortingColumn();
    // Sort columns 0 to 2 are the icon slots, which have no title to put an arrow behind. From 3
    // on they are the section plus 3: sorting by column 6 marks section 3, the time.
    if (column > 2 && column == section + 3)
        return list->sortingOrder() ? 1 : 2;
    return 0;
}

// The division drops the remainder: 2047 bytes show as "1KB", 2048 as "2KB". An empty mail shows
// "1KB" too.
QString MailListModel::sizeText(int bytes)
{
    return bytes <= 1024 ? QStringLiteral("1KB") : QStringLiteral("%1KB").arg(bytes / 1024);
}

// The long weekday name makes the text's width depend on the language, which is what
// MailListDelegate::timeColumnWidth measures.
QString MailListModel::timeText(const QDateTime &time)
{
    return QLocale().toString(time, QStringLiteral("yyyy/MM/dd(dddd)hh:mm"));
}

// ---- The field cache --------------------------------------------------------

void MailListModel::dropCache() const
{
    m_cache.clear();
}

MailListFields MailListModel::fields(int mailId) const
{
    // Loaded once and before the store is read: a change that arrives during the read leaves
    // m_generation ahead of the noted number, so the next call drops what was read here.
    const unsigned generation = m_generation;
    if (generation != m_cacheGeneration) {
        dropCache();
        m_cacheGeneration = generation;
    }
    const auto cached = m_cache.constFind(mailId);
    if (cached != m_cache.constEnd())
        return cached.value();

    std::vector<int> wanted;
    for (int id : neighbours(mailId))
        if (!m_cache.contains(id))
            wanted.push_back(id);
    // Empties the whole cache rather than single entries: 480 cached and 40 wanted make 520, over
    // 512, so only the 40 remain afterwards. The asked mail is among them, as it has just been
    // missed and is the first of the neighbours.
    if (m_cache.size() + static_cast<int>(wanted.size()) > kCacheLimit)
        dropCache();
    // The answer must hold one entry per id in the order asked, because the loop pairs the two by
    // position.
    const std::vector<MailListFields> read = IMail::instance()->listFields(wanted);
    m_fieldReads += static_cast<int>(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i)
        m_cache.insert(wanted[i], read[i]);  // an absent mail is kept as empty fields
    return m_cache.value(mailId);
}

// Walks the list outwards from the mail, first forwards, then backwards, and stops each way at its
// limit or at the end of the list. A mail that is in no group yields only itself.
std::vector<int> MailListModel::neighbours(int mailId) const
{
    std::vector<int> ids{mailId};
    IMailList *list = facade();
    const int group = list->group(mailId);
    if (group == -1)
        return ids;
    const int groupRow = list->groupIndex(group);
    const int row = list->index(mailId);
    // Forwards from the mail, across later groups.
    int g = groupRow;
    int i = row + 1;
    for (int n = 0; n < kReadAfter && g < list->groupNumber();) {
        const int gid = list->groupAt(g);
        // Past a group's last mail the walk goes on at row 0 of the next. From row 7 of a group of
        // 10 it takes rows 8 and 9 and then the next group's mails. An empty group is passed
        // without counting towards the limit.
        if (i >= list->mailNumber(gid)) {
            ++g;
            i = 0;
            continue;
        }
        ids.push_back(list->mailAt(gid, i++));
        ++n;
    }
    // Backwards, across earlier groups.
    g = groupRow;
    i = row - 1;
    for (int n = 0; n < kReadBefore && g >= 0;) {
        // Steps to the last row of the group before. An empty one gives -1 and is stepped over in
        // the next round; g reaching -1 ends the loop.
        if (i < 0) {
            if (--g >= 0)
                i = list->mailNumber(list->groupAt(g)) - 1;
            continue;
        }
        ids.push_back(list->mailAt(list->groupAt(g), i--));
        ++n;
    }
    return ids;
}

// ---- Search, sort, export, summaries ---------------------------------------

void MailListModel::sortByCode(int column)
{
    IMailList *list = facade();
    if (!list)
        return;
    // Goes out while the old rows and indexes still hold. beginResetModel then makes them invalid
    // and drops the cache, so the sort has to lie between the two reset calls.
    emit sigBeAboutToSort();
    beginResetModel();
    list->sortBy(column);
    endResetModel();
}

void MailListModel::search(const Conditions &conditions)
{
    // Keys of an earlier search must not linger, as the loop appends: two texts of one scope end
    // up in the same list, in the order given. They are in place before the facade searches, so
    // cells painted from then on have the new keys.
    m_keys.clear();
    for (const auto &condition : conditions)
        m_keys[condition.second].append(condition.first);
    facade()->search(conditions);
    emit sigKeysChanged();
}

void MailListModel::clearSearch()
{
    // Emptied before the signal, so its receivers already find isKeysEmpty() true.
    m_keys.clear();
    facade()->search(QString(), 0);
    emit sigKeysChanged();
}

void MailListModel::exportMail(int mailId, const QString &directory)
{
    // The task is the mail's own account's, not the shown one's: a mail
    // shown without any account (opened from a file) is exported too.
    const int folder = IMail::instance() ? IMail::instance()->Folder(mailId) : 0;
    facade()->exportTo(folder > 0 ? AccountMgr::Instance()->toAccountID(folder) : 0, QVector<int>{mailId}, directory);
}

int MailListModel::selectionSummary(const QSet<int> &ids, int &count, quint64 *size, int *firstId, bool *anyUnread,
                                    bool *anyUnstarred) const
{
    count = ids.size();
    if (firstId && !ids.isEmpty())
        *firstId = *ids.constBegin();
    if (size)
        *size = 0;
    if (anyUnread)
        *anyUnread = false;
    if (anyUnstarred)
        *anyUnstarred = false;
    // Count and first id come from the set alone, so a caller who wants no more costs no store
    // read.
    if (!size && !anyUnread && !anyUnstarred)
        return 0;

    // Read in chunks, so that the flag searches end at the chunk of their
    // first hit; only the total needs every mail.
    std::vector<int> chunk;
    chunk.reserve(kSummaryChunk);
    // A wanted total keeps this false to the end; otherwise it turns true once each requested flag
    // has had its hit.
    auto done = [&] {
        return !size && (!anyUnread || *anyUnread) && (!anyUnstarred || *anyUnstarred);
    };
    auto take = [&] {
        for (const MailListFields &f : IMail::instance()->listFields(chunk, false)) {
            // Widened with its sign, and the unsigned sum wraps: sizes of 5000 and -1000 add up to
            // 4000.
            if (size)
                *size += static_cast<quint64>(static_cast<qint64>(f.size));
            if (anyUnread && !f.read)
                *anyUnread = true;
            if (anyUnstarred && !f.star)
                *anyUnstarred = true;
        }
        chunk.clear();
    };
    // The flags change only in take, so the loop can end early only at a chunk's border. A set of
    // 600 ids is read as 256, 256 and 88, or as the first 256 alone if that chunk settles it.
    for (auto it = ids.constBegin(); it != ids.constEnd() && !done(); ++it) {
        chunk.push_back(*it);
        if (static_cast<int>(chunk.size()) == kSummaryChunk)
            take();
    }
    // Reads the last, partly filled chunk. After an early end the chunk is empty, as take has
    // cleared it, and nothing more is read.
    if (!chunk.empty())
        take();
    return 0;
}
