// What only the libcurl transport does: its read-buffer limit, its user agent, the options
// it takes from the environment, its proxy, its connection cache and its option setters.

#include "backends/backend-fixture.h"

#include "fakes/connect-proxy.h"

#include "http/curl-backend.h"

#include "curl/curl-options.h"
#include "curl/curl-transfer.h"
#include "curl/transfer-options.h"

#include "testsupport/category-log.h"
#include "testsupport/environment.h"

#include <gmock/gmock.h>

#include <string>

namespace httptest {
namespace {

using ::testing::HasSubstr;

class CurlTransport : public BackendTest
{ };

TEST_F(CurlTransport, aBufferedBodyMustStayWithinTheReadBufferLimit)
{
    struct Row
    {
        const char *name;
        int status;
        QByteArray body;
        bool dataFunction;
        std::optional<http::Error> error;
    };
    const Row rows[] = {
        {"10 bytes", 200, QByteArray(10, 'x'), false, std::nullopt},
        {"11 bytes", 200, QByteArray(11, 'x'), false, http::Error::ResponseReceiptError},
        {"11 bytes drained by the data function", 200, QByteArray(11, 'x'), true, std::nullopt},
        {"an 11-byte 404 body, which the data function never sees", 404, QByteArray(11, 'x'), true,
         http::Error::ResponseReceiptError},
    };
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TlsTestServer server(serverIdentity(), [&](const ReceivedRequest &) {
            ServerResponse response = ServerResponse::ok(row.body);
            response.status = row.status;
            return response;
        });
        http::Request request = makeRequest(http::RequestMethod::Get, server.url("/limited"));
        request.setReadBufferSize(10);
        const Outcome outcome = runExchange(transport, request, {.dataFunction = row.dataFunction});
        EXPECT_EQ(outcome.error, row.error);
    }
}

TEST_F(CurlTransport, aPartialReadNamesWhatTheDataFunctionTook)
{
    TlsTestServer server(serverIdentity(),
                         [](const ReceivedRequest &) { return ServerResponse::ok("0123456789"); });
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    qztest::CategoryLogCapture log("qz.http.curl");
    const Outcome outcome
        = runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/p")),
                      {.dataFunction = true, .leaveUnread = 1});
    EXPECT_EQ(outcome.error, http::Error::PartialDownloadError);
    const std::vector<QString> messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const QString &message) {
        return message.endsWith(": partial read error: 9/10 byte(s)");
    }));
}

TEST_F(CurlTransport, namesLibcurlInTheUserAgentAndSendsNoEmptyHeader)
{
    TlsTestServer server(serverIdentity(),
                         [](const ReceivedRequest &) { return ServerResponse::ok(); });
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    http::Request request = makeRequest(http::RequestMethod::Get, server.url("/ua"));
    request.setHeader(http::Header::userAgent, "Desk/1.0");
    request.setHeader(http::Header::accept, "");
    runExchange(transport, request);
    const ReceivedRequest received = server.requests().front();
    EXPECT_EQ(received.header("user-agent").toStdString(),
              "Desk/1.0 curl/" + http::curl::curlVersion());
    EXPECT_FALSE(received.hasHeader("accept"));
    EXPECT_THAT(http::curl::curlVersion(), ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
}

TEST_F(CurlTransport, ofAHeaderThatCameTwiceTheFirstValueStays)
{
    TlsTestServer server(serverIdentity(), [](const ReceivedRequest &) {
        return ServerResponse::ok({}, {{"ETag", "\"a\""}, {"etag", "\"b\""}});
    });
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    const Outcome outcome
        = runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/twice")));
    EXPECT_EQ(outcome.headers.at(http::Header::eTag), "\"a\"");
}

TEST_F(CurlTransport, clearingTheConnectionCacheMakesTheNextConnectionFresh)
{
    TlsTestServer server(serverIdentity(),
                         [](const ReceivedRequest &) { return ServerResponse::ok("x"); });
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    const auto get = [&] {
        return runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/c")));
    };
    get();
    get();
    EXPECT_EQ(server.connectionCount(), 1);
    transport.clearConnectionCache(http::ClearConnectionCacheReason::Cleanup);
    get();
    EXPECT_EQ(server.connectionCount(), 1);
    transport.clearConnectionCache(http::ClearConnectionCacheReason::NetworkConnectivityChange);
    get();
    EXPECT_EQ(server.connectionCount(), 2);
    transport.clearConnectionCache(http::ClearConnectionCacheReason::HttpVersionChange);
    EXPECT_EQ(get().status, 200);
    EXPECT_EQ(server.connectionCount(), 3);
}

TEST_F(CurlTransport, aClearWhileATransferRunsGivesLaterTransfersFreshConnections)
{
    TlsTestServer server(serverIdentity(), [](const ReceivedRequest &request) {
        ServerResponse response = ServerResponse::ok("x");
        if (request.target == "/slow")
            response.delayMs = 1500;
        return response;
    });
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/warm")));
    bool slowDone = false;
    auto slow = transport.sendRequest(makeRequest(http::RequestMethod::Get, server.url("/slow")),
                                      [&](http::Reply &&) { slowDone = true; }, {});
    waitFor([&] { return server.requests().size() == 2; });
    transport.clearConnectionCache(http::ClearConnectionCacheReason::NetworkConnectivityChange);
    const int before = server.connectionCount();
    EXPECT_EQ(
        runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/next"))).status,
        200);
    EXPECT_GT(server.connectionCount(), before);
    EXPECT_TRUE(waitFor([&] { return slowDone; }));
}

TEST_F(CurlTransport, clearingBeforeAnyRequestLogsNothing)
{
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    qztest::CategoryLogCapture log("qz.http.curl", true);
    transport.clearConnectionCache(http::ClearConnectionCacheReason::NetworkConnectivityChange);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(CurlTransport, aFormWithAPartWithoutItsFileIsNotSent)
{
    TlsTestServer server(serverIdentity(),
                         [](const ReceivedRequest &) { return ServerResponse::ok(); });
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    http::Request request = makeRequest(http::RequestMethod::Post, server.url("/form"));
    auto form = std::make_unique<http::MultiPart>();
    form->parts.push_back({"first", std::nullopt, std::string("bytes")});
    form->parts.push_back(
        {"second", std::nullopt, http::MultiPart::FileBody {"gone.txt", nullptr}});
    request.setMultiPartPayload(std::move(form));
    qztest::CategoryLogCapture log("qz.http.curl");
    EXPECT_EQ(transport.sendRequest(request, [](http::Reply &&) {}, {}), nullptr);
    const std::vector<QString> messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].endsWith(": No file when building mime part [second]"));
    EXPECT_TRUE(messages[1].endsWith(": Failed to create transaction: Failed to prepare payload"));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlTransport, aUrlOfAnotherSchemeFailsInsideLibcurl)
{
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    const Outcome outcome = runExchange(
        transport, makeRequest(http::RequestMethod::Get, QUrl("http://127.0.0.1:9/plain")));
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.error, http::Error::UnspecifiedNetworkError);
}

TEST_F(CurlTransport, twoTransportsKeepLibcurlAliveForEachOther)
{
    TlsTestServer server(serverIdentity(),
                         [](const ReceivedRequest &) { return ServerResponse::ok("x"); });
    auto first = std::make_unique<http::curl::Backend>(http::CacheUsage::NoDiskCache);
    http::curl::Backend second(http::CacheUsage::NoDiskCache);
    EXPECT_EQ(runExchange(*first, makeRequest(http::RequestMethod::Get, server.url("/1"))).status,
              200);
    first.reset();
    EXPECT_EQ(runExchange(second, makeRequest(http::RequestMethod::Get, server.url("/2"))).status,
              200);
}

using qztest::EnvironmentVariable;

TEST(CurlTransferOptions, readTheEnvironment)
{
    struct Row
    {
        const char *name;
        QByteArray resolve;
        QByteArray receive;
        QByteArray send;
        std::vector<std::string> entries;
        qint64 maxReceive;
        qint64 maxSend;
    };
    const Row rows[] = {
        {"empty parts are skipped", ";;a:443:1.2.3.4;", "", "", {"a:443:1.2.3.4"}, 0, 0},
        {"two entries",
         "a:443:1.2.3.4;b:80:5.6.7.8",
         "",
         "",
         {"a:443:1.2.3.4", "b:80:5.6.7.8"},
         0,
         0},
        {"hexadecimal limits", "", "0x400", "2048", {}, 1024, 2048},
        {"letters leave no limit", "", "fast", "010", {}, 0, 8},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EnvironmentVariable resolve("HTTP_CURL_RESOLVE", row.resolve);
        EnvironmentVariable receive("HTTP_CURL_MAX_RECV", row.receive);
        EnvironmentVariable send("HTTP_CURL_MAX_SEND", row.send);
        const auto options = http::curl::makeTransferOptions({});
        EXPECT_EQ(options->resolveEntries, row.entries);
        EXPECT_EQ(options->maxReceiveSpeed, row.maxReceive);
        EXPECT_EQ(options->maxSendSpeed, row.maxSend);
        EXPECT_NE(options->cookieJar->handle(), nullptr);
    }
}

TEST_F(CurlTransport, theEnvironmentIsReadAtTheFirstRequestOnly)
{
    TlsTestServer server(serverIdentity(),
                         [](const ReceivedRequest &) { return ServerResponse::ok("x"); });
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    EXPECT_EQ(
        runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/1"))).status,
        200);
    // A host override for the server's own address that leads nowhere.
    EnvironmentVariable resolve("HTTP_CURL_RESOLVE",
                                QByteArray("127.0.0.1:") + QByteArray::number(server.port())
                                    + ":127.0.0.2");
    EXPECT_EQ(
        runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/2"))).status,
        200);
}

TEST(CurlProxy, onlyATunnellingSocks5OrHttpProxyIsUsed)
{
    struct Row
    {
        const char *name;
        QList<QNetworkProxy> proxies;
        std::optional<std::string> url;
    };
    QNetworkProxy noTunnel(QNetworkProxy::HttpProxy, "n", 3128);
    noTunnel.setCapabilities(QNetworkProxy::CachingCapability);
    const Row rows[] = {
        {"direct only", {QNetworkProxy(QNetworkProxy::NoProxy)}, std::nullopt},
        {"FTP caching proxy",
         {QNetworkProxy(QNetworkProxy::FtpCachingProxy, "f", 21)},
         std::nullopt},
        {"SOCKS5", {QNetworkProxy(QNetworkProxy::Socks5Proxy, "h", 1080)}, "socks5h://h:1080"},
        {"HTTP after one that cannot tunnel",
         {noTunnel, QNetworkProxy(QNetworkProxy::HttpProxy, "p", 8080)},
         "http://p:8080"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto proxy = http::curl::proxyFromList(row.proxies);
        EXPECT_EQ(proxy ? std::optional<std::string>(proxy->url) : std::nullopt, row.url);
    }
}

TEST_F(CurlTransport, goesThroughTheSystemProxyWithItsCredentials)
{
    TlsTestServer server(serverIdentity(),
                         [](const ReceivedRequest &) { return ServerResponse::ok("tunnelled"); });
    ConnectProxy proxy(true);
    EnvironmentVariable variable("https_proxy",
                                 QByteArray("http://proxyuser:pr0xy-secret@127.0.0.1:")
                                     + QByteArray::number(proxy.serverPort()));
    http::curl::Backend transport(http::CacheUsage::NoDiskCache);
    const Outcome outcome
        = runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/via")));
    EXPECT_EQ(outcome.body, "tunnelled");
    ASSERT_FALSE(proxy.attempts().empty());
    const QByteArray target = "CONNECT 127.0.0.1:" + QByteArray::number(server.port());
    EXPECT_TRUE(proxy.attempts().front().requestLine.startsWith(target));
    EXPECT_EQ(proxy.attempts().back().proxyAuthorization,
              "Basic " + QByteArray("proxyuser:pr0xy-secret").toBase64());
}

TEST(CurlOptions, aRefusedOptionIsLoggedByNameAndReportedAsFalse)
{
    CURL *easy = curl_easy_init();
    qztest::CategoryLogCapture log("qz.http.curl");
    EXPECT_FALSE(
        http::curl::setopt(http::curl::CurlHandle(easy), static_cast<CURLoption>(9999), 1L));
    EXPECT_TRUE(http::curl::setopt(http::curl::CurlHandle(easy), CURLOPT_URL, "https://a/"));
    curl_easy_cleanup(easy);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages().front(),
              "Error with curl_easy_setopt(UNKNOWN OPTION): "
              "CURLE_UNKNOWN_OPTION(48):An unknown option was passed in to libcurl");
    EXPECT_EQ(http::curl::optionName(CURLOPT_COOKIEFILE), "COOKIEFILE");
}

TEST(CurlOptions, codesReadAsNameNumberAndDescription)
{
    EXPECT_EQ(http::curl::codeText(CURLM_BAD_HANDLE), "CURLM_BAD_HANDLE(1):Invalid multi handle");
    EXPECT_EQ(http::curl::codeText(CURLE_OK), "CURLE_OK(0):No error");
    EXPECT_EQ(http::curl::codeText(CURLSHE_IN_USE),
              std::string("CURLSHE_IN_USE(2):") + curl_share_strerror(CURLSHE_IN_USE));
    // A code past every named one, but one that CURLcode can hold: its enumerators need seven
    // bits, and a value beyond them (500) is undefined as a CURLcode.
    const auto outside = static_cast<CURLcode>(CURL_LAST + 1);
    EXPECT_EQ(http::curl::codeText(outside),
              "(" + std::to_string(CURL_LAST + 1) + "):" + curl_easy_strerror(outside));
}

TEST(CurlOptionsDeathTest, validateChecksTheOptionsType)
{
    EXPECT_NE(http::curl::validate(CURLOPT_HTTP_VERSION, CURLOT_LONG), nullptr);
    EXPECT_DEATH(http::curl::validate(CURLOPT_HTTP_VERSION, CURLOT_OFF_T),
                 "Invalid type for curl option \\[HTTP_VERSION\\], actual \\[CURLOT_VALUES\\], "
                 "expected \\[CURLOT_OFF_T\\]");
    EXPECT_DEATH(http::curl::validate(static_cast<CURLoption>(9999), CURLOT_LONG),
                 "Unknown CURLoption \\[9999\\]");
}

} // namespace
} // namespace httptest
