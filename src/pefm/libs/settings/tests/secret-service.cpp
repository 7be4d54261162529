#include "secret-service.h"

#include <QStandardPaths>

namespace settingstest {

PrivateSecretService::PrivateSecretService()
{
    if (!start())
        m_bus.reset();
}

PrivateSecretService::~PrivateSecretService()
{
    if (m_bus) {
        m_bus->terminate();
        m_bus->waitForFinished(5000);
    }
}

bool PrivateSecretService::start()
{
    const QString busProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyringProgram
        = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (busProgram.isEmpty() || keyringProgram.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon and gnome-keyring-daemon are needed");
        return false;
    }
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bus->start(busProgram, {"--session", "--nofork", "--print-address=1"});
    if (!m_bus->waitForStarted(5000) || !m_bus->waitForReadyRead(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    const QByteArray address = m_bus->readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // The keychain library picks its back-end from the desktop's name; without one it takes
    // the freedesktop secret service.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("KDE_FULL_SESSION");

    // --unlock creates the login keyring with this password when there is none; it returns
    // once the daemon it forked serves the bus.
    QProcess keyring;
    keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keyring.start(keyringProgram, {"--unlock", "--components=secrets"});
    if (!keyring.waitForStarted(5000)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    keyring.write("test-keyring-password");
    keyring.closeWriteChannel();
    if (!keyring.waitForFinished(15000) || keyring.exitCode() != 0) {
        m_error = QStringLiteral("gnome-keyring-daemon did not unlock");
        return false;
    }
    return true;
}

} // namespace settingstest
