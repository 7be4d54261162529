#include "notification-socket.h"
#include "pairing.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace lctest;

QJsonObject bodyOf(const Response &response)
{
    return QJsonDocument::fromJson(response.body).object();
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

// The decoded data of a pushed message.
QJsonObject dataOf(const QString &message)
{
    const QString data = QJsonDocument::fromJson(message.toUtf8())
                             .object()
                             .value("message")
                             .toObject()
                             .value("data")
                             .toString();
    return QJsonDocument::fromJson(
               QByteArray::fromBase64(data.toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

class LocalCloudRooms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        client = std::make_unique<HttpsClient>(server.url(), server.sslConfiguration());
        tablet = pairDevice(server, *client, "tablet-1");
        desktop = pairDevice(server, *client, "desktop-1");
        ASSERT_FALSE(tablet.userToken.isEmpty());
        ASSERT_FALSE(desktop.userToken.isEmpty());
        tabletSocket = std::make_unique<NotificationSocket>(server, tablet.userToken);
        desktopSocket = std::make_unique<NotificationSocket>(server, desktop.userToken);
        ASSERT_TRUE(tabletSocket->waitConnected());
        ASSERT_TRUE(desktopSocket->waitConnected());
    }

    Response post(const PairedDevice &device, const QString &path, const QJsonObject &body = {})
    {
        return client->post(path, json(body), HttpsClient::bearer(device.userToken));
    }

    Server server;
    std::unique_ptr<HttpsClient> client;
    PairedDevice tablet;
    PairedDevice desktop;
    std::unique_ptr<NotificationSocket> tabletSocket;
    std::unique_ptr<NotificationSocket> desktopSocket;
};

TEST_F(LocalCloudRooms, aRoomRelaysMessagesBetweenItsMembersOnly)
{
    const Response created = post(tablet, "/screenshare/v1/rooms");
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const QString roomId = bodyOf(created).value("roomId").toString();
    ASSERT_FALSE(roomId.isEmpty());
    EXPECT_TRUE(bodyOf(created).value("iceServers").isArray());

    ASSERT_TRUE(desktopSocket->waitMessages(1));
    const QJsonObject announced = attributesOf(desktopSocket->messages.at(0));
    EXPECT_EQ(announced.value("event").toString(), "ScreenshareRoomCreated");
    EXPECT_EQ(announced.value("roomId").toString(), roomId);
    EXPECT_EQ(announced.value("sourceDeviceID").toString(), "tablet-1");

    const Response joined = post(desktop, "/screenshare/v1/rooms/join-active");
    ASSERT_EQ(joined.status, 200);
    EXPECT_EQ(bodyOf(joined).value("roomId").toString(), roomId);

    const size_t tabletBefore = tabletSocket->messages.size();
    ASSERT_EQ(post(desktop, "/screenshare/v1/rooms/" + roomId + "/messages/broadcast",
                   {{"payload", QJsonObject {{"type", "request-offer"}}}})
                  .status,
              200);
    ASSERT_TRUE(tabletSocket->waitMessages(tabletBefore + 1));
    const QString offerRequest = tabletSocket->messages.back();
    EXPECT_EQ(attributesOf(offerRequest).value("event").toString(), "ScreenshareMessage");
    EXPECT_EQ(attributesOf(offerRequest).value("sourceDeviceID").toString(), "desktop-1");
    EXPECT_EQ(dataOf(offerRequest), (QJsonObject {{"type", "request-offer"}}));

    const size_t desktopBefore = desktopSocket->messages.size();
    // Base64url: a payload whose encoding would hold '+' or '/' in the plain alphabet.
    const QJsonObject payload {
        {"type", "webtrc"}, {"payload", QJsonObject {{"type", "offer"}, {"description", "?>?>"}}}};
    ASSERT_EQ(post(tablet, "/screenshare/v1/rooms/" + roomId + "/messages/direct",
                   {{"payload", payload}, {"targetClientId", "desktop-1"}})
                  .status,
              200);
    ASSERT_TRUE(desktopSocket->waitMessages(desktopBefore + 1));
    const QString data = QJsonDocument::fromJson(desktopSocket->messages.back().toUtf8())
                             .object()
                             .value("message")
                             .toObject()
                             .value("data")
                             .toString();
    EXPECT_FALSE(data.contains('+') || data.contains('/'));
    EXPECT_EQ(dataOf(desktopSocket->messages.back()), payload);
    // The sender hears nothing of its own broadcast or direct messages.
    QTest::qWait(200);
    EXPECT_EQ(desktopSocket->messages.size(), desktopBefore + 1);
    EXPECT_EQ(tabletSocket->messages.size(), tabletBefore + 1);

    EXPECT_EQ(post(tablet, "/screenshare/v1/rooms/" + roomId + "/keepalive").status, 200);
    EXPECT_EQ(client
                  ->send("DELETE", "/screenshare/v1/rooms/" + roomId, json({}),
                         HttpsClient::bearer(desktop.userToken))
                  .status,
              200);
    EXPECT_EQ(post(desktop, "/screenshare/v1/rooms/join-active").status, 404);
}

TEST_F(LocalCloudRooms, requestsOutsideARoomAreRefused)
{
    const QString roomId = bodyOf(post(tablet, "/screenshare/v1/rooms")).value("roomId").toString();
    ASSERT_FALSE(roomId.isEmpty());
    const PairedDevice stranger = pairDevice(server, *client, "stranger-1");
    struct Row
    {
        const char *name;
        QByteArray token;
        QString path;
        QJsonObject body;
        int status;
    };
    const QJsonObject offer {{"type", "request-offer"}};
    const std::vector<Row> rows {
        {"no token", {}, "/screenshare/v1/rooms/join-active", {}, 401},
        {"empty room id",
         desktop.userToken,
         "/screenshare/v1/rooms//messages/direct",
         {{"payload", offer}, {"targetClientId", "tablet-1"}},
         400},
        {"room id with odd characters",
         desktop.userToken,
         "/screenshare/v1/rooms/a.b/join",
         {},
         400},
        {"unknown room", desktop.userToken, "/screenshare/v1/rooms/abc/join", {}, 404},
        {"not yet a member",
         stranger.userToken,
         "/screenshare/v1/rooms/" + roomId + "/keepalive",
         {},
         403},
        {"direct to a non-member",
         tablet.userToken,
         "/screenshare/v1/rooms/" + roomId + "/messages/direct",
         {{"payload", offer}, {"targetClientId", "desktop-1"}},
         404},
        {"direct without a target",
         tablet.userToken,
         "/screenshare/v1/rooms/" + roomId + "/messages/direct",
         {{"payload", offer}},
         400},
        {"payload that is no object",
         tablet.userToken,
         "/screenshare/v1/rooms/" + roomId + "/messages/broadcast",
         {{"payload", "x"}},
         400},
        {"unknown call", tablet.userToken, "/screenshare/v1/rooms/" + roomId + "/nothing", {}, 404},
    };
    for (const Row &row : rows) {
        const Response response = row.token.isEmpty()
            ? client->post(row.path, json(row.body))
            : client->post(row.path, json(row.body), HttpsClient::bearer(row.token));
        EXPECT_EQ(response.status, row.status) << row.name << ": " << response.body.toStdString();
    }
    // A payload far beyond any description.
    const QJsonObject huge {{"payload", QJsonObject {{"x", QString(200 * 1024, 'a')}}}};
    EXPECT_EQ(post(tablet, "/screenshare/v1/rooms/" + roomId + "/messages/broadcast", huge).status,
              413);
}

// A tablet that ends its share by going away leaves nothing that holds one of the account's
// rooms: its room ends with its last notification socket, so that share after share finds a
// room free long before the rooms' expiry. Another member going away ends nothing.
TEST_F(LocalCloudRooms, aRoomEndsWhenItsCreatorLeaves)
{
    // Every socket's end is logged, so that a row knows when the service has seen its own.
    qsizetype closedSockets = 2;
    const auto waitClosed = [&] {
        return QTest::qWaitFor([&] { return server.log().count(" closed (") >= closedSockets; },
                               30000);
    };
    tabletSocket.reset();
    desktopSocket.reset();
    ASSERT_TRUE(waitClosed()) << server.log().toStdString();

    struct Sockets
    {
        NotificationSocket &tablet;
        NotificationSocket &secondOfTablet;
        NotificationSocket &desktop;
    };
    struct Row
    {
        const char *name;
        std::function<std::vector<NotificationSocket *>(Sockets)> leaving;
        bool ends;
    };
    const std::vector<Row> rows {
        {"the creator's last socket closes",
         [](Sockets s) {
             return std::vector {&s.tablet, &s.secondOfTablet};
         },
         true},
        {"one of the creator's two sockets closes",
         [](Sockets s) { return std::vector {&s.secondOfTablet}; }, false},
        {"the joined member's socket closes", [](Sockets s) { return std::vector {&s.desktop}; },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NotificationSocket tabletOne(server, tablet.userToken);
        NotificationSocket tabletTwo(server, tablet.userToken);
        NotificationSocket desktopOne(server, desktop.userToken);
        ASSERT_TRUE(tabletOne.waitConnected() && tabletTwo.waitConnected()
                    && desktopOne.waitConnected());
        const Response created = post(tablet, "/screenshare/v1/rooms");
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        const QString roomId = bodyOf(created).value("roomId").toString();
        ASSERT_EQ(post(desktop, "/screenshare/v1/rooms/join-active").status, 200);

        const auto leaving = row.leaving({tabletOne, tabletTwo, desktopOne});
        for (NotificationSocket *socket : leaving)
            socket->socket.close();
        closedSockets += qsizetype(leaving.size());
        ASSERT_TRUE(waitClosed()) << server.log().toStdString();
        EXPECT_EQ(post(desktop, "/screenshare/v1/rooms/join-active").status, row.ends ? 404 : 200);
        EXPECT_EQ(post(tablet, "/screenshare/v1/rooms/" + roomId + "/keepalive").status,
                  row.ends ? 404 : 200);
        client->send("DELETE", "/screenshare/v1/rooms/" + roomId, json({}),
                     HttpsClient::bearer(tablet.userToken));
        closedSockets += qsizetype(3 - leaving.size());
    }
    ASSERT_TRUE(waitClosed()) << server.log().toStdString();

    // Share after share, each tablet gone before the next one comes, twice as many as the
    // account may hold at once: none is refused.
    for (int share = 0; share < 2 * 4 + 1; ++share) {
        SCOPED_TRACE(share);
        auto socket = std::make_unique<NotificationSocket>(server, tablet.userToken);
        ASSERT_TRUE(socket->waitConnected());
        const Response created = post(tablet, "/screenshare/v1/rooms");
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        socket.reset();
        ++closedSockets;
        ASSERT_TRUE(waitClosed()) << server.log().toStdString();
    }
}

} // namespace
