/*
 * Keeps the bytes handed over by a transfer as a list of chunks in arrival order and joins them
 * only when asked. Nothing here empties the lists, so the answers of successive requests run
 * together.
 */
#include "sorrelby/CHttpCallback.h"

namespace {

std::string joined(const std::vector<std::string> &chunks)
{
    std::string all;
    for (const std::string &c : chunks)
        all += c;
    return all;
}

int totalLength(const std::vector<std::string> &chunks)
{
    size_t n = 0;
    for (const std::string &c : chunks)
        n += c.size();
    return static_cast<int>(n);
}

} // namespace

size_t CHttpCallback::on_write(void *data, size_t size, size_t count)
{
    const size_t n = size * count;
    m_received.emplace_back(static_cast<const char *>(data), n);
    // Returning fewer bytes than were offered makes libcurl fail the transfer as a write error.
    return n;
}

size_t CHttpCallback::on_read(void *data, size_t size, size_t count)
{
    const size_t n = size * count;
    m_sent.emplace_back(static_cast<const char *>(data), n);
    return n;
}

std::string CHttpCallback::received() const
{
    return joined(m_received);
}

int CHttpCallback::receivedLength() const
{
    return totalLength(m_received);
}

std::string CHttpCallback::sent() const
{
    return joined(m_sent);
}

int CHttpCallback::sentLength() const
{
    return totalLength(m_sent);
}
