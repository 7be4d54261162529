/*
 * Keys and certificates are made in memory with OpenSSL and handed out as PEM text, so that
 * callers hold no OpenSSL objects. One function builds them all: without an issuer the certificate
 * signs itself, which gives the authority and the self-signed server, and with one it is signed by
 * the authority, whose PEM texts are parsed again for each server.
 */
#include "fakes/test-pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace httptest {

namespace {

struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

constexpr long kDay = 24 * 60 * 60;

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

Key makeKey()
{
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EVP_EC_gen");
    return key;
}

// The context tells OpenSSL whose keys the values refer to: "hash" is computed from the
// certificate's own public key, so that must be set before, and "keyid" is copied from the
// issuer's subject key identifier.
void addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "X509V3_EXT_conf_nid");
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

QByteArray toPem(X509 *certificate)
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate);
    char *data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes are copied before the BIO goes.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

QByteArray toPem(EVP_PKEY *key)
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    // Without a cipher the key is written unencrypted, and a server can load it without a
    // passphrase.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

Certificate readCertificate(const QByteArray &pem)
{
    // The BIO reads the array's memory without copying it, so the text must stay alive until
    // parsing ends.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    return Certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

Key readKey(const QByteArray &pem)
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Issued by `issuer` (itself when null) and signed with `issuerKey` (the subject's own key
// when null).
Identity makeCertificate(const char *commonName, bool authority, long notBefore, long notAfter,
                         X509 *issuer, EVP_PKEY *issuerKey)
{
    // Counts through the whole process, so that no two certificates of one issuer share a serial
    // number.
    static long serial = 1;
    Key key = makeKey();
    Certificate certificate(X509_new());
    X509 *x = certificate.get();
    // The field counts from zero: 2 means X.509 version 3, the one that has extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    // Both limits are offsets in seconds from the current time, negative ones lying in the past.
    X509_gmtime_adj(X509_getm_notBefore(x), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(x), notAfter);
    X509_set_pubkey(x, key.get());
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("http tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509 *issuedBy = issuer ? issuer : x;
    if (authority) {
        addExtension(x, issuedBy, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(x, issuedBy, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(x, issuedBy, NID_subject_key_identifier, "hash");
    } else {
        addExtension(x, issuedBy, NID_basic_constraints, "CA:FALSE");
        addExtension(x, issuedBy, NID_key_usage, "critical,digitalSignature");
        addExtension(x, issuedBy, NID_ext_key_usage, "serverAuth");
        addExtension(x, issuedBy, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        // A self-signed server certificate has no subject key identifier that this extension could
        // refer to.
        if (issuer)
            addExtension(x, issuedBy, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last, because the signature covers all the fields and extensions set above.
    check(X509_sign(x, issuerKey ? issuerKey : key.get(), EVP_sha256()) > 0, "X509_sign");
    return {toPem(x), toPem(key.get())};
}

} // namespace

TestPki::TestPki()
    : m_authority(makeCertificate("http tests CA", true, -kDay, 30 * kDay, nullptr, nullptr))
{ }

Identity TestPki::issueServer(Validity validity) const
{
    long notBefore = -kDay;
    long notAfter = 30 * kDay;
    // Expired ran from three to two days ago, and NotYetValid runs from two to three days ahead,
    // so both miss the present by two days.
    if (validity == Validity::Expired) {
        notBefore = -3 * kDay;
        notAfter = -2 * kDay;
    } else if (validity == Validity::NotYetValid) {
        notBefore = 2 * kDay;
        notAfter = 3 * kDay;
    }
    Certificate issuer = readCertificate(m_authority.certificate);
    Key issuerKey = readKey(m_authority.key);
    return makeCertificate("127.0.0.1", false, notBefore, notAfter, issuer.get(), issuerKey.get());
}

Identity TestPki::selfSigned()
{
    return makeCertificate("127.0.0.1", false, -kDay, 30 * kDay, nullptr, nullptr);
}

} // namespace httptest
