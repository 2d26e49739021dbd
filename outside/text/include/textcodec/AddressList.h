#pragma once
// Address fields as mail writes them: lists of mailboxes with quoted names
// (and their backslash escapes), comments, angle addresses, groups and RFC 2047
// encoded words. The one reader of addresses for the MIME parser, the address
// helpers of base and the writer's recipient fields, so that a name, an address
// or a list is split the same way wherever it is read.
//
//     for (const MailboxAddress &m : ParseAddressList("\"Boss <b@x>\" <a@y>, Team: c@z;"))
//         ...   // {"Boss <b", "a@y"}, {"", "c@z"}
//
// A '<', '>', ',', ';' or ':' inside a quoted name or a comment is text of the
// name, never structure. Every function reads its input once, keeps no
// recursion (comments may nest to any depth) and never throws.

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
// names quoted where needed (QuotedDisplayName), in which a ':', a '(' or the
// other separator is text. With `keepBlank` blank pieces stay
// (a trailing separator gives a last, empty piece).
std::vector<std::string> SplitAtSeparator(std::string_view value, char separator, bool keepBlank,
                                          size_t maxPieces = kMaxAddressesPerList);

// One mailbox ("Name <a@x>", "a@x", "a@x (Name)", "<a@x>") of one piece:
// - the address is inside the first '<' that stands outside quotes and
//   comments, up to its '>' (without one, up to the piece's last character
//   excluded); without such a '<' it is the piece up to a '>', comments removed;
// - the name is the text before that '<' (quoted strings unquoted, comments
//   left out, encoded words decoded, quote marks removed, cut before an '@'
//   that is not its first character), or the last comment after a bare address;
// - a piece without brackets that is made of encoded words only is decoded
//   and read again, once;
// - an empty address takes the name. Both are "" for a blank piece.
MailboxAddress ReadMailbox(std::string_view piece);

// The name a person is shown: the written name, else the address up to its
// first '@' (all of it when it has none or starts with one).
std::string ShownName(const MailboxAddress &mailbox);

// `text` as a quoted string of a mail header: in quotes, '"' and '\' escaped.
std::string QuotedString(const std::string &text);

// A display name ready to stand before "<address>", in a header or in the
// program's own "name<address>": as it is when it is plain words (no special
// of a header, '.' included, and no blank at either end), else QuotedString.
std::string QuotedDisplayName(const std::string &name);

} // namespace textcodec
