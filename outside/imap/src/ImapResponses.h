#pragma once
// The engine's own reading of the answers to the commands it pipelines
// (header fetches and the searches and NOOPs around them). libetpan's
// generic parser builds a tree of small allocations for every response and
// compares every token against its whole grammar; a block of 1000 headers
// is read here with one copy of each header and little else.
//
// ResponseReader takes whole responses (a line and the literals it
// announces) from the libetpan stream's buffer, so libetpan's own commands
// before and after find the stream exactly where the last answer ended.
// The parse functions read the few kinds of response these commands bring;
// anything they cannot read is refused, never guessed at.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct _mailstream;

namespace imapwire {

class ResponseReader {
public:
    // `maxLiteral`: the largest literal accepted (the stream's guard
    // refuses larger ones as they are announced; this is a second bound).
    ResponseReader(_mailstream *stream, uint64_t maxLiteral);
    // Hands back to the stream's buffer what was read past the last
    // response.
    ~ResponseReader();
    ResponseReader(const ResponseReader &) = delete;
    ResponseReader &operator=(const ResponseReader &) = delete;

    // Forgets the stream (which is about to be closed): nothing is handed back.
    void detach() { m_stream = nullptr; }

    enum Result { Ok, StreamFailed, Unreadable };
    // The next response as sent, without its last CR LF; each literal is
    // kept as "{n}" CR LF and its n bytes.
    Result next(std::string &response);

private:
    bool more();

    _mailstream *m_stream;
    uint64_t m_maxLiteral;
    std::string m_buffer;
    size_t m_at = 0;
};

// One response, split at its first words.
struct Response {
    enum Kind {
        Tagged,       // tag, status, code, rest (the text)
        Fetch,        // number, rest: the attribute list
        Search,       // rest: the numbers
        Exists,       // number
        Expunge,      // number
        Vanished,     // rest: "(EARLIER) " or nothing, then the UID set
        Bye,          // rest: the text
        Continuation, // "+ ..."
        Other,        // any other untagged response
    };
    Kind kind = Other;
    std::string_view tag;
    std::string status; // OK, NO or BAD, in capitals
    std::string code;   // the response code's atom in capitals, "" when none
    uint64_t number = 0;
    std::string_view rest;
};
// False when the response cannot be read.
bool parseResponse(std::string_view response, Response &out);

// The attributes of a FETCH response this engine asks for.
struct FetchedItems {
    uint64_t number = 0; // the message number of the response (the engine sets it, not parseFetch)
    uint64_t uid = 0;
    uint64_t size = 0;
    bool hasSize = false;
    bool seen = false;
    bool flagged = false;
    bool hasFlags = false;   // a FLAGS attribute
    bool hasSection = false; // a BODY[...] attribute, NIL included
    std::string section;
};
// Reads a FETCH response's attribute list ("(UID 1 FLAGS () ...)");
// attributes not asked for are passed over. False when it cannot be read.
bool parseFetch(std::string_view items, FetchedItems &out);

// Reads a VANISHED response's rest: whether it is EARLIER (expunges before
// now, which leave the numbering as it is) and how many UIDs its set names
// (counted, not expanded). False when it cannot be read.
bool parseVanished(std::string_view rest, bool &earlier, uint64_t &count);

// Appends the numbers of a SEARCH response to `out` (a CONDSTORE
// "(MODSEQ n)" after them is passed over). False when it cannot be read.
bool parseSearch(std::string_view numbers, std::vector<uint64_t> &out);

} // namespace imapwire
