#pragma once
// Certificates made for a test: a CA of its own and server certificates it
// signs, valid or expired, for the names a test chooses. PEM texts.

#include "testsupport/TempDir.h"

#include <ctime>
#include <string>
#include <vector>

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

// The certificates every TLS path must treat alike: a valid one of a trusted
// CA for "localhost" and 127.0.0.1, and three it must refuse, each with a
// word of the refusal's text. While it lives, ORVANA_EXTRA_CA_FILE names
// the trusted CA.
class CertificateCases {
public:
    struct Case {
        const char *name;
        KeyPair pair;
        const char *text; // empty: accepted
    };

    CertificateCases();
    ~CertificateCases();
    CertificateCases(const CertificateCases &) = delete;
    CertificateCases &operator=(const CertificateCases &) = delete;

    const std::vector<Case> &cases() const { return m_cases; }

private:
    TempDir m_dir;
    std::vector<Case> m_cases;
};

} // namespace testsupport
