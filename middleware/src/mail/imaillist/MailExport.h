#pragma once
// The export of mails as .eml files (the mail list's export command): each
// selected mail's stored MIME text, byte for byte, into a file named after
// its subject in a directory the user chose. One worker thread per target
// directory; a second export into a directory whose export still runs is
// dropped. Progress goes through a background-work item ((9,36) when it is
// made, (9,37) at the end).
//
// Files are created exclusively: a name that is taken ("Hi.eml") gives the
// next free "Hi(1).eml", "Hi(2).eml", ...; an existing file is never opened
// for writing. A file that cannot be written whole is removed, and an export
// in which any mail was not written ends failed (state 2).

#include <QString>
#include <QVector>

#include <functional>
#include <string>

struct MailExportTask {
    QVector<int> mailIds;  // in the caller's order
    QString directory;
    int workId = -1;
};

namespace MailExport {

// Starts an export for the account's work list; false when it was dropped
// (empty directory, registry busy more than 10 ms, the directory's export
// still running) or the worker could not start.
bool start(int accountId, const QVector<int> &mailIds, const QString &directory);

// The file name of a subject without "(n)" and ".eml": separators, the
// characters :*?"<>| and control characters become "_", and the name is cut
// to 200 bytes on a UTF-8 character boundary.
std::string fileBase(const std::string &subject);

// Waits until no export runs and every finished worker is joined.
void waitAll();

// Tests: called by each worker with its directory before it writes.
void setWorkerGate(std::function<void(const QString &)> gate);

} // namespace MailExport
