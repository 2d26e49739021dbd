#pragma once
// The whole messages of stored IMAP headers, fetched and stored a batch at a
// time: one UID FETCH per batch of one folder, then CCMIStorage::storeBodies
// (one sync and one commit per batch). Used by the body downloads after a
// receive pass and by the older-mail body workers.

#include <cstddef>
#include <vector>

class CcxSocketImap;
class WorkerStop;

// Most mails, and most bytes by their stored sizes, asked in one batch (a
// single larger mail goes alone).
constexpr size_t kBodyBatchMails = 200;
constexpr unsigned long long kBodyBatchBytes = 4ull << 20;

// Fetches and stores the bodies of `mailIds` over `imap` (logged in),
// selecting their folders as needed (`selected`: the folder selected on
// `imap`, 0 for none; kept up to date). Mails whose folder or UID cannot be
// read, whose folder cannot be selected, or that the server no longer has are
// passed over. Returns 0 when every mail was tried, with `mailIds` empty;
// when the connection is lost or the stop comes, CcxImapConnectionLost or -1
// with the mails not yet tried left in `mailIds`, first the batch that failed.
int FetchImapBodies(CcxSocketImap &imap, std::vector<unsigned> &mailIds, unsigned &selected, const WorkerStop &stop);
