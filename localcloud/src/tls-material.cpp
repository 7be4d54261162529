/*
 * Settles the two certificate pairs on disk, then loads them. loadOrCreateTlsMaterial deals with
 * the authority first, since the server certificate is signed by it; where the authority changes,
 * the server certificate is removed, and the later check for a missing file issues a new one.
 * OpenSSL makes and signs the certificates and Qt reads the finished files back, so the files are
 * what the steps share. A failure to make or write a certificate ends the call with a message.
 */
#include "tls-material.h"

#include "localcloud-log.h"
#include "secret-files.h"

#include "filesystem/file-system.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace localcloud {

namespace {

// The free function is part of the type, so the deleter holds no state, and an early return frees
// whatever was made so far.
template<typename T, void (*Free)(T *)>
struct OpenSslDeleter
{
    void operator()(T *pointer) const { Free(pointer); }
};
using PrivateKey = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, OpenSslDeleter<BIO, BIO_free_all>>;
using BigNumber = std::unique_ptr<BIGNUM, OpenSslDeleter<BIGNUM, BN_free>>;
using Extension
    = std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION, X509_EXTENSION_free>>;

// Short enough that a key that leaks stops working soon; renewal on start keeps a data folder
// working across them.
constexpr long AuthorityValidityDays = 365;
constexpr long ServerValidityDays = 90;
// What a certificate has left when the service renews it on start.
constexpr long RenewalDays = 30;
// The authority's common name, which also ends up in the issuer field of what it signs. Clients
// match an issuer by name as well as by key, so after a renewal under another name the certificate
// they already hold would no longer vouch for new server certificates.
constexpr const char *AuthorityName = "localcloud certificate authority";
// An authority that leaks can vouch for nothing but this machine's own loopback names.
constexpr const char *AuthorityNameConstraints
    = "critical,permitted;DNS:localhost,permitted;IP:127.0.0.1/255.255.255.255,"
      "permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";

PrivateKey makeKey()
{
    return PrivateKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

QByteArray bioContents(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

QByteArray keyPem(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr))
        return {};
    return bioContents(bio.get());
}

QByteArray certificatePem(X509 *certificate)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_X509(bio.get(), certificate))
        return {};
    return bioContents(bio.get());
}

PrivateKey readKey(const QByteArray &pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return PrivateKey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                          : nullptr);
}

// Takes the first certificate of the text and ignores what follows: from the server's file, a
// chain of two, that is the server's own.
Certificate readCertificate(const QByteArray &pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return Certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

bool addExtension(X509 *certificate, X509V3_CTX *context, int nid, const char *value)
{
    Extension extension(X509V3_EXT_conf_nid(nullptr, context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

// A certificate for the subject key, signed by the issuer (itself when no issuer is given).
Certificate makeCertificate(EVP_PKEY *subjectKey, const char *commonName, bool authority,
                            X509 *issuer, EVP_PKEY *issuerKey, time_t now)
{
    const long days = authority ? AuthorityValidityDays : ServerValidityDays;
    Certificate certificate(X509_new());
    BigNumber serial(BN_new());
    // The serial is random, with 127 bits at most, so it stays positive and fits in 16 bytes; a
    // renewed authority, with the name and key of the one before, still differs from it by serial.
    // Both dates count from `now`, not from the clock: a server certificate made at noon is valid
    // from 11:00 and ends 90 days after that noon.
    if (!certificate || !serial || !X509_set_version(certificate.get(), X509_VERSION_3)
        || !BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY)
        || !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get()))
        // An hour back, for clocks that differ a little.
        || !X509_time_adj_ex(X509_getm_notBefore(certificate.get()), 0, -3600, &now)
        || !X509_time_adj_ex(X509_getm_notAfter(certificate.get()), int(days), 0, &now)
        || !X509_set_pubkey(certificate.get(), subjectKey)) {
        return nullptr;
    }
    X509_NAME *subject = X509_get_subject_name(certificate.get());
    const auto text
        = [](const char *value) { return reinterpret_cast<const unsigned char *>(value); };
    // The issuer name comes after both subject entries because it is copied: a self-signed
    // authority would otherwise carry an unfinished issuer name that does not match its own
    // subject.
    if (!X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8, text("localcloud"), -1, -1, 0)
        || !X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, text(commonName), -1, -1, 0)
        || !X509_set_issuer_name(certificate.get(),
                                 issuer ? X509_get_subject_name(issuer) : subject)) {
        return nullptr;
    }
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context tells the extensions whose keys to use: "hash" is computed from the subject's
    // public key, already set above, and "keyid:always" copies the issuer's key identifier, which
    // is why the authority gets one of its own.
    X509V3_set_ctx(&context, issuer ? issuer : certificate.get(), certificate.get(), nullptr,
                   nullptr, 0);
    // The path length of 0 lets the authority sign server certificates but no further authority.
    // Marking an extension critical makes a client that does not understand it refuse the
    // certificate instead of overlooking the limit.
    const bool extended = authority
        ? addExtension(certificate.get(), &context, NID_basic_constraints,
                       "critical,CA:TRUE,pathlen:0")
            && addExtension(certificate.get(), &context, NID_key_usage,
                            "critical,keyCertSign,cRLSign")
            && addExtension(certificate.get(), &context, NID_name_constraints,
                            AuthorityNameConstraints)
            && addExtension(certificate.get(), &context, NID_subject_key_identifier, "hash")
        : addExtension(certificate.get(), &context, NID_basic_constraints, "critical,CA:FALSE")
            && addExtension(certificate.get(), &context, NID_key_usage, "critical,digitalSignature")
            && addExtension(certificate.get(), &context, NID_ext_key_usage, "serverAuth")
            && addExtension(certificate.get(), &context, NID_subject_alt_name, ServerAltNames)
            && addExtension(certificate.get(), &context, NID_subject_key_identifier, "hash")
            && addExtension(certificate.get(), &context, NID_authority_key_identifier,
                            "keyid:always");
    // Signed last, since the signature covers everything set before; without an issuer key the
    // subject key signs, which makes the authority self-signed.
    if (!extended
        || !X509_sign(certificate.get(), issuerKey ? issuerKey : subjectKey, EVP_sha256()))
        return nullptr;
    return certificate;
}

pestd::expected<void, QString> writePublicFile(FileSystem &fileSystem, const QString &path,
                                               const QByteArray &data)
{
    if (fileSystem.durableReplace(path, data, {.readBack = true}) != pefs::ReplaceResult::Replaced)
        return pestd::unexpected(QStringLiteral("cannot write %1").arg(path));
    return {};
}

// A new server certificate from the authority's files.
pestd::expected<void, QString> issueServerCertificate(FileSystem &fileSystem, const TlsFiles &files,
                                                      time_t now)
{
    // Read from the files and not passed in, so the authority that signs is the one now on disk,
    // even when the caller has only just written it.
    const Certificate authority = readCertificate(fileSystem.readFile(files.authority, 1 << 20));
    const PrivateKey authorityKey = readKey(fileSystem.readFile(files.authorityKey, 1 << 20));
    if (!authority || !authorityKey)
        return pestd::unexpected(
            QStringLiteral("cannot read the certificate authority in %1").arg(files.authority));
    // Each server certificate gets a key of its own, renewals included. Clients trust the
    // authority and not this key, so it can change.
    const PrivateKey key = makeKey();
    const Certificate server = key
        ? makeCertificate(key.get(), "localhost", false, authority.get(), authorityKey.get(), now)
        : nullptr;
    if (!server)
        return pestd::unexpected(QStringLiteral("cannot make a server certificate"));
    // The key first: a certificate without its key would be read as damaged.
    if (auto written = writePrivateFile(fileSystem, files.serverKey, keyPem(key.get())); !written)
        return written;
    // The chain that the server presents: its own certificate, then the authority's.
    if (auto written
        = writePublicFile(fileSystem, files.server,
                          certificatePem(server.get()) + certificatePem(authority.get()));
        !written) {
        return written;
    }
    LOG_INFO(lcLocalCloud, "made a new server certificate in {}", files.server);
    return {};
}

// A new authority with a new key, or (renewing) the authority's certificate again for its own
// key: clients that hold the one before still trust what the key signs, up to that one's end.
pestd::expected<void, QString> writeAuthority(FileSystem &fileSystem, const TlsFiles &files,
                                              time_t now, bool renewing)
{
    const PrivateKey key
        = renewing ? readKey(fileSystem.readFile(files.authorityKey, 1 << 20)) : makeKey();
    const Certificate authority
        = key ? makeCertificate(key.get(), AuthorityName, true, nullptr, nullptr, now) : nullptr;
    if (!authority)
        return pestd::unexpected(
            QStringLiteral("cannot make the certificate authority in %1").arg(files.authority));
    if (!renewing) {
        if (auto written = writePrivateFile(fileSystem, files.authorityKey, keyPem(key.get()));
            !written)
            return written;
    }
    if (auto written
        = writePublicFile(fileSystem, files.authority, certificatePem(authority.get()));
        !written) {
        return written;
    }
    LOG_INFO(lcLocalCloud, "{} the certificate authority in {}", renewing ? "renewed" : "made",
             files.authority);
    return {};
}

bool endsSoon(X509 *certificate, time_t now)
{
    // The bound is inclusive: a server certificate of 90 days is renewed by a start from day 60
    // on, an authority of 365 days from day 335. X509_cmp_time returns 0 for a date it cannot
    // read, so such a certificate counts as ending too.
    time_t limit = now + RenewalDays * 24 * 3600;
    return X509_cmp_time(X509_get0_notAfter(certificate), &limit) <= 0;
}

// Made by an earlier version: ten years long and bound to no names.
bool isUnconstrainedAuthority(X509 *authority)
{
    return X509_get_ext_by_NID(authority, NID_name_constraints, -1) < 0;
}

} // namespace

TlsFiles TlsFiles::in(const QString &dataFolder)
{
    // The message about damaged files in loadOrCreateTlsMaterial spells out ca.pem and ca-key.pem,
    // so it has to change together with these names.
    const QDir folder(dataFolder);
    return {folder.filePath("ca.pem"), folder.filePath("ca-key.pem"), folder.filePath("server.pem"),
            folder.filePath("server-key.pem")};
}

pestd::expected<TlsMaterial, QString>
loadOrCreateTlsMaterial(FileSystem &fileSystem, const TlsFiles &files, const QDateTime &now)
{
    const time_t seconds = time_t(now.toSecsSinceEpoch());
    const bool hasAuthority = fileSystem.exists(files.authority);
    if (hasAuthority != fileSystem.exists(files.authorityKey)) {
        return pestd::unexpected(
            QStringLiteral("%1 and %2 must both exist or both be missing; remove the other "
                           "to make a new certificate authority")
                .arg(files.authority, files.authorityKey));
    }
    // An authority that exists but cannot be parsed takes neither branch: it is left as it is,
    // neither replaced nor renewed.
    if (!hasAuthority) {
        if (auto created = writeAuthority(fileSystem, files, seconds, false); !created)
            return pestd::unexpected(created.unwrap_error_as());
        // A server certificate of an earlier authority is no use any more.
        fileSystem.remove(files.server);
        fileSystem.remove(files.serverKey);
    } else if (const Certificate authority
               = readCertificate(fileSystem.readFile(files.authority, 1 << 20));
               authority
               && (endsSoon(authority.get(), seconds)
                   || isUnconstrainedAuthority(authority.get()))) {
        // Here the old server key may stay: without its certificate a new pair is issued, and that
        // overwrites the key.
        if (auto renewed = writeAuthority(fileSystem, files, seconds, true); !renewed)
            return pestd::unexpected(renewed.unwrap_error_as());
        // The chain it presents names the authority: the server certificate goes with it.
        fileSystem.remove(files.server);
    }
    // A damaged one is reported below rather than replaced.
    const Certificate server = fileSystem.exists(files.server)
        ? readCertificate(fileSystem.readFile(files.server, 1 << 20))
        : nullptr;
    // One missing file is enough, because a key cannot be recovered from its certificate. A first
    // start cut off after writing the key is mended here too: the certificate is missing, so both
    // are made again. A certificate that is there but unreadable leaves `server` null and does not
    // count as ending.
    if (!fileSystem.exists(files.server) || !fileSystem.exists(files.serverKey)
        || (server && endsSoon(server.get(), seconds))) {
        if (auto issued = issueServerCertificate(fileSystem, files, seconds); !issued)
            return pestd::unexpected(issued.unwrap_error_as());
    }
    // Done for existing files too, as their permissions may have changed since they were made. A
    // failure is only logged and the certificates are still loaded.
    for (const QString &key : {files.authorityKey, files.serverKey}) {
        if (!restrictToOwner(key))
            LOG_WARNING(lcLocalCloud, "cannot restrict the permissions of {}", key);
    }

    TlsMaterial material;
    const QList<QSslCertificate> authority
        = QSslCertificate::fromData(fileSystem.readFile(files.authority, 1 << 20));
    const QList<QSslCertificate> chain
        = QSslCertificate::fromData(fileSystem.readFile(files.server, 1 << 20));
    // Has to name the algorithm that makeKey uses; a key of another kind comes out null and is
    // reported as damage.
    material.serverKey = QSslKey(fileSystem.readFile(files.serverKey, 1 << 20), QSsl::Ec);
    // The authority's file holds exactly one certificate, while the chain is written with two, the
    // server's own in front. Past this check both lists have a first element.
    if (authority.size() != 1 || chain.isEmpty() || material.serverKey.isNull()) {
        return pestd::unexpected(
            QStringLiteral("the certificates in %1 are damaged; remove ca.pem and ca-key.pem "
                           "to make new ones")
                .arg(QFileInfo(files.authority).absolutePath()));
    }
    material.authority = authority.front();
    material.server = chain.front();
    return material;
}

} // namespace localcloud
