#pragma once
// The IMAP refresh of the folder the mail list shows: one refresh thread per
// folder, started when the folder becomes the shown one. The mail-list facade
// owns one manager. Until the refresh threads exist this least manager only
// remembers the folder it was given last.

class CReadImapThreadMgr {
public:
    CReadImapThreadMgr() = default;
    virtual ~CReadImapThreadMgr() = default;
    CReadImapThreadMgr(const CReadImapThreadMgr &) = delete;
    CReadImapThreadMgr &operator=(const CReadImapThreadMgr &) = delete;

    // Nothing when the folder is the one given last; otherwise remembers it
    // and starts the folder's refresh when its account is an IMAP account.
    // Always 0.
    int setCurrentFolder(int folderId)
    {
        m_current = folderId;
        return 0;
    }

private:
    int m_current = 0;
};
