/*
 * Makes X.509 certificates with GnuTLS at run time: a self-signed CA for each TestCertificates
 * object, and server certificates signed by it. The CA is kept as PEM text, so server() loads it
 * back into GnuTLS objects for each certificate it signs. The helpers in the anonymous namespace
 * own the GnuTLS handles and fill the fields that both kinds share. CertificateCases uses two such
 * CAs, of which it names one in an environment variable, to pair server certificates with the
 * error text expected for them.
 */
#include "testsupport/TestCertificates.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr std::time_t kDay = 24 * 60 * 60;

// Owns a GnuTLS private key, either new (ECDSA on P-256) or read from PEM. The handle is freed
// with the struct, so other functions are given the raw handle, not a copy of the struct.
struct Key {
    gnutls_x509_privkey_t key = nullptr;
    Key()
    {
        if (gnutls_x509_privkey_init(&key) < 0
            || gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0) < 0)
            throw std::runtime_error("test certificates: no key");
    }
    explicit Key(const std::string &pem)
    {
        // The datum points at the string's own bytes; the casts are needed because its pointer is
        // not const, though the import only reads them.
        const gnutls_datum_t data{reinterpret_cast<unsigned char *>(const_cast<char *>(pem.data())),
                                  static_cast<unsigned>(pem.size())};
        if (gnutls_x509_privkey_init(&key) < 0 || gnutls_x509_privkey_import(key, &data, GNUTLS_X509_FMT_PEM) < 0)
            throw std::runtime_error("test certificates: bad key");
    }
    ~Key() { gnutls_x509_privkey_deinit(key); }
};

struct Certificate {
    gnutls_x509_crt_t crt = nullptr;
    Certificate()
    {
        if (gnutls_x509_crt_init(&crt) < 0)
            throw std::runtime_error("test certificates: no certificate");
    }
    // Delegating first makes the object count as constructed, so the destructor still frees the
    // handle if the import below throws.
    explicit Certificate(const std::string &pem)
        : Certificate()
    {
        const gnutls_datum_t data{reinterpret_cast<unsigned char *>(const_cast<char *>(pem.data())),
                                  static_cast<unsigned>(pem.size())};
        if (gnutls_x509_crt_import(crt, &data, GNUTLS_X509_FMT_PEM) < 0)
            throw std::runtime_error("test certificates: bad certificate");
    }
    ~Certificate() { gnutls_x509_crt_deinit(crt); }
};

// Runs either export: GnuTLS allocates the buffer, its bytes are copied by size, and gnutls_free
// releases it. The two export functions take different handle types, so the callers wrap them in
// lambdas that cast the pointer back; these must capture nothing, or they would not convert to a
// function pointer.
std::string pem(int (*exporter)(void *, gnutls_x509_crt_fmt_t, gnutls_datum_t *), void *object)
{
    gnutls_datum_t out{};
    if (exporter(object, GNUTLS_X509_FMT_PEM, &out) < 0)
        throw std::runtime_error("test certificates: cannot export");
    std::string text(reinterpret_cast<char *>(out.data), out.size);
    gnutls_free(out.data);
    return text;
}

std::string exportCertificate(gnutls_x509_crt_t crt)
{
    return pem([](void *o, gnutls_x509_crt_fmt_t f, gnutls_datum_t *d) {
        return gnutls_x509_crt_export2(static_cast<gnutls_x509_crt_t>(o), f, d);
    },
               crt);
}

std::string exportKey(gnutls_x509_privkey_t key)
{
    return pem([](void *o, gnutls_x509_crt_fmt_t f, gnutls_datum_t *d) {
        return gnutls_x509_privkey_export2(static_cast<gnutls_x509_privkey_t>(o), f, d);
    },
               key);
}

// Must run before the certificate is signed, as the signature covers the fields set here.
void describe(gnutls_x509_crt_t crt, gnutls_x509_privkey_t key, const std::string &name, std::time_t from,
              std::time_t to)
{
    // Shared by all CAs of the process, so that certificates get different serial numbers: the
    // first is 10 00 00 01, the 258th 10 00 01 02. The fixed first byte keeps the number positive
    // and not zero; the low 24 bits of the counter fill the rest.
    static unsigned serial = 1;
    const unsigned char number[4] = {0x10, static_cast<unsigned char>(serial >> 16), static_cast<unsigned char>(serial >> 8),
                                     static_cast<unsigned char>(serial)};
    ++serial;
    if (gnutls_x509_crt_set_version(crt, 3) < 0 || gnutls_x509_crt_set_serial(crt, number, sizeof number) < 0
        || gnutls_x509_crt_set_activation_time(crt, from) < 0 || gnutls_x509_crt_set_expiration_time(crt, to) < 0
        || gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, name.data(), static_cast<unsigned>(name.size())) < 0
        || gnutls_x509_crt_set_key(crt, key) < 0)
        throw std::runtime_error("test certificates: cannot describe " + name);
}

} // namespace

TestCertificates::TestCertificates(const std::string &caName)
{
    Key key;
    Certificate ca;
    const std::time_t now = std::time(nullptr);
    // Valid from a day back, so a clock that is some hours behind accepts it too.
    describe(ca.crt, key.key, caName, now - kDay, now + 3650 * kDay);
    // 1 marks a CA and -1 sets no limit on the path length. Passing the certificate as its own
    // issuer makes it self-signed.
    if (gnutls_x509_crt_set_basic_constraints(ca.crt, 1, -1) < 0
        || gnutls_x509_crt_set_key_usage(ca.crt, GNUTLS_KEY_KEY_CERT_SIGN | GNUTLS_KEY_CRL_SIGN) < 0
        || gnutls_x509_crt_sign2(ca.crt, ca.crt, key.key, GNUTLS_DIG_SHA256, 0) < 0)
        throw std::runtime_error("test certificates: cannot make the CA");
    m_ca = {exportCertificate(ca.crt), exportKey(key.key)};
}

KeyPair TestCertificates::server(const std::string &host, std::time_t notBefore, std::time_t notAfter) const
{
    Key caKey(m_ca.key);
    Certificate ca(m_ca.certificate);
    Key key;
    Certificate crt;
    describe(crt.crt, key.key, host, notBefore, notAfter);
    const unsigned char loopback[4] = {127, 0, 0, 1};
    if (gnutls_x509_crt_set_basic_constraints(crt.crt, 0, -1) < 0
        || gnutls_x509_crt_set_key_usage(crt.crt, GNUTLS_KEY_DIGITAL_SIGNATURE) < 0
        || gnutls_x509_crt_set_key_purpose_oid(crt.crt, GNUTLS_KP_TLS_WWW_SERVER, 0) < 0
        || gnutls_x509_crt_set_subject_alt_name(crt.crt, GNUTLS_SAN_DNSNAME, host.data(), static_cast<unsigned>(host.size()),
                                                GNUTLS_FSAN_SET) < 0
        || gnutls_x509_crt_set_subject_alt_name(crt.crt, GNUTLS_SAN_IPADDRESS, loopback, sizeof loopback, GNUTLS_FSAN_APPEND) < 0
        || gnutls_x509_crt_sign2(crt.crt, ca.crt, caKey.key, GNUTLS_DIG_SHA256, 0) < 0)
        throw std::runtime_error("test certificates: cannot make a certificate for " + host);
    return {exportCertificate(crt.crt), exportKey(key.key)};
}

KeyPair TestCertificates::server(const std::string &host) const
{
    const std::time_t now = std::time(nullptr);
    return server(host, now - kDay, now + 365 * kDay);
}

KeyPair TestCertificates::expiredServer(const std::string &host) const
{
    const std::time_t now = std::time(nullptr);
    // A span of 29 days that ended yesterday.
    return server(host, now - 30 * kDay, now - kDay);
}

CertificateCases::CertificateCases()
{
    const TestCertificates trusted;
    const TestCertificates other("Another CA");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the variable names it.
    std::ofstream(m_dir.file("ca.pem")) << trusted.caCertificate();
    // Only the first CA is in the file, which is why the second one's certificate is expected to
    // fail by its issuer. The 1 replaces a value set before.
    setenv("ORVANA_EXTRA_CA_FILE", m_dir.file("ca.pem").c_str(), 1);
    m_cases = {{"valid", trusted.server("localhost"), ""},
               {"another CA", other.server("localhost"), "issuer is unknown"},
               {"another host", trusted.server("mail.example.test"), "does not match"},
               {"expired", trusted.expiredServer("localhost"), "expired"}};
}

CertificateCases::~CertificateCases()
{
    // Runs before the members are destroyed, m_dir with them.
    unsetenv("ORVANA_EXTRA_CA_FILE");
}

} // namespace testsupport
