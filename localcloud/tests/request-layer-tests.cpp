// Every endpoint of the service as the program's own request layer reaches it, over each of
// its two transports: the status, the content type, the body and the refusal's error id as
// the callers read them.

#include "pairing.h"

#include "transport.h"

#include "http/client.h"
#include "http/cloud-error-codes.h"
#include "http/curl-backend.h"
#include "http/manager.h"
#include "http/qt-backend.h"
#include "http/reply.h"
#include "http/request.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lctest;
using http::RequestMethod;

struct LayerRow
{
    const char *name;
    RequestMethod method;
    QString path;
    // Sent as "Bearer <token>" unless null.
    QByteArray bearer;
    QByteArray body;
    int status;
    QByteArray contentType;
    // The error id of the refusal as the request layer parses it; empty for a success.
    std::string problem;
    // Searched for in the body.
    QString bodyPattern;
};

class LocalCloudRequestLayer : public ::testing::TestWithParam<Transport>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        pointRequestsAt(server);
        std::unique_ptr<http::Backend> backend = makeBackend(GetParam());
        manager = std::make_unique<http::Manager>(nullptr, std::move(backend));
        client = manager->createClient(QZ_HTTP_CALLER);
        https = std::make_unique<HttpsClient>(server.url(), server.sslConfiguration());
    }

    void TearDown() override
    {
        client.reset();
        manager.reset();
        QCoreApplication::processEvents();
        forgetRequestTarget();
        EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
    }

    LayerAnswer exchange(const LayerRow &row)
    {
        http::Request request
            = client->createRequest(row.method, row.path.toStdString(), http::AuthMode::None);
        if (!row.bearer.isNull())
            request.setHeader(http::Header::authorization, "Bearer " + row.bearer.toStdString());
        if (!row.body.isEmpty()) {
            request.setHeader(http::Header::contentType, "application/json");
            request.setPayload(row.body);
        }
        auto answer = std::make_shared<LayerAnswer>();
        client->send(std::move(request),
                     [answer](const http::Reply &reply) { *answer = LayerAnswer::of(reply); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->arrived; }, 20000)) << row.name;
        return *answer;
    }

    Server server;
    std::unique_ptr<http::Manager> manager;
    std::unique_ptr<http::Client> client;
    std::unique_ptr<HttpsClient> https;
};

TEST_P(LocalCloudRequestLayer, everyEndpointAnswersWhatCallersRead)
{
    // Pairings made beforehand: one that stays, one removed already, one that a row removes.
    const PairedDevice kept = pairDevice(server, *https, "desktop-kept");
    const PairedDevice removed = pairDevice(server, *https, "desktop-removed");
    const PairedDevice leaving = pairDevice(server, *https, "desktop-leaving");
    ASSERT_FALSE(kept.userToken.isEmpty());
    ASSERT_FALSE(leaving.userToken.isEmpty());
    ASSERT_EQ(
        https->post("/token/json/3/device/delete", {}, HttpsClient::bearer(removed.deviceToken))
            .status,
        200);
    const QString usedCode = server.newCode();
    ASSERT_EQ(
        https->post("/token/json/2/device/new", pairingBody(usedCode, "desktop-first")).status,
        200);
    QByteArray tampered = kept.deviceToken;
    tampered[tampered.size() - 5] = tampered[tampered.size() - 5] == 'q' ? 'r' : 'q';
    const QByteArray huge(200 * 1024, 'x');
    const QByteArray none;

    const QByteArray json = "application/json";
    const QByteArray text = "text/plain; charset=utf-8";
    const QByteArray problem = "application/problem+json";
    const QString jwt = QStringLiteral("^[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+$");
    const QString invalidCode = QStringLiteral("invalid one-time-code");

    const std::vector<LayerRow> rows = {
        // Discovery and the page with the codes.
        {"discovery",
         RequestMethod::Get,
         "/discovery/v1/endpoints",
         none,
         {},
         200,
         json,
         "",
         QStringLiteral("^\\{\"webapp\":\"127\\.0\\.0\\.1:%1\"\\}$").arg(server.port())},
        {"discovery: POST", RequestMethod::Post, "/discovery/v1/endpoints", none, "{}", 405,
         problem, "method-not-allowed", ""},
        {"page without its secret",
         RequestMethod::Get,
         "/",
         none,
         {},
         403,
         "text/html; charset=utf-8",
         "",
         "printed when it started"},
        // Pairing.
        {"pairing", RequestMethod::Post, "/token/json/2/device/new", none,
         pairingBody(server.newCode(), "desktop-new"), 200, text, "", jwt},
        {"pairing: code used before", RequestMethod::Post, "/token/json/2/device/new", none,
         pairingBody(usedCode, "desktop-other"), 400, problem, "token/invalid-one-time-code",
         invalidCode},
        {"pairing: unknown code", RequestMethod::Post, "/token/json/2/device/new", none,
         pairingBody("zzzzzzzz", "desktop-other"), 400, problem, "token/invalid-one-time-code",
         invalidCode},
        {"pairing: device paired before", RequestMethod::Post, "/token/json/2/device/new", none,
         pairingBody(server.newCode(), "desktop-kept"), 409, problem,
         "token/device-already-connected", ""},
        {"pairing: malformed JSON", RequestMethod::Post, "/token/json/2/device/new", none,
         "{\"code\":", 400, problem, "request/malformed-json", ""},
        {"pairing: code a number", RequestMethod::Post, "/token/json/2/device/new", none,
         R"({"code":5,"deviceDesc":"d","deviceID":"x"})", 400, problem, "request/invalid-field",
         ""},
        {"pairing: huge body", RequestMethod::Post, "/token/json/2/device/new", none, huge, 413,
         problem, "request/body-too-large", ""},
        // User tokens.
        {"user token",
         RequestMethod::Post,
         "/token/json/2/user/new",
         kept.deviceToken,
         {},
         200,
         text,
         "",
         jwt},
        {"user token: no token",
         RequestMethod::Post,
         "/token/json/2/user/new",
         none,
         {},
         401,
         problem,
         "auth/missing-token",
         ""},
        {"user token: bad token",
         RequestMethod::Post,
         "/token/json/2/user/new",
         "garbage",
         {},
         401,
         problem,
         "auth/invalid-token",
         ""},
        {"user token: tampered token",
         RequestMethod::Post,
         "/token/json/2/user/new",
         tampered,
         {},
         401,
         problem,
         "auth/invalid-token",
         ""},
        {"user token: a user token",
         RequestMethod::Post,
         "/token/json/2/user/new",
         kept.userToken,
         {},
         401,
         problem,
         "auth/invalid-token",
         ""},
        {"user token: removed device",
         RequestMethod::Post,
         "/token/json/2/user/new",
         removed.deviceToken,
         {},
         403,
         problem,
         "auth/device-removed",
         ""},
        {"user token: huge body", RequestMethod::Post, "/token/json/2/user/new", kept.deviceToken,
         huge, 413, problem, "request/body-too-large", ""},
        // Device removal.
        {"removal",
         RequestMethod::Post,
         "/token/json/3/device/delete",
         leaving.deviceToken,
         {},
         200,
         text,
         "",
         "^$"},
        {"removal: removed before",
         RequestMethod::Post,
         "/token/json/3/device/delete",
         removed.deviceToken,
         {},
         403,
         problem,
         "auth/device-removed",
         ""},
        {"removal: no token",
         RequestMethod::Post,
         "/token/json/3/device/delete",
         none,
         {},
         401,
         problem,
         "auth/missing-token",
         ""},
        {"removal: bad token",
         RequestMethod::Post,
         "/token/json/3/device/delete",
         "garbage",
         {},
         401,
         problem,
         "auth/invalid-token",
         ""},
        // The event trigger and the notification socket's path.
        {"event", RequestMethod::Post, "/localcloud/v1/events", kept.userToken,
         R"({"event":"SyncComplete","ID":"request-1"})", 200, json, "", "^\\{\"delivered\":0\\}$"},
        {"event: bad token", RequestMethod::Post, "/localcloud/v1/events", "garbage",
         R"({"event":"SyncComplete"})", 401, problem, "auth/invalid-token", ""},
        {"event: device token", RequestMethod::Post, "/localcloud/v1/events", kept.deviceToken,
         R"({"event":"SyncComplete"})", 401, problem, "auth/invalid-token", ""},
        {"event: malformed JSON", RequestMethod::Post, "/localcloud/v1/events", kept.userToken, "{",
         400, problem, "request/malformed-json", ""},
        {"event: no event name", RequestMethod::Post, "/localcloud/v1/events", kept.userToken,
         R"({"ID":"x"})", 400, problem, "request/invalid-field", ""},
        {"event: huge body", RequestMethod::Post, "/localcloud/v1/events", kept.userToken, huge,
         413, problem, "request/body-too-large", ""},
        {"notifications without upgrade",
         RequestMethod::Get,
         "/notifications/ws/json/1",
         kept.userToken,
         {},
         426,
         problem,
         "notifications/upgrade-required",
         ""},
        {"unknown path",
         RequestMethod::Get,
         "/token/json/9/device/new",
         none,
         {},
         404,
         problem,
         "not-found",
         ""},
    };
    for (const LayerRow &row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(http::methodName(row.method)) + ' '
                     + row.path.toStdString() + " body "
                     + row.body.simplified().left(80).toStdString());
        const LayerAnswer answer = exchange(row);
        ASSERT_TRUE(answer.arrived);
        EXPECT_EQ(answer.status, row.status)
            << "error " << (answer.error ? http::errorMessage(*answer.error) : "none");
        EXPECT_EQ(answer.contentType, row.contentType);
        if (row.problem.empty()) {
            EXPECT_FALSE(answer.problem.has_value());
        } else {
            ASSERT_TRUE(answer.problem.has_value()) << answer.body.toStdString();
            EXPECT_EQ(http::cloudErrorId(*answer.problem), row.problem);
        }
        if (!row.bodyPattern.isEmpty()) {
            EXPECT_TRUE(QRegularExpression(row.bodyPattern)
                            .match(QString::fromUtf8(answer.body))
                            .hasMatch())
                << "body " << answer.body.left(300).toStdString();
        }
    }
    // The trigger tells clients how long their token lasts.
    const LayerAnswer event
        = exchange({"event again", RequestMethod::Post, "/localcloud/v1/events", kept.userToken,
                    R"({"event":"SyncComplete"})", 200, json, "", ""});
    bool isNumber = false;
    EXPECT_GT(event.tokenTtlHint.toInt(&isNumber), 3000);
    EXPECT_TRUE(isNumber) << event.tokenTtlHint.toStdString();
    // The device that stays was not touched by any refusal.
    EXPECT_EQ(
        https->post("/token/json/2/user/new", {}, HttpsClient::bearer(kept.deviceToken)).status,
        200);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, LocalCloudRequestLayer,
                         ::testing::Values(Transport::Qt, Transport::Curl), transportName);

} // namespace
