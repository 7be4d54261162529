// A computer whose clock is an hour ahead of the cloud's: the program runs on the machine's
// time, started through tools/run as a person starts it, against a local cloud started apart
// whose clock is an hour behind (its tokens' times with it). Wrong codes each get their
// answer in the wizard, the right one pairs, sync runs, the window says that the clock is
// wrong, and a restart goes the same way.
// The wizard's answer and the message bar are compared with committed pictures (checked by
// eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include "road-sync.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

using namespace windowtest;

using RoadSyncClock = RoadSync;

// The wizard's answer below its field.
const QRect kWizardAnswer(390, 512, 480, 34);
// The field of the wizard (see login-window.png).
const QPoint kCodeField(578, 499);

// The cloud's clock is the one moved (see below): the session only logs sync's steps, which
// the checks read.
void logSyncSteps(RoadSession &session)
{
    session.setEnvironment(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("qz.network.document.sync.debug=true"));
}

// Types a code over whatever the field holds.
void typeOver(XInput &x, RoadSession &session, const QString &code)
{
    x.click(session.onScreen(kCodeField));
    x.pressChord({XK_Control_L}, XK_a);
    typeCode(x, session.window, code);
}

// So, and waits for the pairing's answer, the `attempt`th refusal in the log.
bool tryCode(XInput &x, RoadSession &session, const QString &code, size_t attempt)
{
    typeOver(x, session, code);
    return windowtest::waitFor(
        [&] { return linesLogged(session, "Failed to fetch device token") >= attempt; }, 60000);
}

// The first run of sync ends well, the bar tells of the clock, and the token that the cloud
// gave is the one used: it was not fetched again at once and again until the program
// crashed.
void expectSyncWithoutATokenLoop(RoadSession &session)
{
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return linesLogged(session, "Got sync status: Success") > 0; }, 60000))
        << session.output();
    const auto told = bandWhenSettled(session, kRoadNotificationBand,
                                      QStringLiteral("road-signin-clock-wrong.png"));
    EXPECT_LT(told.share, 0.01) << told.describe() << session.output();
    EXPECT_TRUE(session.program().isRunning()) << session.output();
    // The push-notification client renews a token once when it comes before the account's
    // gateway name, which the account's information brings a moment later on a loaded
    // machine: two fetches, never a run of them.
    EXPECT_LE(linesLogged(session, "Fetching user token"), 2u) << session.output();
}

// The difference to the cloud's clock, in milliseconds, that the program keeps in the home
// for the edits it stamps.
qint64 clockOffsetKept(const QString &home)
{
    const QSettings settings(home + QStringLiteral("/xdg_config_home/corvantine/desktop.conf"),
                             QSettings::IniFormat);
    return settings.value(QStringLiteral("Network/CloudClockOffsetMs")).toLongLong();
}

TEST_F(RoadSyncClock, AComputerAnHourAheadPairsSyncsAndSaysThatItsClockIsWrong)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    // A clock library preloaded into the program would stand for the computer's clock as well,
    // but the sanitizers' runtime and it hang each other at the start.
    ASSERT_TRUE(startCloud({QStringLiteral("--clock-offset"), QStringLiteral("-3600")}));
    {
        RoadSession session(x, firstHome.path(), shared);
        logSyncSteps(session);
        ASSERT_TRUE(session.start());

        // Each wrong code gets its own answer; the second one once left the wizard blank.
        for (size_t attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            ASSERT_TRUE(tryCode(x, session, QStringLiteral("wrongcode"), attempt))
                << session.output();
            const auto answer = bandWhenSettled(session, kWizardAnswer,
                                                QStringLiteral("road-signin-wrong-code.png"));
            EXPECT_LT(answer.share, 0.01) << answer.describe();
        }

        // A cloud that does not answer: the try is told so, not left blank.
        ASSERT_TRUE(cloud.stop());
        ASSERT_TRUE(tryCode(x, session, QStringLiteral("wrongcode"), 3)) << session.output();
        const auto unanswered
            = bandWhenSettled(session, kWizardAnswer, QStringLiteral("road-signin-no-cloud.png"));
        EXPECT_LT(unanswered.share, 0.01) << unanswered.describe();
        ASSERT_TRUE(cloud.restart());

        typeOver(x, session, cloud.newCode());
        expectSyncWithoutATokenLoop(session);
        EXPECT_EQ(session.quit(), 0) << session.output();
    }

    // A paired home started again: the stored token looks expired by the clock, one more is
    // fetched, and the program goes on.
    RoadSession again(x, firstHome.path(), shared);
    logSyncSteps(again);
    ASSERT_TRUE(again.start());
    expectSyncWithoutATokenLoop(again);
    EXPECT_EQ(again.quit(), 0) << again.output();
}

// The same computer an hour ahead, started again once its clock is set right: the token of the
// first start (tokens live three hours here) is still good by the right clock, and the
// difference that start kept would stamp every edit an hour early, a rename losing to an
// older one of another device. The next start measures the clock again: the difference kept
// is none and the line stays away.
TEST_F(RoadSyncClock, AClockSetRightBetweenTwoStartsIsMeasuredAgainAtTheNextStart)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    const QStringList longTokens {QStringLiteral("--token-lifetime"), QStringLiteral("10800")};
    ASSERT_TRUE(startCloud(QStringList {QStringLiteral("--clock-offset"), QStringLiteral("-3600")}
                           + longTokens));
    {
        RoadSession session(x, firstHome.path(), shared);
        logSyncSteps(session);
        ASSERT_TRUE(session.start());
        typeOver(x, session, cloud.newCode());
        expectSyncWithoutATokenLoop(session);
        EXPECT_EQ(session.quit(), 0) << session.output();
    }
    EXPECT_NEAR(clockOffsetKept(firstHome.path()), 3'600'000, 5000);

    // The cloud's clock moving an hour on stands for the computer's set an hour back.
    localcloud::testing::ServerOptions right;
    right.dataFolder = cloud.dataFolder();
    right.port = cloud.port();
    right.extraArguments = longTokens;
    ASSERT_TRUE(cloud.start(right)) << cloud.errorString().toStdString();
    RoadSession again(x, firstHome.path(), shared);
    logSyncSteps(again);
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return linesLogged(again, "Got sync status: Success") > 0; }, 60000))
        << again.output();
    EXPECT_TRUE(windowtest::waitFor([&] { return clockOffsetKept(firstHome.path()) == 0; }, 30000))
        << clockOffsetKept(firstHome.path()) << again.output();
    EXPECT_EQ(linesLogged(again, "This computer's clock is"), 0u) << again.output();
    const QImage wrong = roadReference("road-signin-clock-wrong.png");
    EXPECT_GT(differingShare(grabWindow(again.window).copy(kRoadNotificationBand), wrong), 0.01);
    EXPECT_EQ(again.quit(), 0) << again.output();
}

} // namespace
