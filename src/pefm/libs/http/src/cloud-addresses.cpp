/*
 * Gives clients outside the request layer the same label check and CA bundle that the layer itself
 * uses. Unusable input raises no error: a bad name yields nullopt, and a bundle without
 * certificates yields an empty list.
 */
#include "http/cloud-addresses.h"

#include "ca-bundle.h"
#include "cloud-hosts.h"
#include "http-log.h"

namespace http {

std::optional<QString> gatewayHost(QStringView name)
{
    if (!detail::isDnsLabel(name))
        return std::nullopt;
    return name.toString() + detail::kGatewayDomainSuffix;
}

QList<QSslCertificate> configuredCaCertificates()
{
    const QByteArray bundle = detail::loadConfiguredCaBundle();
    if (bundle.isEmpty())
        return {};
    // Only PEM blocks are read.
    QList<QSslCertificate> certificates = QSslCertificate::fromData(bundle, QSsl::Pem);
    if (certificates.isEmpty())
        LOG_WARNING(detail::lcHttpBackend,
                    "The CA bundle holds no certificate; using the system's store");
    return certificates;
}

} // namespace http
