#pragma once
// A message handed to libcurl as it uploads it, for the tests that send mail
// to the SMTP sink through libcurl: CURLOPT_READFUNCTION is CurlUpload::read,
// CURLOPT_READDATA the CurlUpload.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace testservers {

struct CurlUpload {
    std::string data;
    size_t offset = 0;

    static size_t read(char *buffer, size_t size, size_t count, void *user)
    {
        auto *upload = static_cast<CurlUpload *>(user);
        const size_t n = std::min(size * count, upload->data.size() - upload->offset);
        std::memcpy(buffer, upload->data.data() + upload->offset, n);
        upload->offset += n;
        return n;
    }
};

} // namespace testservers
