// The token exchanges as a client makes them, against the running service.

#include "pairing.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTest>

#include <memory>

namespace {

using namespace lctest;

// Decodes the middle one of the three parts and leaves the signature unchecked, as the service
// does that itself. Anything without three parts, or with a payload that isn't a JSON object,
// gives an empty object, whose claims read as empty strings or zeros.
QJsonObject claimsOf(const QByteArray &token)
{
    const QList<QByteArray> parts = token.split('.');
    return parts.size() == 3
        ? QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding))
              .object()
        : QJsonObject();
}

// Gives each test its own running service and a client for it. SetUp has to start the server
// first, because the client is built from its address and TLS settings. A derived fixture changes
// the service by overriding options() and keeps the rest.
class LocalCloudTokenEndpoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // null client.
        ASSERT_TRUE(server.start(options())) << server.errorString().toStdString();
        client = std::make_unique<HttpsClient>(server.url(), server.sslConfiguration());
    }
    // Called from SetUp and not from a constructor, where the override of a derived fixture would
    // not be reached yet.
    virtual localcloud::testing::ServerOptions options() { return {}; }

    // On success the body of the answer is the bare device token, which the tests hand to
    // userToken() and removeDevice() as it is.
    Response pair(const QString &code, const QString &deviceId)
    {
        return client->post("/token/json/2/device/new", pairingBody(code, deviceId));
    }
    Response userToken(const QByteArray &deviceToken)
    {
        return client->post("/token/json/2/user/new", {}, HttpsClient::bearer(deviceToken));
    }
    // The request has no body: the bearer token alone says which device is to go.
    Response removeDevice(const QByteArray &deviceToken)
    {
        return client->post("/token/json/3/device/delete", {}, HttpsClient::bearer(deviceToken));
    }

    // Declared before the client, so it is destroyed after it.
    Server server;
    std::unique_ptr<HttpsClient> client;
};

TEST_F(LocalCloudTokenEndpoints, discoveryNamesTheServiceItself)
{
    const Response response = client->get("/discovery/v1/endpoints");
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.header("content-type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(response.body).object().value("webapp").toString(),
              QStringLiteral("127.0.0.1:%1").arg(server.port()));
}

TEST_F(LocalCloudTokenEndpoints, ownerGetsFreshCodesFromTheCommandAndThePage)
{
    const QString fromCommand = server.newCode();
    EXPECT_EQ(fromCommand.size(), 8);
    EXPECT_NE(fromCommand, server.startCode());
    const Response page = client->get("/", {{"cookie", server.pageCookie()}});
    ASSERT_EQ(page.status, 200);
    // The page carries a code that can still be used, so no cache may keep a copy.
    EXPECT_EQ(page.header("cache-control"), "no-store");
    const QString fromPage = Server::codeFromPage(page.body);
    EXPECT_EQ(fromPage.size(), 8);
    EXPECT_NE(fromPage, fromCommand);
    // Used after the page has made its own code: a newer code leaves the older one valid.
    EXPECT_EQ(pair(fromCommand, "desktop-1").status, 200);
    EXPECT_EQ(pair(fromPage, "desktop-2").status, 200);
}

// The refused requests come first, while the device still works, so that each can be shown to have
// changed nothing. Only then is the device removed, paired again, and its old record asked for
// once more.
TEST_F(LocalCloudTokenEndpoints, pageListsTheDevicesAndRemovesOneForItsOwnerOnly)
{
    // Posted directly because pair() has no place for the third argument, here a device name with
    // markup in it.
    const Response kept = client->post("/token/json/2/device/new",
                                       pairingBody(server.newCode(), "kept", "<b>kept</b>"));
    const Response removed = pair(server.newCode(), "removed");
    ASSERT_EQ(kept.status, 200);
    ASSERT_EQ(removed.status, 200);
    const HttpsClient::Headers owner {{"cookie", server.pageCookie()}};
    const Response page = client->get("/", owner);
    ASSERT_EQ(page.status, 200);
    // What devices send is shown, never run.
    EXPECT_TRUE(page.body.contains("&lt;b&gt;kept&lt;/b&gt; (kept)")) << page.body.toStdString();
    // The page names a device by the jti claim of its device token. The quotes in the search make
    // it match a whole attribute value.
    const QString record = claimsOf(removed.body).value("jti").toString();
    ASSERT_TRUE(page.body.contains(("value=\"" + record + "\"").toUtf8()));

    const QByteArray form = "device=" + record.toUtf8();
    const HttpsClient::Headers formType {{"content-type", "application/x-www-form-urlencoded"}};
    // Adds the form's content type to all the requests, so that a refusal can only come from the
    // cookie or the origin.
    auto with = [&](HttpsClient::Headers headers) { return headers + formType; };
    // The last row sends the right cookie, as a browser might with a form from elsewhere, so its
    // origin alone has to cause the 403.
    const struct
    {
        const char *name;
        HttpsClient::Headers headers;
    } refused[] = {
        {"no cookie", with({})},
        {"wrong cookie", with({{"cookie", "localcloud-page=" + QByteArray(64, '0')}})},
        {"another site's form",
         with({{"cookie", server.pageCookie()}, {"origin", "https://example.test"}})},
    };
    for (const auto &row : refused) {
        EXPECT_EQ(client->post("/devices/remove", form, row.headers).status, 403) << row.name;
        // A status of 403 is not enough; the device must still get user tokens, or the removal
        // took place in spite of the answer.
        EXPECT_EQ(userToken(removed.body).status, 200) << row.name;
    }
    // An origin is made of scheme, host and port, so the port the service runs on belongs in it.
    const QByteArray origin = QStringLiteral("https://127.0.0.1:%1").arg(server.port()).toLatin1();
    const Response done = client->post("/devices/remove", form,
                                       with({{"cookie", server.pageCookie()}, {"origin", origin}}));
    // Qt's client follows the answer's "See Other" back to the page.
    EXPECT_EQ(done.status, 200);
    EXPECT_TRUE(done.body.contains("<h2>Devices</h2>")) << done.body.toStdString();
    EXPECT_EQ(userToken(removed.body).status, 403);
    EXPECT_EQ(userToken(kept.body).status, 200);
    EXPECT_FALSE(client->get("/", owner).body.contains(record.toUtf8()));
    // The device may pair again.
    EXPECT_EQ(pair(server.newCode(), "removed").status, 200);
    // Pairing again made a new record, so the old id finds nothing. The answer is 404 and not 403,
    // which also shows that the right cookie is enough when the test gives no origin.
    EXPECT_EQ(client->post("/devices/remove", form, with({{"cookie", server.pageCookie()}})).status,
              404);
}

TEST_F(LocalCloudTokenEndpoints, wrongCodesAreAnsweredWithAWait)
{
    const QString right = server.newCode();
    // Stays at -1 if 30 wrong codes bring no wait, and is 0 if the very first one does. The
    // ASSERT_GT below fails for both: a first mistake must get a plain 400.
    int firstWait = -1;
    for (int attempt = 0; attempt < 30 && firstWait < 0; ++attempt) {
        const Response wrong = pair(QStringLiteral("wrongone"), "desktop-1");
        if (wrong.status == 429)
            firstWait = attempt;
        else
            EXPECT_EQ(wrong.status, 400);
    }
    ASSERT_GT(firstWait, 0);
    // The right code has to wait too. If it were let through, guessing could simply go on during
    // the wait.
    const Response waiting = pair(right, "desktop-1");
    EXPECT_EQ(waiting.status, 429);
    EXPECT_EQ(waiting.problemId(), "token/too-many-attempts");
    // The header may by standard hold a date instead of seconds. toInt() would then give 0 and set
    // this to false.
    bool isNumber = false;
    EXPECT_GE(waiting.header("retry-after").toInt(&isNumber), 1);
    EXPECT_TRUE(isNumber) << waiting.header("retry-after").toStdString();
}

TEST_F(LocalCloudTokenEndpoints, pairingGivesADeviceTokenThatGivesUserTokens)
{
    const Response paired = pair(server.startCode(), "desktop-1");
    ASSERT_EQ(paired.status, 200) << paired.body.toStdString();
    EXPECT_FALSE(paired.body.isEmpty());
    const Response user = userToken(paired.body);
    ASSERT_EQ(user.status, 200) << user.body.toStdString();
    const QJsonObject claims = claimsOf(user.body);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Leaves up to five seconds between the issue of the token and the reading of the clock here.
    EXPECT_LE(std::abs(claims.value("iat").toInteger() - now), 5);
    EXPECT_EQ(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 3600);
    EXPECT_EQ(claims.value("vasselin").toString(), "localcloud");
    // The scopes are one string with spaces between them; splitting it makes sure that a whole
    // entry matches and not a part of a longer one.
    EXPECT_TRUE(claims.value("scopes").toString().split(u' ').contains("docedit"));
    EXPECT_TRUE(
        claims.value("auth0-profile").toObject().value("UserID").toString().startsWith("local|"));
    // A refresh is a new token.
    const Response again = userToken(paired.body);
    ASSERT_EQ(again.status, 200);
    // Both requests can fall within the same second and so have equal times; the tokens must
    // differ even then.
    EXPECT_NE(again.body, user.body);
}

// A used code and an unknown one get the same status and id, so the answer doesn't give away that
// a code once existed. A device id that is already paired gets 409 instead.
TEST_F(LocalCloudTokenEndpoints, pairingRepliesThatClientsTellApart)
{
    ASSERT_EQ(pair(server.startCode(), "desktop-1").status, 200);

    const Response used = pair(server.startCode(), "desktop-2");
    EXPECT_EQ(used.status, 400);
    EXPECT_TRUE(used.body.toLower().contains("invalid one-time-code"));
    EXPECT_EQ(used.header("content-type"), "application/problem+json");
    EXPECT_EQ(used.problemId(), "token/invalid-one-time-code");

    const Response unknown = pair("zzzzzzzz", "desktop-2");
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.problemId(), "token/invalid-one-time-code");

    // A fresh code, so that the device id is the only possible reason for the refusal.
    const QString code = server.newCode();
    const Response twice = pair(code, "desktop-1");
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.problemId(), "token/device-already-connected");
    // A refused pairing leaves the code for another try.
    EXPECT_EQ(pair(code, "desktop-2").status, 200);
}

TEST_F(LocalCloudTokenEndpoints, removedDeviceIsForbiddenAndMayPairAgain)
{
    const Response paired = pair(server.startCode(), "desktop-1");
    ASSERT_EQ(paired.status, 200);
    const Response removed = removeDevice(paired.body);
    EXPECT_EQ(removed.status, 200);
    const Response user = userToken(paired.body);
    EXPECT_EQ(user.status, 403);
    EXPECT_EQ(user.problemId(), "auth/device-removed");
    // The token no longer counts for anything after the removal, so a second removal is refused
    // and doesn't succeed quietly.
    EXPECT_EQ(removeDevice(paired.body).status, 403);
    EXPECT_EQ(pair(server.newCode(), "desktop-1").status, 200);
}

// The answer is 401 here and 403 for the token of a removed device, which lets a client tell a
// missing login from a withdrawn one.
TEST_F(LocalCloudTokenEndpoints, logoutWithoutATokenIsUnauthorized)
{
    // What a client that was never paired sends: the scheme and no credentials.
    const Response removed
        = client->post("/token/json/3/device/delete", {}, {{"authorization", "Bearer "}});
    EXPECT_EQ(removed.status, 401);
    EXPECT_EQ(removed.problemId(), "auth/missing-token");
}

TEST_F(LocalCloudTokenEndpoints, pairingsSurviveARestartAndCodesDoNot)
{
    const Response paired = pair(server.startCode(), "desktop-1");
    ASSERT_EQ(paired.status, 200);
    // Left unused, so that after the restart only the loss of open codes can explain its refusal.
    const QString openCode = server.newCode();
    const quint16 port = server.port();
    ASSERT_TRUE(server.restart()) << server.errorString().toStdString();
    // The client was built in SetUp with the address from before the restart, so the requests
    // below depend on the port staying the same.
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(userToken(paired.body).status, 200);
    // The start printed a new one.
    EXPECT_EQ(pair(openCode, "desktop-2").status, 400);
    // The signing key stays too: a token of the last run is still one of this service.
    EXPECT_EQ(pair(server.startCode(), "desktop-1").status, 409);
}

class LocalCloudShortCodes : public LocalCloudTokenEndpoints
{
protected:
    localcloud::testing::ServerOptions options() override
    {
        localcloud::testing::ServerOptions options;
        // Short enough to wait out in a test. It holds for the start code as well, so a test that
        // needs a valid code should ask for a new one just before it pairs.
        options.codeLifetimeSeconds = 1;
        options.scopes = QStringLiteral("sync:fox hws");
        options.gateway = QString();
        return options;
    }
};

TEST_F(LocalCloudShortCodes, expiredCodeIsInvalid)
{
    // Longer than the lifetime of 1000 ms; the start code already existed when the wait began.
    QTest::qWait(1100);
    const Response expired = pair(server.startCode(), "desktop-1");
    EXPECT_EQ(expired.status, 400);
    EXPECT_EQ(expired.problemId(), "token/invalid-one-time-code");
}

TEST_F(LocalCloudShortCodes, scopesAndGatewayFollowTheOptions)
{
    const Response paired = pair(server.newCode(), "desktop-1");
    ASSERT_EQ(paired.status, 200);
    const QJsonObject claims = claimsOf(userToken(paired.body).body);
    // Compared as a whole: the option replaces the default scopes and is not added to them.
    EXPECT_EQ(claims.value("scopes").toString(), "sync:fox hws");
    EXPECT_EQ(claims.value("vasselin").toString(), "");
}

} // namespace
