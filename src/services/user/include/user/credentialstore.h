#pragma once

// The account's secrets ("devicetoken", "UserToken") in the user's protected store. Values
// that earlier versions kept in plain form in the settings store are taken over once and
// removed from there. Without a protected store the entries live in memory for this session
// only: never in the clear on disk.

#include "pestd/expected.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace pefm::libs::settings {
class ISettingsStorage;
}

namespace pefm::libs::user {

// The protected store proper. Errors mean the store cannot be used at all.
class ISecretStore
{
public:
    virtual ~ISecretStore() = default;

    // None when the entry is absent.
    virtual pestd::expected<std::optional<QByteArray>, QString> read(const QString &name) = 0;
    virtual pestd::expected<void, QString> write(const QString &name, const QByteArray &bytes) = 0;
    // Succeeds for an absent entry.
    virtual pestd::expected<void, QString> remove(const QString &name) = 0;
};

// The desktop's secret service. Each call waits for the service's answer in a local event loop.
class KeychainSecretStore : public ISecretStore
{
public:
    // By default "<organisation>/<application>/account".
    explicit KeychainSecretStore(QString service = QString());

    pestd::expected<std::optional<QByteArray>, QString> read(const QString &name) override;
    pestd::expected<void, QString> write(const QString &name, const QByteArray &bytes) override;
    pestd::expected<void, QString> remove(const QString &name) override;

private:
    QString m_service;
};

class CredentialStore
{
public:
    static constexpr const char *kDeviceToken = "devicetoken";
    static constexpr const char *kUserToken = "UserToken";

    // The plain store holds what earlier versions left.
    CredentialStore(std::shared_ptr<pefm::libs::settings::ISettingsStorage> plainStore,
                    std::unique_ptr<ISecretStore> secrets);
    ~CredentialStore();

    std::optional<QByteArray> read(const QString &name);
    void write(const QString &name, const QByteArray &bytes);
    void remove(const QString &name);

    // False once the protected store failed; the entries then stay in memory only.
    bool isProtected() const { return !m_unavailable; }

private:
    void fallBackToMemory(const QString &why);
    void removePlain(const QString &name);

    std::shared_ptr<pefm::libs::settings::ISettingsStorage> m_plain;
    std::unique_ptr<ISecretStore> m_secrets;
    bool m_unavailable = false;
    std::map<QString, QByteArray> m_memory;
};

} // namespace pefm::libs::user
