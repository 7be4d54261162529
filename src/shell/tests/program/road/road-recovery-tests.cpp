// The recovery page of the program that tools/run started: a person who signed in opens the
// settings from the Account menu and starts the recovery. The program runs the recovery
// program that was built beside it, which looks at this machine's USB bus; with no tablet in
// recovery mode the page says how to connect one. The windows are committed pictures
// (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include "testsupport/fixtures.h"

#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

// In the window, as road-recovery-settings.png and road-recovery-no-tablet.png show them.
constexpr QPoint AccountMenu {261, 19};
// Signed in, the menu names the account above its items.
constexpr QPoint SettingsItem {254, 139};
constexpr QPoint StartRecoveryButton {525, 729};
constexpr QPoint CancelButton {744, 549};

TEST(RoadRecovery, StartingTheRecoveryWithoutATabletSaysHowToConnectOne)
{
    windowtest::XInput x;
    ASSERT_TRUE(x.isReady());
    qztest::TempDir home;
    windowtest::RoadSession session(x, home.path());
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(session.pair());

    ASSERT_FALSE(windowtest::clickAndSettle(x, session.window, AccountMenu).isNull())
        << "no account menu";
    x.click(session.onScreen(SettingsItem));
    const auto settings = session.compareWhenSettled(QStringLiteral("road-recovery-settings.png"));
    EXPECT_LT(settings.share, 0.01) << settings.describe();

    x.click(session.onScreen(StartRecoveryButton));
    const auto noTablet
        = session.compareWhenSettled(QStringLiteral("road-recovery-no-tablet.png"), 30000);
    EXPECT_LT(noTablet.share, 0.01) << noTablet.describe() << session.output();

    x.click(session.onScreen(CancelButton));
    const auto back = session.compareWhenSettled(QStringLiteral("road-recovery-settings.png"));
    EXPECT_LT(back.share, 0.01) << back.describe();

    EXPECT_EQ(session.terminate(), 0) << session.output();
}

} // namespace
