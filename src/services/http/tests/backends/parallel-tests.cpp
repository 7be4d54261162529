// Qt's network stack opens at most 6 HTTP/1.1 connections to a host for one access manager
// and holds further requests back until one of them is free. The sync engine runs more jobs
// than that at once against one cloud, so the Qt transport must put all of them on the wire,
// and a request that goes out beside the first six is still the same client: it carries the
// cookies that earlier answers set.

#include "backends/backend-fixture.h"

#include "http/qt-backend.h"

#include <memory>
#include <vector>

namespace httptest {
namespace {

TEST_F(BackendTest, theQtTransportPutsMoreThanSixRequestsToOneHostOnTheWireAtOnce)
{
    constexpr int held = 16;
    ServerResponse unanswered = ServerResponse::ok("never");
    unanswered.delayMs = 600000;
    TlsTestServer server(serverIdentity(), [&](const ReceivedRequest &request) {
        if (request.target == "/login")
            return ServerResponse::ok({}, {{"Set-Cookie", "session=shared-jar; Path=/"}});
        return unanswered;
    });
    http::qt::Backend transport(http::CacheUsage::NoDiskCache);
    ASSERT_EQ(
        runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/login"))).status,
        200);

    std::vector<std::unique_ptr<http::Backend::Transaction>> transactions;
    for (int index = 0; index < held; ++index) {
        transactions.push_back(transport.sendRequest(
            makeRequest(http::RequestMethod::Get, server.url(QStringLiteral("/held/%1").arg(index))),
            [](http::Reply &&) { ADD_FAILURE() << "a held request was answered"; }, {}));
        ASSERT_NE(transactions.back(), nullptr);
    }
    // None is answered, so each reaches the server only on a connection of its own.
    EXPECT_TRUE(waitFor([&] { return int(server.requests().size()) == 1 + held; }, 20000))
        << server.requests().size() - 1 << " of " << held << " requests reached the server";
    for (const ReceivedRequest &request : server.requests()) {
        if (request.target == "/login")
            continue;
        SCOPED_TRACE(request.target.toStdString());
        EXPECT_EQ(request.header("cookie"), "session=shared-jar");
    }
    transactions.clear();
}

} // namespace
} // namespace httptest
