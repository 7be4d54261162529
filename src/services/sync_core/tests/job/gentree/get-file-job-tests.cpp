// The gentree file download against the local cloud on 127.0.0.1: the hash goes as the one
// query item, so every attempt of the blob download (a resumed one too) names the same file.

#include "job/gentree/get-file-job.h"

#include "job/cloud-job-fixture.h"

#include "sync_core/hash.h"
#include "sync_core/network-worker.h"

#include "failing-file-system.h"
#include "testsupport/fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using ErrorCode = qzsync::NetworkJob::ErrorCode;

class GetFileJobTest : public synctest::CloudJobFixture
{
protected:
    std::shared_ptr<qzsync::gentree::GetFileJob> getFile(const QByteArray &contents)
    {
        return worker->makeJob<qzsync::gentree::GetFileJob>(
            context(), QByteArray::fromStdString(qzsync::hashData(contents).toString()),
            entry::file::Path("0f8fad5b-d9cb-469f-a165-70867728950e.content"),
            static_cast<std::uint64_t>(contents.size()), destination);
    }
};

TEST_F(GetFileJobTest, downloadsAFileByItsHashAndResumesACutReply)
{
    const QByteArray contents = blobOf(300 * 1024);
    upload(contents, "doc.content");
    auto job = getFile(contents);
    EXPECT_EQ(job->endpoint(), "/gentree/v1/GetFile");
    EXPECT_EQ(job->toString(),
              "GetFileJob(localPath:0f8fad5b-d9cb-469f-a165-70867728950e.content hash:"
                  + qzsync::hashData(contents).toString() + " size:307200)");
    auto probe = runJob(job);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    EXPECT_EQ(qztest::readFile(destination), contents);

    QFile::remove(destination);
    setFault({{"kind", "cut"}, {"path", "/gentree/v1/GetFile"}, {"bytes", contents.size() / 2}});
    auto resumed = getFile(contents);
    probe = runJob(resumed);
    ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    EXPECT_EQ(resumed->rangeStart(), static_cast<std::uint64_t>(contents.size() / 2));
    EXPECT_EQ(qztest::readFile(destination), contents);
}

TEST_F(GetFileJobTest, aDestinationThatCannotBeOpenedFailsBeforeAnyRequest)
{
    const QByteArray contents = blobOf(1000);
    fileSystem.setFileFaults(fstest::FileFaults {.openFails = true}, "doc.pdf-1");
    auto job = getFile(contents);
    const auto probe = runJob(job);
    ASSERT_EQ(probe->failures.size(), 1u);
    EXPECT_EQ(probe->failures[0].code, ErrorCode::CannotOpenFileError);
    EXPECT_EQ(probe->failures[0].details.toString(), destination);
}

TEST_F(GetFileJobTest, aFileTheCloudLacksIsNotFound)
{
    auto job = getFile("never uploaded");
    const auto probe = runJob(job);
    ASSERT_EQ(probe->failures.size(), 1u);
    EXPECT_EQ(probe->failures[0].code, ErrorCode::DownloadError);
    EXPECT_EQ(probe->failures[0].domainError, 404);
    EXPECT_FALSE(QFile::exists(destination));
}

} // namespace
