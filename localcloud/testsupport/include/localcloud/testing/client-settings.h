#pragma once

// The desktop program's settings of this process pointed at a local cloud: requests that
// name no host then go where the program's own cloud requests go in the Localhost
// environment, to the service, trusting its certificate authority.

#include "localcloud/testing/server.h"

#include <QSettings>
#include <QString>

namespace localcloud::testing {

// These settings, of this process or of a program's settings file, for the service at
// address ("127.0.0.1:port") with its certificate authority's file; a process that did not
// start the service (a child of the test) gets both from the one that did.
inline void pointSettingsAt(QSettings &settings, const QString &address,
                            const QString &authorityPath)
{
    settings.setValue("ServiceEnvironment", "Localhost");
    settings.setValue("Network/LocalhostAddress", address);
    settings.setValue("Network/CaBundle", authorityPath);
    settings.sync();
}

inline void pointSettingsAt(QSettings &settings, const Server &server)
{
    pointSettingsAt(settings, QStringLiteral("127.0.0.1:%1").arg(server.port()),
                    server.certificateAuthorityPath());
}

inline void pointRequestsAt(const Server &server)
{
    QSettings settings;
    pointSettingsAt(settings, server);
}

inline void forgetRequestTarget()
{
    QSettings settings;
    for (const char *key : {"ServiceEnvironment", "Network/LocalhostAddress", "Network/CaBundle"})
        settings.remove(key);
}

} // namespace localcloud::testing
