// Bad input to every endpoint is refused with the error body clients expect, and the service
// goes on serving.

#include "pairing.h"
#include "raw-exchange.h"

#include "http/cloud-error-codes.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

using namespace lctest;

class LocalCloudRefusals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        client = std::make_unique<HttpsClient>(server.url(), server.sslConfiguration());
    }
    void TearDown() override
    {
        // Still serving after everything it was sent.
        EXPECT_EQ(client->get("/discovery/v1/endpoints").status, 200);
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    Server server;
    std::unique_ptr<HttpsClient> client;
};

struct Row
{
    const char *name;
    QByteArray method;
    QString path;
    HttpsClient::Headers headers;
    QByteArray body;
    int status;
    const char *problem;
};

TEST_F(LocalCloudRefusals, everyEndpointRefusesBadInput)
{
    const PairedDevice device = pairDevice(server, *client, "desktop-1");
    ASSERT_FALSE(device.userToken.isEmpty());
    QByteArray tampered = device.deviceToken;
    tampered[tampered.size() - 5] = tampered[tampered.size() - 5] == 'q' ? 'r' : 'q';
    const QByteArray huge(200 * 1024, 'x');
    const QByteArray longText
        = QJsonDocument(
              QJsonObject {{"code", QString(300, u'a')}, {"deviceDesc", "d"}, {"deviceID", "x"}})
              .toJson();
    const auto pairing = [](const char *json) { return QByteArray(json); };
    const auto bearer = HttpsClient::bearer;

    const Row rows[] = {
        // Pairing.
        {"pairing: malformed JSON",
         "POST",
         "/token/json/2/device/new",
         {},
         "{\"code\":",
         400,
         "request/malformed-json"},
        {"pairing: JSON array",
         "POST",
         "/token/json/2/device/new",
         {},
         "[]",
         400,
         "request/malformed-json"},
        {"pairing: no body",
         "POST",
         "/token/json/2/device/new",
         {},
         "",
         400,
         "request/malformed-json"},
        {"pairing: code a number",
         "POST",
         "/token/json/2/device/new",
         {},
         pairing(R"({"code":5,"deviceDesc":"d","deviceID":"x"})"),
         400,
         "request/invalid-field"},
        {"pairing: no device id",
         "POST",
         "/token/json/2/device/new",
         {},
         pairing(R"({"code":"abcdefgh","deviceDesc":"d"})"),
         400,
         "request/invalid-field"},
        {"pairing: empty device id",
         "POST",
         "/token/json/2/device/new",
         {},
         pairing(R"({"code":"abcdefgh","deviceDesc":"d","deviceID":""})"),
         400,
         "request/invalid-field"},
        {"pairing: secret an object",
         "POST",
         "/token/json/2/device/new",
         {},
         pairing(R"({"code":"abcdefgh","deviceDesc":"d","deviceID":"x","secret":{}})"),
         400,
         "request/invalid-field"},
        {"pairing: code too long",
         "POST",
         "/token/json/2/device/new",
         {},
         longText,
         400,
         "request/invalid-field"},
        {"pairing: huge body",
         "POST",
         "/token/json/2/device/new",
         {},
         huge,
         413,
         "request/body-too-large"},
        {"pairing: GET", "GET", "/token/json/2/device/new", {}, "", 405, "method-not-allowed"},
        // User token.
        {"user token: no authorization",
         "POST",
         "/token/json/2/user/new",
         {},
         "",
         401,
         "auth/missing-token"},
        {"user token: other scheme",
         "POST",
         "/token/json/2/user/new",
         {{"authorization", "Basic eDp5"}},
         "",
         401,
         "auth/missing-token"},
        {"user token: garbage", "POST", "/token/json/2/user/new", bearer("garbage"), "", 401,
         "auth/invalid-token"},
        {"user token: tampered", "POST", "/token/json/2/user/new", bearer(tampered), "", 401,
         "auth/invalid-token"},
        {"user token: user token", "POST", "/token/json/2/user/new", bearer(device.userToken), "",
         401, "auth/invalid-token"},
        {"user token: huge token", "POST", "/token/json/2/user/new", bearer(QByteArray(10000, 'a')),
         "", 401, "auth/invalid-token"},
        {"user token: huge body", "POST", "/token/json/2/user/new", bearer(device.deviceToken),
         huge, 413, "request/body-too-large"},
        {"user token: PUT", "PUT", "/token/json/2/user/new", bearer(device.deviceToken), "", 405,
         "method-not-allowed"},
        // Device deletion.
        {"delete: no authorization",
         "POST",
         "/token/json/3/device/delete",
         {},
         "",
         401,
         "auth/missing-token"},
        {"delete: tampered", "POST", "/token/json/3/device/delete", bearer(tampered), "", 401,
         "auth/invalid-token"},
        {"delete: user token", "POST", "/token/json/3/device/delete", bearer(device.userToken), "",
         401, "auth/invalid-token"},
        {"delete: DELETE", "DELETE", "/token/json/3/device/delete", bearer(device.deviceToken), "",
         405, "method-not-allowed"},
        // Events.
        {"events: no authorization",
         "POST",
         "/localcloud/v1/events",
         {},
         R"({"event":"SyncComplete"})",
         401,
         "auth/missing-token"},
        {"events: malformed JSON", "POST", "/localcloud/v1/events", bearer(device.userToken), "{",
         400, "request/malformed-json"},
        {"events: huge body", "POST", "/localcloud/v1/events", bearer(device.userToken), huge, 413,
         "request/body-too-large"},
        // The rest.
        {"discovery: POST", "POST", "/discovery/v1/endpoints", {}, "{}", 405, "method-not-allowed"},
        {"page: POST", "POST", "/", {}, "{}", 405, "method-not-allowed"},
        {"unknown path", "GET", "/token/json/9/device/new", {}, "", 404, "not-found"},
        {"path with a dot segment",
         "GET",
         "/discovery/v1/../v1/endpoints/",
         {},
         "",
         404,
         "not-found"},
    };
    for (const Row &row : rows) {
        const Response response = client->send(row.method, row.path, row.body, row.headers);
        EXPECT_EQ(response.status, row.status)
            << row.name << ": " << row.method.toStdString() << ' ' << row.path.toStdString()
            << " body " << row.body.left(80).toStdString() << " -> "
            << response.errorString.toStdString();
        EXPECT_EQ(response.header("content-type"), "application/problem+json") << row.name;
        // Read as the program's request layer reads refusals.
        const auto parsed = http::parseCloudError(response.body.toStdString());
        ASSERT_TRUE(parsed.has_value()) << row.name << ": " << parsed.unwrap_error_as();
        EXPECT_EQ(http::cloudErrorId(parsed.unwrap_as()), row.problem) << row.name;
    }
    // None of it changed what the device holds.
    EXPECT_EQ(client->post("/token/json/2/user/new", {}, bearer(device.deviceToken)).status, 200);
}

TEST_F(LocalCloudRefusals, twoAuthorizationFieldsAreRefused)
{
    const PairedDevice device = pairDevice(server, *client, "desktop-1");
    const RawAnswer answer
        = rawExchange(server,
                      "POST /token/json/2/user/new HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n"
                      "Authorization: Bearer "
                          + device.deviceToken + "\r\nAuthorization: Bearer x\r\n\r\n");
    EXPECT_EQ(answer.status, 401);
}

TEST_F(LocalCloudRefusals, wireFormRefusalsComeBeforeTheBody)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        int status;
    } rows[] = {
        {"ten gigabytes announced",
         "POST /token/json/2/device/new HTTP/1.1\r\nHost: x\r\n"
         "Content-Length: 10000000000\r\n\r\n{",
         413},
        {"chunked body",
         "POST /token/json/2/device/new HTTP/1.1\r\nHost: x\r\n"
         "Transfer-Encoding: chunked\r\n\r\n1\r\n{\r\n",
         411},
        {"two lengths",
         "POST /token/json/2/device/new HTTP/1.1\r\nContent-Length: 2\r\n"
         "Content-Length: 3\r\n\r\n{}",
         400},
        {"head without end", "GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a'), 431},
        {"too many fields", "GET / HTTP/1.1\r\n" + QByteArray("A: b\r\n").repeated(200) + "\r\n",
         431},
        {"garbage", QByteArray("\x16\x03\x01 nonsense\r\n\r\n"), 400},
        // Heads that can never end well are answered at once, not at the deadline.
        {"bare line feeds", "GET /discovery/v1/endpoints HTTP/1.1\nHost: x\n\n", 400},
        {"bare carriage return", "GET / HTTP/1.1\rHost: x", 400},
        {"binary before any space", QByteArray("\x01\x02\x03\x04", 4), 400},
        {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400},
        {"version 3", "GET / HTTP/3.0\r\n\r\n", 505},
        {"unknown expectation",
         "POST /token/json/2/device/new HTTP/1.1\r\nContent-Length: 2\r\n"
         "Expect: something\r\n\r\n{}",
         417},
        {"upgrade elsewhere", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
         404},
    };
    for (const auto &row : rows) {
        const RawAnswer answer = rawExchange(server, row.bytes);
        EXPECT_EQ(answer.status, row.status) << row.name << ": " << answer.head.toStdString();
        EXPECT_TRUE(answer.closed) << row.name;
        EXPECT_TRUE(answer.head.contains("Content-Type: application/problem+json")) << row.name;
    }
}

TEST_F(LocalCloudRefusals, halfRequestDoesNotHoldUpOthers)
{
    QSslSocket idle;
    idle.setSslConfiguration(server.sslConfiguration());
    idle.connectToHostEncrypted(server.host(), server.port());
    ASSERT_TRUE(idle.waitForEncrypted(10000));
    idle.write("GET / HTTP/1.1\r\n");
    idle.flush();
    EXPECT_EQ(client->get("/discovery/v1/endpoints").status, 200);
}

} // namespace
