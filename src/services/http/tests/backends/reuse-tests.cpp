// A connection kept open after an answer can be closed by the server just as the next request
// goes out on it. Nothing of that request was answered, so an idempotent one is sent again on
// a new connection, body and all.

#include "backends/backend-fixture.h"

#include "filesystem/file.h"

#include <QFile>

#include <functional>
#include <memory>

namespace httptest {
namespace {

using http::RequestMethod;

class ReusedConnection : public BothBackends
{ };

TEST_P(ReusedConnection, idempotentRequestClosedUnansweredIsSentAgain)
{
    const QByteArray payload(100 * 1024, 'p');
    const QString payloadPath = m_dir.filePath("payload.bin");
    {
        QFile out(payloadPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(payload);
    }
    const struct
    {
        const char *name;
        RequestMethod method;
        std::function<void(http::Request &)> prepare;
    } rows[] = {
        {"GET", RequestMethod::Get, {}},
        {"PUT of bytes", RequestMethod::Put,
         [&](http::Request &request) { request.setPayload(payload); }},
        {"PUT of a file", RequestMethod::Put,
         [&](http::Request &request) {
             auto file = std::make_shared<File>(payloadPath);
             file->open(File::Read);
             request.setPayloadFile(file, http::ContentType::OctetStream);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto transport = backend();
        TlsTestServer server(serverIdentity(),
                             [](const ReceivedRequest &) { return ServerResponse::ok("answer"); });
        ASSERT_EQ(
            runExchange(*transport, makeRequest(RequestMethod::Get, server.url("/first"))).status,
            200);
        server.dropOnReuse(1);

        http::Request request = makeRequest(row.method, server.url("/second"));
        if (row.prepare)
            row.prepare(request);
        const Outcome outcome = runExchange(*transport, request);
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(outcome.error, std::nullopt);
        EXPECT_EQ(outcome.body, "answer");
        const std::vector<ReceivedRequest> received = server.requests();
        ASSERT_EQ(received.size(), 3u) << "the second request must have reused the connection";
        EXPECT_EQ(received[1].connection, received[0].connection);
        EXPECT_NE(received[2].connection, received[1].connection);
        EXPECT_EQ(received[2].target, "/second");
        if (row.method == RequestMethod::Put) {
            EXPECT_EQ(received[2].body, payload);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, ReusedConnection,
                         ::testing::Values(BackendKind::Qt, BackendKind::Curl), backendParamName);

} // namespace
} // namespace httptest
