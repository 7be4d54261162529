// Blob and schema jobs on the wire: the local cloud on 127.0.0.1 answers, and its fault
// switch cuts, corrupts and rate-limits replies.

#include "job/cloud-job-fixture.h"
#include "job/download-schema-job.h"
#include "job/upload-schema-job.h"
#include "sync_core/job/download-blob-job.h"
#include "sync_core/job/upload-blob-job.h"

#include "schema-helpers.h"
#include "sync-helpers.h"
#include "sync_core/entry-node.h"

#include "job/job-fixture.h"
#include "sync_core/hash.h"
#include "sync_core/network-worker.h"

#include "failing-file-system.h"
#include "fakes/fake-auth-provider.h"
#include "localcloud/testing/faults.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using ErrorCode = qzsync::NetworkJob::ErrorCode;
using synctest::JobProbe;

using BlobWireTest = synctest::CloudJobFixture;

TEST_F(BlobWireTest, aBlobGoesUpAndComesBackWithItsChecksum)
{
    const QByteArray contents = blobOf(300 * 1024);
    upload(contents, "doc.pdf");
    // The download names the blob by the hex form of its SHA-256, so the name itself is what the
    // received bytes can be checked against.
    auto job = download(QByteArray::fromStdString(qzsync::hashData(contents).toString()),
                        contents.size());
    const auto probe = runJob(job);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    EXPECT_EQ(qztest::readFile(destination), contents);
}

TEST_F(BlobWireTest, aDownloadCutAfterHalfItsBytesResumesIntoAnIdenticalFile)
{
    const QByteArray contents = blobOf(400 * 1024);
    upload(contents, "doc.pdf");
    // Set after the upload, so only the download meets it. The reply stops after 204800 of 409600
    // bytes.
    setFault({{"kind", "cut"}, {"path", "/sync/v3/files/"}, {"bytes", contents.size() / 2}});
    auto job = download(QByteArray::fromStdString(qzsync::hashData(contents).toString()),
                        contents.size());
    // Connected before the job runs, as a spy records only what is emitted after it was made.
    QSignalSpy attempts(job.get(), &qzsync::DownloadBlobJob::rangeRequestAttempted);
    const auto probe = runJob(job);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    EXPECT_EQ(qztest::readFile(destination), contents);
    // The job resumes where the cut left off, at 204800, so the first half is not fetched again.
    // The one attempt in the spy is that range request, and it succeeded.
    EXPECT_EQ(job->rangeStart(), static_cast<std::uint64_t>(contents.size() / 2));
    ASSERT_EQ(attempts.count(), 1);
    EXPECT_EQ(attempts.at(0).at(0).value<qzsync::DownloadBlobJob::RangeRequestAttempt>().result,
              ErrorCode::NoError);
}

TEST_F(BlobWireTest, contentThatIsNotItsNameIsRemoved)
{
    // Schemas are stored under any name, so one can carry content of another hash.
    const QByteArray schema = "3\nnot the name\n";
    const QByteArray name
        = QByteArray::fromStdString(qzsync::hashData("some other text").toString());
    auto uploadJob
        = worker->makeJob<qzsync::UploadSchemaJob>(context(), name, entry::Id("doc"), schema);
    const auto uploaded = runJob(uploadJob);
    ASSERT_EQ(uploaded->finished, 1)
        << (uploaded->failures.empty() ? "" : uploaded->failures[0].toString().toStdString());

    // The size given is the right one, so the failure comes from the hash alone. A file with the
    // wrong content must not stay at the destination, where it would look like a finished
    // download.
    auto job = download(name, schema.size());
    const auto probe = runJob(job);
    ASSERT_EQ(probe->failures.size(), 1u);
    EXPECT_EQ(probe->failures[0].code, ErrorCode::HashMismatchError);
    EXPECT_FALSE(QFile::exists(destination));

    // The schema itself comes back whole through its own job.
    auto schemaJob = worker->makeJob<qzsync::DownloadSchemaJob>(context(), name, entry::Id("doc"));
    QSignalSpy downloaded(schemaJob.get(), &qzsync::DownloadSchemaJob::downloaded);
    const auto schemaProbe = runJob(schemaJob);
    // The schema job hands over the text as stored even though it does not match the name, where
    // the blob job refuses it, so a caller cannot take a match for granted.
    ASSERT_EQ(downloaded.count(), 1);
    EXPECT_EQ(downloaded.at(0).at(0).toByteArray(), schema);
}

TEST_F(BlobWireTest, aWrongChecksumIsRetriedAndAMissingBlobIsNotFound)
{
    const QByteArray contents = blobOf(5000);
    upload(contents, "doc.pdf");
    // The fault spoils one reply. The job reports the failed check through the signal, tries again
    // by itself and still finishes with the right contents.
    setFault({{"kind", "checksum"}, {"path", "/sync/v3/files/"}});
    auto job = download(QByteArray::fromStdString(qzsync::hashData(contents).toString()),
                        contents.size());
    QSignalSpy integrity(job.get(), &qzsync::NetworkJob::blobFailedIntegrityCheck);
    const auto probe = runJob(job);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    EXPECT_EQ(integrity.count(), 1);
    EXPECT_EQ(qztest::readFile(destination), contents);

    // A well-formed name that nothing was stored under. The failure has the general download code,
    // and the HTTP status is kept apart in domainError.
    auto missing = download(QByteArray(64, 'a'), 10);
    const auto missingProbe = runJob(missing);
    ASSERT_EQ(missingProbe->failures.size(), 1u);
    EXPECT_EQ(missingProbe->failures[0].code, ErrorCode::DownloadError);
    EXPECT_EQ(missingProbe->failures[0].domainError, 404);
}

TEST_F(BlobWireTest, aRateLimitedReplyIsReportedByTheWorker)
{
    const QByteArray contents = blobOf(100);
    upload(contents, "doc.pdf");
    setFault({{"kind", "ratelimit"}, {"path", "/sync/v3/files/"}, {"seconds", 1}});
    // The limit is announced by the worker, not by the job, and the first argument of the signal
    // is a bool. The loop below looks for at least one true, so emissions that carry false do not
    // matter.
    QSignalSpy limited(worker.get(), &qzsync::NetworkWorker::rateLimited);
    auto job = download(QByteArray::fromStdString(qzsync::hashData(contents).toString()),
                        contents.size());
    const auto probe = runJob(job);
    bool sawLimit = false;
    for (const auto &arguments : limited)
        sawLimit = sawLimit || arguments.at(0).toBool();
    EXPECT_TRUE(sawLimit);
}

TEST_F(BlobWireTest, aHostileSchemaFromTheCloudNamesNoPathOutsideItsDocument)
{
    const QByteArray id = "5c7c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e1f";
    const QByteArray hash = QByteArray::fromStdString(qzsync::hashData("x").toString());
    // The first line is well formed and the second climbs out of the document with /../../, so a
    // refusal can be put down to the second alone.
    const QByteArray hostile = "3\n" + hash + ":0:" + id + ".content:0:1\n" + hash + ":0:" + id
        + "/../../outside.txt:0:1\n";
    // The name is the true hash of the text, so the schema agrees with its name and has to be
    // refused for what it says.
    const QByteArray name = QByteArray::fromStdString(qzsync::hashData(hostile).toString());
    auto uploadJob = worker->makeJob<qzsync::UploadSchemaJob>(
        context(), name, entry::Id(QByteArrayView(id)), hostile);
    const auto uploaded = runJob(uploadJob);
    ASSERT_EQ(uploaded->finished, 1);

    auto schemaJob = worker->makeJob<qzsync::DownloadSchemaJob>(context(), name,
                                                                entry::Id(QByteArrayView(id)));
    QSignalSpy downloaded(schemaJob.get(), &qzsync::DownloadSchemaJob::downloaded);
    const auto probe = runJob(schemaJob);
    ASSERT_EQ(downloaded.count(), 1);
    qzsync::EntryNode entry {entry::Id(QByteArrayView(id))};
    const auto built
        = qzsync::buildServerChildrenFromSchema(entry, downloaded.at(0).at(0).toByteArray());
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.unwrap_error_as(), qzsync::SchemaError::ValueMismatch);
    // A refused schema may leave children behind in the entry, so each one that is there must
    // still have a path inside the document.
    for (const auto &child : entry.children())
        EXPECT_TRUE(qzsync::isSafeEntryFilePath(child->path(), entry.id()))
            << child->path().toStdString();
}

} // namespace
