#pragma once

// A clean home folder whose program talks to the test's local cloud.

#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/server.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace windowtest {

// The program's settings file in the home folder, pointing the program at the local cloud.
inline void pointAtCloud(const QString &home, const localcloud::testing::Server &cloud)
{
    QSettings settings(home + QStringLiteral("/xdg_config_home/corvantine/desktop.conf"),
                       QSettings::IniFormat);
    localcloud::testing::pointSettingsAt(settings, cloud);
}

// The secret service keeps its keyring in this process's data folder: a test that runs after
// another in the same process would find the account of the one before. Made before the
// secret service starts.
struct FreshKeyring
{
    FreshKeyring()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
             + QStringLiteral("/keyrings"))
            .removeRecursively();
    }
};

} // namespace windowtest
