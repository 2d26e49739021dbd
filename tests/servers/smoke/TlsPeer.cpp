/*
 * Lets a test decide for itself whether the server at the other end of a libetpan stream is the
 * expected one. peerChain() copies the certificates out of the stream as DER bytes, and
 * verifyPeer() loads them into GnuTLS and checks them against one CA file and a host name. The
 * verdict is a string: empty means accepted, anything else is the reason for refusal. The two
 * small structs free the GnuTLS handles on every way out.
 */
#include "TlsPeer.h"

#include <libetpan/libetpan.h>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <memory>

namespace smoke {

namespace {

// The 1 makes GnuTLS free the loaded CA certificates together with the list.
struct TrustList {
    gnutls_x509_trust_list_t list = nullptr;
    ~TrustList()
    {
        if (list)
            gnutls_x509_trust_list_deinit(list, 1);
    }
};

struct Certificates {
    std::vector<gnutls_x509_crt_t> list;
    ~Certificates()
    {
        for (gnutls_x509_crt_t c : list)
            gnutls_x509_crt_deinit(c);
    }
};

} // namespace

std::vector<std::string> peerChain(mailstream *stream)
{
    std::vector<std::string> chain;
    std::unique_ptr<carray, decltype(&mailstream_certificate_chain_free)> certs(
        mailstream_get_certificate_chain(stream), &mailstream_certificate_chain_free);
    if (!certs)
        return chain;
    for (unsigned i = 0; i < carray_count(certs.get()); ++i) {
        // DER is binary and may hold zero bytes, so the length has to be passed along.
        const auto *der = static_cast<const MMAPString *>(carray_get(certs.get(), i));
        chain.emplace_back(der->str, der->len);
    }
    return chain;
}

std::string verifyPeer(const std::vector<std::string> &chain, const std::string &caFile, const std::string &hostName)
{
    if (chain.empty())
        return "no certificate";
    TrustList trust;
    if (gnutls_x509_trust_list_init(&trust.list, 0) < 0)
        return "no trust list";
    // The call returns how many certificates it added, so 0, a file without any, counts as failure
    // just as a negative error code does.
    if (gnutls_x509_trust_list_add_trust_file(trust.list, caFile.c_str(), nullptr, GNUTLS_X509_FMT_PEM, 0, 0) <= 0)
        return "no CA certificate in " + caFile;

    Certificates certs;
    for (const std::string &der : chain) {
        gnutls_x509_crt_t cert = nullptr;
        if (gnutls_x509_crt_init(&cert) < 0)
            return "out of memory";
        // Stored before the import, so that the destructor frees the handle even when the import
        // fails.
        certs.list.push_back(cert);
        const gnutls_datum_t datum{reinterpret_cast<unsigned char *>(const_cast<char *>(der.data())),
                                   static_cast<unsigned>(der.size())};
        if (gnutls_x509_crt_import(cert, &datum, GNUTLS_X509_FMT_DER) < 0)
            return "unreadable certificate";
    }

    gnutls_typed_vdata_st name{};
    name.type = GNUTLS_DT_DNS_HOSTNAME;
    name.data = reinterpret_cast<unsigned char *>(const_cast<char *>(hostName.c_str()));
    unsigned status = 0;
    // Two results need checking: rc tells whether the check could be carried out, status what it
    // found. A bad certificate can leave rc at 0 with bits set in status.
    const int rc = gnutls_x509_trust_list_verify_crt2(trust.list, certs.list.data(),
                                                      static_cast<unsigned>(certs.list.size()), &name, 1, 0,
                                                      &status, nullptr);
    if (rc < 0)
        return gnutls_strerror(rc);
    if (status == 0)
        return {};
    gnutls_datum_t text{};
    // GnuTLS allocates the text, so it is copied and then released with gnutls_free().
    gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0);
    std::string reason(reinterpret_cast<const char *>(text.data), text.size);
    gnutls_free(text.data);
    return reason.empty() ? "not trusted" : reason;
}

} // namespace smoke
