#pragma once
// Certificate checks for the smoke tests' libetpan connections: libetpan
// accepts any server certificate, so the tests check the chain themselves.

#include <string>
#include <vector>

struct _mailstream;

namespace smoke {

// The server's certificate chain (DER, server first) of a TLS stream; empty when not TLS.
std::vector<std::string> peerChain(_mailstream *stream);
// Empty when <chain> leads to a certificate of <caFile> and names <hostName>; else why not.
std::string verifyPeer(const std::vector<std::string> &chain, const std::string &caFile, const std::string &hostName);

} // namespace smoke
