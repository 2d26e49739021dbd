#pragma once
// The replay of an account's queued server commands at the start of a
// receive pass: flags, then moves, copies and deletes, then appends of
// drafts and sent mail, then uploads of imported mail. Each step opens its
// own connection, and only when it has a command to carry out; a command that
// succeeded is deleted from the queue, one that failed stays for the next
// pass. A move, copy or delete whose mail the server no longer holds is
// dropped; a dropped or failed one of those is logged, and the person is told
// by a failed work item of the account. On a server without UIDPLUS a
// message is expunged only while no other client's message marked deleted
// shares its folder; until then it stays marked, and a delete stays queued
// for it (a move's source message gets one), which keeps it from coming
// back here and removes it at a later pass. Each step returns 4 when the
// server refused the login, else 0.

class CCMIStorage;
class MailAccount;

int ReplayImapFlagCommands(const MailAccount &account, CCMIStorage *store);
int ReplayImapServerCommands(const MailAccount &account, CCMIStorage *store);
int ReplayImapAppendCommands(const MailAccount &account, CCMIStorage *store);
// Progress goes to the work item `workId`.
int ReplayImapUploadCommands(const MailAccount &account, CCMIStorage *store, int workId);
