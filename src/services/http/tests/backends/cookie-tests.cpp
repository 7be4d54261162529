// Cookies live in one transport's memory: sent back by the same transport, never by
// another, never written anywhere.

#include "backends/backend-fixture.h"

#include "testsupport/environment.h"

#include <QDirIterator>
#include <QFile>

namespace httptest {
namespace {

class Cookies : public BothBackends
{ };

bool anyFileHolds(const QString &folder, const QByteArray &text)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

TEST_P(Cookies, keptPerTransportAndNeverOnDisk)
{
    TlsTestServer server(serverIdentity(), [](const ReceivedRequest &request) {
        if (request.target == "/login")
            return ServerResponse::ok({}, {{"Set-Cookie", "session=c00k1e-value; Path=/"}});
        return ServerResponse::ok();
    });
    auto first = backend(http::CacheUsage::DiskCache);
    auto second = backend();
    runExchange(*first, makeRequest(http::RequestMethod::Get, server.url("/login")));
    runExchange(*first, makeRequest(http::RequestMethod::Get, server.url("/again")));
    runExchange(*second, makeRequest(http::RequestMethod::Get, server.url("/other")));
    const std::vector<ReceivedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].hasHeader("cookie"));
    EXPECT_EQ(requests[1].header("cookie"), "session=c00k1e-value");
    EXPECT_FALSE(requests[2].hasHeader("cookie"));
    first.reset();
    second.reset();
    EXPECT_FALSE(anyFileHolds(qztest::isolatedHome(), "c00k1e-value"));
    // A new transport, as after a restart, knows none.
    auto restarted = backend();
    runExchange(*restarted, makeRequest(http::RequestMethod::Get, server.url("/after")));
    EXPECT_FALSE(server.requests().back().hasHeader("cookie"));
}

INSTANTIATE_TEST_SUITE_P(Transports, Cookies, ::testing::Values(BackendKind::Qt, BackendKind::Curl),
                         backendParamName);

} // namespace
} // namespace httptest
