#pragma once
// Records that cross the boundary of the MIME library: filled by the parser
// (and read by the composer) through references, so caller and library build
// them with the same runtime.

#include <string>

// A text and the name of its charset ("UTF-8" for every text the parser converted).
struct stString {
    std::string text;
    std::string charset;
};

struct stAddress {
    std::string name;    // display name, UTF-8
    std::string address; // mailbox@domain
    std::string charset; // "UTF-8" when filled by the parser
};

// One MIME part as the parser lists it; the composer uses it for inline images.
struct stMimePart {
    std::string type;        // type/subtype, or the disposition type as written, or "ATTACHMENT"
    std::string name;        // file name, in `charset`
    std::string content;     // body as written, still in its transfer encoding
    std::string contentId;   // Content-ID with its angle brackets
    std::string disposition; // not filled
    std::string charset;     // charset of `name`
    std::string encoding;    // Content-Transfer-Encoding as written, or empty
    int size = 0;            // bytes of the decoded content
};

// A meeting invitation read from a text/calendar part.
struct stMeetingInfo {
    int start[6] = {0, 0, 0, 0, 0, 0}; // year, month, day, hour, minute, second
    int end[6] = {0, 0, 0, 0, 0, 0};
    std::string location;
    std::string description;
    std::string html;
    int status = 0; // 0 nothing read, 1 the meeting has not ended, 2 it has
};
