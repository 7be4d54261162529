// The synchroniser program: serves the sync engine as "no.corvantine.sync" at
// "/Synchronizer" on the system bus (the bus named by DBUS_SYSTEM_BUS_ADDRESS when set), for
// the program while SYNC_OUT_OF_PROCESS is set. It reads the program's settings (the cloud's
// address and authority) and ends on SIGTERM or when the bus goes.

#include "synchronizer-service.h"

#include "filesystem/file-system.h"
#include "filesystem/private-files.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // It writes the library's documents as the program does.
    privatefiles::makeCreatedFilesPrivate();
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("corvantine"));
    QCoreApplication::setApplicationName(QStringLiteral("desktop"));
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    registerSynchronizerDbusTypes();
    FileSystem fileSystem;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "synchronizer: no system bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    SynchronizerService service;
    const QString path = QString::fromLatin1(kSynchronizerPath);
    const QString name = QString::fromLatin1(kSynchronizerService);
    if (!bus.registerObject(path, &service)) {
        std::fprintf(stderr, "synchronizer: cannot register %s\n", kSynchronizerPath);
        return 1;
    }
    if (!bus.registerService(name)) {
        std::fprintf(stderr, "synchronizer: cannot own %s: %s\n", kSynchronizerService,
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::fprintf(stdout, "synchronizer: serving %s\n", kSynchronizerService);
    std::fflush(stdout);
    const int status = QCoreApplication::exec();
    bus.unregisterService(name);
    return status;
}
