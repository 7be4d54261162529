// Every call of the cloud's table reaches a handler of the service. A call that the clients
// send and that no route answers would otherwise show only when a road or a test happened to
// send it (nothing of the desktop program asks for a room's members, for instance).

#include "pairing.h"

#include "cloudcalls/endpoints.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <string>

namespace {

using namespace lctest;

class LocalCloudCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        client = std::make_unique<HttpsClient>(server.url(), server.sslConfiguration());
    }
    void TearDown() override { EXPECT_TRUE(server.stop()) << server.errorString().toStdString(); }

    Server server;
    std::unique_ptr<HttpsClient> client;
};

TEST_F(LocalCloudCalls, everyCallOfTheTableHasARoute)
{
    const PairedDevice device = pairDevice(server, *client, "desktop-1");
    ASSERT_FALSE(device.userToken.isEmpty());
    const auto send = [&](const cloudcalls::Endpoint &call, const std::string &argument) {
        const std::string_view method = cloudcalls::methodName(call.method);
        const std::string path = cloudcalls::argumentCount(call) == 0
            ? cloudcalls::path(call)
            : cloudcalls::path(call, {argument});
        return client->send(QByteArray(method.data(), qsizetype(method.size())),
                            QString::fromStdString(path), "{}",
                            HttpsClient::bearer(device.userToken));
    };
    for (const cloudcalls::Endpoint *call : cloudcalls::all) {
        ASSERT_LE(cloudcalls::argumentCount(*call), 1u) << call->name;
        // A call on a room gets a room of its own, made by the device: a path below a room
        // that no route names is refused as a room that is not there. Any other argument is
        // a well-formed hash that names nothing, which a routed call answers for itself (no
        // such blob).
        const bool onRoom = call->path.find("{room}") != std::string_view::npos;
        std::string argument(64, '0');
        if (onRoom) {
            const Response created = send(cloudcalls::roomCreate, {});
            ASSERT_EQ(created.status, 200) << created.body.toStdString();
            argument = QJsonDocument::fromJson(created.body)
                           .object()
                           .value("roomId")
                           .toString()
                           .toStdString();
        }
        const Response response = send(*call, argument);
        const std::string shown = std::string(call->name) + " -> " + std::to_string(response.status)
            + " " + response.body.toStdString();
        EXPECT_NE(response.status, 0) << shown;
        EXPECT_NE(response.status, 405) << shown;
        if (response.status == 404) {
            EXPECT_NE(response.problemId(), u"not-found") << shown;
            EXPECT_FALSE(onRoom && response.problemId() == u"screenshare/room-not-found") << shown;
        }
        if (onRoom)
            send(cloudcalls::roomDelete, argument);
    }
}

} // namespace
