// File names of exported mails.

#include "mail/EmlFileName.h"

#include "textcodec/TextHelpers.h"

#include <cstring>

// Cleans a copy of the subject first, then shortens it if needed.
std::string EmlFileStem(const std::string &subject)
{
    enum { kMaxStemBytes = 200 };
    std::string stem = subject;
    textcodec::SanitizeFileName(stem);
    // Without the cast, UTF-8 bytes from 0x80 up could be negative and turn into "_".
    for (char &c : stem)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (stem.size() > kMaxStemBytes) {
        stem.resize(kMaxStemBytes);
        textcodec::TruncateUtf8(&stem[0], stem.size());
        // NUL bytes are already "_", so strlen stops only at the cut.
        stem.resize(std::strlen(stem.c_str()));
    }
    return stem;
}
