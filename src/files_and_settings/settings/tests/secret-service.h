#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace settingstest {

// A D-Bus session of this test process alone, with an unlocked secret service on it, so that
// no test reaches the user's own keyring. The secret service leaves when the bus does.
class PrivateSecretService
{
public:
    PrivateSecretService();
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService &) = delete;
    PrivateSecretService &operator=(const PrivateSecretService &) = delete;

    // Empty when the service is up; otherwise why it is not.
    const QString &error() const { return m_error; }

private:
    bool start();
    bool waitForSecretsOnBus();

    std::unique_ptr<QProcess> m_bus;
    // In the foreground, a child of this process, so that it goes with the test: a daemon
    // that forked itself away outlives the bus.
    std::unique_ptr<QProcess> m_keyring;
    QString m_error;
};

} // namespace settingstest
