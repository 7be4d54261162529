/*
 * Drives a blob download job without a network: the probe keeps each request, and the test hands
 * the job body bytes and a prepared reply, so breaks, resumes, mismatches and file faults happen
 * on cue. A test builds a job with makeJob, calls execute, then deliver; after a break that leads
 * to a retry, retryNow comes before the next deliver. Outcomes are read from JobProbe, the job's
 * signals and the file at destination. Jobs of one test share that path, so one has to end before
 * the next starts.
 */
#include "sync_core/job/download-blob-job.h"

#include "job/job-fixture.h"
#include "reply-support.h"
#include "sync_core/checksum-helpers.h"

#include "failing-file-system.h"
#include "testsupport/fixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using ErrorCode = qzsync::NetworkJob::ErrorCode;
using http::Header;
using synctest::JobProbe;
using synctest::makeBrokenReply;
using synctest::makeReply;

// Keeps its requests instead of sending them; the test delivers the body and the reply.
class DownloadProbe : public qzsync::DownloadBlobJob
{
public:
    using DownloadBlobJob::DownloadBlobJob;
    std::vector<http::Request> sent;

    // The body goes in before the reply, because the reply makes the job judge what it has
    // received so far.
    void deliver(const QByteArray &body, const http::Reply &reply)
    {
        synctest::BufferReader reader(body);
        onDataReady(reader);
        onRequestFinished(reply);
    }
    // Runs the retry now instead of after its back-off.
    void retryNow()
    {
        // Without this the pending back-off could fire later and run the same retry a second time.
        stopRetryTimer();
        run();
    }

protected:
    void dispatchRequest(http::Request request) override { sent.push_back(std::move(request)); }
};

// A shorter blob is the start of a longer one. Byte 7 is 7 * 131 + 1 = 918, cut to its low eight
// bits: 150. The pattern repeats every 896 bytes, so a resume test should not split at a multiple
// of 896, or bytes sent again from the start would look right.
QByteArray blobOf(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return data;
}

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// The checksum is that of the whole blob even when the reply brings only a part, since the job
// checks the assembled file. Passing a different blob here is how a test forges a mismatch.
http::ReplyHeaders checksumHeaders(const QByteArray &whole, bool ranges = true)
{
    http::ReplyHeaders headers {{Header::xGoogHash, "crc32c=" + qzsync::generateXGoogHash(whole)}};
    if (ranges)
        headers[Header::acceptRanges] = "bytes";
    return headers;
}

class DownloadBlobJobTest : public synctest::ClientFixture
{
protected:
    // The job is told the full size of blob, whatever a test then delivers. Without a hash it is
    // named by the real one; giving another makes content that hashing rejects.
    std::shared_ptr<DownloadProbe> makeJob(const QByteArray &blob, QByteArray hash = {})
    {
        if (hash.isEmpty())
            hash = sha256Hex(blob);
        return std::make_shared<DownloadProbe>(
            client.get(), context(), hash, entry::file::Path("doc/page.qz"),
            static_cast<std::uint64_t>(blob.size()), destination);
    }

    // The job is not handed this object, yet faults set on it reach the job's file work, so a test
    // that starts several jobs has to clear them in between.
    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    QString destination = dir.filePath(".cache/doc/page.qz");
};

TEST_F(DownloadBlobJobTest, theRequestNamesTheBlobAndItsFile)
{
    const QByteArray blob = blobOf(10);
    auto job = makeJob(blob);
    job->setRecoveredEmptyHash(true);
    job->execute();
    ASSERT_EQ(job->sent.size(), 1u);
    const http::Request &request = job->sent[0];
    EXPECT_EQ(request.url().path().toStdString(),
              "/sync/v3/files/" + sha256Hex(blob).toStdString());
    EXPECT_EQ(request.header(Header::qzFileName), "doc/page.qz");
    EXPECT_EQ(request.header(Header::qzRecoveredEmptyHash), "true");
    EXPECT_FALSE(request.hasHeader(Header::range));
    EXPECT_FALSE(request.hasHeader(Header::qzHashValidationFailure));
    EXPECT_EQ(request.mode(), http::RedirectMode::Follow);
    EXPECT_EQ(request.readBufferSize(), 524288);
    EXPECT_FALSE(request.useCache());
    EXPECT_TRUE(QFile::exists(destination));

    const auto cacheable = std::make_shared<DownloadProbe>(
        client.get(), context(),
        QByteArray("a721c5d8495a0bb9d4826c1800e7899b979f3a8d528d5cc64434faf9c21552e8"),
        entry::file::Path("x"), 1, destination);
    EXPECT_TRUE(cacheable->usesCache());
}

TEST_F(DownloadBlobJobTest, aBrokenBodyIsResumedOnlyAfterEnoughProgress)
{
    struct Row
    {
        const char *name;
        qint64 received;
        bool ranges;
        // Zero for a full retry. It is also the number of bytes that must survive on disk and the
        // offset at which the second body starts.
        std::uint64_t rangeStart;
        const char *rangeHeader;
    };
    // A resume needs at least 1 KiB received and a server that accepts ranges: 400 is below 1024,
    // so the file starts over, while 5000 continues at byte 5000. The third row has the bytes but
    // not the header.
    const std::vector<Row> rows = {
        {"400 bytes: full retry", 400, true, 0, nullptr},
        {"5000 bytes: range", 5000, true, 5000, "bytes=5000-"},
        {"no ranges: full retry", 5000, false, 0, nullptr},
        {"nothing: full retry", 0, true, 0, nullptr},
    };
    const QByteArray blob = blobOf(10000);
    for (const auto &row : rows) {
        auto job = makeJob(blob);
        JobProbe probe(*job);
        job->execute();
        job->deliver(blob.left(row.received), makeBrokenReply(checksumHeaders(blob, row.ranges)));
        EXPECT_TRUE(probe.failures.empty()) << row.name;
        EXPECT_EQ(job->retryCount(), 1u) << row.name;
        EXPECT_EQ(job->rangeStart(), row.rangeStart) << row.name;
        job->retryNow();
        ASSERT_EQ(job->sent.size(), 2u) << row.name;
        if (row.rangeHeader)
            EXPECT_EQ(job->sent[1].header(Header::range), row.rangeHeader) << row.name;
        else
            EXPECT_FALSE(job->sent[1].hasHeader(Header::range)) << row.name;
        // A range keeps what arrived, a full retry starts from an empty file.
        EXPECT_EQ(qztest::readFile(destination), blob.left(static_cast<qsizetype>(row.rangeStart)))
            << row.name;

        // Bytes 5000 to 9999 for the range row, all 10000 for the others. The checksum stays that
        // of the whole, so the tail alone would not match it.
        job->deliver(blob.mid(static_cast<qsizetype>(row.rangeStart)),
                     makeReply(200, checksumHeaders(blob)));
        EXPECT_EQ(probe.finished, 1) << row.name;
        EXPECT_EQ(qztest::readFile(destination), blob) << row.name;
    }
}

TEST_F(DownloadBlobJobTest, aBodyThatKeepsBreakingRunsOutOfRetries)
{
    const QByteArray blob = blobOf(10000);
    auto job = makeJob(blob);
    JobProbe probe(*job);
    QSignalSpy ranges(job.get(), &qzsync::DownloadBlobJob::rangeRequestAttempted);
    job->execute();
    // 100 bytes are too few to resume, so the one full retry is used up and the second break is
    // final.
    job->deliver(blob.left(100), makeBrokenReply({}));
    job->retryNow();
    job->deliver(blob.left(100), makeBrokenReply({}));
    ASSERT_EQ(probe.failures.size(), 1u);
    EXPECT_EQ(probe.failures[0].code, ErrorCode::RequestNetworkError);
    EXPECT_EQ(qzsync::detailsText(probe.failures[0].details),
              "Incomplete response with no more retries");
    EXPECT_FALSE(QFile::exists(destination));
    EXPECT_EQ(ranges.count(), 0);

    // Five range attempts at most, each after at least 1 KiB more.
    auto resumed = makeJob(blob);
    JobProbe resumedProbe(*resumed);
    QSignalSpy attempts(resumed.get(), &qzsync::DownloadBlobJob::rangeRequestAttempted);
    resumed->execute();
    // Each round brings 1500 bytes, above the 1 KiB needed, so five rounds cover bytes 0 to 7499.
    // The sixth break below has made progress too, but the range attempts are spent and the job
    // fails with 9000 bytes received.
    for (int attempt = 0; attempt < 5; ++attempt) {
        resumed->deliver(blob.mid(attempt * 1500, 1500), makeBrokenReply(checksumHeaders(blob)));
        resumed->retryNow();
    }
    resumed->deliver(blob.mid(7500, 1500), makeBrokenReply(checksumHeaders(blob)));
    ASSERT_EQ(resumedProbe.failures.size(), 1u);
    // The signal sums up the resumes once, when the job ends, and not once per attempt.
    ASSERT_EQ(attempts.count(), 1);
    const auto attempt = attempts.at(0).at(0).value<qzsync::DownloadBlobJob::RangeRequestAttempt>();
    EXPECT_EQ(attempt.toString(),
              "result:RequestNetworkError, attempts:5, downloaded:9000, total:10000");
}

TEST_F(DownloadBlobJobTest, contentThatHashesToSomethingElseIsRemoved)
{
    const QByteArray blob = blobOf(3000);
    QByteArray other = blob;
    // Byte 5 of the blob is 5 * 131 = 655, cut to 0x8f, so this does change it.
    other[5] = 'x';
    auto job = makeJob(blob);
    JobProbe probe(*job);
    QSignalSpy integrity(job.get(), &qzsync::NetworkJob::blobFailedIntegrityCheck);
    job->execute();
    // The checksum is computed from the altered bytes and matches them, so it is the SHA-256 in
    // the blob's name that fails. Unlike a checksum mismatch, this one is final at once.
    job->deliver(other, makeReply(200, checksumHeaders(other)));
    ASSERT_EQ(probe.failures.size(), 1u);
    EXPECT_EQ(probe.failures[0].code, ErrorCode::HashMismatchError);
    EXPECT_EQ(qzsync::detailsText(probe.failures[0].details), "Failed validating hash");
    EXPECT_FALSE(QFile::exists(destination));
    ASSERT_EQ(integrity.count(), 1);
    EXPECT_EQ(integrity.at(0).at(2).toString(),
              QStringLiteral("expected=%1, actual=%2").arg(sha256Hex(blob), sha256Hex(other)));
    EXPECT_EQ(probe.finished, 0);
}

TEST_F(DownloadBlobJobTest, aChecksumMismatchIsRetriedOnceInFull)
{
    const QByteArray blob = blobOf(5000);
    for (const bool cached : {false, true}) {
        auto job = makeJob(blob);
        JobProbe probe(*job);
        job->execute();
        // The header belongs to a ten-byte blob, so even a complete body fails its checksum. The
        // first time, this removes the file and schedules a retry.
        job->deliver(blob, makeReply(200, checksumHeaders(blobOf(10)), {}, cached));
        EXPECT_TRUE(probe.failures.empty());
        EXPECT_FALSE(QFile::exists(destination));
        EXPECT_FALSE(job->usesCache());
        job->retryNow();
        job->deliver(blob, makeReply(200, checksumHeaders(blobOf(10)), {}, cached));
        ASSERT_EQ(probe.failures.size(), 1u);
        EXPECT_EQ(probe.failures[0].code, ErrorCode::ChecksumError);
        // The reply had status 200, so 206 is the value the job gives a checksum error and not the
        // status passed on.
        EXPECT_EQ(probe.failures[0].domainError, 206);
        const std::string details = qzsync::detailsText(probe.failures[0].details).toStdString();
        if (cached)
            EXPECT_EQ(details, "Cached download was corrupted");
        else
            EXPECT_EQ(details.rfind("crc32c checksum mismatch", 0), 0u) << details;
        EXPECT_FALSE(QFile::exists(destination));
    }
}

// The range retry was the one retry: a resumed blob with a bad checksum fails.
TEST_F(DownloadBlobJobTest, aResumedDownloadWithABadChecksumFails)
{
    const QByteArray blob = blobOf(10000);
    auto job = makeJob(blob);
    JobProbe probe(*job);
    job->execute();
    job->deliver(blob.left(5000), makeBrokenReply(checksumHeaders(blob)));
    job->retryNow();
    QByteArray badTail = blob.mid(5000);
    // Byte 5000 of the blob is 0x62, so this alters it while the length stays right.
    badTail[0] = '!';
    job->deliver(badTail, makeReply(206, checksumHeaders(blob)));
    ASSERT_EQ(probe.failures.size(), 1u);
    EXPECT_EQ(probe.failures[0].code, ErrorCode::ChecksumError);
    EXPECT_EQ(probe.failures[0].domainError, 206);
    EXPECT_FALSE(QFile::exists(destination));
}

TEST_F(DownloadBlobJobTest, aResumedDownloadReportsItsRangeAttempt)
{
    const QByteArray blob = blobOf(10000);
    auto job = makeJob(blob);
    QSignalSpy attempts(job.get(), &qzsync::DownloadBlobJob::rangeRequestAttempted);
    JobProbe probe(*job);
    job->execute();
    job->deliver(blob.left(6000), makeBrokenReply(checksumHeaders(blob)));
    job->retryNow();
    // The remaining 4000 bytes join the 6000 on disk; the report counts both, giving 10000 after
    // one attempt.
    job->deliver(blob.mid(6000), makeReply(206, checksumHeaders(blob)));
    EXPECT_EQ(probe.finished, 1);
    ASSERT_EQ(attempts.count(), 1);
    const auto attempt = attempts.at(0).at(0).value<qzsync::DownloadBlobJob::RangeRequestAttempt>();
    EXPECT_EQ(attempt.toString(), "result:success, attempts:1, downloaded:10000, total:10000");
}

TEST_F(DownloadBlobJobTest, onlyLargeBlobsOfTheRightSizeSkipTheHash)
{
    struct Row
    {
        const char *name;
        qint64 size;
        bool accepted;
    };
    // For the 12 MiB blob, 12582912 bytes, a matching size and checksum are enough. The second row
    // pins the border: at exactly 10485760 bytes the hash is still checked.
    const std::vector<Row> rows = {
        {"12 MiB", 12 * 1024 * 1024, true},
        {"exactly 10 MiB", 10485760, false},
    };
    for (const auto &row : rows) {
        const QByteArray blob(row.size, 'a');
        // Named by another hash: only hashing notices.
        auto job = makeJob(blob, sha256Hex("something else"));
        JobProbe probe(*job);
        job->execute();
        job->deliver(blob, makeReply(200, checksumHeaders(blob)));
        EXPECT_EQ(probe.finished, row.accepted ? 1 : 0) << row.name;
        EXPECT_EQ(probe.failures.size(), row.accepted ? 0u : 1u) << row.name;
    }
}

TEST_F(DownloadBlobJobTest, anAbortedJobRemovesItsPartialFileAndFinishes)
{
    const QByteArray blob = blobOf(4000);
    auto job = makeJob(blob);
    JobProbe probe(*job);
    job->execute();
    synctest::BufferReader reader(blob.left(1000));
    job->deliver(blob.left(1000), makeBrokenReply({}));
    job->abort();
    EXPECT_FALSE(QFile::exists(destination));
    // Stands for the retry coming due after the abort; by then the job must have ended exactly
    // once, as finished and not as failed.
    job->retryNow();
    EXPECT_EQ(probe.finished, 1);
    EXPECT_TRUE(probe.failures.empty());
}

TEST_F(DownloadBlobJobTest, fileFailuresFailTheJob)
{
    const QByteArray blob = blobOf(100);
    {
        fileSystem.fail(fstest::FailingFileSystem::Operation::Remove);
        auto job = makeJob(blob);
        JobProbe probe(*job);
        job->execute();
        ASSERT_EQ(probe.failures.size(), 1u);
        EXPECT_EQ(probe.failures[0].code, ErrorCode::DownloadError);
        EXPECT_EQ(qzsync::detailsText(probe.failures[0].details),
                  "Unable to remove stale download");
        fileSystem.heal(fstest::FailingFileSystem::Operation::Remove);
    }
    {
        fileSystem.setFileFaults(fstest::FileFaults {.openFails = true});
        auto job = makeJob(blob);
        JobProbe probe(*job);
        job->execute();
        ASSERT_EQ(probe.failures.size(), 1u);
        EXPECT_EQ(probe.failures[0].code, ErrorCode::CannotOpenFileError);
        EXPECT_EQ(qzsync::detailsText(probe.failures[0].details), destination);
        fileSystem.setFileFaults(fstest::FileFaults {});
    }
    // A write that falls short, or a file that cannot be flushed at the end, fails the
    // download; on a volume with no room left the disk is full.
    struct WriteRow
    {
        const char *name;
        fstest::FileFaults faults;
        // Zero leaves the volume full, which turns the same fault from DownloadError into
        // DiskFull.
        std::optional<qint64> room;
        ErrorCode code;
        // A failure of a write of the body ends its request first.
        bool aborted;
    };
    const std::vector<WriteRow> writeRows {
        {"short write", {.shortWrite = true}, std::nullopt, ErrorCode::DownloadError, true},
        {"short write, no room", {.shortWrite = true}, 0, ErrorCode::DiskFull, true},
        {"flush fails", {.flushFails = true}, std::nullopt, ErrorCode::DownloadError, false},
        {"flush fails, no room", {.flushFails = true}, 0, ErrorCode::DiskFull, false},
    };
    for (const WriteRow &row : writeRows) {
        SCOPED_TRACE(row.name);
        fileSystem.setFileFaults(row.faults);
        fileSystem.setAvailableSpace(row.room);
        auto job = makeJob(blob);
        JobProbe probe(*job);
        job->execute();
        // A short write shows while the body is being taken in and aborts the request; a failed
        // flush shows only at the end. deliver still passes the reply to the aborted job, which
        // must not report a second failure.
        job->deliver(blob, makeReply(200, checksumHeaders(blob)));
        ASSERT_EQ(probe.failures.size(), 1u);
        EXPECT_EQ(probe.failures[0].code, row.code);
        EXPECT_EQ(probe.finished, 0);
        EXPECT_EQ(job->isAborted(), row.aborted);
        EXPECT_FALSE(QFile::exists(destination));
        fileSystem.setAvailableSpace(std::nullopt);
        fileSystem.setFileFaults(fstest::FileFaults {});
    }
    {
        auto job = makeJob(blob);
        JobProbe probe(*job);
        job->execute();
        // A 404 is not retried: one reply fails the job, its status becomes domainError, and the
        // file made by execute is removed.
        job->deliver({}, makeReply(404, {}, "not here"));
        ASSERT_EQ(probe.failures.size(), 1u);
        EXPECT_EQ(probe.failures[0].code, ErrorCode::DownloadError);
        EXPECT_EQ(probe.failures[0].domainError, 404);
        EXPECT_FALSE(QFile::exists(destination));
    }
}

} // namespace
