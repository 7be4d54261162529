/*
 * Brings up a D-Bus daemon and a keyring daemon as children of the test process and takes them
 * down again. The bus has to come first, because its printed address goes into the environment
 * that the keyring, dbus-send and the keychain library read. Start-up ends only when the secrets
 * name has an owner on the bus. On failure a reason is left in the error text and both processes
 * are dropped.
 */
#include "secret-service.h"

#include "testsupport/helper-process.h"

#include <QStandardPaths>

namespace settingstest {

PrivateSecretService::PrivateSecretService()
{
    if (!start()) {
        // The keyring is a client of the bus, so it goes first, here and in the destructor.
        m_keyring.reset();
        m_bus.reset();
    }
}

PrivateSecretService::~PrivateSecretService()
{
    // Both pointers are null after a failed start, so there is nothing to stop then.
    if (m_keyring) {
        m_keyring->terminate();
        m_keyring->waitForFinished(5000);
    }
    if (m_bus) {
        m_bus->terminate();
        m_bus->waitForFinished(5000);
    }
}

bool PrivateSecretService::waitForSecretsOnBus()
{
    const QString sender = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    // At most 100 rounds with a pause of up to 100 ms each, so about ten seconds plus the time
    // dbus-send takes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A keyring that has exited will not claim the name any more, so waiting on would be
        // pointless.
        if (m_keyring->state() != QProcess::Running)
            return false;
        QProcess ask;
        qztest::tieToTest(ask);
        ask.start(sender,
                  {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                   "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                   "string:org.freedesktop.secrets"});
        if (ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true"))
            return true;
        // Serves as the pause between rounds, and ends early if the keyring exits.
        m_keyring->waitForFinished(100);
    }
    return false;
}

bool PrivateSecretService::start()
{
    const QString busProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyringProgram
        = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (busProgram.isEmpty() || keyringProgram.isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty()) {
        m_error = QStringLiteral("dbus-daemon, dbus-send and gnome-keyring-daemon are needed");
        return false;
    }
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    qztest::tieToTest(*m_bus);
    // Without forking, the daemon stays a child that can be terminated. The address goes to
    // descriptor 1, where readLine() picks it up.
    m_bus->start(busProgram, {"--session", "--nofork", "--print-address=1"});
    if (!m_bus->waitForStarted(5000) || !m_bus->waitForReadyRead(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    const QByteArray address = m_bus->readLine().trimmed();
    // Must be set before the keyring starts, since a child gets its environment when it is
    // launched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // The keychain library picks its back-end from the desktop's name; without one it takes
    // the freedesktop secret service.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("KDE_FULL_SESSION");

    // --unlock creates the login keyring with the password read from standard input when
    // there is none.
    m_keyring = std::make_unique<QProcess>();
    m_keyring->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    qztest::tieToTest(*m_keyring);
    m_keyring->start(keyringProgram, {"--foreground", "--unlock", "--components=secrets"});
    if (!m_keyring->waitForStarted(5000)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    m_keyring->write("test-keyring-password");
    // The end of input marks the end of the password, which is sent without a newline.
    m_keyring->closeWriteChannel();
    if (!waitForSecretsOnBus()) {
        m_error = QStringLiteral("gnome-keyring-daemon did not serve the bus");
        return false;
    }
    return true;
}

} // namespace settingstest
