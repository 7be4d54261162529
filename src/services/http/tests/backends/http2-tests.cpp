// Both transports against an HTTP/2-only server (nghttp2's own), which a transport reaches
// only when it may use HTTP/2.

#include "backends/backend-fixture.h"

#include "fakes/h2-test-server.h"

#include "testsupport/category-log.h"

namespace httptest {
namespace {

class Http2 : public BothBackends
{
protected:
    void SetUp() override
    {
        if (!H2TestServer::available())
            GTEST_SKIP() << "nghttpd is not installed";
        server = std::make_unique<H2TestServer>(serverIdentity());
        ASSERT_TRUE(server->running());
        server->addFile("file.txt", "over two");
    }

    std::unique_ptr<H2TestServer> server;
};

TEST_P(Http2, isUsedWhereAllowedAndNotWhereDisabled)
{
    auto transport = backend();
    const char *category = GetParam() == BackendKind::Qt ? "qz.http.qt" : "qz.http.curl";
    {
        qztest::CategoryLogCapture log(category, true);
        const Outcome outcome = runExchange(
            *transport, makeRequest(http::RequestMethod::Get, server->url("/file.txt")));
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(outcome.body, "over two");
        const std::vector<QString> messages = log.messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString &message) {
            return message.startsWith("Response arrived for Transaction")
                && message.contains("(HTTP/2)");
        }));
    }
    http::Request http1 = makeRequest(http::RequestMethod::Get, server->url("/file.txt"));
    http1.setHttpVersion(http::HttpVersion::Http2Disabled);
    const Outcome refused = runExchange(*transport, http1);
    EXPECT_TRUE(refused.completed);
    EXPECT_FALSE(refused.status == 200);
}

TEST_P(Http2, uploadsGoOverHttp2)
{
    auto transport = backend();
    http::Request request = makeRequest(http::RequestMethod::Post, server->url("/file.txt"));
    request.setPayload(QByteArray(300000, 'u'));
    const Outcome outcome = runExchange(*transport, request, {.progressFunction = true});
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, QByteArray(300000, 'u'));
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back().first, 300000);
}

INSTANTIATE_TEST_SUITE_P(Transports, Http2, ::testing::Values(BackendKind::Qt, BackendKind::Curl),
                         backendParamName);

} // namespace
} // namespace httptest
