#pragma once
// The worker of one folder create, rename or delete started by the folder
// facade (IMailFolder::Add, Rename, Delete). For an IMAP account the server
// is changed first, over the worker's own connection, and the store only
// when the server agreed (or no longer has the folder); a POP3 account's
// folders live in the store alone. Reports through the operation's work item
// ((9,37), status 0 or 2 with a description) and (2,3).

#include <QString>

#include <memory>

class CCMIStorage;
class CcxSocketImap;

struct FolderOperation {
    enum : int { None = 0, Create = 1, Delete = 2, Rename = 3 };
    int operation = None;
    int accountId = 0;
    int folderId = 0;   // the parent for a create
    QString name;       // create and rename
    int workId = -1;
};

// 0 on success, -1 on failure.
int FolderOperationThread(std::unique_ptr<FolderOperation> job);

// Before a folder is deleted on the server: carries out the account's queued
// moves and deletes of mails whose server copy still lies in that folder.
void ReplayFolderCommands(CcxSocketImap &imap, int accountId, int folderId, CCMIStorage *store);
