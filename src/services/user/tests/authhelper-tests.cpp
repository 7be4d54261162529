#include "user/authhelper.h"

#include "user/credentialstore.h"
#include "user/settings.h"

#include "secret-stores.h"

#include "shared/enum-format.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pefm::libs::user::AuthHelper;
using pefm::libs::user::Condition;
using pefm::libs::user::LoginPartial;
using State = pefm::libs::user::Settings::State;

class AuthHelperTest : public testing::Test
{
protected:
    AuthHelperTest()
        : plain(std::make_shared<pefm::libs::settings::DefaultSettingsStorage>(
            folder.filePath("settings.ini"), QSettings::IniFormat)),
          settings(plain,
                   std::make_shared<pefm::libs::user::CredentialStore>(
                       plain, std::make_unique<usertest::NoSecretStore>()))
    { }

    QTemporaryDir folder;
    std::shared_ptr<pefm::libs::settings::ISettingsStorage> plain;
    pefm::libs::user::Settings settings;
};

TEST_F(AuthHelperTest, theRestartNudgeFollowsTheMigrationSwitches)
{
    struct Row
    {
        State automaticMigrate;
        State oAuthPreview;
        bool nudge;
    };
    const Row rows[] = {
        {State::enabled, State::unset, true},      {State::enabled, State::disabled, true},
        {State::enabled, State::enabled, false},   {State::unset, State::unset, false},
        {State::disabled, State::disabled, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(fmt::format("{} {}", row.automaticMigrate, row.oAuthPreview));
        settings.automaticMigrate.setValue(row.automaticMigrate);
        settings.oAuthPreview.setValue(row.oAuthPreview);
        AuthHelper helper(settings);
        EXPECT_EQ(helper.nudgeRestartForMigrate(), row.nudge);
        EXPECT_EQ(helper.oAuthEnabled(), row.oAuthPreview == State::enabled);
    }
}

TEST_F(AuthHelperTest, enablingThePreviewAnnouncesItBeforeTheNudgeGoes)
{
    settings.automaticMigrate.setValue(State::enabled);
    AuthHelper helper(settings);
    ASSERT_TRUE(helper.nudgeRestartForMigrate());
    std::vector<std::string> seen;
    QObject::connect(&helper, &AuthHelper::oAuthEnabledChanged, [&] { seen.push_back("oAuth"); });
    QObject::connect(&helper, &AuthHelper::nudgeRestartForMigrateChanged,
                     [&] { seen.push_back("restart"); });
    settings.oAuthPreview.setValue(State::enabled);
    EXPECT_EQ(seen, (std::vector<std::string> {"oAuth", "restart"}));
    EXPECT_FALSE(helper.nudgeRestartForMigrate());
    // Between disabled and unset the answer stays the same, yet it is announced.
    seen.clear();
    settings.oAuthPreview.setValue(State::disabled);
    settings.oAuthPreview.setValue(State::unset);
    EXPECT_EQ(seen, (std::vector<std::string> {"oAuth", "restart", "oAuth"}));
}

TEST_F(AuthHelperTest, aLoginStatusClearsTheNudgesItAnswers)
{
    struct Row
    {
        const char *name;
        pefm::libs::user::LoginStatus status;
        bool manual;
        bool reauth;
    };
    const Row rows[] = {
        {"none", pefm::libs::user::LoginNone {}, true, true},
        {"ok", pefm::libs::user::LoginOk {}, false, true},
        {"expired", LoginPartial {Condition::Expired, std::nullopt}, false, true},
        {"verbatim", LoginPartial {Condition::Verbatim, std::nullopt}, false, false},
        {"lacks verification", LoginPartial {Condition::LacksEmailVerification, std::nullopt},
         false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        AuthHelper helper(settings);
        helper.setNudgeManualMigration(true);
        helper.setNudgeReauth(true);
        QSignalSpy manual(&helper, &AuthHelper::nudgeManualMigrationChanged);
        helper.applyLoginStatus(row.status);
        EXPECT_EQ(helper.nudgeManualMigration(), row.manual);
        EXPECT_EQ(helper.nudgeReauth(), row.reauth);
        EXPECT_EQ(manual.count(), row.manual ? 0 : 1);
    }
}

TEST_F(AuthHelperTest, aDestroyedHelperNoLongerFollowsTheSettings)
{
    {
        AuthHelper helper(settings);
    }
    settings.oAuthPreview.setValue(State::enabled);
    settings.automaticMigrate.setValue(State::enabled);
}

} // namespace
