// One table of request and reply cases that both transports must pass alike.

#include "backends/backend-fixture.h"

#include "filesystem/file.h"

#include <QFile>

#include <gmock/gmock.h>

#include <functional>

namespace httptest {
namespace {

using http::Header;
using http::RequestMethod;

struct ExchangeCase
{
    const char *name;
    RequestMethod method;
    std::function<void(http::Request &)> prepare;
    std::function<ServerResponse(const ReceivedRequest &)> server;
    ExchangeOptions options;
    std::optional<int> status;
    std::optional<http::Error> error;
    std::function<void(const Outcome &, const ReceivedRequest *)> check;
};

std::shared_ptr<File> writtenFile(const QString &path, const QByteArray &content)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(content);
    out.close();
    auto file = std::make_shared<File>(path);
    file->open(File::Read);
    return file;
}

class ExchangeCases : public BothBackends
{
protected:
    std::vector<ExchangeCase> cases()
    {
        const QString uploadPath = m_dir.filePath("upload.bin");
        const QString partPath = m_dir.filePath("part.txt");
        return {
            {"GET 200 keeps the headers that the table knows",
             RequestMethod::Get,
             {},
             [](const ReceivedRequest &) {
                 return ServerResponse::ok(
                     "hello",
                     {{"Content-Type", "text/plain"}, {"X-Unknown", "1"}, {"ETag", "\"a\""}});
             },
             {},
             200,
             std::nullopt,
             [](const Outcome &outcome, const ReceivedRequest *received) {
                 EXPECT_EQ(outcome.body, "hello");
                 EXPECT_EQ(outcome.headers.at(Header::contentType), "text/plain");
                 EXPECT_EQ(outcome.headers.at(Header::eTag), "\"a\"");
                 EXPECT_EQ(outcome.headers.count(Header::qzTestData), 0u);
                 EXPECT_EQ(received->method, "GET");
             }},
            {"404 keeps its status, headers and body",
             RequestMethod::Get,
             {},
             [](const ReceivedRequest &) {
                 ServerResponse response = ServerResponse::ok("missing", {{"Retry-After", "3"}});
                 response.status = 404;
                 return response;
             },
             {},
             404,
             std::nullopt,
             [](const Outcome &outcome, const ReceivedRequest *) {
                 EXPECT_EQ(outcome.body, "missing");
                 EXPECT_EQ(outcome.headers.at(Header::retryAfter), "3");
             }},
            {"500 body stays in the reply instead of the data function",
             RequestMethod::Get,
             {},
             [](const ReceivedRequest &) {
                 ServerResponse response = ServerResponse::ok("boom");
                 response.status = 500;
                 return response;
             },
             {.dataFunction = true},
             500,
             std::nullopt,
             [](const Outcome &outcome, const ReceivedRequest *) {
                 EXPECT_EQ(outcome.body, "boom");
                 EXPECT_TRUE(outcome.streamed.isEmpty());
             }},
            {"HEAD has a status and no body",
             RequestMethod::Head,
             {},
             [](const ReceivedRequest &) { return ServerResponse::ok("not sent"); },
             {},
             200,
             std::nullopt,
             [](const Outcome &outcome, const ReceivedRequest *received) {
                 EXPECT_TRUE(outcome.body.isEmpty());
                 EXPECT_EQ(received->method, "HEAD");
             }},
            {"PUT sends its bytes",
             RequestMethod::Put,
             [](http::Request &request) { request.setPayload("abc"); },
             [](const ReceivedRequest &) { return ServerResponse::ok(); },
             {},
             200,
             std::nullopt,
             [](const Outcome &, const ReceivedRequest *received) {
                 EXPECT_EQ(received->method, "PUT");
                 EXPECT_EQ(received->body, "abc");
             }},
            {"POST without payload sends an empty body",
             RequestMethod::Post,
             {},
             [](const ReceivedRequest &) { return ServerResponse::ok(); },
             {},
             200,
             std::nullopt,
             [](const Outcome &, const ReceivedRequest *received) {
                 EXPECT_EQ(received->method, "POST");
                 EXPECT_EQ(received->bodySize, 0);
                 EXPECT_EQ(received->header("content-length"), "0");
             }},
            {"PATCH goes out with its verb and body",
             RequestMethod::Patch,
             [](http::Request &request) { request.setPayload("{\"a\":1}"); },
             [](const ReceivedRequest &) { return ServerResponse::ok(); },
             {},
             200,
             std::nullopt,
             [](const Outcome &, const ReceivedRequest *received) {
                 EXPECT_EQ(received->method, "PATCH");
                 EXPECT_EQ(received->body, "{\"a\":1}");
             }},
            {"DELETE sends no body",
             RequestMethod::Delete,
             [](http::Request &request) { request.setPayload("ignored"); },
             [](const ReceivedRequest &) {
                 ServerResponse response;
                 response.status = 204;
                 return response;
             },
             {},
             204,
             std::nullopt,
             [](const Outcome &, const ReceivedRequest *received) {
                 EXPECT_EQ(received->method, "DELETE");
                 EXPECT_EQ(received->bodySize, 0);
             }},
            {"302 comes back with its location and is not followed",
             RequestMethod::Get,
             {},
             [](const ReceivedRequest &) {
                 ServerResponse response = ServerResponse::ok({}, {{"Location", "/elsewhere"}});
                 response.status = 302;
                 return response;
             },
             {},
             302,
             std::nullopt,
             [](const Outcome &outcome, const ReceivedRequest *) {
                 EXPECT_EQ(outcome.headers.at(Header::location), "/elsewhere");
             }},
            {"request headers reach the server by their wire names",
             RequestMethod::Get,
             [](http::Request &request) {
                 request.setHeader(Header::qzSyncID, "42");
                 request.setHeader(Header::accept, "application/json");
             },
             [](const ReceivedRequest &) { return ServerResponse::ok(); },
             {},
             200,
             std::nullopt,
             [](const Outcome &, const ReceivedRequest *received) {
                 EXPECT_EQ(received->header("qz-sync-id"), "42");
                 EXPECT_EQ(received->header("accept"), "application/json");
             }},
            {"a 2xx body reaches the data function in pieces",
             RequestMethod::Get,
             // The network stack holds at most this much unread, however slow the reader.
             [](http::Request &request) { request.setReadBufferSize(64 * 1024); },
             [](const ReceivedRequest &) {
                 ServerResponse response;
                 response.generatedSize = 3 * 1024 * 1024;
                 return response;
             },
             {.dataFunction = true},
             200,
             std::nullopt,
             [](const Outcome &outcome, const ReceivedRequest *) {
                 ASSERT_EQ(outcome.streamed.size(), 3 * 1024 * 1024);
                 EXPECT_GT(outcome.dataCalls, 1);
                 for (qint64 i = 0; i < outcome.streamed.size(); i += 4099)
                     ASSERT_EQ(outcome.streamed[i], generatedByte(i)) << "offset " << i;
             }},
            {"a body of unannounced size arrives whole",
             RequestMethod::Get,
             {},
             [](const ReceivedRequest &) {
                 ServerResponse response;
                 response.generatedSize = 100000;
                 response.chunked = true;
                 return response;
             },
             {},
             200,
             std::nullopt,
             [](const Outcome &outcome, const ReceivedRequest *) {
                 EXPECT_EQ(outcome.body.size(), 100000);
             }},
            {"a data function that leaves a byte unread fails the reply with error 1",
             RequestMethod::Get,
             {},
             [](const ReceivedRequest &) {
                 ServerResponse response;
                 response.generatedSize = 500000;
                 return response;
             },
             {.dataFunction = true, .leaveUnread = 1},
             std::nullopt,
             http::Error::PartialDownloadError,
             {}},
            {"a connection lost after the status gives error 5",
             RequestMethod::Get,
             {},
             [](const ReceivedRequest &) {
                 ServerResponse response;
                 response.generatedSize = 100000;
                 response.ending = ServerResponse::Ending::Close;
                 response.bodyBeforeEnding = 10;
                 return response;
             },
             {},
             std::nullopt,
             http::Error::ResponseReceiptError,
             {}},
            {"a file body is sent from its start",
             RequestMethod::Put,
             [uploadPath](http::Request &request) {
                 auto file = writtenFile(uploadPath, QByteArray(70000, 'f') + "end");
                 QByteArray skip(100, '\0');
                 file->read(skip.data(), skip.size());
                 request.setPayloadFile(file, http::ContentType::OctetStream);
             },
             [](const ReceivedRequest &) { return ServerResponse::ok(); },
             {.progressFunction = true},
             200,
             std::nullopt,
             [](const Outcome &outcome, const ReceivedRequest *received) {
                 EXPECT_EQ(received->body, QByteArray(70000, 'f') + "end");
                 ASSERT_FALSE(outcome.progress.empty());
                 EXPECT_EQ(outcome.progress.back(), (std::pair<qint64, qint64>(70003, 70003)));
             }},
            {"a multipart form carries its byte and file parts",
             RequestMethod::Post,
             [partPath](http::Request &request) {
                 auto form = std::make_unique<http::MultiPart>();
                 form->parts.push_back({"meta", "application/json", std::string("{\"n\":1}")});
                 form->parts.push_back({"file", "text/plain",
                                        http::MultiPart::FileBody {
                                            "notes.txt", writtenFile(partPath, "file part body")}});
                 request.setMultiPartPayload(std::move(form));
             },
             [](const ReceivedRequest &) { return ServerResponse::ok(); },
             {},
             200,
             std::nullopt,
             [](const Outcome &, const ReceivedRequest *received) {
                 const QByteArray body = received->body.toLower();
                 EXPECT_TRUE(received->header("content-type").startsWith("multipart/form-data"));
                 EXPECT_TRUE(body.contains("content-disposition: form-data; name=\"meta\""));
                 EXPECT_TRUE(body.contains(
                     "content-disposition: form-data; name=\"file\"; filename=\"notes.txt\""));
                 EXPECT_TRUE(body.contains("content-length: 14")) << received->body.toStdString();
                 EXPECT_TRUE(received->body.contains("{\"n\":1}"));
                 EXPECT_TRUE(received->body.contains("file part body"));
             }},
        };
    }
};

TEST_P(ExchangeCases, everyCaseGetsItsReply)
{
    auto transport = backend();
    for (const ExchangeCase &row : cases()) {
        SCOPED_TRACE(row.name);
        TlsTestServer server(serverIdentity(), row.server);
        http::Request request = makeRequest(row.method, server.url("/case"));
        if (row.prepare)
            row.prepare(request);
        const Outcome outcome = runExchange(*transport, request, row.options);
        ASSERT_TRUE(outcome.started);
        ASSERT_TRUE(outcome.completed);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.error, row.error);
        const std::vector<ReceivedRequest> received = server.requests();
        ASSERT_EQ(received.size(), 1u);
        if (row.check)
            row.check(outcome, &received.front());
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, ExchangeCases,
                         ::testing::Values(BackendKind::Qt, BackendKind::Curl), backendParamName);

} // namespace
} // namespace httptest
