/*
 * Runs a Notifications object against a real local service process, over a real socket. The
 * fixture gives each test the service, a provider whose token and gateway name can be changed, and
 * a network manager whose availability can be switched. The tests change one of these and then
 * wait for the object's state or signals to follow. Fixed waits are used where something must not
 * happen, and conditions with a time limit where it must.
 */
#include "event-journal.h"
#include "notifications-fixture.h"

#include "testsupport/category-log.h"

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using notificationstest::EventJournal;
using notificationstest::NotificationsFixture;
using notificationstest::TestNotifications;

using NotificationsTest = NotificationsFixture;

// The desktop's own event is sent first, so if it were not dropped it would stand first in the
// journal and the comparison would fail.
TEST_F(NotificationsTest, connectsAndTurnsOtherDevicesEventsIntoSignals)
{
    Notifications &notifications = makeNotifications();
    EXPECT_FALSE(notifications.notificationsAvailable());
    ASSERT_TRUE(waitConnected());
    EXPECT_TRUE(notifications.notificationsAvailable());
    EXPECT_FALSE(notifications.notificationsConnecting());
    EXPECT_FALSE(notifications.hasError());

    const localcloud::testing::PairedDevice tablet
        = localcloud::testing::pairDevice(cloud, *https, "tablet-1");
    ASSERT_FALSE(tablet.userToken.isEmpty());
    EventJournal journal(notifications);
    // What this installation caused comes back too, and is dropped.
    ASSERT_EQ(sendEvent(desktop.userToken, {{"event", "SyncComplete"}}).status, 200);
    ASSERT_EQ(sendEvent(tablet.userToken, {{"event", "PasscodeReset"}, {"ID", "r-7"}}).status, 200);
    ASSERT_EQ(sendEvent(tablet.userToken, {{"event", "SyncComplete"}}).status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal.entries.size() >= 2; }, 10000));
    // Gives a surplus signal time to arrive; without this pause the comparison could run before
    // it.
    QTest::qWait(200);
    EXPECT_EQ(
        journal.entries,
        (std::vector<std::string> {"resetPasscodeRequested(r-7)", "updateNotificationReceived()"}));
}

// Production addressing would send the socket to "localcloud.<gateway domain>:443"; in the
// Localhost environment it goes to the stand-in's address, and a root update of another
// device reaches it as a sync request.
TEST_F(NotificationsTest, localhostEnvironmentReachesTheServiceWithAGatewayName)
{
    QSettings().setValue("ServiceEnvironment", "Localhost");
    QSettings().setValue("Network/LocalhostAddress",
                         QStringLiteral("127.0.0.1:%1").arg(cloud.port()));
    // Not the port of the service, so the connection succeeds only if the port of the address in
    // the settings is preferred to the configured one.
    config.port = 443;
    TestNotifications &notifications = makeNotifications();
    notifications.local = false;
    EventJournal journal(notifications);
    const bool connected = waitConnected();
    // Removed before the assertion, because a failed ASSERT leaves the test at once and the
    // settings would stay behind for later tests.
    QSettings().remove("ServiceEnvironment");
    QSettings().remove("Network/LocalhostAddress");
    ASSERT_TRUE(connected);

    const localcloud::testing::PairedDevice tablet
        = localcloud::testing::pairDevice(cloud, *https, "tablet-1");
    ASSERT_FALSE(tablet.userToken.isEmpty());
    // The checksum below belongs to exactly this text; a change here needs a new one there.
    const QByteArray hash(64, 'a');
    // The CRC-32C of the hash text, which a root update carries.
    const char hashCrc[] = "crc32c=N67uMw==";
    const localcloud::testing::Response updated = https->send(
        "PUT", "/sync/v3/root", R"({"broadcast": true, "generation": 0, "hash": ")" + hash + "\"}",
        {{"authorization", "Bearer " + tablet.userToken}, {"x-goog-hash", hashCrc}});
    ASSERT_EQ(updated.status, 200) << updated.body.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !journal.entries.empty(); }, 10000));
    EXPECT_EQ(journal.entries, (std::vector<std::string> {"updateNotificationReceived()"}));
}

// Each renewal announces a token, and each announcement causes another check, so without the limit
// the count would climb during the wait.
TEST_F(NotificationsTest, anAccountWithoutGatewayNeverConnectsAndRenewsItsTokenOnce)
{
    // A provider that answers every refresh with a new token, as the account does.
    Notifications &notifications = makeNotifications(QString());
    int issued = 0;
    // Set in time although the object exists already, because its first check waits for the event
    // loop.
    provider->onRefresh = [&] {
        provider->setToken("token-" + QByteArray::number(++issued));
        provider->announce();
    };
    // Three times the base interval of 500 ms, so an attempt that was wrongly planned would have
    // begun by now.
    QTest::qWait(1500);
    EXPECT_EQ(provider->refreshCalls, 1);
    EXPECT_FALSE(notifications.notificationsAvailable());
    EXPECT_FALSE(notifications.notificationsConnecting());

    // Once a name comes, the socket opens; losing it again asks once more.
    provider->gateway = "localcloud";
    provider->setToken(desktop.userToken);
    provider->announce();
    ASSERT_TRUE(waitConnected());
    // The check that saw a name has cleared the flag, so this loss brings the second refresh. The
    // token it yields has no name either, and there it ends.
    provider->gateway.clear();
    provider->announce();
    QTest::qWait(1000);
    EXPECT_EQ(provider->refreshCalls, 2);
    EXPECT_FALSE(notifications.notificationsAvailable());
}

// The attempt is made, since the name is not empty, but it yields no host. The warning shows that
// it stopped there and did not merely fail to connect.
TEST_F(NotificationsTest, aGatewayNameThatIsNoDnsLabelNeverReceivesTheToken)
{
    TestNotifications &notifications = makeNotifications(QStringLiteral("evil.example/x"));
    qztest::CategoryLogCapture log("qz.network.notifications");
    QTest::qWait(1500);
    EXPECT_FALSE(notifications.notificationsAvailable());
    EXPECT_TRUE(log.messages(QtWarningMsg).contains("Failed to acquire notifications server"))
        << log.messages(QtWarningMsg).join('\n').toStdString();
}

// Going offline must close the socket and also cancel the planned retry.
TEST_F(NotificationsTest, followsTheNetworkAvailability)
{
    Notifications &notifications = makeNotifications();
    ASSERT_TRUE(waitConnected());
    manager->setAvailability(LinkProvider::Offline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications.notificationsAvailable(); }, 5000));
    // Longer than the base interval, so a reconnect timer left running would show itself.
    QTest::qWait(1500);
    EXPECT_FALSE(notifications.notificationsAvailable());
    EXPECT_FALSE(notifications.notificationsConnecting());

    manager->setAvailability(LinkProvider::Online);
    // True without any waiting: the manager's signal is delivered directly, so the check has
    // started the reconnect timer before setAvailability returns.
    EXPECT_TRUE(notifications.notificationsConnecting());
    ASSERT_TRUE(waitConnected());
}

// The bad token is set before the event loop runs, so the very first attempt uses it. Its refusal
// causes the refresh, and the announcement leads to a new attempt.
TEST_F(NotificationsTest, aRefusedTokenIsRenewedAndTheSocketConnectsWithTheNewOne)
{
    Notifications &notifications = makeNotifications();
    provider->setToken("not-a-token");
    provider->onRefresh = [&] {
        provider->setToken(desktop.userToken);
        provider->announce();
    };
    ASSERT_TRUE(waitConnected());
    // At least one, not exactly one, because the refusal may be reported more than once.
    EXPECT_GE(provider->refreshCalls, 1);
    EXPECT_FALSE(notifications.hasError());
}

// Follows the interval through a whole outage: it grows while attempts fail and returns to its
// base once the service answers.
TEST_F(NotificationsTest, reconnectsWithBackOffAfterTheServiceRestarts)
{
    Notifications &notifications = makeNotifications();
    ASSERT_TRUE(waitConnected());
    QSignalSpy errorChanged(&notifications, &Notifications::hasErrorChanged);
    ASSERT_TRUE(cloud.stop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications.notificationsAvailable(); }, 5000));
    // Refused attempts while the service is away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.hasError(); }, 10000));
    // Each refused attempt waits half as long again as the one before, and more.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return notifications.reconnectInterval() > std::chrono::milliseconds(1498); }, 10000))
        << notifications.reconnectInterval().count();
    EXPECT_FALSE(notifications.notificationsAvailable());

    ASSERT_TRUE(cloud.restart()) << cloud.errorString().toStdString();
    // The wait between attempts can reach 30 seconds, so the limit has to be longer than that.
    ASSERT_TRUE(waitConnected(40000));
    EXPECT_FALSE(notifications.hasError());
    EXPECT_EQ(notifications.reconnectInterval(), std::chrono::milliseconds(500));
}

TEST_F(NotificationsTest, pingsWhileConnectedAndReopensWhenNoPongComes)
{
    // The pong must be due before the next ping, which would start its wait anew.
    config.pingInterval = 300;
    config.pongTimeout = 200;
    // The texts awaited below are debug messages, which lie under the category's default level.
    qztest::CategoryLogCapture log("qz.network.notifications", true);
    makeNotifications();
    ASSERT_TRUE(waitConnected());
    const auto logged = [&](const char *text) {
        for (const QString &message : log.messages()) {
            if (message.contains(QLatin1StringView(text)))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(" - socket replied to ping in"); }, 5000));

    // A service that hangs answers no ping.
    ASSERT_EQ(::kill(pid_t(cloud.processId()), SIGSTOP), 0);
    const bool reopened
        = QTest::qWaitFor([&] { return logged(" - socket failed to reply"); }, 5000);
    // The process is resumed before the result is asserted, as a failed ASSERT would otherwise
    // leave it stopped.
    ASSERT_EQ(::kill(pid_t(cloud.processId()), SIGCONT), 0);
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(waitConnected(40000));
}

} // namespace
