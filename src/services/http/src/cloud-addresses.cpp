/*
 * Turns a gateway name or the localhost setting into the address to connect to, and parses the
 * configured CA bundle into certificates. For a gateway the name is checked and joined to the
 * domain, and the result gives way to the local service in the Localhost environment.
 */
#include "http/cloud-addresses.h"

#include "ca-bundle.h"
#include "cloud-hosts.h"
#include "http-log.h"

#include "settings/settings.h"

namespace http {

std::optional<QString> gatewayHost(QStringView name)
{
    // A name that is not a single label is refused, so "a.b" gives nullopt instead of a host one
    // level deeper.
    if (!detail::isDnsLabel(name))
        return std::nullopt;
    return name.toString() + u'.' + pefm::libs::settings::gatewayDomain();
}

std::optional<CloudAddress> gatewayAddress(QStringView name)
{
    // The name is checked before the environment, so an invalid one is refused under Localhost
    // too.
    std::optional<QString> host = gatewayHost(name);
    if (!host)
        return std::nullopt;
    // The stand-in cannot be reached under the gateway domain: no name server of this
    // machine resolves it, and it does not listen on 443.
    if (readServiceEnvironment() == Settings::Localhost)
        return localServiceAddress();
    return CloudAddress {std::move(*host)};
}

CloudAddress localServiceAddress()
{
    const QString local = pefm::libs::settings::localhostServiceAddress();
    const qsizetype colon = local.lastIndexOf(QLatin1Char(':'));
    bool isPort = false;
    // In "localhost:8080" the last colon is at 9, which gives host "localhost" and port 8080.
    // "localhost" and "localhost:" have no number after a colon and are kept whole.
    const int port = colon < 0 ? -1 : local.mid(colon + 1).toInt(&isPort);
    if (!isPort)
        return CloudAddress {local};
    return CloudAddress {local.left(colon), port};
}

QList<QSslCertificate> configuredCaCertificates()
{
    const QByteArray bundle = detail::loadConfiguredCaBundle();
    if (bundle.isEmpty())
        return {};
    QList<QSslCertificate> certificates = QSslCertificate::fromData(bundle, QSsl::Pem);
    if (certificates.isEmpty())
        LOG_WARNING(detail::lcHttpBackend,
                    "The CA bundle holds no certificate; using the system's store");
    return certificates;
}

} // namespace http
