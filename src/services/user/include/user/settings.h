#pragma once

// The account library's switches about the move from the paired-device login to the newer
// sign-in, each mirrored in the settings store as soon as it changes, and the credential
// store that keeps the account's tokens.

#include "pestd/property.h"

#include "shared/enum-names.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

namespace pefm::libs::settings {
class ISettingsStorage;
}

namespace pefm::libs::user {

class CredentialStore;

class Settings
{
public:
    // Stored as the boolean true, the boolean false, or no key at all.
#define QZ_USER_SETTINGS_STATES(X) X(enabled, 0) X(disabled, 1) X(unset, 2)
    enum class State : std::int32_t { enabled = 0, disabled = 1, unset = 2 };
    QZ_ENUM_NAMES_IN_CLASS(State, QZ_USER_SETTINGS_STATES)
#undef QZ_USER_SETTINGS_STATES

    Settings(std::shared_ptr<pefm::libs::settings::ISettingsStorage> storage,
             std::shared_ptr<CredentialStore> credentials);
    ~Settings();

    void clearWebappLogin();
    // The stored device token as text; empty when there is none.
    QString deviceToken() const;
    void applyMigration();

    CredentialStore &credentials() const
    {
        return *m_credentials;
    }

    pestd::property<State> automaticMigrate {State::unset};
    pestd::property<State> manualMigrationNotifier {State::unset};
    pestd::property<State> oAuthPreview {State::unset};

private:
    void initialize(pestd::property<State> &property, std::string_view key);

    std::shared_ptr<pefm::libs::settings::ISettingsStorage> m_storage;
    std::shared_ptr<CredentialStore> m_credentials;
};

// Over the program's own settings store and the desktop's secret service.
std::shared_ptr<Settings> createSettings();

} // namespace pefm::libs::user
