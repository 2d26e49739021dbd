#pragma once
// IMAP mailbox names in the modified UTF-7 of RFC 3501 (5.1.3): the core's
// store path mapping, folder-tree sync and receive passes turn local folder
// names into server names and back with these. Whole paths may pass: "/" is
// printable ASCII and stays as it is. Pure functions, safe on any thread.
//
// Server names are untrusted. Decoding never fails: a run that is not closed
// ends at the first byte outside the base64 alphabet, a surrogate without its
// partner becomes U+FFFD, and bytes that are not UTF-8 are replaced the same
// way. A decoded NUL ends the name, as a C text would.

#include <string>

namespace textcodec {

// The name's UTF-16 units as a server name (a surrogate pair stays a pair).
std::string EncodeImapUtf7(const std::u16string &name);
// A server name as UTF-8.
std::string DecodeImapUtf7(const std::string &bytes);

} // namespace textcodec
