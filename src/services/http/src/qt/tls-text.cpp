/*
 * Turns Qt's TLS objects into readable text. sslConfigurationText() renders each certificate of
 * the peer's chain through certificateText(), which gets the alternative names and the CA flag
 * from the local helpers; sslErrorsText() stands apart and puts names to error codes. The
 * functions work on their arguments alone and keep no state.
 */
#include "tls-text.h"

#include "shared/formatters.h"

#include <QMetaEnum>
#include <QSslCertificateExtension>
#include <QSslCipher>
#include <QVariantMap>

#include <fmt/format.h>

#include <vector>

namespace http::qt {

namespace {

std::string_view verifyModeName(QSslSocket::PeerVerifyMode mode)
{
    switch (mode) {
    case QSslSocket::VerifyNone:
        return "VerifyNone";
    case QSslSocket::QueryPeer:
        return "QueryPeer";
    case QSslSocket::VerifyPeer:
        return "VerifyPeer";
    case QSslSocket::AutoVerifyPeer:
        return "AutoVerifyPeer";
    }
    // Reached only by a value that is none of the modes above; the verify part of the text is then
    // empty.
    return "";
}

bool isCertificateAuthority(const QSslCertificate &certificate)
{
    // The first basicConstraints extension decides. Qt gives its value as a map, and a map without
    // "ca" converts to false, the same answer as for a certificate without the extension.
    for (const QSslCertificateExtension &extension : certificate.extensions()) {
        if (extension.name() == QLatin1String("basicConstraints"))
            return extension.value().toMap().value(QStringLiteral("ca")).toBool();
    }
    return false;
}

std::string alternativeNamesText(const QSslCertificate &certificate)
{
    std::vector<std::string> names;
    const auto alternatives = certificate.subjectAlternativeNames();
    // The map's keys, which tell DNS names from IP addresses, are dropped; only the values are
    // listed.
    for (auto it = alternatives.cbegin(); it != alternatives.cend(); ++it)
        names.push_back(it.value().toStdString());
    if (names.empty())
        return "(SANs: <none>)";
    return fmt::format("(SANs: {})", fmt::join(names, ", "));
}

} // namespace

std::string certificateText(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return "cert(null)";
    return fmt::format("certificate(SN={} {}; CA:{}; issuer={}) ({} .. {})",
                       certificate.subjectDisplayName(), alternativeNamesText(certificate),
                       isCertificateAuthority(certificate), certificate.issuerDisplayName(),
                       certificate.effectiveDate().toString(Qt::ISODate),
                       certificate.expiryDate().toString(Qt::ISODate));
}

std::string sslConfigurationText(const QSslConfiguration &configuration)
{
    if (configuration.isNull())
        return "SSL config: <null>";
    std::vector<std::string> chain;
    const QList<QSslCertificate> certificates = configuration.peerCertificateChain();
    for (const QSslCertificate &certificate : certificates)
        chain.push_back(certificateText(certificate));
    // Before a handshake there is neither cipher nor chain, which reads "cipher=, cert chain (0
    // item(s)): ".
    return fmt::format("SSL config: verify={}, cipher={}, cert chain ({} item(s)): {}",
                       verifyModeName(configuration.peerVerifyMode()),
                       configuration.sessionCipher().name(), chain.size(),
                       fmt::join(chain, " -> "));
}

std::string sslErrorsText(const QList<QSslError> &errors)
{
    const QMetaEnum names = QMetaEnum::fromType<QSslError::SslError>();
    std::vector<std::string> texts;
    for (const QSslError &error : errors) {
        // Null for a code the enum does not know. Null cannot be formatted as a string, so the
        // name is left empty and the error's own text still shows.
        const char *name = names.valueToKey(error.error());
        texts.push_back(fmt::format("QSslError({}: {})", name ? name : "", error.errorString()));
    }
    return fmt::format("{}", fmt::join(texts, ", "));
}

} // namespace http::qt
