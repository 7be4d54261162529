#include "user/oauth.h"

#include "settings/settings-storage.h"
#include "settings/settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The selection is process-wide: every test leaves it as the program starts.
class OAuthTest : public testing::Test
{
protected:
    void TearDown() override { OAuth().setNextTestScript(1); }
};

struct ScriptJournal
{
    explicit ScriptJournal(OAuth &login)
        : code(&login, &OAuth::userCodeRecieved),
          deviceToken(&login, &OAuth::needsDeviceTokenChanged),
          failure(&login, &OAuth::networkFailure),
          timeout(&login, &OAuth::pollingTimedOut)
    { }

    QSignalSpy code;
    QSignalSpy deviceToken;
    QSignalSpy failure;
    QSignalSpy timeout;
};

TEST_F(OAuthTest, eachScriptPlaysItsStepsOneByOne)
{
    struct Row
    {
        std::size_t script;
        // After each step: user codes, device-token changes, failures, time-outs, running.
        std::vector<std::array<int, 5>> after;
    };
    const Row rows[] = {
        {1, {{1, 0, 0, 0, 1}, {1, 1, 0, 0, 0}}},
        {2, {{0, 0, 1, 0, 0}}},
        {3, {{1, 0, 0, 0, 1}, {1, 0, 1, 0, 0}}},
        {4, {{1, 0, 0, 0, 1}, {1, 0, 0, 1, 0}}},
        // Out of range plays the start-up script.
        {7, {{1, 0, 0, 0, 1}, {1, 1, 0, 0, 0}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "script " << row.script);
        OAuth login;
        login.setNextTestScript(row.script);
        login.setUseExternalClock(true);
        ScriptJournal journal(login);
        login.legacyLogin();
        EXPECT_TRUE(login.isRunning());
        for (const auto &expected : row.after) {
            login.doNextStep();
            EXPECT_EQ(journal.code.count(), expected[0]);
            EXPECT_EQ(journal.deviceToken.count(), expected[1]);
            EXPECT_EQ(journal.failure.count(), expected[2]);
            EXPECT_EQ(journal.timeout.count(), expected[3]);
            EXPECT_EQ(login.isRunning(), expected[4] == 1);
        }
        // The script is over: further steps do nothing.
        login.doNextStep();
        EXPECT_EQ(journal.code.count(), row.after.back()[0]);
    }
}

TEST_F(OAuthTest, theSignalsCarryTheScriptsTexts)
{
    OAuth login;
    login.setNextTestScript(3);
    login.setUseExternalClock(true);
    ScriptJournal journal(login);
    login.legacyLogin();
    login.doNextStep();
    login.doNextStep();
    ASSERT_EQ(journal.code.count(), 1);
    EXPECT_EQ(journal.code.front().at(0).toString(), "KPRV-LMSX");
    EXPECT_TRUE(journal.code.front().at(1).toString().startsWith("https://"));
    ASSERT_EQ(journal.failure.count(), 1);
    EXPECT_EQ(journal.failure.front().at(0).toString(), "test error");
}

TEST_F(OAuthTest, withoutAScriptNothingPlays)
{
    OAuth().setNextTestScript(0);
    OAuth login;
    EXPECT_FALSE(login.needsDeviceToken());
    login.setUseExternalClock(true);
    ScriptJournal journal(login);
    login.legacyLogin();
    EXPECT_FALSE(login.isRunning());
    login.doNextStep();
    EXPECT_EQ(journal.code.count(), 0);
}

TEST_F(OAuthTest, aLoginWhilePlayingIsIgnoredAndAbortStartsOverNextTime)
{
    OAuth login;
    EXPECT_TRUE(login.needsDeviceToken());
    login.setUseExternalClock(true);
    ScriptJournal journal(login);
    login.legacyLogin();
    login.doNextStep();
    login.legacyLogin();
    EXPECT_TRUE(login.isRunning());
    // A new selection applies to the next login only.
    login.setNextTestScript(2);
    login.doNextStep();
    EXPECT_EQ(journal.deviceToken.count(), 1);
    EXPECT_FALSE(login.needsDeviceToken());

    login.setNextTestScript(1);
    login.legacyLogin();
    login.abortLogin();
    EXPECT_FALSE(login.isRunning());
    login.legacyLogin();
    login.doNextStep();
    EXPECT_EQ(journal.code.count(), 2);
}

TEST_F(OAuthTest, theTimerPlaysTheFirstStepAfterItsDelay)
{
    OAuth login;
    QSignalSpy code(&login, &OAuth::userCodeRecieved);
    login.legacyLogin();
    EXPECT_FALSE(code.wait(2500));
    EXPECT_TRUE(code.wait(1500));
    login.abortLogin();
}

TEST_F(OAuthTest, theSettingChoosesTheScriptWhenItNamesOne)
{
    const struct
    {
        const char *name;
        QVariant stored;
        std::size_t expected;
    } rows[] = {
        {"absent", QVariant(), 1},
        {"number", 3, 3},
        {"text number", "4", 4},
        {"zero", 0, 0},
        {"five", 5, 1},
        {"text", "two", 1},
        {"negative", -1, 1},
    };
    QTemporaryDir folder;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        OAuth().setNextTestScript(1);
        auto storage = std::make_shared<pefm::libs::settings::DefaultSettingsStorage>(
            folder.filePath("settings.ini"), QSettings::IniFormat);
        storage->remove("Testing/OAuthScript");
        if (row.stored.isValid())
            storage->setValue("Testing/OAuthScript", row.stored);
        const Settings settings(storage);
        OAuth::loadTestScriptSetting(&settings);
        EXPECT_EQ(OAuth::selectedTestScript(), row.expected);
    }
    OAuth::loadTestScriptSetting(nullptr);
}

} // namespace
