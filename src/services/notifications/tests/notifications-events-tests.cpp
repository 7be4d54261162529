/*
 * Checks the parts of Notifications that need no server: decoding events, telling refused tokens
 * from other errors, growing the reconnect interval and mapping gateway names to hosts. The
 * handlers are called directly, and the results are read from an EventJournal, the captured
 * warnings or the getters. Most cases are rows of a table, so a new case is usually one more row.
 */
#include "event-journal.h"
#include "notifications-fixture.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

using notificationstest::EventJournal;
using notificationstest::TestNotifications;

// Wraps the attributes in the envelope the service uses, so the rows give only what differs
// between them.
QString eventText(const QJsonObject &attributes)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject {{"message", QJsonObject {{"attributes", attributes}}}})
            .toJson(QJsonDocument::Compact));
}

// Without a gateway name the object never opens its socket, so the events come straight in.
class NotificationEventsTest : public testing::Test
{
protected:
    // The configuration is filled in by a lambda, since the object under test takes it at
    // construction. The device id is what the "own device" row must match.
    NotificationEventsTest()
        : notifications(
            [] {
                NotificationsConfig config;
                config.deviceId = "this-device";
                return config;
            }(),
            &manager, std::make_unique<httptest::FakeAuthProvider>())
    { }

    // Declared before the notifications, which keep a pointer to it: members are made in this
    // order and destroyed in the reverse one.
    http::Manager manager {http::CacheUsage::NoDiskCache};
    TestNotifications notifications;
};

TEST_F(NotificationEventsTest, eventsBecomeTheirSignals)
{
    struct Row
    {
        const char *name;
        QString text;
        std::vector<std::string> expected;
        // Tells apart the ways an event can be dropped. An own or unknown event logs one warning;
        // text without usable attributes logs two, the complaint and the parsed document.
        int warnings;
    };
    const Row rows[] = {
        {"sync without id",
         eventText({{"event", "SyncComplete"}, {"sourceDeviceID", "tablet"}}),
         {"updateNotificationReceived()"},
         0},
        {"passcode reset",
         eventText({{"event", "PasscodeReset"}, {"ID", "r1"}}),
         {"resetPasscodeRequested(r1)"},
         0},
        {"approved by lower-case id",
         eventText({{"event", "PasscodeResetApproved"}, {"ID", ""}, {"id", "r2"}}),
         {"resetPasscodeApproved(r2)"},
         0},
        {"upper-case id wins",
         eventText({{"event", "PasscodeResetDenied"}, {"ID", "a"}, {"id", "b"}}),
         {"resetPasscodeDenied(a)"},
         0},
        {"integrations",
         eventText({{"event", "IntegrationsUpdated"}, {"ID", "r3"}}),
         {"integrationsUpdated(r3)"},
         0},
        {"search index", eventText({{"event", "SearchIndexUpdated"}}), {"searchIndexUpdated()"}, 0},
        {"room created",
         eventText({{"event", "ScreenshareRoomCreated"}}),
         {"roomNotification(ScreenshareRoomCreated)"},
         0},
        {"room message",
         eventText({{"event", "ScreenshareMessage"}}),
         {"roomNotification(ScreenshareMessage)"},
         0},
        {"own device",
         eventText({{"event", "SyncComplete"}, {"sourceDeviceID", "this-device"}}),
         {},
         1},
        {"event names are case-sensitive", eventText({{"event", "synccomplete"}}), {}, 1},
        {"unknown event", eventText({{"event", "Other"}}), {}, 1},
        {"empty attributes", eventText({}), {}, 2},
        {"no message", R"({"attributes":{"event":"SyncComplete"}})", {}, 2},
        {"not JSON", "{", {}, 2},
        {"empty text", "", {}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ": " << row.text.toStdString());
        // A new journal and log for each row, so that nothing from an earlier row is counted.
        EventJournal journal(notifications);
        qztest::CategoryLogCapture log("qz.network.notifications");
        // The signals are delivered inside this call, so the journal is complete when it returns
        // and no waiting is needed.
        notifications.onNotificationReceived(row.text);
        EXPECT_EQ(journal.entries, row.expected);
        EXPECT_EQ(log.messages(QtWarningMsg).size(), row.warnings);
    }
}

// The false rows pin down that case matters and that an ordinary network failure, or no text at
// all, does not ask for a new token.
TEST(NotificationsAuthorisationTest, errorTextsThatMeanARefusedToken)
{
    const struct
    {
        const char *text;
        bool authorisation;
    } rows[] = {
        {"Handshake failed: 401 Unauthorized", true},
        {"status 403", true},
        {"Unauthorized", true},
        {"invalid token", true},
        {"user or device is blocklisted", true},
        {"Unsupported WWW-Authenticate header", true},
        {"unauthorized", false},
        {"Invalid Token", false},
        {"Connection refused", false},
        {"", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Notifications::isAuthorisationProblem(row.text), row.authorisation) << row.text;
}

TEST(NotificationsBackOffTest, eachErrorGrowsTheIntervalUpToThirtySeconds)
{
    // Bounds for the interval after one error. From 500 the random part of 0 to 499 gives 500 *
    // 1.5 = 750 up to 999 * 1.5, cut to 1498. From 29999 even the smallest result passes the limit
    // and becomes 30000. An interval of 30000 or more is not touched, so 40000 stays.
    const struct
    {
        std::int64_t start;
        std::int64_t lowest;
        std::int64_t highest;
    } rows[]
        = {{500, 750, 1498}, {29999, 30000, 30000}, {30000, 30000, 30000}, {40000, 40000, 40000}};
    http::Manager manager(http::CacheUsage::NoDiskCache);
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "from " << row.start);
        NotificationsConfig config;
        config.reconnectInterval = row.start;
        std::int64_t lowest = INT64_MAX;
        std::int64_t highest = 0;
        // The random addition spreads the result over the whole range.
        for (int attempt = 0; attempt < 400; ++attempt) {
            // A new object for each attempt, because a second error on the same one would grow the
            // interval that the first had left.
            TestNotifications notifications(config, &manager,
                                            std::make_unique<httptest::FakeAuthProvider>());
            notifications.onNotificationSocketError(QAbstractSocket::ConnectionRefusedError);
            const std::int64_t interval = notifications.reconnectInterval().count();
            lowest = std::min(lowest, interval);
            highest = std::max(highest, interval);
            // A refused connection is no authorisation problem, so it must raise the error flag.
            EXPECT_TRUE(notifications.hasError());
        }
        EXPECT_GE(lowest, row.lowest);
        EXPECT_LE(highest, row.highest);
        // Only the first row has a spread to check. A result below 900 needs a random part under
        // 100, and one above 1350 a part over 400. Each is about a fifth of the range, so 400
        // attempts miss either one with practically no chance.
        if (row.lowest != row.highest) {
            EXPECT_LT(lowest, 900);
            EXPECT_GT(highest, 1350);
        }
    }
}

// A name with a dot, slash, colon, at sign or space must give no host, or it could lead the socket
// away from the gateway domain. The Localhost rows show that such a name is refused there too,
// though the host does not depend on it.
TEST(NotificationsGatewayTest, onlyOneDnsLabelBecomesAGatewayHost)
{
    const struct
    {
        const char *name;
        // The service environment.
        const char *environment;
        const char *host;
    } rows[] = {
        {"acme-01", "", "acme-01.gateway.corvantine.no"},
        {"acme-01", "Prod", "acme-01.gateway.corvantine.no"},
        {"", "", ""},
        {"a.b", "", ""},
        {"evil.example/", "", ""},
        {"x@y", "", ""},
        {"host:443", "", ""},
        {"space d", "", ""},
        // The stand-in on this machine, as the settings name it, for every name.
        {"acme-01", "Localhost", "127.0.0.1"},
        {"a.b", "Localhost", ""},
        {"", "Localhost", ""},
    };
    http::Manager manager(http::CacheUsage::NoDiskCache);
    Notifications notifications({}, &manager, std::make_unique<httptest::FakeAuthProvider>());
    QSettings().setValue("Network/LocalhostAddress", "127.0.0.1:5123");
    for (const auto &row : rows) {
        // Changed while the object lives, so the environment has to be read at each call and not
        // kept from construction.
        QSettings().setValue("ServiceEnvironment", row.environment);
        EXPECT_EQ(notifications.vasselinToGateWay(row.name), row.host)
            << row.name << " in " << row.environment;
    }
    // Reached even when a row fails, since EXPECT does not leave the test; later tests then find
    // the settings unset.
    QSettings().remove("ServiceEnvironment");
    QSettings().remove("Network/LocalhostAddress");
}

} // namespace
