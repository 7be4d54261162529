/*
 * Checks how the account settings load their three-state switches from the plain settings file,
 * write changes back, and treat the stored tokens when a migration is applied. The tests build
 * their settings over the fixture's file and a keychain service named after the running test.
 * Settings built later in the same test therefore see what earlier ones left, so the table-driven
 * tests reset the keys they depend on in each row.
 */
#include "user/settings.h"

#include "secret-stores.h"

#include <gtest/gtest.h>

namespace {

using pefm::libs::user::CredentialStore;
using State = pefm::libs::user::Settings::State;

class UserSettingsTest : public usertest::CredentialFixture
{
protected:
    std::unique_ptr<pefm::libs::user::Settings> make()
    {
        // The settings and the credential store share the one `plain` object, so a test can
        // inspect stored values without going through the settings.
        auto credentials = std::make_shared<CredentialStore>(plain, keychain());
        return std::make_unique<pefm::libs::user::Settings>(plain, credentials);
    }
};

TEST_F(UserSettingsTest, startsFromTheStoredValues)
{
    struct Row
    {
        const char *name;
        QVariant stored;
        State expected;
    };
    // An invalid QVariant stands for a missing key. Text follows QVariant's bool conversion:
    // empty, "0" and "false" in any case are false, and other text such as "maybe" is true.
    const Row rows[] = {
        {"absent", QVariant(), State::unset},    {"true", true, State::enabled},
        {"text true", "true", State::enabled},   {"text FALSE", "FALSE", State::disabled},
        {"text 0", "0", State::disabled},        {"empty text", "", State::disabled},
        {"other text", "maybe", State::enabled},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        plain->remove("Auth/automaticMigrate");
        if (row.stored.isValid())
            plain->setValue("Auth/automaticMigrate", row.stored);
        // Built only after the key is in place, because the row tests what construction loads.
        const auto settings = make();
        EXPECT_EQ(settings->automaticMigrate.value(), row.expected);
        EXPECT_EQ(settings->oAuthPreview.value(), State::unset);
        EXPECT_FALSE(plain->contains("Experimental/OAuthPreview"));
    }
}

TEST_F(UserSettingsTest, writesEveryChangeBack)
{
    const auto settings = make();
    settings->automaticMigrate.setValue(State::enabled);
    EXPECT_EQ(plain->value("Auth/automaticMigrate"), QVariant(true));
    settings->automaticMigrate.setValue(State::disabled);
    EXPECT_EQ(plain->value("Auth/automaticMigrate").toBool(), false);
    settings->automaticMigrate.setValue(State::unset);
    // Unset is stored as a missing key, not as false, so the next start can tell it from disabled.
    EXPECT_FALSE(plain->contains("Auth/automaticMigrate"));
}

TEST_F(UserSettingsTest, migrationFollowsTheSwitchesAndTheDeviceToken)
{
    struct Row
    {
        const char *name;
        bool paired;
        State automatic;
        State preview;
        State expectedPreview;
        State expectedNotifier;
        bool tokensKept;
    };
    const Row rows[] = {
        {"not paired", false, State::enabled, State::enabled, State::enabled, State::unset, true},
        {"automatic", true, State::enabled, State::disabled, State::enabled, State::unset, true},
        {"manual", true, State::unset, State::enabled, State::enabled, State::enabled, false},
        {"nothing", true, State::disabled, State::unset, State::unset, State::unset, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto settings = make();
        // The file and the keychain outlive the row, so each input is set again; otherwise the
        // device token of "automatic" would still be there for a later unpaired row.
        settings->manualMigrationNotifier.setValue(State::unset);
        settings->automaticMigrate.setValue(row.automatic);
        settings->oAuthPreview.setValue(row.preview);
        settings->credentials().remove(CredentialStore::kDeviceToken);
        settings->credentials().write(CredentialStore::kUserToken, "user");
        if (row.paired)
            settings->credentials().write(CredentialStore::kDeviceToken, "device");
        settings->applyMigration();
        EXPECT_EQ(settings->oAuthPreview.value(), row.expectedPreview);
        EXPECT_EQ(settings->manualMigrationNotifier.value(), row.expectedNotifier);
        EXPECT_EQ(settings->credentials().read(CredentialStore::kUserToken).has_value(),
                  row.tokensKept);
        // The device token is empty if it was never written or if the migration dropped it:
        // "manual" is paired but keeps no tokens, so empty is expected.
        EXPECT_EQ(settings->deviceToken().isEmpty(), !row.paired || !row.tokensKept);
    }
}

} // namespace
