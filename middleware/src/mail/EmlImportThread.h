#pragma once
// The worker of one .eml import started by the folder facade
// (IMailFolder::import): stores the files one after another in the target
// folder, reporting through the job's work item, and for an IMAP account
// queues the upload of the stored mails to the server folder.

#include <QStringList>

#include <memory>

struct EmlImportJob {
    QStringList files;
    int folderId = 0;
    int workId = -1;
};

// 0 when every file was read (or the work was stopped); -1 when the folder
// belongs to no account, -3 when a file cannot be opened, -2 when one cannot
// be read. Files after a failing one are left alone.
int EmlImportThread(std::unique_ptr<EmlImportJob> job);
