#pragma once
// One POP3 conversation over libetpan (which parses every answer): connect,
// log in, list with UIDs, retrieve, delete, quit. Used by the job thread of
// one account; cancel through the StreamStatus it was given.

#include "mailnet/NetStream.h"
#include "pop3/cmUserAccount.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct mailpop3;

class Pop3Session {
public:
    explicit Pop3Session(std::shared_ptr<mailnet::StreamStatus> status);
    ~Pop3Session(); // drops the connection without QUIT: the server deletes nothing
    Pop3Session(const Pop3Session &) = delete;
    Pop3Session &operator=(const Pop3Session &) = delete;

    struct Entry {
        unsigned index = 0; // the message number of this session
        uint64_t size = 0;
        std::string uid;
    };

    bool connect(const cmUserAccount::Settings &settings, int timeoutSeconds);
    bool login(const std::string &user, const std::string &password);
    // The messages in server order. UIDs are made safe: a UID that is not
    // 1 to 70 printable characters (RFC 1939) is replaced by a fixed text
    // made from it, so it can be written to lists and files.
    bool list(std::vector<Entry> &entries);
    bool retrieve(unsigned index, std::string &message);
    bool remove(unsigned index);
    bool stat(unsigned &count, uint64_t &bytes);
    bool quit();

    // Why the last call failed, and whether the connection is gone with it.
    const std::string &error() const { return m_error; }
    bool connectionLost() const { return m_lost; }
    // The server refused the user name or password (not a busy mailbox).
    bool credentialsRefused() const { return m_credentials; }
    // connect() failed on the address itself (no such host, no valid port).
    bool addressRejected() const { return m_status->addressRejected(); }

    static std::string safeUid(const std::string &uid);

private:
    bool check(int r, const char *command);
    bool secure();
    void drop(); // closes the connection without QUIT

    std::shared_ptr<mailnet::StreamStatus> m_status;
    mailnet::Endpoint m_endpoint;
    mailpop3 *m_pop3 = nullptr;
    std::string m_error;
    bool m_lost = false;
    bool m_credentials = false;
};
