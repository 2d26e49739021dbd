#pragma once
// Certificates made for a test: a CA of its own and server certificates it
// signs, valid or expired, for the names a test chooses. PEM texts.

#include <ctime>
#include <string>

namespace testsupport {

struct KeyPair {
    std::string certificate; // PEM
    std::string key;         // PEM
};

class TestCertificates {
public:
    // A new CA, named `caName`.
    explicit TestCertificates(const std::string &caName = "Orvana Test CA");

    const std::string &caCertificate() const { return m_ca.certificate; }
    // A server certificate signed by this CA for the DNS name `host` and the
    // address 127.0.0.1, valid from `notBefore` to `notAfter`.
    KeyPair server(const std::string &host, std::time_t notBefore, std::time_t notAfter) const;
    KeyPair server(const std::string &host) const; // valid from yesterday for a year
    KeyPair expiredServer(const std::string &host) const; // ended yesterday

private:
    KeyPair m_ca;
};

} // namespace testsupport
