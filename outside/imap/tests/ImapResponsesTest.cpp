// The engine's own reading of pipelined answers: whole responses taken from
// a stream whatever its reads cut them into, what follows them left on the
// stream, and the FETCH and SEARCH parse against odd and hostile text.

#include "ImapResponses.h"

#include <libetpan/libetpan.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using imapwire::FetchedItems;
using imapwire::Response;
using imapwire::ResponseReader;

// A libetpan stream over one end of a socket pair whose buffer holds only
// `bufferSize` bytes, so every response is cut at many places.
class TinyStream {
public:
    // Makes a connected socket pair and hands m_fds[0] to libetpan, so that descriptor belongs to
    // the stream from then on. m_fds[1] stays with this class and plays the server.
    explicit TinyStream(size_t bufferSize)
    {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds) != 0)
            throw std::runtime_error("no socket pair");
        stream = mailstream_new(mailstream_low_socket_open(m_fds[0]), bufferSize);
    }
    ~TinyStream()
    {
        // The writer uses m_fds[1] until it finishes, so it is joined before that descriptor is
        // closed. Destroying a std::thread that is still joinable would end the program.
        if (m_writer.joinable())
            m_writer.join();
        mailstream_close(stream); // closes m_fds[0]
        ::close(m_fds[1]);
    }
    // Sends `bytes` from the server's end, then closes it.
    void serve(std::string bytes)
    {
        // Writing on a thread of its own lets the test read meanwhile, so text larger than the
        // socket's buffer does not block the only thread. The shutdown at the end gives the reader
        // an end of stream once it has taken every byte.
        m_writer = std::thread([this, bytes = std::move(bytes)] {
            size_t done = 0;
            while (done < bytes.size()) {
                // write may take only part of what is left, so each round goes on from `done`.
                const ssize_t n = ::write(m_fds[1], bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            ::shutdown(m_fds[1], SHUT_WR);
        });
    }

    // Owned here and closed in the destructor; the readers in the tests only borrow it and must
    // not outlive this object.
    mailstream *stream = nullptr;

private:
    int m_fds[2] = {-1, -1};
    // Not joinable until serve() runs, which is why the destructor asks first.
    std::thread m_writer;
};

// Builds one FETCH response, with the UID doubling as the message number. The literal's count must
// equal the header's bytes exactly: for UID 1 the header is "Subject: x", "X-N: 1" and an empty
// line, each with CR LF, so 12 + 8 + 2 gives {22}.
std::string fetchOf(unsigned uid, const std::string &header)
{
    return "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) + " RFC822.SIZE 99 FLAGS (\\Seen) BODY[HEADER] {"
           + std::to_string(header.size()) + "}\r\n" + header + ")\r\n";
}

TEST(ImapResponses, WholeResponsesComeOutOfAnyCutAndTheRestStaysOnTheStream)
{
    std::string sent;
    std::vector<std::string> headers;
    for (unsigned uid = 1; uid <= 300; ++uid) {
        // Lengths that put every kind of boundary somewhere: inside the
        // literal's announcement, inside the literal, at its CR LF.
        headers.push_back("Subject: " + std::string(uid % 37, 'x') + "\r\nX-N: " + std::to_string(uid) + "\r\n\r\n");
        sent += fetchOf(uid, headers.back());
    }
    // The tagged line ends the answer; the two lines after it stand for what a later command would
    // read.
    sent += "7 OK done\r\n* 1 EXISTS\r\n8 OK next\r\n";
    // No FETCH response here fits in 7 or 64 bytes, so each is put together from several reads.
    // 4096 bytes hold many at once, so the reader must also stop at the right place.
    for (size_t buffer : {7, 64, 4096}) {
        SCOPED_TRACE(buffer);
        TinyStream tiny(buffer);
        tiny.serve(sent);
        std::string response;
        {
            // This reader is destroyed before the next one is made, so anything it had read ahead
            // and kept for itself would be lost and the checks after the block would fail.
            ResponseReader reader(tiny.stream, 1 << 20);
            for (unsigned uid = 1; uid <= 300; ++uid) {
                ASSERT_EQ(reader.next(response), ResponseReader::Ok);
                Response r;
                ASSERT_TRUE(imapwire::parseResponse(response, r)) << response;
                ASSERT_EQ(r.kind, Response::Fetch);
                FetchedItems m;
                ASSERT_TRUE(imapwire::parseFetch(r.rest, m)) << response;
                EXPECT_EQ(m.uid, uid);
                // Equality with the header as sent shows that the CR LFs inside the literal are
                // kept and that the closing parenthesis is not taken into it.
                EXPECT_EQ(m.section, headers[uid - 1]);
            }
            ASSERT_EQ(reader.next(response), ResponseReader::Ok);
            EXPECT_EQ(response, "7 OK done");
        }
        // The next reader (or libetpan) finds the stream where the answer ended.
        ResponseReader after(tiny.stream, 1 << 20);
        ASSERT_EQ(after.next(response), ResponseReader::Ok);
        EXPECT_EQ(response, "* 1 EXISTS");
        ASSERT_EQ(after.next(response), ResponseReader::Ok);
        EXPECT_EQ(response, "8 OK next");
        // The end of the stream is told as StreamFailed, apart from Unreadable, which stands for
        // an answer that cannot be accepted.
        EXPECT_EQ(after.next(response), ResponseReader::StreamFailed) << "the server closed";
    }
}

TEST(ImapResponses, ALiteralAboveTheBoundOrCutShortIsNoResponse)
{
    {
        TinyStream tiny(64);
        // 2000 is above the reader's bound of 1000 and only three bytes follow. Unreadable rather
        // than StreamFailed shows that the announcement alone is enough to refuse it, without
        // reading on to the end of the stream.
        tiny.serve("* 1 FETCH (UID 1 BODY[HEADER] {2000}\r\nabc");
        ResponseReader reader(tiny.stream, 1000);
        std::string response;
        EXPECT_EQ(reader.next(response), ResponseReader::Unreadable);
    }
    TinyStream tiny(64);
    // Here 100 is within the bound, but the stream ends after three of those bytes.
    tiny.serve("* 1 FETCH (UID 1 BODY[HEADER] {100}\r\nabc");
    ResponseReader reader(tiny.stream, 1000);
    std::string response;
    EXPECT_EQ(reader.next(response), ResponseReader::StreamFailed);
}

TEST(ImapResponses, FetchAttributesAreReadAndTheRestPassedOver)
{
    const struct {
        const char *name;
        std::string items;
        // Zero where the answer gave no UID, as for the empty list.
        uint64_t uid;
        // `hasSection` tells a header that came empty from one that did not come: NIL gives true
        // with an empty section, a list without BODY gives false.
        bool seen, flagged, hasSection;
        std::string section;
    } cases[] = {
        {"header literal", "(UID 7 RFC822.SIZE 12 FLAGS (\\Seen \\Flagged) BODY[HEADER] {5}\r\nA: b\n)", 7, true, true,
         true, "A: b\n"},
        {"flags in any case, others kept apart", "(FLAGS (\\SEEN $Junk \\flagged \\Recent) UID 8)", 8, true, true,
         false, ""},
        {"quoted header with escapes", "(UID 9 BODY[HEADER] \"S: \\\"x\\\\\")", 9, false, false, true, "S: \"x\\"},
        {"NIL header", "(UID 10 BODY[HEADER] NIL)", 10, false, false, true, ""},
        {"unasked attributes passed over",
         "(MODSEQ (12) UID 11 INTERNALDATE \"07-Oct-2024 10:00:00 +0800\" ENVELOPE (NIL \"s\" ((NIL NIL \"a\" \"b\")) NIL) "
         "BODY[HEADER.FIELDS (FROM TO)]<0> {3}\r\nabc X-GM-LABELS (\"\\\\Inbox\" {2}\r\nab))",
         11, false, false, true, "abc"},
        {"empty list", "()", 0, false, false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so nothing read in the case before can make this one pass.
        FetchedItems m;
        ASSERT_TRUE(imapwire::parseFetch(c.items, m));
        EXPECT_EQ(m.uid, c.uid);
        EXPECT_EQ(m.seen, c.seen);
        EXPECT_EQ(m.flagged, c.flagged);
        EXPECT_EQ(m.hasSection, c.hasSection);
        EXPECT_EQ(m.section, c.section);
    }
    // Each breaks one rule of the syntax or a limit. The {30} literal has only four bytes after
    // it, and 4294967296 is 2^32, one more than a UID can be. The NUL is appended as a character
    // because a plain literal would be cut there when made into a string.
    const std::pair<const char *, std::string> unreadable[] = {
        {"unbalanced", "(UID 1 BODY[HEADER] {3}\r\nabc"},
        {"literal longer than the answer", "(UID 1 BODY[HEADER] {30}\r\nabc)"},
        {"UID not a number", "(UID x)"},
        {"UID beyond 32 bits", "(UID 4294967296)"},
        {"NUL in a quoted string", std::string("(UID 1 BODY[HEADER] \"a") + '\0' + "b\")"},
        {"line break in a quoted string", "(UID 1 BODY[HEADER] \"a\r\nb\")"},
        {"bad escape", "(UID 1 BODY[HEADER] \"a\\b\")"},
        {"section never closed", "(UID 1 BODY[HEADER {3}\r\nabc)"},
        {"text after the list", "(UID 1) junk"},
        {"no list", "UID 1"},
        {"lists nested beyond reason", "(X " + std::string(100, '(') + std::string(100, ')') + ")"},
    };
    for (const auto &[name, items] : unreadable) {
        SCOPED_TRACE(name);
        FetchedItems m;
        EXPECT_FALSE(imapwire::parseFetch(items, m));
    }
}

TEST(ImapResponses, ResponsesAreToldApart)
{
    const struct {
        std::string text;
        Response::Kind kind;
        // Zero for a response that does not begin with a number. It is kept even where the kind is
        // Other, as for RECENT.
        uint64_t number;
        // `rest` keeps the bracketed code that `code` repeats without its brackets. `status` comes
        // out in capitals ("no" gives "NO"), and both `status` and `code` stay empty for untagged
        // responses, even for "* OK [UIDVALIDITY 7] ok".
        std::string rest, status, code;
    } cases[] = {
        {"* 12 FETCH (UID 1)", Response::Fetch, 12, "(UID 1)", "", ""},
        {"* 3 exists", Response::Exists, 3, "", "", ""},
        {"* 2 EXPUNGE", Response::Expunge, 2, "", "", ""},
        {"* 4 RECENT", Response::Other, 4, "", "", ""},
        {"* SEARCH 1 5 9", Response::Search, 0, "1 5 9", "", ""},
        {"* SEARCH", Response::Search, 0, "", "", ""},
        {"* BYE shutting down", Response::Bye, 0, "shutting down", "", ""},
        {"* VANISHED 4:6,9", Response::Vanished, 0, "4:6,9", "", ""},
        {"* vanished (EARLIER) 3", Response::Vanished, 0, "(EARLIER) 3", "", ""},
        {"* OK [UIDVALIDITY 7] ok", Response::Other, 0, "[UIDVALIDITY 7] ok", "", ""},
        {"+ go on", Response::Continuation, 0, "", "", ""},
        {"12 OK done", Response::Tagged, 0, "done", "OK", ""},
        {"13 no [TRYCREATE] no such folder", Response::Tagged, 0, "[TRYCREATE] no such folder", "NO", "TRYCREATE"},
        {"14 BAD [PARSE]", Response::Tagged, 0, "[PARSE]", "BAD", "PARSE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Response r;
        ASSERT_TRUE(imapwire::parseResponse(c.text, r));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.rest, c.rest);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.code, c.code);
    }
    // A tag needs a known status after it, and a star needs more than a bare number.
    for (const char *unreadable : {"15 MAYBE", "this is not IMAP", "*", "* 12", ""}) {
        SCOPED_TRACE(unreadable);
        Response r;
        EXPECT_FALSE(imapwire::parseResponse(unreadable, r));
    }
}

TEST(ImapResponses, SearchNumbers)
{
    std::vector<uint64_t> numbers;
    // 4294967295 is the highest number allowed, and the MODSEQ group at the end is accepted
    // without adding to the numbers.
    EXPECT_TRUE(imapwire::parseSearch("1 5 4294967295 (MODSEQ 917)", numbers));
    EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 5, 4294967295u}));
    // Zero and 2^32 lie just outside the range, numbers are parted by exactly one space, and
    // nothing may follow the MODSEQ group.
    for (const char *bad : {"1 x", "0", "4294967296", "1  2", "1 (MODSEQ 9) 3"}) {
        SCOPED_TRACE(bad);
        // Only the refusal is checked; what the vector holds after a failure is left open.
        std::vector<uint64_t> ignored;
        EXPECT_FALSE(imapwire::parseSearch(bad, ignored));
    }
}

// A VANISHED answer tells how many messages went (its set counted, ranges
// either way round, never expanded) and whether it speaks of earlier ones.
TEST(ImapResponses, VanishedCounts)
{
    // A range counts both its ends: 4:6,9 is 3 + 1 = 4, and 6:4 is 3 like 4:6.
    const struct {
        const char *rest;
        bool earlier;
        uint64_t count;
    } cases[] = {
        {"7", false, 1},
        {"4:6,9", false, 4},
        {"6:4", false, 3},
        {"(EARLIER) 1:4294967295", true, 4294967295u},
        {"(earlier) 2,3", true, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rest);
        // Starts as the opposite of what is expected, so the case passes only if parseVanished
        // sets it both ways.
        bool earlier = !c.earlier;
        uint64_t count = 0;
        ASSERT_TRUE(imapwire::parseVanished(c.rest, earlier, count));
        EXPECT_EQ(earlier, c.earlier);
        EXPECT_EQ(count, c.count);
    }
    // The set may not be empty, even after (EARLIER), nor end in a comma or colon. A star is
    // refused too, as it gives no number to count to.
    for (const char *bad : {"", "0", "4294967296", "1,", "1:", "(LATER) 1", "(EARLIER)", "2 3", "1:*"}) {
        SCOPED_TRACE(bad);
        bool earlier = false;
        uint64_t count = 0;
        EXPECT_FALSE(imapwire::parseVanished(bad, earlier, count));
    }
}

} // namespace
