#pragma once
// The mail-list facade of the GUI: which folder the main window's mail list
// shows, the shown list's groups and mails (forwarded to the mail-list
// engine), sorting and search, and the user's operations on selected mails
// (delete, delete for good, spam, star, read, copy, move, export as .eml
// files). It listens on the bus for mails stored by the receive threads
// (type 15), reloads the shown list from a 3000 ms timer when some of them
// went into the shown folder, and announces an account's new mails (1,14).
// Whenever the shown list changed it posts (3,1) with a NotifyIdList.
//
// Threads: the list's own thread is the application's main thread, where
// the GUI calls it and its timer lives. Receive threads post type 15 and so
// run addUpdateMailData; worker threads take mails off the list (deleteMail)
// and ask for reloads through refreshMailFolder and reloadShownFolder, which
// run on the list's thread: a worker's reload queued there comes after the
// GUI's showing of a folder, never in the middle of it, so a folder that is
// being shown when a worker changed it is read again once it is shown.
// Other threads start and stop the timer through queued calls. The facade's
// lock is taken before the engine's, never after it, and nothing is posted
// while it is held, so a listener may call back into the facade.
//
// Virtual so that tests and other facades' tests can stand in a facade of
// their own; a stand-in made with the protected constructor listens to
// nothing and loads nothing.

#include "kelvane/KelvaneGlobal.h"
#include "kelvane/SearchScope.h"

#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CCMIStorage;
class CMailListEngine;
class CReadImapThreadMgr;
class QTimer;

class KELVANE_EXPORT IMailList {
public:
    // Made on the first call, listening to the bus; never destroyed.
    static IMailList *instance();

    // The shown list, as the engine holds it: groups have the ids -10, -11,
    // ... in list order, mails their positive store ids.
    virtual int groupNumber();
    virtual int groupAt(int position);      // -1 outside the list
    virtual bool isGroupID(int id);
    virtual QString groupName(int groupId); // "" for an id that is not a group's
    virtual int mailNumber(int groupId);
    virtual int mailAt(int groupId, int position);  // 0 when there is none
    virtual int group(int mailId);          // -1 when no group holds the mail
    virtual int groupIndex(int groupId);
    virtual int index(int mailId);
    virtual int totalMailNumber();
    // Column of the sort code (0 read state ... 8 folder); order true for
    // descending.
    virtual int sortingColumn();
    virtual bool sortingOrder();

    // Takes a mail that another facade moved or deleted out of the list;
    // whether it was listed.
    virtual bool deleteMail(const int &mailId);

    // The shown folder, 0 before any.
    virtual int currentMailFolder();
    // The account of the shown folder; 0 when there is none.
    virtual int currentMailAccountID();
    // Whether the shown folder is its account's own folder.
    virtual bool isCurrentAtAccount();
    // Shows a folder (reloads it when it is the shown one) and posts (3,1)
    // operation 0. Starts the shown folder's IMAP refresh.
    virtual void setCurrentMailFolder(int folderId);
    // setCurrentMailFolder when the folder is the shown one, else nothing;
    // from another thread, queued to the list's thread and decided there.
    virtual void refreshMailFolder(int folderId);
    // setCurrentMailFolder of the shown folder, whatever it is then; from
    // another thread, queued to the list's thread.
    void reloadShownFolder();

    // The core's stop and start: the refresh of the shown IMAP folder is
    // stopped and waited for, and no folder shown afterwards starts one
    // until the core starts again. They act on the process's facade when it
    // was made, and are called from the list's thread.
    static void stopFolderRefresh();
    static void startFolderRefresh();

    // A header click: the same column flips the order, another starts
    // descending; column 1 (star) has no sort. Posts (3,1) operation 0.
    virtual void sortBy(int column);
    // Lists only the mails that match every (text, scope) pair.
    virtual void search(QList<std::pair<QString, SearchScope_e>> conditions);
    // Ends the search (both arguments are ignored).
    virtual void search(const QString &text, int scope);

    // Moves the mails to their account's deleted folder. Gives the number of
    // mails that stayed where they were (their account has no deleted folder,
    // or the store refused the move): 0 when every mail went.
    virtual int del(const QVector<int> &mailIds);
    // Deletes the mails for good (on the server too, for IMAP accounts).
    virtual void completelyDelete(const QVector<int> &mailIds);
    // A mail in the spam folder goes back to the inbox, any other to the
    // spam folder. Gives the number of mails that stayed, as del does.
    virtual int spam(const QVector<int> &mailIds);
    virtual void copy(const QVector<int> &mailIds, int folderId);
    virtual void move(const QVector<int> &mailIds, int folderId);
    virtual void targetStar(const QVector<int> &mailIds, bool star);
    virtual void markReaded(const QVector<int> &mailIds, bool read);

    // Writes the mails as .eml files into the directory on a worker, for the
    // account of the shown folder. At most one export per directory runs; an
    // empty directory (a cancelled chooser) starts nothing.
    virtual void exportTo(const QVector<int> &mailIds, const QString &directory);
    virtual void exportTo(const int &accountId, const QVector<int> &mailIds, const QString &directory);

    // An account was deleted: the list lets go of a folder that is gone.
    // Always true.
    virtual bool delAccount(int accountId);

    // The type-15 handler; context is the facade.
    static void mailRecvNotify(int code, void *data, void *context);
    // (15,0)/(15,1): a stored mail; (15,33): the end of a receive pass of an
    // account that stored new mail.
    virtual void addUpdateMailData(int code, void *data, void *context);

    // The timer pass: reloads once when mails came into the shown folder.
    virtual void resetDate();
    // The timer's tick; runs resetDate of the singleton.
    static void time_fun();

protected:
    // A stand-in: listens to nothing, loads nothing.
    IMailList();
    virtual ~IMailList();
    IMailList(const IMailList &) = delete;
    IMailList &operator=(const IMailList &) = delete;

    // Makes this a working facade: over the store and this engine (the
    // process's engine when null), registered for type 15, with its timer
    // on the application's main thread.
    void attach(CMailListEngine *engine = nullptr);

    // What showing a folder starts outside the list: the IMAP refresh of
    // the folder and the receiver's current folder (tests record them).
    virtual void startImapRefresh(int folderId);
    virtual void tellReceiver(int folderId);

    // Whether the timer runs; asked on the timer's thread (tests).
    bool timerActive() const;
    // The refresh of the shown IMAP folder; null for a stand-in (tests).
    CReadImapThreadMgr *folderRefresh();

    static IMailList *m_pInstance;

    // Milliseconds between timer passes.
    int m_timerInterval = 3000;

private:
    CCMIStorage *store() const;
    // Null for a stand-in.
    CMailListEngine *engine() const;
    void startTimer();
    void stopTimer();
    void postListChanged(int operation, int mailId = 0);
    // Runs the work on the list's thread: at once when called there (or
    // when no application runs), else queued to it.
    void onListThread(std::function<void()> work);
    // The account's system folder of that type (FOLDER_TYPE_...); -1, logged,
    // when there is none.
    int systemFolder(unsigned accountId, int type);

    std::mutex m_lock;                         // the pending lists and the new-mail map
    std::vector<int> m_newMailIds;             // stored into the shown folder since the last reload
    std::atomic<int> m_folder{0};              // the shown folder
    std::vector<int> m_operations;             // pending change operations (only 1)
    std::atomic<bool> m_timerStarted{false};   // a timer was ever started and not killed
    std::atomic<bool> m_searching{false};
    std::map<int, std::vector<int>> m_newMailByFolder; // still to be announced

    CMailListEngine *m_engine = nullptr;     // a test's engine; else the process's
    std::mutex m_refreshLock;                // the refresh manager and whether the core stopped it
    std::unique_ptr<CReadImapThreadMgr> m_imapRefresh;
    bool m_refreshStopped = false;
    QTimer *m_timer = nullptr;
    bool m_attached = false;
};
