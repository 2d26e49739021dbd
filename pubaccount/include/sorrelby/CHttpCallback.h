#pragma once
// The callback that keeps everything received (and everything handed over
// for upload) in arrival order; used by the public-account query and CHttpQuest.

#include "sorrelby/libsuit_callback.h"

#include <string>
#include <vector>

class CHttpCallback : public libsuit_callback {
public:
    size_t on_write(void *data, size_t size, size_t count) override;
    size_t on_read(void *data, size_t size, size_t count) override;

    // Every piece received so far, one after the other.
    std::string received() const;
    int receivedLength() const;
    // Every piece handed over for upload so far.
    std::string sent() const;
    int sentLength() const;

private:
    std::vector<std::string> m_received;
    std::vector<std::string> m_sent;
};
