/*
 * Tells from the environment and the file system whether a D-Bus session bus is offered or
 * dbus-launch could start one, without connecting to it.
 */
#include "shared/session-bus.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

bool sessionBusOffered()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool sessionBusOutOfReach()
{
    return !sessionBusOffered()
        && QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty();
}
