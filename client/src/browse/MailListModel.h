#pragma once
// The one item model of the main window's mail list: the groups of the list
// that IMailList holds at the top level, their mails below them. It copies
// no list: counts and ids come from IMailList at call time (each a constant
// time look-up there), so the view must reset after every change of the
// list, which it does on (3,1). Besides the tree it keeps the highlight keys
// of the running search, answers the header's texts and sort arrow, and
// turns a header click into a sort.
//
// A mail's fields are read only for the rows the view asks about: a miss
// reads the mails around the asked row in one store query into a small
// cache keyed by mail id, dropped on every model reset and whenever the
// list or a read or star mark changes (the bus's (3,1) and (1,15)). The
// facade stays the only truth.
//
// GUI thread only, except the bus callbacks, which only mark the cache old.

#include "kelvane/IMail.h"
#include "kelvane/SearchScope.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <utility>
#include <vector>

class MailListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Section { SenderSection, RecipientsSection, SubjectSection, TimeSection, SizeSection, FolderSection,
                   SectionCount };
    enum Role {
        MailIdRole = 256,
        ReadRole = 257,
        StarRole = 258,
        AttachmentRole = 259,
        KeysRole = 272,           // sections 0 to 2 during a search: the section's keys, then all-field keys
        AllFieldKeysRole = 273,
        AttachmentKeysRole = 274,
        EncryptedSendRole = 281,
    };
    // Of the header: 0 no arrow, 1 descending, 2 ascending.
    static constexpr int SortIndicatorRole = 257;

    using Conditions = QList<std::pair<QString, SearchScope_e>>;

    // Made on the first call with the application as its parent.
    static MailListModel *instance();
    ~MailListModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A header click: sigBeAboutToSort, then the facade's sort inside a
    // model reset. `column` is the sort column (0 read state ... 8 folder).
    void sortByCode(int column);
    // Row 0 of a section with id 0: what the header painter asks headerData
    // through.
    QModelIndex headerIndex(int section) const;
    // The row of a group or mail id in `column`; invalid for an id the list
    // does not hold.
    QModelIndex indexOfId(int id, int column) const;

    // Runs a search for every (text, scope) pair and keeps the texts for
    // highlighting; clearSearch ends it.
    void search(const Conditions &conditions);
    void clearSearch();
    bool isKeysEmpty() const { return m_keys.isEmpty(); }
    QStringList allFieldKeys() const { return m_keys.value(SEARCH_ALL); }
    // Attachment-name keys, then all-field keys.
    QStringList attachmentKeys() const { return m_keys.value(SEARCH_ATTACHMENT) + m_keys.value(SEARCH_ALL); }
    void searchAll() {}
    void exportMail(int mailId, const QString &directory);

    // Of a set of mail ids: the count always; each other out-parameter only
    // when given. The size adds each mail's size as a signed 32-bit value;
    // the first id is the set's first in iteration order (untouched for an
    // empty set); the unread and unstarred searches stop at their first hit.
    // Returns 0.
    int selectionSummary(const QSet<int> &ids, int &count, quint64 *size = nullptr, int *firstId = nullptr,
                         bool *anyUnread = nullptr, bool *anyUnstarred = nullptr) const;

    // What the cells show: the size as "1KB" up to 1024 bytes, else whole
    // kilobytes; the time as "yyyy/MM/dd(dddd)hh:mm" in the default locale.
    static QString sizeText(int bytes);
    static QString timeText(const QDateTime &time);

    // How many mails have had their fields read for the cells so far (tests).
    int fieldReads() const { return m_fieldReads; }

signals:
    void sigKeysChanged();
    void sigBeAboutToSort();

private:
    explicit MailListModel(QObject *parent);
    static void onListNotify(int code, void *data, void *context);
    static void onMailNotify(int code, void *data, void *context);

    // The mail's fields, from the cache or read with its neighbours.
    MailListFields fields(int mailId) const;
    // Ids around the mail in list order, the mail first.
    std::vector<int> neighbours(int mailId) const;
    void dropCache() const;

    QMap<int, QStringList> m_keys;  // by SearchScope_e, empty while no search runs

    mutable QHash<int, MailListFields> m_cache;
    mutable unsigned m_cacheGeneration = 0;
    std::atomic<unsigned> m_generation{0};
    mutable int m_fieldReads = 0;
};
