// The sync1_5 root hash and missing-hash jobs: the root reply's table of accepted and dropped
// directives, the check job's limit, and the requests against the local cloud.

#include "job/check-missing-files-job.h"
#include "job/cloud-job-fixture.h"
#include "job/download-roothash-job.h"
#include "job/upload-roothash-job.h"

#include "sync_core/common.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace rootjobstest {

using namespace qzsync;
using RootReply = DownloadRootHashJob::RootHashSpec;

TEST(RootHashSpecTest, repliesKeepOnlyUsableDirectives)
{
    struct Row
    {
        const char *name;
        QByteArray body;
        RootReply expected;
    };
    const auto root = [](auto change) {
        RootReply s;
        change(s);
        return s;
    };
    const std::vector<Row> rows {
        {"plain", R"({"generation": 12, "hash": "ab", "hasMissingHashes": true})",
         root([](RootReply &s) {
             s.generation = 12;
             s.hash = "ab";
             s.hasMissingHashes = true;
         })},
        {"generation as a numeric string", R"({"generation": "12", "hash": "ab"})",
         root([](RootReply &s) {
             s.generation = 12;
             s.hash = "ab";
         })},
        {"generation as other text", R"({"generation": "twelve", "hash": "ab"})",
         root([](RootReply &s) { s.hash = "ab"; })},
        {"array body", "[1, 2]", RootReply {}},
        {"jobs above the cap", R"({"maxNetworkJobs": 100})",
         root([](RootReply &s) { s.maxNetworkJobs = 64; })},
        {"jobs at the cap", R"({"maxNetworkJobs": 64})",
         root([](RootReply &s) { s.maxNetworkJobs = 64; })},
        {"no jobs", R"({"maxNetworkJobs": 0})", RootReply {}},
        {"negative jobs", R"({"maxNetworkJobs": -5})", RootReply {}},
        {"fractional jobs", R"({"maxNetworkJobs": 2.5})", RootReply {}},
        {"schema 4", R"({"schemaVersion": 4})", root([](RootReply &s) { s.schemaVersion = 4; })},
        {"schema 5", R"({"schemaVersion": 5})", RootReply {}},
        {"schema 0", R"({"schemaVersion": 0})", RootReply {}},
        {"schema as text", R"({"schemaVersion": "4"})", RootReply {}},
        {"http2 off", R"({"disableHTTP2": true})",
         root([](RootReply &s) { s.disableHTTP2 = true; })},
        {"http2 not a bool", R"({"disableHTTP2": "yes"})",
         root([](RootReply &s) { s.disableHTTP2 = false; })},
        {"action in lower case", R"({"deletedImmutableAction": "redownload"})",
         root([](RootReply &s) { s.deletedImmutableAction = DeletedImmutableAction::ReDownload; })},
        {"action with a hyphen", R"({"deletedImmutableAction": "Re-Download"})", RootReply {}},
        {"action not a text", R"({"deletedImmutableAction": 3})", RootReply {}},
    };
    for (const Row &row : rows) {
        const auto parsed = DownloadRootHashJob::parseRootReply(row.body);
        ASSERT_TRUE(parsed) << row.name;
        EXPECT_EQ(parsed.unwrap_as(), row.expected)
            << row.name << ": " << parsed.unwrap_as().toString() << " for " << row.body.data();
    }
    EXPECT_FALSE(DownloadRootHashJob::parseRootReply("{not json"));
}

TEST(CheckMissingFilesJobTest, aJobHoldsAtMostFiveHundredDistinctFiles)
{
    CheckMissingFilesJob job(nullptr, RequestContext {"sync", 1, 1}, entry::Id("."),
                             ReasonForRequest::Logout);
    const auto hashText = [](int n) { return QStringLiteral("%1").arg(n, 64, 16, QChar(u'0')); };
    for (int n = 0; n < 499; ++n)
        ASSERT_TRUE(job.addFile(hashText(n))) << n;
    // A hash already held is absorbed, not counted.
    EXPECT_TRUE(job.addFile(hashText(7)));
    EXPECT_EQ(job.fileCount(), 499);
    EXPECT_FALSE(job.isFull());
    EXPECT_TRUE(job.addFile(hashData("five hundredth")));
    EXPECT_TRUE(job.isFull());
    EXPECT_FALSE(job.addFile(hashText(600)));
    EXPECT_FALSE(job.addFile(hashText(7)));
    EXPECT_EQ(job.fileCount(), 500);
}

class RootJobsCloudTest : public synctest::CloudJobFixture
{
protected:
    // What a root download told its listener; the job's failures are in the probe.
    std::optional<RootReply> downloadRoot(std::unique_ptr<synctest::JobProbe> &probe)
    {
        auto job = worker->makeJob<DownloadRootHashJob>(context());
        std::optional<RootReply> root;
        QObject::connect(job.get(), &DownloadRootHashJob::rootHashDownloaded,
                         [&](const RootReply &got) { root = got; });
        probe = runJob(job);
        return root;
    }

    // The new generation, or none when the job failed (see the probe).
    std::optional<qint64> uploadRoot(const QByteArray &hexHash, qint64 generation,
                                     std::unique_ptr<synctest::JobProbe> &probe)
    {
        auto job = worker->makeJob<UploadRootHashJob>(context(), hexHash, generation, false);
        std::optional<qint64> uploaded;
        QObject::connect(job.get(), &UploadRootHashJob::uploaded,
                         [&](qint64 got) { uploaded = got; });
        probe = runJob(job);
        return uploaded;
    }
};

TEST_F(RootJobsCloudTest, aNewAccountsRootIsEmptyThenPublishedOnlyOnItsCurrentGeneration)
{
    std::unique_ptr<synctest::JobProbe> probe;
    const auto empty = downloadRoot(probe);
    ASSERT_TRUE(empty) << failureText(*probe);
    EXPECT_EQ(*empty, RootReply {});
    EXPECT_EQ(probe->finished, 1);

    // The root names a schema; the cloud keeps only what it was given.
    const QByteArray schema = "3\n";
    upload(schema, "root-schema");
    const QByteArray hex = hashData(schema).toByteArray().toHex();
    const auto generation = uploadRoot(hex, 0, probe);
    ASSERT_TRUE(generation) << failureText(*probe);
    EXPECT_GT(*generation, 0);

    const auto read = downloadRoot(probe);
    ASSERT_TRUE(read) << failureText(*probe);
    EXPECT_EQ(read->generation, *generation);
    EXPECT_EQ(read->hash, hex);

    // A writer that read the root before it moved on is refused.
    EXPECT_FALSE(uploadRoot(hex, 0, probe));
    ASSERT_EQ(probe->failures.size(), 1u);
    EXPECT_EQ(probe->failures[0].code, NetworkJob::ErrorCode::RootHashGenerationMismatch);
    EXPECT_EQ(probe->failures[0].domainError, 412);
}

TEST_F(RootJobsCloudTest, aRootReplyWithABadChecksumIsACorruptRoot)
{
    std::unique_ptr<synctest::JobProbe> probe;
    const QByteArray schema = "3\n";
    upload(schema, "root-schema");
    ASSERT_TRUE(uploadRoot(hashData(schema).toByteArray().toHex(), 0, probe));
    setFault({{"kind", "checksum"}, {"path", "/sync/v4/root"}});
    EXPECT_FALSE(downloadRoot(probe));
    ASSERT_EQ(probe->failures.size(), 1u) << "the reply was trusted";
    EXPECT_EQ(probe->failures[0].code, NetworkJob::ErrorCode::RootHashError);
    EXPECT_EQ(probe->failures[0].domainError, 206);
    EXPECT_EQ(detailsText(probe->failures[0].details), "Corrupt root hash");
}

TEST_F(RootJobsCloudTest, aCheckNamesOnlyTheFilesTheCloudLacks)
{
    const QByteArray held = "a page the cloud holds";
    upload(held, "held.qz");
    const Hash absent = hashData("a page never uploaded");
    for (const bool wrongChecksum : {false, true}) {
        if (wrongChecksum)
            setFault({{"kind", "checksum"}, {"path", "/sync/v3/check-files"}});
        auto job = worker->makeJob<CheckMissingFilesJob>(
            context(), entry::Id("3a7c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e1f"),
            ReasonForRequest::Archive);
        job->addFile(hashData(held));
        job->addFile(absent);
        job->addFile(hashData(""));
        ByteArraySet missing;
        QObject::connect(
            job.get(), &CheckMissingFilesJob::missingHashesDownloaded,
            [&](const ByteArraySet &got, const entry::Id &, quint64) { missing = got; });
        const auto probe = runJob(job);
        ASSERT_EQ(probe->finished, 1) << wrongChecksum << failureText(*probe);
        // A wrong checksum of the answer is only reported.
        EXPECT_EQ(missing, ByteArraySet {absent.toByteArray().toHex()}) << wrongChecksum;
    }
}

} // namespace rootjobstest
