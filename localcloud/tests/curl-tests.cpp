// The wire form of the service as a plain command-line client sees it.

#include "cloud.h"
#include "curl-fixture.h"

#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

namespace {

using namespace lctest;

TEST_F(LocalCloudCurl, discoveryIsPlainJsonOverHttp11)
{
    const CurlRun run = curl({url("/discovery/v1/endpoints")});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("HTTP/1.1 200 OK\r\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\r\nContent-Type: application/json\r\n"));
    EXPECT_TRUE(run.out.endsWith(
        QStringLiteral("\r\n\r\n{\"webapp\":\"127.0.0.1:%1\"}").arg(server.port()).toUtf8()))
        << run.out.toStdString();
}

TEST_F(LocalCloudCurl, certificateIsCheckedAgainstTheServicesAuthority)
{
    // Without the authority the certificate is not trusted (curl's exit code 60).
    EXPECT_EQ(curl({url("/discovery/v1/endpoints")}, false).exitCode, 60);
    // The certificate names localhost as well as 127.0.0.1.
    const CurlRun byName
        = curl({"--resolve", QStringLiteral("localhost:%1:127.0.0.1").arg(server.port()),
                QStringLiteral("https://localhost:%1/discovery/v1/endpoints").arg(server.port())});
    EXPECT_EQ(byName.exitCode, 0) << byName.out.toStdString();
}

TEST_F(LocalCloudCurl, tlsTwelveTakesAuthenticatedEncryptionOnly)
{
    const struct
    {
        const char *name;
        QStringList arguments;
        // curl's exit code: 35 for a failed handshake.
        int exitCode;
    } rows[] = {
        {"TLS 1.3", {"--tlsv1.3"}, 0},
        {"TLS 1.2, AES-GCM", {"--tls-max", "1.2", "--ciphers", "ECDHE-ECDSA-AES128-GCM-SHA256"}, 0},
        {"TLS 1.2, ChaCha20",
         {"--tls-max", "1.2", "--ciphers", "ECDHE-ECDSA-CHACHA20-POLY1305"},
         0},
        {"TLS 1.2, CBC with SHA-1",
         {"--tls-max", "1.2", "--ciphers", "ECDHE-ECDSA-AES128-SHA"},
         35},
        {"TLS 1.2, CBC with SHA-256",
         {"--tls-max", "1.2", "--ciphers", "ECDHE-ECDSA-AES128-SHA256"},
         35},
        {"TLS 1.1", {"--tlsv1.1", "--tls-max", "1.1"}, 35},
    };
    for (const auto &row : rows) {
        const CurlRun run = curl(row.arguments + QStringList {url("/discovery/v1/endpoints")});
        EXPECT_EQ(run.exitCode, row.exitCode) << row.name << ": " << run.out.toStdString();
    }
}

TEST_F(LocalCloudCurl, notificationSocketOpensForNoForeignPage)
{
    const PairedDevice device = [&] {
        HttpsClient https(server.url(), server.sslConfiguration());
        return pairDevice(server, https, "curl-origin");
    }();
    ASSERT_FALSE(device.userToken.isEmpty());
    const QString own = QStringLiteral("https://127.0.0.1:%1").arg(server.port());
    const struct
    {
        const char *name;
        QStringList origin;
        QByteArray statusLine;
    } rows[] = {
        // The program sends none.
        {"no origin", {}, "HTTP/1.1 101 Switching Protocols"},
        {"the service's own", {"-H", "Origin: " + own}, "HTTP/1.1 101 Switching Protocols"},
        {"another site", {"-H", "Origin: https://example.test"}, "HTTP/1.1 403 Forbidden"},
        {"another port", {"-H", "Origin: https://127.0.0.1:1"}, "HTTP/1.1 403 Forbidden"},
        {"two origins", {"-H", "Origin: " + own, "-H", "Origin: " + own}, "HTTP/1.1 403 Forbidden"},
    };
    for (const auto &row : rows) {
        const CurlRun run
            = curl(QStringList {"--http1.1", "--max-time", "2", "-H", "Connection: Upgrade", "-H",
                                "Upgrade: websocket", "-H", "Sec-WebSocket-Version: 13", "-H",
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "-H",
                                "Authorization: Bearer " + QString::fromUtf8(device.userToken)}
                   + row.origin + QStringList {url("/notifications/ws/json/1")});
        EXPECT_TRUE(run.out.startsWith(row.statusLine + "\r\n"))
            << row.name << ": " << run.out.toStdString();
    }
}

TEST_F(LocalCloudCurl, http2IsNegotiatedDownToHttp11)
{
    const CurlRun run = curl({"--http2", url("/discovery/v1/endpoints")});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("HTTP/1.1 200")) << run.out.toStdString();
}

TEST_F(LocalCloudCurl, tokenExchangesOnTheWire)
{
    const CurlRun paired
        = curl({"--data-binary", QString::fromUtf8(pairingBody(server.startCode(), "curl-1")), "-H",
                "Content-Type: application/json", url("/token/json/2/device/new")});
    ASSERT_EQ(paired.exitCode, 0);
    EXPECT_TRUE(paired.out.startsWith("HTTP/1.1 200 OK\r\n")) << paired.out.toStdString();
    EXPECT_TRUE(paired.out.contains("\r\nContent-Type: text/plain; charset=utf-8\r\n"));
    EXPECT_TRUE(paired.out.contains("\r\nCache-Control: no-store\r\n"));
    const QByteArray deviceToken = paired.out.mid(paired.out.indexOf("\r\n\r\n") + 4);
    EXPECT_EQ(deviceToken.count('.'), 2);

    const CurlRun user
        = curl({"-X", "POST", "-H", "Authorization: Bearer " + QString::fromUtf8(deviceToken),
                url("/token/json/2/user/new")});
    ASSERT_EQ(user.exitCode, 0);
    EXPECT_TRUE(user.out.startsWith("HTTP/1.1 200 OK\r\n")) << user.out.toStdString();

    const CurlRun refused
        = curl({"-X", "POST", "-H", "Authorization: Bearer nope", url("/token/json/2/user/new")});
    EXPECT_TRUE(refused.out.startsWith("HTTP/1.1 401 Unauthorized\r\n"))
        << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("\r\nContent-Type: application/problem+json\r\n"));
    EXPECT_TRUE(refused.out.contains("\r\nWWW-Authenticate: Bearer realm=\"localcloud\"\r\n"));
    EXPECT_TRUE(
        refused.out.contains(R"("type":"https://errors.corvantine.no/auth/invalid-token")"));

    const CurlRun removed
        = curl({"-X", "POST", "-H", "Authorization: Bearer " + QString::fromUtf8(deviceToken),
                url("/token/json/3/device/delete")});
    EXPECT_TRUE(removed.out.startsWith("HTTP/1.1 200 OK\r\n")) << removed.out.toStdString();
}

TEST_F(LocalCloudCurl, bodiesAreAnsweredBeforeOrAfterTheyAreSent)
{
    qztest::TempDir dir;
    // Within the limit: the service lets curl go on with its body at once.
    const QString within = dir.writeFile("within.json", QByteArray(60 * 1024, ' ') + "{");
    const CurlRun continued = curl({"-H", "Expect: 100-continue", "--data-binary", "@" + within,
                                    url("/token/json/2/device/new")});
    EXPECT_TRUE(continued.out.startsWith("HTTP/1.1 100 Continue\r\n"))
        << continued.out.left(300).toStdString();
    EXPECT_TRUE(continued.out.contains("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_TRUE(continued.out.contains("request/malformed-json"));

    // Beyond it: refused from the head, with or without waiting for a go-ahead.
    const QString beyond = dir.writeFile("beyond.json", QByteArray(2 * 1024 * 1024, 'x'));
    for (const QString &expect :
         {QStringLiteral("Expect: 100-continue"), QStringLiteral("Expect:")}) {
        const CurlRun refused
            = curl({"-H", expect, "--data-binary", "@" + beyond, url("/token/json/2/device/new")});
        EXPECT_TRUE(refused.out.startsWith("HTTP/1.1 413 Payload Too Large\r\n"))
            << expect.toStdString() << ": " << refused.out.left(300).toStdString();
        EXPECT_TRUE(refused.out.contains("request/body-too-large")) << expect.toStdString();
    }
}

TEST_F(LocalCloudCurl, everyEndpointOnTheWire)
{
    HttpsClient https(server.url(), server.sslConfiguration());
    const PairedDevice kept = pairDevice(server, https, "curl-kept");
    const PairedDevice removed = pairDevice(server, https, "curl-removed");
    ASSERT_FALSE(kept.userToken.isEmpty());
    ASSERT_EQ(
        https.post("/token/json/3/device/delete", {}, HttpsClient::bearer(removed.deviceToken))
            .status,
        200);
    const QString usedCode = server.newCode();
    ASSERT_EQ(https.post("/token/json/2/device/new", pairingBody(usedCode, "curl-first")).status,
              200);
    const auto bearer = [](const QByteArray &token) {
        return QStringList {"-H", "Authorization: Bearer " + QString::fromUtf8(token)};
    };
    const auto post = [](const QByteArray &body) {
        return QStringList {"-H", "Content-Type: application/json", "--data-binary",
                            QString::fromUtf8(body)};
    };
    const QStringList upgrade {"--http1.1",
                               "-H",
                               "Connection: Upgrade",
                               "-H",
                               "Upgrade: websocket",
                               "-H",
                               "Sec-WebSocket-Version: 13",
                               "-H",
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="};
    const QStringList empty {"-X", "POST"};

    const struct
    {
        const char *name;
        QString path;
        QStringList arguments;
        // curl's exit code: 28 when it gave up waiting, as it does on an open WebSocket.
        int exitCode;
        QByteArray statusLine;
        QList<QByteArray> fields;
        QByteArray body;
    } rows[] = {
        {"page",
         "/",
         {"-H", "Cookie: " + QString::fromLatin1(server.pageCookie())},
         0,
         "HTTP/1.1 200 OK",
         {"Content-Type: text/html; charset=utf-8", "Cache-Control: no-store",
          "Content-Security-Policy: default-src 'none'"},
         "<p>Connect a device: <code>"},
        {"page without its secret",
         "/",
         {},
         0,
         "HTTP/1.1 403 Forbidden",
         {"Content-Type: text/html; charset=utf-8"},
         "printed when it started"},
        {"page with a wrong secret",
         "/?secret=" + QString(64, u'0'),
         {"-H", "Cookie: localcloud-page=" + QString(64, u'0')},
         0,
         "HTTP/1.1 403 Forbidden",
         {"Content-Type: text/html; charset=utf-8"},
         "printed when it started"},
        {"page from the printed address",
         server.pageUrl().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority),
         {},
         0,
         "HTTP/1.1 303 See Other",
         {"Location: /",
          "Set-Cookie: " + server.pageCookie() + "; Path=/; Secure; HttpOnly; SameSite=Strict"},
         ""},
        {"pairing: code used before",
         "/token/json/2/device/new",
         post(pairingBody(usedCode, "curl-other")),
         0,
         "HTTP/1.1 400 Bad Request",
         {"Content-Type: application/problem+json"},
         R"("detail":"invalid one-time-code")"},
        {"pairing: device paired before",
         "/token/json/2/device/new",
         post(pairingBody(server.newCode(), "curl-kept")),
         0,
         "HTTP/1.1 409 Conflict",
         {"Content-Type: application/problem+json"},
         R"("status":409,"title":"Conflict","type":"https://errors.corvantine.no/token/device-already-connected"})"},
        {"pairing: malformed JSON",
         "/token/json/2/device/new",
         post("{\"code\""),
         0,
         "HTTP/1.1 400 Bad Request",
         {"Content-Type: application/problem+json"},
         "request/malformed-json"},
        {"user token: no token",
         "/token/json/2/user/new",
         empty,
         0,
         "HTTP/1.1 401 Unauthorized",
         {"Content-Type: application/problem+json",
          "WWW-Authenticate: Bearer realm=\"localcloud\""},
         "auth/missing-token"},
        {"user token: removed device",
         "/token/json/2/user/new",
         empty + bearer(removed.deviceToken),
         0,
         "HTTP/1.1 403 Forbidden",
         {"Content-Type: application/problem+json"},
         "auth/device-removed"},
        {"removal: bad token",
         "/token/json/3/device/delete",
         empty + bearer("garbage"),
         0,
         "HTTP/1.1 401 Unauthorized",
         {"Content-Type: application/problem+json"},
         "auth/invalid-token"},
        {"event",
         "/localcloud/v1/events",
         post(R"({"event":"SyncComplete","ID":"request-1"})") + bearer(kept.userToken),
         0,
         "HTTP/1.1 200 OK",
         {"Content-Type: application/json", "qz-token-ttl-hint: "},
         R"({"delivered":0})"},
        {"event: device token",
         "/localcloud/v1/events",
         post(R"({"event":"SyncComplete"})") + bearer(kept.deviceToken),
         0,
         "HTTP/1.1 401 Unauthorized",
         {"Content-Type: application/problem+json"},
         "auth/invalid-token"},
        {"notifications without upgrade",
         "/notifications/ws/json/1",
         bearer(kept.userToken),
         0,
         "HTTP/1.1 426 Upgrade Required",
         {"Upgrade: websocket", "Content-Type: application/problem+json"},
         "notifications/upgrade-required"},
        {"notifications: upgrade with a bad token",
         "/notifications/ws/json/1",
         upgrade + bearer("garbage"),
         0,
         "HTTP/1.1 401 Unauthorized",
         {"Content-Type: application/problem+json", "Connection: close"},
         "auth/invalid-token"},
        {"notifications: upgrade",
         "/notifications/ws/json/1",
         upgrade + bearer(kept.userToken) + QStringList {"--max-time", "2"},
         28,
         "HTTP/1.1 101 Switching Protocols",
         {"Upgrade: websocket", "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},
         ""},
        {"wrong method",
         "/token/json/2/user/new",
         {},
         0,
         "HTTP/1.1 405 Method Not Allowed",
         {"Allow: POST", "Content-Type: application/problem+json"},
         "method-not-allowed"},
        {"wrong method on a path that GET reads",
         "/discovery/v1/endpoints",
         {"--request", "POST"},
         0,
         "HTTP/1.1 405 Method Not Allowed",
         {"Allow: GET, HEAD", "Content-Type: application/problem+json"},
         "method-not-allowed"},
        {"unknown path",
         "/token/json/9/device/new",
         {},
         0,
         "HTTP/1.1 404 Not Found",
         {"Content-Type: application/problem+json"},
         R"("type":"https://errors.corvantine.no/not-found")"},
    };
    for (const auto &row : rows) {
        const CurlRun run = curl(row.arguments + QStringList {url(row.path)});
        const std::string shown = std::string(row.name) + ": curl "
            + row.arguments.join(' ').left(200).toStdString() + "\n" + run.out.toStdString();
        EXPECT_EQ(run.exitCode, row.exitCode) << shown;
        EXPECT_TRUE(run.out.startsWith(row.statusLine + "\r\n")) << shown;
        const qsizetype headEnd = run.out.indexOf("\r\n\r\n");
        const QByteArray head = run.out.left(headEnd + 2);
        for (const QByteArray &field : row.fields) {
            EXPECT_TRUE(head.contains("\r\n" + field))
                << "missing " << field.toStdString() << " in " << shown;
        }
        EXPECT_TRUE(run.out.mid(headEnd + 4).contains(row.body)) << shown;
    }
}

// Wrong codes are counted for the user of the machine who sends them: another user's guesses,
// however many, leave the owner's right code accepted, while that user's own pairing waits.
TEST_F(LocalCloudCurl, anotherUsersWrongCodesNeverRefuseTheOwnersRightCode)
{
    constexpr uid_t Guesser = 65534;
    const auto pairing = [&](uid_t user, const QString &code) {
        return curlAs(user,
                      {"--request", "POST", "--data-binary", pairingBody(code, "guessed"),
                       url("/token/json/2/device/new")});
    };
    // Beyond the free attempts the guesser waits.
    CurlRun guessed;
    for (int attempt = 0; attempt < localcloud::CloudSettings().freeCodeAttempts + 2; ++attempt)
        guessed = pairing(Guesser, QStringLiteral("wrongone"));
    ASSERT_EQ(guessed.exitCode, 0) << guessed.out.toStdString();
    ASSERT_TRUE(guessed.out.startsWith("HTTP/1.1 429 ")) << guessed.out.toStdString();

    HttpsClient https(server.url(), server.sslConfiguration());
    EXPECT_FALSE(pairDevice(server, https, "owner-desktop").deviceToken.isEmpty());
    const CurlRun waiting = pairing(Guesser, server.newCode());
    EXPECT_TRUE(waiting.out.startsWith("HTTP/1.1 429 ")) << waiting.out.toStdString();
}

// HEAD is answered wherever GET is: GET's status and length, and no body.
TEST_F(LocalCloudCurl, headIsAnsweredWhereverGetIs)
{
    const PairedDevice device = [&] {
        HttpsClient https(server.url(), server.sslConfiguration());
        return pairDevice(server, https, "curl-head");
    }();
    ASSERT_FALSE(device.userToken.isEmpty());
    const QStringList signedIn {"--header", "Authorization: Bearer " + device.userToken};
    const struct
    {
        const char *name;
        QString path;
        QStringList arguments;
    } rows[] = {
        {"discovery", "/discovery/v1/endpoints", {}},
        {"the account's root", "/sync/v4/root", signedIn},
        {"a blob", "/sync/v3/files/" + QString(64, u'a'), signedIn},
    };
    // With --head curl writes the head it also dumps: the first of each is taken.
    const auto statusAndLength = [](const QByteArray &out) {
        QByteArray kept = out.left(out.indexOf("\r\n"));
        for (const QByteArray &line : out.split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                kept += " " + line.trimmed();
                break;
            }
        }
        return kept.toStdString();
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const CurlRun get = curl(row.arguments + QStringList {url(row.path)});
        const CurlRun head = curl(row.arguments + QStringList {"--head", url(row.path)});
        ASSERT_EQ(get.exitCode, 0);
        ASSERT_EQ(head.exitCode, 0) << head.out.toStdString();
        EXPECT_EQ(statusAndLength(head.out), statusAndLength(get.out));
        EXPECT_TRUE(head.out.endsWith("\r\n\r\n")) << head.out.toStdString();
    }
}

} // namespace
