#pragma once
// The receive pass of an IMAP account (the user's receive command) and the
// timer pass (a timer tick): replay the queued commands (receive pass only),
// map the server's folders into the local tree, then for every folder store
// the headers of the mails above the newest stored UID; afterwards a worker
// downloads the bodies of what was stored. Both run on the pass's thread
// (RunImapPass) and report through a work item. 0 done, -1 failed.

#include <vector>

class MailAccount;
class WorkerStop;

int ImapReceivePass(int accountId, WorkerStop &stop);
int ImapTimerPass(int accountId, WorkerStop &stop);

// A receive pass that may not start (the account's older-mail count is not known yet)
// reports as one that failed at its start: a failed work item, (9,36) then (9,37). -1.
int RefuseImapReceivePass(int accountId);

// Fetches the whole messages of the mails in the background, the last of the
// list first, over one connection. An empty list starts nothing.
void StartImapBodyDownload(const MailAccount &account, const std::vector<unsigned> &mailIds);
