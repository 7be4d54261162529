// Whole syncs against the local cloud on a device whose disk fills while the library comes
// down: the downloads that cannot be written end, the sync says the disk is full, and the
// next sync once there is room brings the library whole.

#include "sync-cloud-test.h"

#include "failing-file-system.h"

#include <QDirIterator>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cloudsynctest {

using namespace qzsync;

namespace {

// What the downloads left in the library's download folder.
QStringList downloadLeftovers(const QString &root)
{
    QStringList found;
    QDirIterator files(root + QStringLiteral("/.cache"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        found.append(files.next());
    return found;
}

// The library's documents, without the notes of documents that failed to come down.
std::map<QString, QByteArray> documentFiles(const QString &root)
{
    std::map<QString, QByteArray> files = libraryFiles(root);
    std::erase_if(files, [](const auto &file) { return file.first.endsWith(u".failure"); });
    return files;
}

} // namespace

// The cloud's documents are larger than a read of the body, and several come down at once:
// the first write that fell short released its job from inside the read, which then went on
// in the job that was gone. On a full disk the sync says so; a write that fails with room
// left fails its documents alone. Either way the next sync brings the library whole.
TEST_F(SyncCloudTest, aWriteThatFallsShortDuringTheDownloadsEndsThemAndTheNextSyncBringsTheRest)
{
    struct Row
    {
        std::string name;
        std::optional<qint64> room;
        Status status;
    };
    const std::vector<Row> rows {
        {"a full disk", 0, Status::DiskFull},
        {"a failing write with room left", std::nullopt, Status::Success},
    };
    for (int n = 1; n <= 3; ++n) {
        writePdfDocument(first->library, n, 3 * kMiB + n * 1000);
        writeDocument(first->library, n, 3);
    }
    const auto written = libraryFiles(first->library.path());
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fstest::FailingFileSystem fileSystem;
        fileSystem.setFileFaultsContaining({.shortWrite = true}, QStringLiteral("/.cache/"));
        fileSystem.setAvailableSpace(row.room);
        Device &other = addSecondDevice();
        EXPECT_EQ(other.sync(), row.status) << describe(other);
        EXPECT_EQ(downloadLeftovers(other.root), QStringList());
        EXPECT_NE(documentFiles(other.root), written);

        fileSystem.setFileFaultsContaining({}, QStringLiteral("/.cache/"));
        fileSystem.setAvailableSpace(std::nullopt);
        ASSERT_EQ(other.sync(), Status::Success) << describe(other);
        EXPECT_EQ(documentFiles(other.root), written);
        EXPECT_EQ(downloadLeftovers(other.root), QStringList());
    }
}

} // namespace cloudsynctest
