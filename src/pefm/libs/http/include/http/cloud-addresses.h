#pragma once

// What other cloud clients of the program (the push-notification socket) share with the
// request layer: the host of an account's enterprise gateway and the certificate
// authorities that the transports trust.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringView>

#include <optional>

namespace http {

// The gateway name, a dot and the gateway domain. None for a name that is not one DNS label
// (letters, digits and hyphens): the name comes from the user token, and anything else could
// send the bearer token to a host outside the gateway domain.
std::optional<QString> gatewayHost(QStringView name);

// The authorities of the CA bundle that the settings name; empty means the system's store.
QList<QSslCertificate> configuredCaCertificates();

} // namespace http
