#pragma once

// The desktop program's settings of this process pointed at a local cloud: requests that
// name no host then go where the program's own cloud requests go in the Localhost
// environment, to the service, trusting its certificate authority.

#include "localcloud/testing/server.h"

#include <QSettings>
#include <QString>

namespace localcloud::testing {

// These settings, of this process or of a program's settings file.
inline void pointSettingsAt(QSettings &settings, const Server &server)
{
    settings.setValue("ServiceEnvironment", "Localhost");
    settings.setValue("Network/LocalhostAddress",
                      QStringLiteral("127.0.0.1:%1").arg(server.port()));
    settings.setValue("Network/CaBundle", server.certificateAuthorityPath());
    settings.sync();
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
