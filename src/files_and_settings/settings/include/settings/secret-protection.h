#pragma once

#include <pestd/expected.h>

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace QKeychain {
class Job;
}

namespace pefm::libs::settings {

// Runs a secret-service job to its end, waiting for it in a local event loop; the job's
// error() tells how it went. Without a session bus to reach the service on, the first job
// that fails speaks for the later ones: each would try to launch a bus again, a fork of the
// whole program, and fail the same way. Those are not run, and the first one's reason is
// returned instead, until a session bus is offered. Without dbus-launch on the path, no job
// is run: each would only find it missing.
std::optional<QString> runKeychainJob(QKeychain::Job &job);

// Protection of secrets for the current user: what comes out of protect can be turned back
// only by the same user, and only under the same context (the name the secret is stored
// under, so a protected value cannot be moved to another key).
class ISecretProtection
{
public:
    virtual ~ISecretProtection() = default;

    virtual pestd::expected<QByteArray, QString> protect(QByteArrayView secret,
                                                         QByteArrayView context)
        = 0;
    virtual pestd::expected<QByteArray, QString> unprotect(QByteArrayView protectedBytes,
                                                           QByteArrayView context)
        = 0;
};

// A random 256-bit key of the current user, kept in the desktop's secret service, and
// AES-256-GCM with it. The key is fetched (or made) on first use and then kept in memory.
// The secret service is asked synchronously: the first call waits for its answer in a local
// event loop.
class KeychainSecretProtection : public ISecretProtection
{
public:
    // The service name under which the key is kept; by default "<organisation>/<application>".
    explicit KeychainSecretProtection(QString service = QString());
    ~KeychainSecretProtection() override;

    pestd::expected<QByteArray, QString> protect(QByteArrayView secret,
                                                 QByteArrayView context) override;
    pestd::expected<QByteArray, QString> unprotect(QByteArrayView protectedBytes,
                                                   QByteArrayView context) override;

private:
    pestd::expected<QByteArray, QString> key(bool createWhenMissing);

    QString m_service;
    QByteArray m_key;
};

// The protection the settings objects use unless they are given another: one per process.
std::shared_ptr<ISecretProtection> defaultSecretProtection();

// The text a secret is stored as: "protected:" followed by the Base64 of the protected bytes.
pestd::expected<QString, QString> protectForStore(ISecretProtection &protection,
                                                  const QString &secret, QAnyStringView context);
// The secret behind a stored text. A text without the "protected:" mark was stored in the
// clear (before protection existed) and is the secret itself.
pestd::expected<QString, QString> revealFromStore(ISecretProtection &protection,
                                                  const QString &stored, QAnyStringView context);
bool isProtectedForm(const QString &stored);

} // namespace pefm::libs::settings
