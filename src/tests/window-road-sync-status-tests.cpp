// What a person sees of sync in the program that tools/run started: the line at the foot of
// the library's sidebar while a run goes on and after one failed, and the sync check of the
// settings with what it found. The local cloud's faults hold a run up and make one fail.
// The windows are committed pictures (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include "road-sync.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using namespace windowtest;

// In the settings dialog, as the committed pictures show it.
constexpr QPoint kCheckSyncButton {378, 329};
constexpr QPoint kSettingsCloseButton {794, 797};

size_t statuses(RoadSession &session, const std::string &status)
{
    return linesLogged(session, "Got sync status: " + status);
}

bool waitForStatuses(RoadSession &session, const std::string &status, size_t count,
                     int timeoutMs = 60000)
{
    return QTest::qWaitFor([&] { return statuses(session, status) >= count; }, timeoutMs);
}

// A run's last status, whatever it is, told after the log's first `from` bytes.
bool waitForFinalStatus(RoadSession &session, size_t from, int timeoutMs = 60000)
{
    return QTest::qWaitFor(
        [&] { return finalStatusAfter(session.output(), from) != std::string::npos; }, timeoutMs);
}

// The sidebar's foot, where the line on sync is: too small a share of the window to tell by
// the whole picture, so it is compared on its own as well.
const QRect kSidebarFoot(0, 775, 175, 100);

void expectLook(RoadSession &session, const char *name, int timeoutMs = 20000)
{
    const auto shown = session.compareWhenSettled(QLatin1String(name), timeoutMs);
    EXPECT_LT(shown.share, 0.01) << name << ": " << shown.describe();
    const QImage reference = roadReference(name);
    EXPECT_LT(differingShare(shown.shown.copy(kSidebarFoot), reference.copy(kSidebarFoot)), 0.01)
        << name << ": the sidebar's foot, " << shown.describe();
}

TEST_F(RoadSync, TheSidebarShowsARunAndAFailureAndTheSettingsCheckSyncAgain)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession session(x, firstHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(session));
    ASSERT_TRUE(waitForStatuses(session, "Success", 1)) << session.output();
    const auto openSettings = [&] {
        EXPECT_FALSE(clickAndSettle(x, session.window, kRoadAccountMenu).isNull()) << "no menu";
        x.click(session.onScreen(kRoadSettingsItem));
    };

    // A run held up by its first upload: the sidebar says that it syncs, with its counts.
    ASSERT_TRUE(
        setFault({{"kind", "delay"}, {"path", "/sync/v3/files/"}, {"milliseconds", 12000}}));
    const size_t runs = statuses(session, "Syncing");
    ASSERT_FALSE(session.createNotebook(QStringLiteral("Held up")).isEmpty());
    ASSERT_TRUE(waitForStatuses(session, "Syncing", runs + 1, 20000)) << session.output();
    expectLook(session, "road-sync-running.png", 10000);
    // Once it has ended, the line goes.
    size_t from = session.output().size();
    ASSERT_TRUE(waitForFinalStatus(session, from)) << session.output();
    EXPECT_EQ(session.output().find("Got sync status: Success", from) != std::string::npos, true)
        << session.output();
    expectLook(session, "road-sync-synced.png");

    // The next run fails at its first request. The settings show how the last run went, and
    // their check asks for a run and tells why it failed; the sidebar keeps saying so once
    // the settings are closed and the message at the window's foot has gone.
    ASSERT_TRUE(setFault({{"kind", "status"}, {"path", "/sync/v4/root"}, {"status", 501}}));
    openSettings();
    expectLook(session, "road-sync-settings.png");
    from = session.output().size();
    x.click(session.onScreen(kCheckSyncButton));
    ASSERT_TRUE(waitForFinalStatus(session, from)) << session.output();
    EXPECT_EQ(session.output().find("Got sync status: Success", from), std::string::npos);
    // The failure's message at the window's foot (10 s) goes before the pictures.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return qGray(grabWindow(session.window).pixel(kRoadNotificationBar)) < 128; }, 5000));
    EXPECT_TRUE(session.waitUntilNotificationGone(15000));
    expectLook(session, "road-sync-check-failed.png");
    x.click(session.onScreen(kSettingsCloseButton));
    expectLook(session, "road-sync-failed.png");

    // With the fault spent, a check passes, and the sidebar's line goes.
    openSettings();
    expectLook(session, "road-sync-check-failed.png");
    from = session.output().size();
    x.click(session.onScreen(kCheckSyncButton));
    ASSERT_TRUE(waitForFinalStatus(session, from)) << session.output();
    expectLook(session, "road-sync-check-passed.png");
    x.click(session.onScreen(kSettingsCloseButton));
    expectLook(session, "road-sync-synced.png");
    EXPECT_EQ(session.quit(), 0) << session.output();
}

} // namespace
