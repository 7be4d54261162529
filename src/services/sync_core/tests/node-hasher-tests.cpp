/*
 * Checks that a NodeHasher computes a file's SHA-256 in steps, and what it leaves behind when the
 * start or a step fails. A test calls startHash, then hashChunk until isHashing turns false, and
 * then reads hasResult and result. One hasher serves a whole test, so a new start is also checked
 * against the state of the last one.
 */
#include "sync_core/node-hasher.h"

#include "failing-file-system.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class NodeHasherTest : public ::testing::Test
{
protected:
    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    qzsync::NodeHasher hasher {131072};
};

TEST_F(NodeHasherTest, hashesAChunkPerCallAndFinishesOnTheEmptyRead)
{
    struct Row
    {
        qint64 size;
        int calls;
    };
    // The call that reads nothing is what ends the hash, so it adds one to the reads with data.
    // 131072 bytes take one full read and an empty one, 2 calls; 3 * 131072 + 5 take four reads
    // and an empty one, 5 calls.
    const std::vector<Row> rows = {{0, 1}, {1, 2}, {131072, 2}, {131073, 3}, {3 * 131072 + 5, 5}};
    for (const auto &row : rows) {
        QByteArray data(row.size, 'x');
        for (qint64 i = 0; i < row.size; ++i)
            data[i] = static_cast<char>(i * 7);
        const QString path = dir.writeFile(QStringLiteral("f%1").arg(row.size), data);
        ASSERT_TRUE(hasher.startHash(path)) << row.size;
        int calls = 0;
        while (hasher.isHashing()) {
            hasher.hashChunk();
            ++calls;
        }
        EXPECT_EQ(calls, row.calls) << row.size;
        ASSERT_TRUE(hasher.hasResult()) << row.size;
        const qzsync::NodeHash result = hasher.result();
        EXPECT_EQ(result.bytes(), QCryptographicHash::hash(data, QCryptographicHash::Sha256))
            << row.size;
        EXPECT_EQ(result.size(), row.size);
        EXPECT_EQ(result.stamp(), QFileInfo(path).lastModified().toMSecsSinceEpoch());
        EXPECT_EQ(result.version(), qzsync::SchemaVersion::hashOfHashesV3);
    }
    qztest::CategoryLogCapture log("qz.synchronizer.hasher");
    const auto before = hasher.result();
    hasher.hashChunk();
    EXPECT_EQ(log.messages(), std::vector<QString> {"hashChunk called without valid filehandler"});
    EXPECT_EQ(hasher.result(), before);
}

TEST_F(NodeHasherTest, failuresLeaveNoResult)
{
    EXPECT_FALSE(hasher.startHash(dir.filePath("missing")));
    EXPECT_FALSE(hasher.isHashing());
    EXPECT_FALSE(hasher.hasResult());
    EXPECT_TRUE(hasher.result().isEmpty());

    const QString first = dir.writeFile("first", QByteArray(300000, 'a'));
    const QString second = dir.writeFile("second", "b");
    ASSERT_TRUE(hasher.startHash(first));
    hasher.hashChunk();
    // Starting anew midway drops the 131072 bytes already taken from the first file, or the digest
    // wouldn't be that of "b" alone.
    ASSERT_TRUE(hasher.startHash(second));
    while (hasher.isHashing())
        hasher.hashChunk();
    EXPECT_EQ(hasher.result().bytes(), QCryptographicHash::hash("b", QCryptographicHash::Sha256));

    fileSystem.setFileFaults(fstest::FileFaults {.readFails = true});
    // Only reading fails, so the start still succeeds. The first chunk ends the hash, and the
    // result of the second file is gone as well.
    ASSERT_TRUE(hasher.startHash(first));
    hasher.hashChunk();
    EXPECT_FALSE(hasher.isHashing());
    EXPECT_FALSE(hasher.hasResult());
}

} // namespace
