#include "user/credentialstore.h"

#include "user-log.h"

#include "settings/secret-protection.h"
#include "settings/settings-storage.h"

#include <QCoreApplication>
#include <qt6keychain/keychain.h>

namespace pefm::libs::user {

using detail::lcCredentials;

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service))
{
    if (m_service.isEmpty())
        m_service = QCoreApplication::organizationName() + u'/'
            + QCoreApplication::applicationName() + QStringLiteral("/account");
}

pestd::expected<std::optional<QByteArray>, QString> KeychainSecretStore::read(const QString &name)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(name);
    if (auto unreachable = pefm::libs::settings::runKeychainJob(job))
        return pestd::make_unexpected(std::move(*unreachable));
    if (job.error() == QKeychain::NoError)
        return std::optional<QByteArray>(job.binaryData());
    if (job.error() == QKeychain::EntryNotFound)
        return std::optional<QByteArray>();
    return pestd::make_unexpected(job.errorString());
}

pestd::expected<void, QString> KeychainSecretStore::write(const QString &name,
                                                          const QByteArray &bytes)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(name);
    job.setBinaryData(bytes);
    if (auto unreachable = pefm::libs::settings::runKeychainJob(job))
        return pestd::make_unexpected(std::move(*unreachable));
    if (job.error() != QKeychain::NoError)
        return pestd::make_unexpected(job.errorString());
    return {};
}

pestd::expected<void, QString> KeychainSecretStore::remove(const QString &name)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(name);
    if (auto unreachable = pefm::libs::settings::runKeychainJob(job))
        return pestd::make_unexpected(std::move(*unreachable));
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        return pestd::make_unexpected(job.errorString());
    return {};
}

CredentialStore::CredentialStore(std::shared_ptr<pefm::libs::settings::ISettingsStorage> plainStore,
                                 std::unique_ptr<ISecretStore> secrets)
    : m_plain(std::move(plainStore)), m_secrets(std::move(secrets))
{ }

CredentialStore::~CredentialStore() = default;

void CredentialStore::fallBackToMemory(const QString &why)
{
    if (m_unavailable)
        return;
    m_unavailable = true;
    LOG_WARNING(lcCredentials,
                "No protected credential store ({}): the account's tokens are kept in memory for "
                "this session only",
                why);
}

void CredentialStore::removePlain(const QString &name)
{
    if (m_plain->contains(name)) {
        m_plain->remove(name);
        m_plain->sync();
    }
}

std::optional<QByteArray> CredentialStore::read(const QString &name)
{
    std::optional<QByteArray> stored;
    if (m_unavailable) {
        if (const auto it = m_memory.find(name); it != m_memory.end())
            stored = it->second;
    } else if (auto result = m_secrets->read(name)) {
        stored = result.unwrap_as();
    } else {
        fallBackToMemory(result.unwrap_error_as());
    }
    if (stored) {
        // The protected store holds it, so a plain copy of an earlier version has no use left.
        if (!m_unavailable)
            removePlain(name);
        return stored;
    }

    const QByteArray plain = m_plain->value(name).toByteArray();
    if (plain.isEmpty())
        return std::nullopt;
    LOG_INFO(lcCredentials, "Moving {} from the settings store to the credential store", name);
    write(name, plain);
    return plain;
}

void CredentialStore::write(const QString &name, const QByteArray &bytes)
{
    if (!m_unavailable) {
        if (auto result = m_secrets->write(name, bytes); !result)
            fallBackToMemory(result.unwrap_error_as());
    }
    if (m_unavailable) {
        m_memory[name] = bytes;
        return;
    }
    removePlain(name);
}

void CredentialStore::remove(const QString &name)
{
    m_memory.erase(name);
    if (!m_unavailable) {
        if (auto result = m_secrets->remove(name); !result)
            fallBackToMemory(result.unwrap_error_as());
    }
    // A removed entry must not come back from a plain copy at the next start.
    removePlain(name);
}

} // namespace pefm::libs::user
