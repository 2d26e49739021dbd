#pragma once
// One message as the IMAP engine hands it over or takes it: the server UID,
// size, read and star state and the header text of a fetched message, or the
// whole message text (setMime) of a message to append.

#include <cstdint>
#include <string>

class CcxEmail {
public:
    uint64_t getUID() const { return m_uid; }
    uint64_t getSizeOfMime() const { return m_size; }
    bool getSeen() const { return m_seen; }
    bool getStar() const { return m_star; } // the \Flagged flag
    const std::string &getHeader() const { return m_header; }
    const std::string &getMime() const { return m_mime; }

    void setUID(uint64_t uid) { m_uid = uid; }
    void setSizeOfMime(uint64_t size) { m_size = size; }
    void setSeen(bool seen) { m_seen = seen; }
    void setStar(bool star) { m_star = star; }
    void setHeader(std::string header) { m_header = std::move(header); }
    void setMime(std::string mime) { m_mime = std::move(mime); }
    // The whole message text, handed over (the mail keeps none).
    std::string takeMime() { return std::move(m_mime); }

private:
    uint64_t m_uid = 0;
    uint64_t m_size = 0;
    bool m_seen = false;
    bool m_star = false;
    std::string m_header;
    std::string m_mime;
};
