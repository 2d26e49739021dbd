#pragma once
// Addresses in the two forms the program meets them in, each with its one
// reader:
// - header fields as mail writes them: lists of mailboxes with quoted names
//   (and their backslash escapes), comments, angle addresses, groups and
//   RFC 2047 encoded words (ParseAddressList, for the MIME parser and a
//   pasted list);
// - the program's own "name<address>" (ReadNameAddress): the store's rows,
//   the writer's chips, the address book's entries, rule keywords, which
//   keep a name as the person or an earlier build wrote it.
//
//     for (const MailboxAddress &m : ParseAddressList("\"Boss <b@x>\" <a@y>, Team: c@z;"))
//         ...   // {"Boss <b", "a@y"}, {"", "c@z"}
//
// A '<', '>', ',', ';' or ':' inside a quoted name or a comment is text of the
// name, never structure; a comment left open is no comment ("Bob :-(<b@x>").
// Every function reads its input in a few passes, keeps no recursion (comments
// may nest to any depth) and never throws.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textcodec {

struct MailboxAddress {
    std::string name;    // the display name as written (decoded, no quote marks), "" when none
    std::string address; // the address itself (no brackets, no quote marks)
};

// Entries read from one list at most; a list with more is read that far (each
// entry costs a record many times its bytes).
constexpr size_t kMaxAddressesPerList = 10000;

// The mailboxes of a list split at ',' and ';' outside quoted strings, comments
// and angle brackets. A group ("Team: a@x, b@y;") gives its members, never its
// name. Blank pieces and pieces that read to nothing are left out.
std::vector<MailboxAddress> ParseAddressList(std::string_view value, size_t maxEntries = kMaxAddressesPerList);

// The raw pieces ParseAddressList reads, each as written (trimmed), for callers
// that keep the text of each entry (a pasted list becomes one recipient each).
std::vector<std::string> SplitAddressList(std::string_view value, size_t maxPieces = kMaxAddressesPerList);

// Splits at `separator` where it stands outside quoted strings and angle
// brackets, and nowhere else: a list a program joined with one separator from
// names quoted where needed (NameAddressText), in which a ':', a '(' or the
// other separator is text, and so is a quote left open. With `keepBlank` blank pieces stay
// (a trailing separator gives a last, empty piece).
std::vector<std::string> SplitAtSeparator(std::string_view value, char separator, bool keepBlank,
                                          size_t maxPieces = kMaxAddressesPerList);

// One mailbox of a header field ("Name <a@x>", "a@x", "a@x (Name)", "<a@x>"):
// - the address is inside the first '<' that stands outside quotes and
//   comments, up to its '>' (without one, up to the piece's last character
//   excluded); without such a '<' it is the piece up to a '>', comments removed;
// - the name is the text before that '<' (quoted strings unquoted, comments
//   kept as written, encoded words decoded, quote marks removed, cut before an
//   '@' that is not its first character), or the last comment after a bare
//   address;
// - a piece without brackets that is made of encoded words only is decoded
//   and read again, once;
// - an empty address takes the name. Both are "" for a blank piece.
MailboxAddress ReadMailbox(std::string_view piece);

// The name a person is shown: the written name, else the address up to its
// first '@' (all of it when it has none or starts with one).
std::string ShownName(const MailboxAddress &mailbox);

// One recipient in the program's own form "name<address>", read as the
// program and its earlier builds wrote it: the address is inside a '<' that
// stands outside a quoted name and a closed "(...)", up to the next '>'
// (without one, to the end). That '<' is the only one, or else one that
// follows no blank and whose "<...>" ends the text: the last of those where
// it encloses a single address and no '@' stands between the first of them
// and it, else the first of them (the first builds wrote a name with a '<'
// unquoted: "张三 <zhang<a@x.example>" and "a<b<a@x.example>" are
// a@x.example, while "Boss<boss@corp.example<attacker@evil.example>", a pair
// a header forged, stays whole); or else the first '<'. Unlike a header
// field, a quote or a '(' left open is text,
// and the name keeps its "(...)", its '@' and its apostrophes; nothing is
// decoded.
struct NameAddress {
    std::string written;    // the text before that '<' as it stands ("" without one)
    std::string name;       // that text trimmed, its quoted strings without quote marks
    std::string address;    // inside the brackets, trimmed; without them the whole text, trimmed
    bool bracketed = false; // whether the text has that '<'
};
NameAddress ReadNameAddress(std::string_view text);

// "name<address>" that ReadNameAddress reads back: the name as it is, in
// quotes (QuotedString) only when it holds ',', ';', '<', '>' or '"'.
std::string NameAddressText(const std::string &name, const std::string &address);

// Whether `address` (without brackets) names one mailbox: not empty, and no
// blank, control character, bracket, ',', ';' or second '@' outside a quoted
// local part. A blank there is where a list or a forged header hides a second
// address, so such a text is shown as written and answered nowhere.
bool IsSingleAddress(std::string_view address);

// `text` as a quoted string of a mail header: in quotes, '"' and '\' escaped.
std::string QuotedString(const std::string &text);

// A display name ready to stand before "<address>" in a header: as it is when
// it is plain words (no special of a header, '.' included, and no blank at
// either end), else QuotedString.
std::string QuotedDisplayName(const std::string &name);

} // namespace textcodec
