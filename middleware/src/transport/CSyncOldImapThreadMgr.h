#pragma once
// The download of older IMAP mail on request, and the folder the user looks
// at (whose download goes first). Not built yet: a request starts nothing.

class CSyncOldImapThreadMgr {
public:
    // Downloads up to `number` older mails of the folder (-1: all); -1 when
    // nothing is started.
    int syncOld(int folderId, int number);
    void setCurrentFolder(int accountId, int folderId);
};
