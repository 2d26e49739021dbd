#pragma once
// The core's side of the mail agent: ImapAgentCallback brings the local store
// in line with what the agent reports of an IMAP account (its folder tree,
// folders created, renamed or deleted, mails deleted or re-flagged, counts of
// older mail) and announces each change on the notification bus. The
// folder-tree synchronisation is shared with the receive passes and the
// server folder numbering, which list the folders themselves.
//
// Local IMAP folders are addressed by their local path: the account address,
// then "/" and each decoded folder name on the way down.
//
// Thread rule: every function here may run on any thread; the pending header
// counts are under a lock of their own, the store locks nothing.

#include <QList>
#include <QString>
#include <QStringList>

#include <string>

class CcxImapMailBox;
class MailAccount;

// One local folder below the start folder of a collection.
struct LocalFolderEntry {
    int depth = 0;     // 1 for a child of the start folder
    int parentId = 0;
    int folderId = 0;
    QString name;      // the stored name, UTF-8
};

// One list of decoded path components per server folder.
using ServerFolderList = QList<QStringList>;

// The agent's callback (code, object, account text "<address>@<host>", extra).
void ImapAgentCallback(int code, void *data, const char *account, void *extra);

// A server path as local names: split at "/" keeping empty parts, a first
// "INBOX" or modified UTF-7 system name given its local name, the rest
// decoded. Never fails.
QStringList DecodeServerFolderPath(const std::string &serverPath);

// The three steps of the folder-tree synchronisation, in this order.
void CollectLocalFolderTree(int depth, int folderId, QList<LocalFolderEntry> &out);
void RemoveVanishedFolders(const ServerFolderList &server, const QList<LocalFolderEntry> &local);
void AddMissingServerFolders(const QString &address, const ServerFolderList &server);

// A folder listing of the account mapped into its local tree: folders the
// server no longer lists go, missing ones are added. Posts nothing.
void MapServerFolderList(const MailAccount &account, const CcxImapMailBox &list);

// Posts (0,18) {account, 5, "用户名不存在或密码错误"} when the code is 4
// (login refused); any other code posts nothing.
void NotifyImapLoginError(int &accountId, int &code);
