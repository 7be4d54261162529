// No log line of either transport, the libcurl trace included, shows an authorization,
// proxy-authorization or cookie value or a URL's query.

#include "backends/backend-fixture.h"

#include "fakes/connect-proxy.h"

#include "http/curl-backend.h"

#include "log-redact.h"

#include <QLoggingCategory>

#include <mutex>

namespace httptest {
namespace {

TEST(LogRedaction, replacesCredentialsAndQueriesLineByLine)
{
    struct Row
    {
        const char *text;
        const char *redacted;
    };
    const Row rows[] = {
        {"authorization: Bearer abc\r\n", "authorization: <redacted>\r\n"},
        {"Proxy-Authorization: Basic eHk=\r\nHost: h\r\n",
         "Proxy-Authorization: <redacted>\r\nHost: h\r\n"},
        {"GET /p?sig=1&x=2 HTTP/1.1\r\n", "GET /p?<redacted> HTTP/1.1\r\n"},
        {"h2h3 [authorization: Bearer x]", "h2h3 [authorization: <redacted>]"},
        {"h2h3 [:path: /a?b=c]", "h2h3 [:path: /a?<redacted>]"},
        {"Location: https://h/a?b=c\r\n", "Location: https://h/a?<redacted>\r\n"},
        {"Issue another request to this URL: 'https://h/x?y=z'",
         "Issue another request to this URL: 'https://h/x?<redacted>'"},
        {"Set-Cookie: session=abc; Path=/\r\n", "Set-Cookie: <redacted>\r\n"},
        {"cookie: a=1; b=2\r\n", "cookie: <redacted>\r\n"},
        {"h2h3 [cookie: a=1]", "h2h3 [cookie: <redacted>]"},
        {"Added cookie session=\"abc\" for domain h, path /, expire 0",
         "Added cookie session=\"<redacted>\" for domain h, path /, expire 0"},
        {"Replaced cookie s=\"x\" for domain h", "Replaced cookie s=\"<redacted>\" for domain h"},
        {"what? nothing here", "what? nothing here"},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(http::detail::redactLogText(row.text), row.redacted);
    }
}

// Every line of every category, with the transports' debug lines and the trace switched on.
class AllLogCapture
{
public:
    AllLogCapture()
    {
        current() = this;
        QLoggingCategory::setFilterRules(QStringLiteral("qz.*.debug=true\nqz.*.info=true"));
        m_previous = qInstallMessageHandler(&AllLogCapture::handle);
    }
    ~AllLogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        current() = nullptr;
    }
    std::vector<QString> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static AllLogCapture *&current()
    {
        static AllLogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (AllLogCapture *capture = current()) {
            std::lock_guard lock(capture->m_mutex);
            capture->m_lines.push_back(QString::fromUtf8(context.category) + ": " + message);
        }
    }

    mutable std::mutex m_mutex;
    std::vector<QString> m_lines;
    QtMessageHandler m_previous = nullptr;
};

void expectNoLineHolds(const std::vector<QString> &lines, const std::vector<QString> &secrets)
{
    for (const QString &line : lines) {
        for (const QString &secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

class LogRedactionTransports : public BothBackends
{ };

TEST_P(LogRedactionTransports, noLineShowsATokenOrAQuery)
{
    TlsTestServer server(serverIdentity(), [](const ReceivedRequest &) {
        ServerResponse response
            = ServerResponse::ok({},
                                 {{"Location", "https://127.0.0.1/next?sig=l0cation-secret"},
                                  {"Set-Cookie", "session=c00kie-secret; Path=/"}});
        response.status = 302;
        return response;
    });
    auto transport = backend();
    std::vector<QString> lines;
    {
        AllLogCapture capture;
        http::Request request = makeRequest(http::RequestMethod::Get,
                                            server.url("/signed?signature=s3cr3t-query&expires=1"));
        request.setHeader(http::Header::authorization, "Bearer t0k3n-value");
        const Outcome outcome = runExchange(*transport, request);
        EXPECT_EQ(outcome.status, 302);
        // The cookie goes back with the next request.
        runExchange(*transport, makeRequest(http::RequestMethod::Get, server.url("/again")));
        lines = capture.lines();
    }
    EXPECT_EQ(server.requests().front().header("authorization"), "Bearer t0k3n-value");
    expectNoLineHolds(lines, {"s3cr3t-query", "t0k3n-value", "l0cation-secret", "c00kie-secret"});
    if (GetParam() == BackendKind::Curl) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
            return line.startsWith("qz.http.curl.trace") && line.contains("HEADER OUT")
                && line.contains("authorization: <redacted>")
                && line.contains("/signed?<redacted>");
        }));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
            return line.contains("HEADER IN") && line.contains("Set-Cookie: <redacted>");
        }));
        EXPECT_EQ(server.requests().back().header("cookie"), "session=c00kie-secret");
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, LogRedactionTransports,
                         ::testing::Values(BackendKind::Qt, BackendKind::Curl), backendParamName);

TEST_F(BackendTest, theTraceOfAProxiedTransferShowsNoProxyPassword)
{
    TlsTestServer server(serverIdentity(),
                         [](const ReceivedRequest &) { return ServerResponse::ok("x"); });
    ConnectProxy proxy(true);
    qputenv("https_proxy",
            QByteArray("http://proxyuser:pr0xy-secret@127.0.0.1:")
                + QByteArray::number(proxy.serverPort()));
    std::vector<QString> lines;
    {
        http::curl::Backend transport(http::CacheUsage::NoDiskCache);
        AllLogCapture capture;
        EXPECT_EQ(
            runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/p"))).body,
            "x");
        lines = capture.lines();
    }
    qunsetenv("https_proxy");
    ASSERT_FALSE(proxy.attempts().empty());
    EXPECT_FALSE(proxy.attempts().back().proxyAuthorization.isEmpty());
    expectNoLineHolds(
        lines,
        {"pr0xy-secret", QString::fromLatin1(QByteArray("proxyuser:pr0xy-secret").toBase64())});
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return line.contains("Proxy-Authorization: <redacted>", Qt::CaseInsensitive);
    }));
}

} // namespace
} // namespace httptest
