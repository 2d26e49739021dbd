#pragma once
// What the main window and the start-up ask of the core: accounts, settings,
// the lock password, older mail, receiving and opening .eml files. One
// object answers for the whole program; tests install a recording one of
// their own. GUI thread only.

#include "kelvane/MailAccount.h"
#include "kelvane/UDiskMail.h"

#include <QString>

#include <vector>

// Registers the program's compiled-in resources (pictures, style sheets,
// translations); the windows call it, once is enough, more is harmless.
void InitShellResources();

class ShellServices {
public:
    virtual ~ShellServices();

    // The installed services, the core's own when none was installed.
    static ShellServices *instance();
    // Installs `services` (not owned); null returns to the core's own.
    static void install(ShellServices *services);

    // Accounts in the user's order; empty when none exists.
    virtual std::vector<MailAccount> accounts();
    // False (and `account` untouched) when the id names no account.
    virtual bool account(int accountId, MailAccount &account);
    // Replaces the stored account record and writes the account list.
    virtual void saveAccount(int accountId, const MailAccount &account);
    virtual QString accountDisplayName(int accountId);
    // The account root above a folder; -1 when none.
    virtual int accountOfFolder(int folderId);
    virtual QString folderName(int folderId);
    virtual QString lockPassword();
    // Stores the lock password (empty removes it): 0, or the store's code
    // (-1 refused, -2 enciphering failed, -3 no settings group).
    virtual int setLockPassword(const QString &password);

    // Free keys and numbered items of the settings.
    virtual QString setting(const QString &key);
    virtual void setSetting(const QString &key, const QString &value);
    virtual QString item(int item);

    // The folder that stands for an account in the older-mail questions.
    virtual int accountMailFolder(int accountId);
    // Older mail of a folder still on the server: -1 while not yet known.
    virtual int unSyncOldNumber(int folderId);
    // Whether a receive job of the folder's account is running now.
    virtual bool isCollecting(int folderId);
    virtual void syncOld(int folderId, int number);
    // After a new password: receive the account now and log the calendar in again.
    virtual void receiveAgain(int accountId);
    // Receiving: a pass over every account, or every mail (-1 for the
    // count) of all accounts or of one.
    virtual void receiveMail();
    virtual void syncAllAccounts();
    virtual void syncAccount(int accountId);

    // The id under which the core holds the message of an .eml file, -1
    // when it cannot take it.
    virtual int openEmlFile(const QString &path);
    // Background work items of the task list; rows are work numbers.
    virtual int workTotal();
    // Items that ended: finished, failed and cancelled together.
    virtual int workEnded();
    // The same three counts apart.
    virtual void workCounts(int &finished, int &failed, int &cancelled);
    virtual QString workAccountAddress(int row);
    virtual QString workDescription(int row);
    virtual void workProgress(int row, int &done, int &total, QString &unit);
    virtual int workStatus(int row);
    virtual QString workTitleDescription();
    // The status of that latest item (as workStatus); -1 when there is none.
    virtual int workTitleStatus();
    virtual void stopWork(int row);
    virtual void stopAllWork();

    // Ends the event loop (the exit sequence of main follows).
    virtual void quit();
    // Whether the desktop shows a system tray (a window hidden to it can be
    // found again there).
    virtual bool systemTrayAvailable();

    // A value of the deployment's "serverconfig.ini" [General] (web hosts).
    virtual QString serverSetting(const QString &key);

    // Logins of the USB-disk edition (AccountMgr): the check of an
    // account's password (-10 started, its outcome comes as (0,19); -16 no
    // such account; -17 locked after three attempts) and an account from a
    // bare user name (-10 accepted; -18 one is already pending; others
    // refused).
    virtual int login(const QString &address, const QString &password, const std::string &protocol);
    virtual int newAccount(const QString &address);

    // The USB-disk facade (UDiskMail).
    // An account of the service's own domain exists.
    virtual bool serviceAccountExists();
    // The service's own mail domain, lower case; empty when none is set.
    virtual QString serviceDomain();
    virtual std::vector<U_STORAGE> removableDrives();
    virtual bool clientOnDisk(char drive);
    // Whether the account already has mail in the store.
    virtual bool hasStoredMail(int accountId);
    virtual bool networkReachable();
    // Starts an installation; its progress comes as bus type 6.
    virtual void installToDisk(const UDiskMail::UDISK_PARAMS &params);
    // false skips the rest of the download, true ends the installation.
    virtual void cancelInstall(bool all);
    // The removable volume the program runs from, 0 when none; a volume's
    // serial number, 0 when it cannot be read.
    virtual char programDrive();
    virtual unsigned long diskSerialNo(char drive);
    // The space `count` mails of the account need on the drive: answered
    // later as (6,4) or (6,5).
    virtual void countCapacity(char drive, int accountId, int count);
    // Mails whose sending failed, and sending them all again.
    virtual int failedMailCount();
    virtual void sendFailedMails();
};
