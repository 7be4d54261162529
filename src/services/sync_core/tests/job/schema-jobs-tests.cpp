#include "job/download-schema-job.h"
#include "job/upload-schema-job.h"
#include "sync_core/job/upload-blob-job.h"

#include "job/job-fixture.h"
#include "reply-support.h"
#include "sync_core/checksum-helpers.h"
#include "sync_core/network-worker.h"
#include "sync_core/node.h"
#include "transfersforentry.h"

#include "failing-file-system.h"
#include "testsupport/fixtures.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using ErrorCode = qzsync::NetworkJob::ErrorCode;
using http::Header;
using synctest::JobProbe;
using synctest::makeReply;

// Exposes the request a job would send and lets the test hand it replies.
template<typename Job>
class Held : public Job
{
public:
    using Job::Job;
    pestd::expected<http::Request, qzsync::NetworkJob::Failure> request()
    {
        return this->makeRequest(this->endpoint());
    }
    void retryNow()
    {
        this->stopRetryTimer();
        this->run();
    }
    int dispatched = 0;
    std::optional<http::Request> lastDispatched;

protected:
    void dispatchRequest(http::Request request) override
    {
        ++dispatched;
        lastDispatched = std::move(request);
    }
};

class SchemaJobsTest : public synctest::ClientFixture
{
protected:
    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    const QByteArray hexHash = qzsync::hashData("schema").toString().c_str();
};

TEST_F(SchemaJobsTest, schemaRequestsNameTheirFileAndCarryTheirChecksum)
{
    struct Row
    {
        entry::Id id;
        std::string fileName;
        bool recovered;
    };
    const std::vector<Row> rows
        = {{entry::Id("."), "root.docSchema", false}, {entry::Id("0a1b"), "0a1b.docSchema", true}};
    for (const auto &row : rows) {
        auto upload = std::make_shared<Held<qzsync::UploadSchemaJob>>(
            client.get(), context(), hexHash, row.id, QByteArray("3\n"));
        upload->setRecoveredMissingHash(row.recovered);
        const auto request = upload->request();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->header(Header::qzFileName), row.fileName);
        EXPECT_EQ(request->header(Header::xGoogHash),
                  "crc32c=" + qzsync::generateXGoogHash("3\n").toStdString());
        EXPECT_EQ(request->hasHeader(Header::qzRecoveredMissingHash), row.recovered);
        EXPECT_EQ(request->method(), http::RequestMethod::Put);
        EXPECT_EQ(request->payloadBytes(), "3\n");
        EXPECT_EQ(request->url().path().toStdString(), "/sync/v3/files/" + hexHash.toStdString());

        auto download = std::make_shared<Held<qzsync::DownloadSchemaJob>>(client.get(), context(),
                                                                          hexHash, row.id);
        EXPECT_EQ(download->request()->header(Header::qzFileName), row.fileName);
        EXPECT_TRUE(download->request()->useCache());
    }
}

TEST_F(SchemaJobsTest, aSchemaIsReadyOnceEveryBlobUploadFinished)
{
    qzsync::NetworkWorker worker(client.get(), 1);
    auto schema = worker.makeJob<qzsync::UploadSchemaJob>(context(), hexHash, entry::Id("doc"),
                                                          QByteArray("3\n"));
    QSignalSpy ready(schema.get(), &qzsync::UploadSchemaJob::readyToRun);
    QSignalSpy failures(schema.get(), &qzsync::NetworkJob::jobFailed);
    std::vector<std::shared_ptr<qzsync::UploadBlobJob>> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(worker.makeJob<Held<qzsync::UploadBlobJob>>(
            context(), QByteArray("h") + QByteArray::number(i), entry::file::Path("doc.content"), 1,
            QStringLiteral("/nowhere"), std::string()));
        schema->addChildJob(children.back());
    }
    EXPECT_TRUE(schema->hasChildJobs());
    children[2]->finish();
    children[0]->finish();
    EXPECT_EQ(ready.count(), 0);
    children[1]->finish();
    EXPECT_EQ(ready.count(), 1);

    // A failed child is the schema job's failure; an aborted schema job stops counting.
    auto other = worker.makeJob<qzsync::UploadSchemaJob>(context(), hexHash, entry::Id("doc"),
                                                         QByteArray("3\n"));
    auto child = worker.makeJob<Held<qzsync::UploadBlobJob>>(
        context(), QByteArray("h"), entry::file::Path("doc.a"), 1, QStringLiteral("/nowhere"),
        std::string());
    other->addChildJob(child);
    QSignalSpy otherFailures(other.get(), &qzsync::NetworkJob::jobFailed);
    QSignalSpy otherReady(other.get(), &qzsync::UploadSchemaJob::readyToRun);
    child->execute();
    ASSERT_EQ(otherFailures.count(), 1);
    EXPECT_EQ(otherFailures.at(0).at(0).value<qzsync::NetworkJob::Failure>().code,
              ErrorCode::CannotOpenFileError);
    other->abort();
    EXPECT_TRUE(child->isAborted());
    child->finish();
    EXPECT_EQ(otherReady.count(), 0);

    // The worker schedules the blob uploads, never the schema job itself.
    QSignalSpy scheduled(&worker, &qzsync::NetworkWorker::jobScheduled);
    auto third = worker.makeJob<Held<qzsync::UploadSchemaJob>>(context(), hexHash, entry::Id("d"),
                                                               QByteArray("3\n"));
    worker.enqueue(third);
    EXPECT_EQ(scheduled.count(), 0);
}

TEST_F(SchemaJobsTest, aDownloadedSchemaCountsOnlyWithItsChecksum)
{
    const QByteArray schema = "3\nabc\n";
    const http::ReplyHeaders good {
        {Header::xGoogHash, "crc32c=" + qzsync::generateXGoogHash(schema)}};
    const http::ReplyHeaders bad {{Header::xGoogHash, "crc32c=AAAAAA=="}};
    {
        auto job = std::make_shared<Held<qzsync::DownloadSchemaJob>>(client.get(), context(),
                                                                     hexHash, entry::Id("d"));
        QSignalSpy downloaded(job.get(), &qzsync::DownloadSchemaJob::downloaded);
        JobProbe probe(*job);
        job->onRequestFinished(makeReply(200, good, schema));
        ASSERT_EQ(downloaded.count(), 1);
        EXPECT_EQ(downloaded.at(0).at(0).toByteArray(), schema);
        EXPECT_EQ(probe.finished, 1);
    }
    for (const bool cached : {true, false}) {
        auto job = std::make_shared<Held<qzsync::DownloadSchemaJob>>(client.get(), context(),
                                                                     hexHash, entry::Id("d"));
        QSignalSpy integrity(job.get(), &qzsync::NetworkJob::blobFailedIntegrityCheck);
        JobProbe probe(*job);
        job->onRequestFinished(makeReply(200, bad, schema, cached));
        EXPECT_EQ(integrity.count(), 1);
        EXPECT_EQ(job->usesCache(), !cached);
        EXPECT_EQ(job->retryCount(), 1u);
        job->retryNow();
        EXPECT_FALSE(job->request()->useCache() && cached);
        job->onRequestFinished(makeReply(200, bad, schema, cached));
        ASSERT_EQ(probe.failures.size(), 1u);
        EXPECT_EQ(probe.failures[0].domainError, 206);
        const QString details = qzsync::detailsText(probe.failures[0].details);
        if (cached)
            EXPECT_TRUE(details.isEmpty()) << details.toStdString();
        else
            EXPECT_TRUE(details.startsWith("crc32c checksum mismatch")) << details.toStdString();
    }
    {
        auto job = std::make_shared<Held<qzsync::DownloadSchemaJob>>(client.get(), context(),
                                                                     hexHash, entry::Id("d"));
        JobProbe probe(*job);
        job->onRequestFinished(makeReply(404, {}, "missing"));
        ASSERT_EQ(probe.failures.size(), 1u);
        EXPECT_EQ(probe.failures[0].code, ErrorCode::NoSchemaError);
        EXPECT_EQ(job->retryCount(), 0u);
    }
}

TEST_F(SchemaJobsTest, aBlobUploadSendsTheFileWithItsChecksumAndRetriesARefusalOnce)
{
    const QString local = dir.writeFile("doc.content", "file bytes");
    auto job = std::make_shared<Held<qzsync::UploadBlobJob>>(client.get(), context(), hexHash,
                                                             entry::file::Path("doc.content"), 10,
                                                             local, std::string(64, 'b'));
    job->setRecoveredEmptyHash(true);
    const auto request = job->request();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->header(Header::xGoogHash),
              "crc32c=" + qzsync::generateXGoogHash("file bytes").toStdString());
    EXPECT_EQ(request->header(Header::qzFileName), "doc.content");
    EXPECT_EQ(request->header(Header::qzParentHash), std::string(64, 'b'));
    EXPECT_EQ(request->header(Header::qzRecoveredEmptyHash), "true");
    EXPECT_FALSE(request->hasHeader(Header::qzRecoveredMissingHash));
    EXPECT_EQ(request->payloadSize(), 10);

    JobProbe probe(*job);
    job->execute();
    const QByteArray refusal = R"({"code":400,"message":"invalid checksum"})";
    // Changed in place, through the file the upload holds open, after its checksum went out:
    // the retry carries the checksum of the file as it is now, not the refused one.
    QFile changed(local);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    ASSERT_EQ(changed.write("FILE BYTES"), 10);
    changed.close();
    job->onRequestFinished(makeReply(400, {}, refusal));
    EXPECT_TRUE(probe.failures.empty());
    EXPECT_EQ(job->retryCount(), 1u);
    job->retryNow();
    ASSERT_TRUE(job->lastDispatched.has_value());
    EXPECT_EQ(job->lastDispatched->header(Header::xGoogHash),
              "crc32c=" + qzsync::generateXGoogHash("FILE BYTES").toStdString());
    job->onRequestFinished(makeReply(400, {}, refusal));
    ASSERT_EQ(probe.failures.size(), 1u);
    EXPECT_EQ(probe.failures[0].code, ErrorCode::ChecksumError);
    EXPECT_EQ(probe.failures[0].domainError, 206);

    EXPECT_TRUE(qzsync::UploadBlobJob::isChecksumError(
        403, "<Error><Code>SignatureDoesNotMatch</Code></Error>"));
    EXPECT_FALSE(qzsync::UploadBlobJob::isChecksumError(403, R"({"message":"invalid checksum"})"));
    auto rejected = std::make_shared<Held<qzsync::UploadBlobJob>>(client.get(), context(), hexHash,
                                                                  entry::file::Path("doc.content"),
                                                                  10, local, std::string());
    JobProbe rejectedProbe(*rejected);
    rejected->execute();
    rejected->onRequestFinished(makeReply(400, {}, "no"));
    ASSERT_EQ(rejectedProbe.failures.size(), 1u);
    EXPECT_EQ(rejectedProbe.failures[0].code, ErrorCode::UploadError);
}

TEST_F(SchemaJobsTest, aTransferSetTracksItsDocumentsJobs)
{
    auto download = std::make_shared<Held<qzsync::DownloadBlobJob>>(
        client.get(), context(), hexHash, entry::file::Path("doc.content"), 1, dir.filePath("x"));
    auto duplicate = std::make_shared<Held<qzsync::DownloadBlobJob>>(
        client.get(), context(), hexHash, entry::file::Path("doc.content"), 1, dir.filePath("y"));
    auto schema = std::make_shared<qzsync::UploadSchemaJob>(client.get(), context(), hexHash,
                                                            entry::Id("doc"), QByteArray("3\n"));
    {
        auto set = std::make_shared<qzsync::TransfersForEntry>(entry::Id("doc"));
        set->addDownload(download);
        set->addDownload(duplicate);
        set->setUploadJobWithChildren(schema);
        EXPECT_DEATH(set->setUploadJob(schema), "!m_uploadJob");
        set->addFinishedDownload(
            {entry::file::Path("doc.content"), entry::file::Path("doc.content"), "x"});
        EXPECT_FALSE(set->isFinished());
        qzsync::Node file("doc.content");
        EXPECT_TRUE(set->scheduleReupload(file));
        EXPECT_EQ(set->downloads().size(), 1);
        EXPECT_EQ(set->downloads()[0], duplicate);
        EXPECT_FALSE(set->scheduleReupload(qzsync::Node("doc.other")));
        set->clearUploadJob();
        EXPECT_TRUE(set->isFinished());
        set->abort();
        EXPECT_TRUE(duplicate->isAborted());
        EXPECT_TRUE(schema->isAborted());
    }
}

} // namespace
