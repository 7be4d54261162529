#include "fakes/fake-backend.h"
#include "fakes/fake-clock.h"
#include "transaction.h"

#include "http/reply.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using http::detail::EventType;
using http::detail::Transaction;
using httptest::FakeResponse;

class TransactionTest : public ::testing::Test
{
protected:
    std::unique_ptr<Transaction> make(http::TransferCallbacks callbacks = {})
    {
        http::Request request(http::RequestMethod::Get, "/blob", http::AuthMode::None);
        request.setUrl(QUrl("https://storage.cloud.test/blob?X-Signature=secret"));
        return std::make_unique<Transaction>(
            QUuid::createUuid(), request,
            [this](const http::Reply &reply) {
                ++calls;
                lastError = reply.error();
                lastStatus = reply.statusCode();
            },
            std::move(callbacks), clock);
    }

    // Runs the transaction once and hands its reply back as the manager would.
    void sendAndAnswer(Transaction &transaction, FakeResponse response)
    {
        std::optional<http::Reply> received;
        ASSERT_TRUE(transaction.execute(
            [&received](http::Reply &&reply) { received.emplace(std::move(reply)); }, backend));
        clock.advance(5ms);
        ASSERT_TRUE(backend.answerNext(std::move(response)));
        ASSERT_TRUE(received);
        transaction.finish(std::move(*received));
    }

    std::vector<EventType> events(const Transaction &transaction) const
    {
        std::vector<EventType> types;
        for (const auto &event : transaction.events())
            types.push_back(event.type);
        return types;
    }

    httptest::FakeClock clock;
    httptest::FakeBackend backend;
    int calls = 0;
    std::optional<http::Error> lastError;
    std::optional<int> lastStatus;
};

TEST_F(TransactionTest, aPlainSuccessLeavesOneShortDebugLine)
{
    auto transaction = make();
    sendAndAnswer(*transaction, FakeResponse::withStatus(200));
    EXPECT_EQ(calls, 1);
    qztest::CategoryLogCapture log("qz.http.transaction", true);
    const std::string id = http::formatRequestId(transaction->requestId());
    transaction.reset();
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].type, QtDebugMsg);
    EXPECT_EQ(log.messages()[0], QString::fromStdString(id + ": transaction completed in 5ms"));
}

TEST_F(TransactionTest, aRetriedSuccessLogsItsWholeTraceAtInfo)
{
    auto transaction = make();
    ASSERT_TRUE(transaction->execute([](http::Reply &&) {}, backend));
    transaction->executeLater([] {}, 1000ms);
    sendAndAnswer(*transaction, FakeResponse::withStatus(200));
    EXPECT_EQ(events(*transaction),
              (std::vector {EventType::Create, EventType::Send, EventType::DelayedRetry,
                            EventType::Send, EventType::Finish}));
    qztest::CategoryLogCapture log("qz.http.transaction");
    transaction.reset();
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].type, QtInfoMsg);
    const QStringList lines = log.messages()[0].split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].endsWith(": transaction completed in 5ms after following events:"));
    EXPECT_EQ(lines[2], "\tSend            2024-01-01 00:00:00.000000");
    EXPECT_EQ(lines[5], "\tFinish          2024-01-01 00:00:00.005000");
}

TEST_F(TransactionTest, aTransactionDroppedWhileWaitingIsCancelled)
{
    auto transaction = make();
    transaction->executeLater([] {}, 1000ms);
    qztest::CategoryLogCapture log("qz.http.transaction");
    transaction.reset();
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].type, QtWarningMsg);
    EXPECT_TRUE(log.messages()[0].contains("transaction ended in 0ms after following events:"));
    EXPECT_TRUE(
        log.messages()[0].endsWith(QStringLiteral("\tCancel          2024-01-01 00:00:00.000000")));
    EXPECT_EQ(calls, 0);
}

TEST_F(TransactionTest, anAbortAnswersOnceAndEndsTheTrace)
{
    auto transaction = make();
    ASSERT_TRUE(transaction->execute([](http::Reply &&) {}, backend));
    transaction->abort();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastError, http::Error::OperationCanceledError);
    EXPECT_TRUE(backend.pending().empty());
    EXPECT_EQ(events(*transaction).back(), EventType::Abort);
    transaction.reset();
    EXPECT_EQ(calls, 1);
}

TEST_F(TransactionTest, aSecondExecuteSendsNothing)
{
    auto transaction = make();
    ASSERT_TRUE(transaction->execute([](http::Reply &&) {}, backend));
    EXPECT_TRUE(transaction->execute([](http::Reply &&) {}, backend));
    EXPECT_EQ(backend.sent.size(), 1u);
    EXPECT_EQ(events(*transaction).back(), EventType::AlreadySent);
}

TEST_F(TransactionTest, aRefusedSendIsRecorded)
{
    backend.refuse = true;
    auto transaction = make();
    EXPECT_FALSE(transaction->execute([](http::Reply &&) {}, backend));
    EXPECT_TRUE(transaction->isIdle());
    EXPECT_EQ(events(*transaction).back(), EventType::SendFailure);
}

TEST_F(TransactionTest, aStreamedDownloadWithBytesLeftIsAPartialDownload)
{
    struct Row
    {
        const char *name;
        bool streamed;
        std::optional<http::Error> expected;
    };
    const Row rows[] = {
        {"streamed, caller read nothing", true, http::Error::PartialDownloadError},
        {"not streamed", false, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        http::TransferCallbacks callbacks;
        if (row.streamed)
            callbacks.downloadRead = [](http::ReplyReader &) {};
        auto transaction = make(callbacks);
        sendAndAnswer(*transaction, FakeResponse::withStatus(200, "body"));
        EXPECT_EQ(lastError, row.expected);
    }
}

TEST_F(TransactionTest, aFailureIsLoggedWithoutTheQuery)
{
    auto transaction = make();
    qztest::CategoryLogCapture log("qz.http.transaction");
    sendAndAnswer(*transaction, FakeResponse::withStatus(404));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(
        log.messages()[0],
        QString::fromStdString("Request failed: " + http::formatRequestId(transaction->requestId())
                               + " http=optional(404) url=https://storage.cloud.test/blob"));
    EXPECT_EQ(events(*transaction).back(), EventType::Fail);
}

TEST(EventText, padsTheNameToFifteenColumns)
{
    const http::detail::Event event {EventType::Send,
                                     std::chrono::system_clock::time_point(1704067200s + 250ms)};
    EXPECT_EQ(http::detail::toString(event), "Send            2024-01-01 00:00:00.250000");
}

} // namespace
