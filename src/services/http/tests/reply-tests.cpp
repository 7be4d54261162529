/*
 * Builds Reply objects directly, with no client or network, and checks how a status, a network
 * error, headers and a body decide what a reply reports and logs. The order of calls matters
 * throughout: the first status stands, an error displaces it, and parseErrorBody comes after
 * setStatus because it depends on the status and content type. Bodies come from an in-memory
 * reader that the reply owns, or from no reader at all.
 */
#include "fakes/fake-backend.h"

#include "http/reply.h"
#include "http/request.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

using http::Error;
using http::Header;
using http::Reply;
using http::ReplyData;
using http::Request;
using httptest::BufferReader;

// The URL has a query on purpose: the log text test expects the address without it.
Request makeRequest()
{
    Request request(http::RequestMethod::Get, "/files/1", http::AuthMode::None);
    request.setUrl(QUrl("https://api.cloud.test/files/1?signature=secret"));
    return request;
}

// The status is left unset, because a reply accepts only its first one and the tests set it
// themselves together with the headers.
Reply replyWithBody(const Request &request, QByteArray body)
{
    return Reply(ReplyData {request, std::nullopt, std::nullopt,
                            std::make_unique<BufferReader>(std::move(body)), false});
}

TEST(ReplyStatus, sortsIntoSuccessAndError)
{
    struct Row
    {
        std::optional<int> status;
        bool success, error, clientError;
    };
    // The rows sit on the edges of the ranges: 400 to 599 are errors, 400 is also a client error
    // and 599 is not. 101, 304, 399 and 600 are neither success nor error, so isError is not the
    // opposite of isSuccess. A reply with no status at all counts as an error.
    const Row rows[] = {
        {std::nullopt, false, true, false}, {101, false, false, false}, {200, true, false, false},
        {304, false, false, false},         {399, false, false, false}, {400, false, true, true},
        {599, false, true, false},          {600, false, false, false},
    };
    const Request request = makeRequest();
    for (const Row &row : rows) {
        Reply reply(ReplyData {request, row.status, std::nullopt, nullptr, false});
        // The rows have no names, so the formatted reply, which contains the status, identifies a
        // failing one.
        SCOPED_TRACE(http::formatReply(reply));
        EXPECT_EQ(reply.isSuccess(), row.success);
        EXPECT_EQ(reply.isError(), row.error);
        EXPECT_EQ(reply.isClientError(), row.clientError);
    }
}

TEST(ReplyStatus, isSetOnceAndGivesWayToAnError)
{
    const Request request = makeRequest();
    // Once an error is set, a late status is dropped together with its headers: neither the 200
    // nor the ETag may show.
    Reply afterError = replyWithBody(request, {});
    afterError.setNetworkError(Error::HostNotFoundError);
    afterError.setStatus(200, {{Header::eTag, "x"}});
    EXPECT_EQ(afterError.statusCode(), std::nullopt);
    EXPECT_FALSE(afterError.hasHeader(Header::eTag));

    Reply success = replyWithBody(request, {});
    success.setStatus(200, {{Header::eTag, "x"}});
    // The first status wins: this 500 changes neither the 200 nor the headers that came with it.
    success.setStatus(500, {});
    EXPECT_EQ(success.statusCode(), 200);
    EXPECT_EQ(success.header(Header::eTag), "x");

    qztest::CategoryLogCapture log("qz.http.reply", true);
    // A reply can still break after a good status, for instance while its body arrives. The error
    // then replaces the status, so that nobody takes the 200 for a complete answer, and this is
    // logged at debug level only.
    success.setNetworkError(Error::ResponseReceiptError);
    EXPECT_TRUE(success.isError());
    EXPECT_EQ(success.statusCode(), std::nullopt);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].type, QtDebugMsg);
    EXPECT_TRUE(log.messages()[0].startsWith("Set error for reply: RequestId="));

    // This reply has already failed by its 503, so a second error is a warning whose text ends
    // with the new error. The capture is still the one from above, hence index 1.
    Reply failed = replyWithBody(request, {});
    failed.setStatus(503, {});
    failed.setNetworkError(Error::ResponseReceiptError);
    ASSERT_EQ(log.records().size(), 2u);
    EXPECT_EQ(log.records()[1].type, QtWarningMsg);
    EXPECT_TRUE(log.messages()[1].startsWith("Error already set: "));
    EXPECT_TRUE(log.messages()[1].endsWith(", changed to Error during response receipt"));
}

TEST(ReplyWithoutReader, hasAnEmptyBody)
{
    const Request request = makeRequest();
    // A null reader is a valid state: each way of reading gives an empty result, and a header that
    // was not set reads as empty too.
    Reply reply(ReplyData {request, 200, std::nullopt, nullptr, false});
    EXPECT_EQ(reply.bytesAvailable(), 0);
    EXPECT_TRUE(reply.readAll().isEmpty());
    EXPECT_TRUE(reply.read(10).isEmpty());
    EXPECT_TRUE(reply.peek(10).isEmpty());
    EXPECT_TRUE(reply.header(Header::location).isEmpty());
}

TEST(ReplyErrorBody, isParsedOnlyForProblemDetailsOfAnErrorReply)
{
    const std::string typeUrl = std::string(http::kCloudErrorTypeBaseUrl) + "/update-required";
    QByteArray body = QByteArray::fromStdString("{\"type\": \"" + typeUrl + "\", \"detail\": \"");
    // The filler takes what is left of 5000 after the opening part and the two closing characters,
    // so the document is valid JSON as a whole and fails only when it is cut.
    body += QByteArray(5000 - body.size() - 2, 'd') + "\"}";
    ASSERT_EQ(body.size(), 5000);
    // The parser sees 2000 bytes: the member whose value runs past them is cut, which the
    // JSON parser refuses, so a long body needs its type early and short members.
    const QByteArray shortBody
        = QByteArray::fromStdString("{\"type\": \"" + typeUrl + "\"}") + QByteArray(5000, ' ');

    struct Row
    {
        const char *name;
        int status;
        const char *contentType;
        QByteArray body;
        bool parsed;
    };
    // The first four rows share one body, so only the status or the content type can decide. The
    // type must match exactly: a charset parameter is enough to prevent parsing. The last row
    // differs from the one before it only in its body.
    const Row rows[] = {
        {"success", 200, "application/problem+json", shortBody, false},
        {"plain json", 404, "application/json", shortBody, false},
        {"with charset", 404, "application/problem+json; charset=utf-8", shortBody, false},
        {"problem details", 404, "application/problem+json", shortBody, true},
        {"cut at 2000 bytes", 404, "application/problem+json", body, false},
    };
    const Request request = makeRequest();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Reply reply = replyWithBody(request, row.body);
        reply.setStatus(row.status, {{Header::contentType, row.contentType}});
        reply.parseErrorBody();
        EXPECT_EQ(reply.errorBody().has_value(), row.parsed);
        // Parsing must not consume the body: the caller can still read all of it, including the
        // part beyond what the parser saw.
        EXPECT_EQ(reply.readAll().size(), row.body.size());
    }
}

// A cloud that has no room says so by its status; its other failures, a storage that could
// not be written among them, are not taken for it.
TEST(ReplyErrorBody, tellsACloudWithoutRoomFromItsOtherFailures)
{
    const auto problem = [](const char *id) {
        return QByteArray::fromStdString("{\"type\": \"" + std::string(http::kCloudErrorTypeBaseUrl)
                                         + "/" + id + "\"}");
    };
    struct Row
    {
        const char *name;
        int status;
        QByteArray body;
        bool full;
    };
    // Only the status decides: 507 means full with or without a body, while a write-failed type
    // does not make a 500 or a 503 full.
    const Row rows[] = {
        {"507", 507, {}, true},
        {"507 with an error", 507, problem("fault/injected"), true},
        {"500 that could not write", 500, problem("storage/write-failed"), false},
        {"500 of another error", 500, problem("fault/injected"), false},
        {"500 without a body", 500, {}, false},
        {"503 that could not write", 503, problem("storage/write-failed"), false},
        {"500 of a longer id", 500, problem("storage/write-failed-twice"), false},
    };
    const Request request = makeRequest();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Reply reply = replyWithBody(request, row.body);
        reply.setStatus(row.status, {{Header::contentType, "application/problem+json"}});
        reply.parseErrorBody();
        EXPECT_EQ(http::isCloudStorageFull(reply), row.full);
    }
}

TEST(ReplyErrorBody, aFailedParseIsLoggedAndKeepsTheEarlierBody)
{
    const Request request = makeRequest();
    Reply reply = replyWithBody(request, "not json");
    // An error status and the problem type are both needed here, otherwise the body would not be
    // parsed and nothing would be logged.
    reply.setStatus(500, {{Header::contentType, "application/problem+json"}});
    qztest::CategoryLogCapture log("qz.http.reply");
    reply.parseErrorBody();
    EXPECT_FALSE(reply.errorBody());
    ASSERT_EQ(log.messages().size(), 1u);
    // The message starts with the request's id, which ties the log line to its request.
    EXPECT_TRUE(log.messages()[0].startsWith(QString::fromStdString(
        http::formatRequestId(request.id()) + ": json parse error in cloud error body: ")));
}

TEST(ReplyLogText, hasOneFormForStatusErrorAndNeither)
{
    const Request request = makeRequest();
    const std::string id = http::formatRequestId(request.id());

    Reply cached(ReplyData {request, std::nullopt, std::nullopt, nullptr, true});
    cached.setStatus(200, {});
    // The expected text has the address without its query, so a signature does not reach the log,
    // and a placeholder instead of the body.
    EXPECT_EQ(http::formatReply(cached),
              id + " 200 OK [cached[)] https://api.cloud.test/files/1\n<not rendered>");

    const Reply failed(request, Error::HostNotFoundError);
    EXPECT_EQ(http::formatReply(failed), id + " Network error: 2 Host not found error");

    // With neither status nor error the text says so, and the reply still counts as failed, so a
    // caller that checks isError does not miss it.
    const Reply nothing(ReplyData {request, std::nullopt, std::nullopt, nullptr, false});
    EXPECT_EQ(http::formatReply(nothing), id + " No status!");
    EXPECT_TRUE(nothing.isError());
    EXPECT_FALSE(nothing.isSuccess());
}

} // namespace
