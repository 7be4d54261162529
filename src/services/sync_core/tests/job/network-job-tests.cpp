#include "job/job-fixture.h"

#include "reply-support.h"

#include "fakes/fake-auth-provider.h"
#include "http/cloud-error-codes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using ErrorCode = qzsync::NetworkJob::ErrorCode;
using http::Header;
using synctest::JobProbe;
using synctest::makeReply;
using synctest::ProbeJob;

class NetworkJobTest : public synctest::ClientFixture
{
protected:
    std::shared_ptr<ProbeJob> makeJob()
    {
        return std::make_shared<ProbeJob>(client.get(), context(), QByteArray("abc123"));
    }
};

TEST_F(NetworkJobTest, everyRequestCarriesTheBatchIdentity)
{
    auto job = std::make_shared<ProbeJob>(client.get(), qzsync::RequestContext {"the-sync", -3, 9},
                                          QByteArray("h"));
    const http::Request request = job->createRequest(http::RequestMethod::Put, "/sync/v3/files/h");
    EXPECT_EQ(request.header(Header::qzSyncID), "the-sync");
    EXPECT_EQ(request.header(Header::qzBatchNumber), "-3");
    EXPECT_TRUE(request.requiresToken());
    EXPECT_EQ(request.method(), http::RequestMethod::Put);
    EXPECT_EQ(job->jobId(), 9u);
}

TEST_F(NetworkJobTest, aHashedJobNamesItsHashInHex)
{
    const auto job = std::make_shared<ProbeJob>(
        client.get(), context(), QByteArray::fromStdString(qzsync::Hash().toString()));
    EXPECT_EQ(job->hash().size(), 64);
    EXPECT_DEATH(ProbeJob(client.get(), context(), QByteArray()), "!hash.isEmpty\\(\\)");
}

TEST_F(NetworkJobTest, repliesAreClassifiedByStatusAndError)
{
    struct Row
    {
        const char *name;
        std::optional<int> status;
        QByteArray body;
        std::optional<http::Error> error;
        bool succeeds;
        ErrorCode code;
        int domainError;
        QString details;
    };
    const QByteArray longBody(300, 'b');
    const std::vector<Row> rows = {
        {"200", 200, "", {}, true, ErrorCode::NoError, 0, ""},
        {"302 counts as success", 302, "", {}, true, ErrorCode::NoError, 0, ""},
        {"404", 404, "gone", {}, false, ErrorCode::RequestNetworkError, 404, "gone"},
        {"412", 412, "stale", {}, false, ErrorCode::RootHashGenerationMismatch, 412, "stale"},
        {"402 keeps 100 bytes",
         402,
         longBody,
         {},
         false,
         ErrorCode::InactiveEntryEncountered,
         402,
         QString(100, 'b')},
        {"500", 500, "oops", {}, false, ErrorCode::RequestNetworkError, 500, "oops"},
        {"429", 429, "", {}, false, ErrorCode::RequestNetworkError, 429, ""},
        {"no token",
         {},
         "",
         http::Error::TokenFailureError,
         false,
         ErrorCode::AuthenticationRequired,
         0,
         "No token"},
        {"transport error",
         {},
         "",
         http::Error::HostNotFoundError,
         false,
         ErrorCode::RequestNetworkError,
         0,
         ""},
    };
    for (const auto &row : rows) {
        auto job = makeJob();
        JobProbe probe(*job);
        job->onRequestFinished(makeReply(row.status, {}, row.body, false, row.error));
        EXPECT_EQ(job->succeeded, row.succeeds ? 1 : 0) << row.name;
        if (row.succeeds) {
            EXPECT_EQ(probe.finished, 1) << row.name;
            EXPECT_TRUE(probe.failures.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(probe.failures.size(), 1u) << row.name;
        const auto &failure = probe.failures[0];
        EXPECT_EQ(failure.code, row.code) << row.name;
        EXPECT_EQ(failure.domainError, row.domainError) << row.name;
        EXPECT_EQ(qzsync::detailsText(failure.details), row.details) << row.name;
        EXPECT_EQ(failure.job, 1u) << row.name;
        EXPECT_EQ(failure.path, entry::file::Path("probe.content")) << row.name;
        ASSERT_EQ(probe.failedTexts.size(), 1u) << row.name;
        EXPECT_EQ(probe.failedTexts[0],
                  QStringLiteral("qzsync::NetworkJob failed, code=%1, domainError=%2, details=%3")
                      .arg(static_cast<int>(row.code))
                      .arg(row.domainError)
                      .arg(row.details))
            << row.name;
        EXPECT_EQ(probe.finished, 0) << row.name;
    }
}

TEST_F(NetworkJobTest, anUpdateRequiredErrorNamesTheVersionWhenItHasOne)
{
    const std::vector<std::pair<QByteArray, QString>> rows = {
        {R"({"type":"https://errors.corvantine.no/update-required","minVersion":"3.14"})",
         "Unable to sync. Update your software to version 3.14 or later."},
        {R"({"type":"https://errors.corvantine.no/update-required"})",
         "Unable to sync. Update your software."},
    };
    for (const auto &[body, message] : rows) {
        auto job = makeJob();
        JobProbe probe(*job);
        http::Reply reply
            = makeReply(400, {{Header::contentType, "application/problem+json"}}, body);
        reply.parseErrorBody();
        ASSERT_TRUE(reply.errorBody().has_value()) << body.toStdString();
        job->onRequestFinished(reply);
        ASSERT_EQ(probe.failures.size(), 1u);
        EXPECT_EQ(probe.failures[0].code, ErrorCode::UpdateRequiredError);
        EXPECT_EQ(probe.failures[0].domainError, 400);
        EXPECT_EQ(qzsync::detailsText(probe.failures[0].details), message);
    }
}

TEST_F(NetworkJobTest, rateLimitsComeFromA429OrTheRemainingShare)
{
    struct Row
    {
        const char *name;
        int status;
        const char *remaining;
        const char *limit;
        bool cached;
        bool limited;
    };
    const std::vector<Row> rows = {
        {"19 of 100", 200, "19", "100", false, true},
        {"20 of 100", 200, "20", "100", false, false},
        {"limit 0", 200, "0", "0", false, false},
        {"no headers", 200, nullptr, nullptr, false, false},
        {"only remaining", 200, "1", nullptr, false, false},
        {"not a number", 200, "x1", "100", false, false},
        {"negative", 200, "-1", "100", false, false},
        {"429", 429, nullptr, nullptr, false, true},
        {"cached 429", 429, nullptr, nullptr, true, false},
    };
    for (const auto &row : rows) {
        http::ReplyHeaders headers;
        if (row.remaining)
            headers[Header::xRateLimitRemaining] = row.remaining;
        if (row.limit)
            headers[Header::xRateLimitLimit] = row.limit;
        const http::Reply reply = makeReply(row.status, headers, {}, row.cached);
        EXPECT_EQ(qzsync::isRateLimited(reply), row.limited) << row.name;
        auto job = makeJob();
        QSignalSpy spy(job.get(), &qzsync::NetworkJob::rateLimited);
        job->onRequestFinished(reply);
        ASSERT_EQ(spy.count(), 1) << row.name;
        EXPECT_EQ(spy.at(0).at(0).toBool(), row.limited) << row.name;
    }
}

TEST_F(NetworkJobTest, aFailedRequestIsNotSentAndAnAbortedJobFinishes)
{
    {
        auto job = makeJob();
        JobProbe probe(*job);
        job->requestFailure = qzsync::NetworkJob::Failure {
            {}, ErrorCode::CannotOpenFileError, 0, QStringLiteral("no file"), 0};
        job->execute();
        EXPECT_TRUE(job->sent.empty());
        ASSERT_EQ(probe.failures.size(), 1u);
        EXPECT_EQ(probe.failures[0].code, ErrorCode::CannotOpenFileError);
        EXPECT_EQ(qzsync::detailsText(probe.failures[0].details), "no file");
    }
    {
        auto job = makeJob();
        JobProbe probe(*job);
        job->abort();
        job->execute();
        EXPECT_EQ(job->runs, 0);
        EXPECT_EQ(probe.finished, 1);
        EXPECT_TRUE(probe.failures.empty());
    }
    {
        // A reply to an aborted job ends it as finished, whatever the reply says.
        auto job = makeJob();
        job->hold = true;
        JobProbe probe(*job);
        job->execute();
        job->abort();
        job->onRequestFinished(makeReply(500));
        EXPECT_EQ(probe.finished, 1);
        EXPECT_TRUE(probe.failures.empty());
    }
}

TEST_F(NetworkJobTest, aChecksumMismatchIsRetriedOnceAfterTheFirstBackOff)
{
    auto job = makeJob();
    job->hold = true;
    JobProbe probe(*job);
    job->execute();
    ASSERT_EQ(job->sent.size(), 1u);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(job->retryMismatchedChecksumOrFail(ErrorCode::ChecksumError, "bad crc"));
    EXPECT_EQ(job->retryCount(), 1u);
    while (job->sent.size() < 2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(job->sent.size(), 2u);
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_LT(clock.elapsed(), 2000);

    EXPECT_FALSE(job->retryMismatchedChecksumOrFail(ErrorCode::ChecksumError, "bad crc"));
    ASSERT_EQ(probe.failures.size(), 1u);
    EXPECT_EQ(probe.failures[0].code, ErrorCode::ChecksumError);
    EXPECT_EQ(probe.failures[0].domainError, 206);
}

TEST(NetworkJobFailure, printsItsDetailsOnlyWhenThereAreAny)
{
    using Failure = qzsync::NetworkJob::Failure;
    EXPECT_EQ(Failure({entry::file::Path("a/b"), ErrorCode::DownloadError, 404, QByteArray("x"), 3})
                  .toString(),
              "path: a/b, code: DownloadError, domainError: 404, details: x job:3");
    EXPECT_EQ(
        Failure({entry::file::Path("a"), ErrorCode::NoSchemaError, 0, QString(), 4}).toString(),
        "path: a, code: NoSchemaError, domainError: 0 job:4");
}

// On the wire: the local cloud answers, and an abort reaches the request in flight.
class NetworkJobWireTest : public synctest::ClientFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
        pointAt(cloud);
        synctest::ClientFixture::SetUp();
    }
    localcloud::testing::Server cloud;
};

TEST_F(NetworkJobWireTest, withoutATokenTheJobNeedsAuthentication)
{
    auto job = std::make_shared<ProbeJob>(client.get(), context(), QByteArray("abc"));
    JobProbe probe(*job);
    job->execute();
    QElapsedTimer clock;
    clock.start();
    while (probe.failures.empty() && probe.finished == 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(probe.failures.size(), 1u);
    EXPECT_EQ(probe.failures[0].code, ErrorCode::AuthenticationRequired);
    EXPECT_EQ(qzsync::detailsText(probe.failures[0].details), "No token");
}

} // namespace

namespace {

TEST_F(NetworkJobWireTest, anAbortReachesTheRequestInFlightAndEndsTheJobFinished)
{
    manager->setAuthProvider(std::make_unique<httptest::FakeAuthProvider>());
    auto job = std::make_shared<ProbeJob>(client.get(), context(), QByteArray("abc"));
    JobProbe probe(*job);
    job->execute();
    ASSERT_EQ(job->sent.size(), 1u);
    EXPECT_EQ(probe.finished, 0);
    job->abort();
    EXPECT_EQ(probe.finished, 1);
    EXPECT_TRUE(probe.failures.empty());
    EXPECT_FALSE(client->hasPendingReplies());
}

} // namespace
