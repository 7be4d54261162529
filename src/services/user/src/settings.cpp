#include "user/settings.h"

#include "user-log.h"

#include "user/credentialstore.h"

#include "settings/settings-storage.h"

#include "shared/enum-format.h"

namespace pefm::libs::user {

using detail::lcUserSettings;

Settings::Settings(std::shared_ptr<pefm::libs::settings::ISettingsStorage> storage,
                   std::shared_ptr<CredentialStore> credentials)
    : m_storage(std::move(storage)), m_credentials(std::move(credentials))
{
    initialize(manualMigrationNotifier, "Auth/manualMigrationNotifier");
    initialize(oAuthPreview, "Experimental/OAuthPreview");
    initialize(automaticMigrate, "Auth/automaticMigrate");
}

Settings::~Settings() = default;

void Settings::initialize(pestd::property<State> &property, std::string_view key)
{
    const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    if (m_storage->contains(name)) {
        const State state
            = m_storage->value(name, false).toBool() ? State::enabled : State::disabled;
        property.setValue(state);
        LOG_DEBUG(lcUserSettings, "Initializing setting {} with", state);
    } else {
        LOG_DEBUG(lcUserSettings, "Setting {} does not exist, initializing with unset", name);
        property.setValue(State::unset);
    }
    property.subscribe([storage = m_storage, name](const State &state) {
        LOG_DEBUG(lcUserSettings, "Setting {} to {}", name, state);
        switch (state) {
        case State::enabled:
            storage->setValue(name, true);
            break;
        case State::disabled:
            storage->setValue(name, false);
            break;
        case State::unset:
            storage->remove(name);
            break;
        }
        storage->sync();
    });
}

void Settings::clearWebappLogin()
{
    LOG_DEBUG(lcUserSettings, "Clearing webapp login data");
    m_credentials->remove(QString::fromLatin1(CredentialStore::kUserToken));
    m_credentials->remove(QString::fromLatin1(CredentialStore::kDeviceToken));
}

QString Settings::deviceToken() const
{
    return QString::fromUtf8(m_credentials->read(QString::fromLatin1(CredentialStore::kDeviceToken))
                                 .value_or(QByteArray()));
}

void Settings::applyMigration()
{
    const QString token = deviceToken();
    if (automaticMigrate.value() == State::enabled && !token.isEmpty()) {
        oAuthPreview.setValue(State::enabled);
        return;
    }
    if (automaticMigrate.value() != State::enabled && oAuthPreview.value() == State::enabled
        && !token.isEmpty()) {
        manualMigrationNotifier.setValue(State::enabled);
        clearWebappLogin();
    }
}

std::shared_ptr<Settings> createSettings()
{
    auto storage = std::make_shared<pefm::libs::settings::DefaultSettingsStorage>();
    auto credentials
        = std::make_shared<CredentialStore>(storage, std::make_unique<KeychainSecretStore>());
    return std::make_shared<Settings>(storage, std::move(credentials));
}

} // namespace pefm::libs::user
