#include "notification-socket.h"
#include "pairing.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QNetworkRequest>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace {

using namespace lctest;

class LocalCloudNotifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start(options())) << server.errorString().toStdString();
        client = std::make_unique<HttpsClient>(server.url(), server.sslConfiguration());
    }
    virtual localcloud::testing::ServerOptions options() { return {}; }

    Response sendEvent(const QByteArray &userToken, const QJsonObject &body)
    {
        return client->post("/localcloud/v1/events", QJsonDocument(body).toJson(),
                            HttpsClient::bearer(userToken));
    }

    Server server;
    std::unique_ptr<HttpsClient> client;
};

TEST_F(LocalCloudNotifications, eventsReachEverySocketOfTheAccountWithTheirSource)
{
    const PairedDevice desktop = pairDevice(server, *client, "desktop-1");
    const PairedDevice tablet = pairDevice(server, *client, "tablet-1");
    ASSERT_FALSE(desktop.userToken.isEmpty());
    ASSERT_FALSE(tablet.userToken.isEmpty());
    NotificationSocket desktopSocket(server, desktop.userToken);
    NotificationSocket tabletSocket(server, tablet.userToken);
    ASSERT_TRUE(desktopSocket.waitConnected()) << ::testing::PrintToString(desktopSocket.errors);
    ASSERT_TRUE(tabletSocket.waitConnected());

    const Response sync = sendEvent(tablet.userToken, {{"event", "SyncComplete"}});
    EXPECT_EQ(sync.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(sync.body).object().value("delivered").toInt(), 2);
    const qint64 hint = sync.header("qz-token-ttl-hint").toLongLong();
    EXPECT_GT(hint, 3500);
    EXPECT_LE(hint, 3600);
    const Response passcode
        = sendEvent(tablet.userToken, {{"event", "PasscodeReset"}, {"ID", "request-7"}});
    EXPECT_EQ(passcode.status, 200);

    ASSERT_TRUE(desktopSocket.waitMessages(2));
    const QJsonObject first = attributesOf(desktopSocket.messages[0]);
    EXPECT_EQ(first.value("event").toString(), "SyncComplete");
    EXPECT_EQ(first.value("sourceDeviceID").toString(), "tablet-1");
    EXPECT_FALSE(first.contains("ID"));
    const QJsonObject second = attributesOf(desktopSocket.messages[1]);
    EXPECT_EQ(second.value("event").toString(), "PasscodeReset");
    EXPECT_EQ(second.value("ID").toString(), "request-7");
    // The sender's own socket gets it too; clients drop what they caused themselves.
    ASSERT_TRUE(tabletSocket.waitMessages(2));
    EXPECT_EQ(attributesOf(tabletSocket.messages[0]).value("sourceDeviceID").toString(),
              "tablet-1");
}

TEST_F(LocalCloudNotifications, badTokenIsRefusedAsUnauthorized)
{
    const PairedDevice desktop = pairDevice(server, *client, "desktop-1");
    ASSERT_FALSE(desktop.userToken.isEmpty());
    QByteArray tampered = desktop.userToken;
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'x' ? 'y' : 'x';
    const struct
    {
        const char *name;
        QByteArray token;
    } rows[] = {
        {"no token", QByteArray()},
        {"empty token", ""},
        {"garbage", "not-a-token"},
        {"tampered", tampered},
        {"device token", desktop.deviceToken},
    };
    for (const auto &row : rows) {
        NotificationSocket socket(server, row.token);
        EXPECT_FALSE(socket.waitConnected()) << row.name;
        ASSERT_FALSE(socket.errors.empty()) << row.name;
        // What clients look for in the socket's error text to ask for a new token.
        EXPECT_TRUE(socket.errors.front().contains("401"))
            << row.name << ": " << socket.errors.front().toStdString();
    }
}

TEST_F(LocalCloudNotifications, removedDeviceLosesItsSocketAndItsTokens)
{
    const PairedDevice desktop = pairDevice(server, *client, "desktop-1");
    NotificationSocket socket(server, desktop.userToken);
    ASSERT_TRUE(socket.waitConnected());
    EXPECT_EQ(
        client->post("/token/json/3/device/delete", {}, HttpsClient::bearer(desktop.deviceToken))
            .status,
        200);
    ASSERT_TRUE(socket.waitDisconnected());
    EXPECT_EQ(socket.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

    NotificationSocket again(server, desktop.userToken);
    EXPECT_FALSE(again.waitConnected());
    ASSERT_FALSE(again.errors.empty());
    EXPECT_TRUE(again.errors.front().contains("403")) << again.errors.front().toStdString();
}

TEST_F(LocalCloudNotifications, stoppingTheServiceClosesTheSockets)
{
    const PairedDevice desktop = pairDevice(server, *client, "desktop-1");
    NotificationSocket socket(server, desktop.userToken);
    ASSERT_TRUE(socket.waitConnected());
    EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    ASSERT_TRUE(socket.waitDisconnected());
    EXPECT_EQ(socket.socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
}

TEST_F(LocalCloudNotifications, plainRequestToTheSocketPathIsToldToUpgrade)
{
    const Response response = client->get("/notifications/ws/json/1");
    EXPECT_EQ(response.status, 426);
    EXPECT_EQ(response.problemId(), "notifications/upgrade-required");
    EXPECT_EQ(response.header("upgrade"), "websocket");
}

TEST_F(LocalCloudNotifications, eventTriggerRefusesBadInput)
{
    const PairedDevice desktop = pairDevice(server, *client, "desktop-1");
    const struct
    {
        const char *name;
        QByteArray token;
        QByteArray body;
        int status;
    } rows[] = {
        {"device token", desktop.deviceToken, R"({"event":"SyncComplete"})", 401},
        {"no event", desktop.userToken, R"({"ID":"x"})", 400},
        {"event with blanks", desktop.userToken, R"({"event":"Sync Complete"})", 400},
        {"event a number", desktop.userToken, R"({"event":5})", 400},
        {"ID a number", desktop.userToken, R"({"event":"SyncComplete","ID":5})", 400},
        {"not JSON", desktop.userToken, "{", 400},
    };
    for (const auto &row : rows) {
        const Response response
            = client->post("/localcloud/v1/events", row.body, HttpsClient::bearer(row.token));
        EXPECT_EQ(response.status, row.status) << row.name << ": " << row.body.toStdString();
    }
}

class LocalCloudExpiringNotifications : public LocalCloudNotifications
{
protected:
    localcloud::testing::ServerOptions options() override
    {
        localcloud::testing::ServerOptions options;
        options.tokenLifetimeSeconds = 1;
        return options;
    }
};

TEST_F(LocalCloudExpiringNotifications, expiredTokenIsRefused)
{
    const PairedDevice desktop = pairDevice(server, *client, "desktop-1");
    ASSERT_FALSE(desktop.userToken.isEmpty());
    QTest::qWait(2100);
    NotificationSocket socket(server, desktop.userToken);
    EXPECT_FALSE(socket.waitConnected());
    ASSERT_FALSE(socket.errors.empty());
    EXPECT_TRUE(socket.errors.front().contains("401"));
    const Response event = sendEvent(desktop.userToken, {{"event", "SyncComplete"}});
    EXPECT_EQ(event.status, 401);
    EXPECT_EQ(event.problemId(), "auth/expired-token");
}

} // namespace
