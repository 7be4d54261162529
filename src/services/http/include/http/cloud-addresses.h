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

struct CloudAddress
{
    QString host;
    // -1: the scheme's own (443).
    int port = -1;
};

// The gateway name, a dot and the gateway domain of the settings. None for a name that is
// not one DNS label (letters, digits and hyphens): the name comes from the user token, and
// anything else could send the bearer token to a host outside the gateway domain.
std::optional<QString> gatewayHost(QStringView name);

// Where the requests and the push socket of a gateway name go: its gateway host on the
// default port, except in the Localhost service environment, where the cloud stand-in on
// this machine serves every name at the address that the settings hold for it. None for a
// name that is not one DNS label, in every environment.
std::optional<CloudAddress> gatewayAddress(QStringView name);

// The cloud stand-in on this machine: the host and port of the setting that names it.
CloudAddress localServiceAddress();

// The authorities of the CA bundle that the settings name; empty means the system's store.
QList<QSslCertificate> configuredCaCertificates();

} // namespace http
