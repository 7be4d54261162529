// Large files in whole syncs against the local cloud: one as large as the cloud takes goes up
// and down again whole; one it refuses fails its own document, with the reason, and leaves
// the rest of the library to sync.

#include "sync-cloud-test.h"

#include "entryfile/entry-files.h"

#include <QFile>

#include <gtest/gtest.h>

namespace cloudsynctest {

using namespace qzsync;

// The local cloud took bodies of at most 64 MiB: a PDF above that held every later sync.
TEST_F(SyncCloudTest, aFileAboveSixtyFourMebibytesReachesASecondDeviceWhole)
{
    const QString id = writePdfDocument(first->library, 1, 70 * kMiB);
    writeDocument(first->library, 2, 1);
    const auto written = libraryFiles(first->library.path());

    ASSERT_EQ(first->sync({}, 240000), Status::Success) << describe(*first);
    EXPECT_FALSE(QFile::exists(entry::Files(first->root, entry::Id(id)).failurePath()));

    Device &other = addSecondDevice();
    ASSERT_EQ(other.sync({}, 240000), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), written);
}

class SyncCloudLimitTest : public SyncCloudTest
{
protected:
    SyncCloudLimitTest()
    {
        cloudOptions.extraArguments
            = QStringList {QStringLiteral("--max-blob-size"), QString::number(kLimit)};
    }

    static constexpr qint64 kLimit = 2 * kMiB;
};

// Above what the cloud takes, and above what it reads of a refused body before it closes the
// connection: the client has to see the refusal, not a dropped connection.
TEST_F(SyncCloudLimitTest, aFileTheCloudRefusesFailsItsDocumentWithTheReasonAndTheOthersSyncOn)
{
    const QString refused = writePdfDocument(first->library, 1, 24 * kMiB);
    for (int n = 2; n <= 3; ++n)
        writeDocument(first->library, n, 2);

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    const QString failure = entry::Files(first->root, entry::Id(refused)).failurePath();
    ASSERT_TRUE(QFile::exists(failure));
    const QString reason = QString::fromUtf8(fileBytes(failure));
    EXPECT_TRUE(reason.contains(QStringLiteral("too large"), Qt::CaseInsensitive))
        << reason.toStdString();

    // The second device gets everything but the refused document.
    Device &other = addSecondDevice();
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    auto expected = libraryFiles(first->library.path());
    std::erase_if(expected, [&](const auto &file) { return file.first.startsWith(refused); });
    auto received = libraryFiles(other.library.path());
    EXPECT_EQ(received, expected);

    // A document added later goes up as well: the failed one holds nothing back.
    writeDocument(first->library, 4, 1);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    expected = libraryFiles(first->library.path());
    std::erase_if(expected, [&](const auto &file) { return file.first.startsWith(refused); });
    EXPECT_EQ(libraryFiles(other.library.path()), expected);
}

} // namespace cloudsynctest
