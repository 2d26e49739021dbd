#pragma once
// Moving and deleting mails as every road of the core does it (the list's
// move, delete and spam, a folder cleared, the filter rules run by hand):
// the store first; then, for each mail the store changed, one command queued
// for its server, which the account's next replay carries out. The store
// passes over the mails of POP3 accounts, which have nothing on a server.

#include "kelvane/StoreTypes.h"

#include <vector>

namespace mailmoves {

// Moves the mail from folder `from` into `to` in the store; false when it
// stayed. A mail that changed folder is added to `server`: a move onto its
// own folder would only give the server's message a new UID.
bool MoveMail(unsigned mailId, unsigned from, unsigned to, std::vector<unsigned> &server);

// Marks the mail deleted for good (the record stays until its server has
// removed the message); false when the store refused. Marked mails are added
// to `server`.
bool DeleteForGood(unsigned mailId, std::vector<unsigned> &server);

// Queues `type` for the servers of these mails, in one write.
void QueueForServer(const std::vector<unsigned> &mailIds, IMAP_MAIL_EXECUTE_TYPE type);

// The mail left its folder: it leaves the shown list (which is reloaded
// when the mail was not in it) and the GUI is told.
void TakeOffShownList(unsigned mailId);

} // namespace mailmoves
