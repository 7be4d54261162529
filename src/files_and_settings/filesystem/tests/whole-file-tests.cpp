/*
 * Checks that FileSystem gives a file's contents whole or not at all, and that a write through a
 * temporary file replaces the target only after every earlier step worked. Most tests run a table
 * of rows, each with a new file system so that no fault carries over. FailingFileSystem injects
 * the faults and StepRecorder keeps the order of the durable steps. Results are judged by the
 * return value, by what lies on disk afterwards and by the warnings a LogCapture collected, since
 * several failures return the same value.
 */
#include "filesystem/file-system.h"

#include "failing-file-system.h"
#include "log-capture.h"
#include "step-recorder.h"

#include "testsupport/fixtures.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using fstest::FailingFileSystem;
using Operation = FailingFileSystem::Operation;

TEST(ReadFile, SizeLimit)
{
    FileSystem fs;
    qztest::TempDir dir;
    struct Row
    {
        const char *name;
        qsizetype size;
        qint64 limit;
        bool read;
    };
    // The limit is inclusive for a regular file: 16 bytes pass a limit of 16, and 17 are refused
    // whole rather than cut to 16.
    const std::vector<Row> rows = {
        {"below the limit", 15, 16, true},
        {"exactly the limit", 16, 16, true},
        {"one byte over", 17, 16, false},
        {"empty", 0, 16, true},
        {"the usual limit", FileSystem::MaxReadSize, FileSystem::MaxReadSize, true},
        {"one over the usual limit", FileSystem::MaxReadSize + 1, FileSystem::MaxReadSize, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray contents(row.size, 'x');
        const QString path = dir.writeFile("f", contents);
        fstest::LogCapture log;
        const QByteArray read = fs.readFile(path, row.limit);
        // A refused file and an empty one compare equal here, so the warnings checked below are
        // what tells them apart.
        EXPECT_EQ(read, row.read ? contents : QByteArray());
        const QStringList expected = row.read
            ? QStringList {}
            : QStringList {QString("file '%1' is too large, %2 bytes, (max=%3)")
                               .arg(path)
                               .arg(row.size)
                               .arg(row.limit)};
        EXPECT_EQ(log.messages(QtWarningMsg), expected);
    }
}

// Pseudo-files have no useful size; they are read in chunks and must end below the limit.
TEST(ReadFile, PseudoFileLimit)
{
    FileSystem fs;
    // The process's own command line is never empty in a normal start and reads the same each
    // time, while its reported size is 0.
    const QString path = QStringLiteral("/proc/self/cmdline");
    const QByteArray whole = fs.readFile(path, 1 << 20);
    ASSERT_FALSE(whole.isEmpty());
    // One byte of room above the contents is needed, unlike for a regular file. With a command
    // line of 20 bytes, a limit of 21 returns it and a limit of 20 refuses it, with a warning that
    // can only say "at least 20 bytes".
    EXPECT_EQ(fs.readFile(path, whole.size() + 1), whole);

    fstest::LogCapture log;
    EXPECT_TRUE(fs.readFile(path, whole.size()).isEmpty());
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList {QString("file '%1' is too large, at least %2 bytes, (max=%2)")
                               .arg(path)
                               .arg(whole.size())});
}

TEST(ReadFile, Failures)
{
    qztest::TempDir dir;
    const QString path = dir.writeFile("f", "contents");
    struct Row
    {
        const char *name;
        QString path;
        fstest::FileFaults faults;
        QString warning;
    };
    // The missing file needs no injected fault; the other two rows use a file that exists, so only
    // the fault can make them fail.
    const std::vector<Row> rows = {
        {"missing file", dir.filePath("missing"), {}, "file '%1' could not be opened"},
        {"open fails", path, {.openFails = true}, "file '%1' could not be opened"},
        {"read fails", path, {.readFails = true}, "failed to read all content from '%1'"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FailingFileSystem fs;
        fs.setFileFaults(row.faults);
        fstest::LogCapture log;
        EXPECT_TRUE(fs.readFile(row.path, FileSystem::MaxReadSize).isEmpty());
        const QStringList warnings = log.messages(QtWarningMsg);
        ASSERT_FALSE(warnings.isEmpty());
        // Only the last warning is compared, so lower layers may log their own before it.
        EXPECT_EQ(warnings.back(), row.warning.arg(row.path));
    }
}

TEST(WriteFile, ReportsEveryLostByte)
{
    qztest::TempDir dir;
    struct Row
    {
        const char *name;
        fstest::FileFaults faults;
        bool written;
        QString warning;
    };
    // A short write is reported by the return value alone, without a warning. A failed flush
    // counts as a failed write too, since buffered bytes may not have reached the file before it.
    const std::vector<Row> rows = {
        {"all written", {}, true, {}},
        {"short write", {.shortWrite = true}, false, {}},
        {"flush fails", {.flushFails = true}, false, "failed to flush file '%1'"},
        {"open fails", {.openFails = true}, false, "file '%1' could not be opened"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FailingFileSystem fs;
        fs.setFileFaults(row.faults);
        const QString path = dir.filePath("f");
        fstest::LogCapture log;
        EXPECT_EQ(fs.writeFile(path, "0123456789"), row.written);
        const QStringList expected
            = row.warning.isEmpty() ? QStringList {} : QStringList {row.warning.arg(path)};
        // The whole list is compared, so an extra warning fails a row as much as a lacking one.
        EXPECT_EQ(log.messages(QtWarningMsg), expected);
    }
}

TEST(WriteFileWithTemp, Writes)
{
    struct Row
    {
        const char *name;
        QByteArray old;
        QByteArray data;
        int verify;
    };
    // Empty data is verified as well: readFile also returns empty bytes when it fails, and that
    // likeness must not make a good write fail.
    const std::vector<Row> rows = {
        {"new file", {}, "data", 0},
        {"over a file", "older and longer", "data", 0},
        {"verified", "old", "data", 1},
        {"verified empty data", "old", "", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FailingFileSystem fs;
        qztest::TempDir dir;
        const QString path = dir.filePath("target");
        // A null array means that no target exists beforehand, which is different from an existing
        // file with nothing in it.
        if (!row.old.isNull())
            dir.writeFile("target", row.old);
        EXPECT_TRUE(fs.writeFileWithTemp(path, row.data, row.verify));
        EXPECT_EQ(qztest::readFile(path), row.data);
        EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
        // The temporary file is flushed to disk before it is moved, verified or not.
        EXPECT_EQ(fs.calls(Operation::Sync), 2);
    }
}

// Whatever step fails, the target keeps its old contents whole.
TEST(WriteFileWithTemp, AFailedStepLeavesTheOldFile)
{
    struct Row
    {
        const char *name;
        // A function rather than a plain value, because rows inject two kinds of fault: a whole
        // operation that fails, or a file that misbehaves while it is written or read.
        std::function<void(FailingFileSystem &)> inject;
        int verify;
        QString warning;
        bool temporaryLeft;
    };
    // The rows follow the order of the steps: write, sync, verify, move. A failed write removes
    // the temporary file; from the sync on, the file was written in full and stays beside the
    // target.
    const std::vector<Row> rows = {
        {"write fails", [](FailingFileSystem &fs) { fs.fail(Operation::WriteFile, ".tmp"); }, 0,
         "Failed to write file to path %1, skipping rename", false},
        // A part written is no copy to keep, and on a full disk it holds the room.
        {"short write",
         [](FailingFileSystem &fs) { fs.setFileFaults({.shortWrite = true}, ".tmp"); }, 0,
         "Failed to write file to path %1, skipping rename", false},
        {"sync fails", [](FailingFileSystem &fs) { fs.fail(Operation::Sync, ".tmp"); }, 0,
         "Failed to sync temporary path:%1", true},
        {"verify reads other bytes",
         [](FailingFileSystem &fs) { fs.setFileFaults({.corruptRead = true}, ".tmp"); }, 1,
         "Failed to verify content of temporary file: %1", true},
        {"verify can't read",
         [](FailingFileSystem &fs) { fs.setFileFaults({.readFails = true}, ".tmp"); }, 1,
         "Failed to verify content of temporary file: %1", true},
        {"move fails", [](FailingFileSystem &fs) { fs.fail(Operation::Replace); }, 0,
         "Failed to move temporary file in place: %1->%2", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FailingFileSystem fs;
        row.inject(fs);
        qztest::TempDir dir;
        const QString path = dir.writeFile("target", "old contents");
        const QString temporary = path + ".tmp";
        fstest::LogCapture log;
        EXPECT_FALSE(fs.writeFileWithTemp(path, "new contents", row.verify));
        EXPECT_EQ(qztest::readFile(path), "old contents");
        EXPECT_EQ(QFileInfo::exists(temporary), row.temporaryLeft);
        const QStringList warnings = log.messages(QtWarningMsg);
        ASSERT_FALSE(warnings.isEmpty());
        // Only the warning about the move names both paths; the others use just the temporary one.
        EXPECT_EQ(warnings.back(), row.warning.arg(temporary, path));
    }
}

// The new contents are on disk before the rename can be, and the rename before the write
// reports success; nothing is flushed twice.
TEST(WriteFileWithTemp, FlushesContentsBeforeTheMoveAndTheFolderAfter)
{
    for (const int verify : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "verify " << verify);
        fstest::StepRecorder fs;
        qztest::TempDir dir;
        const QString path = dir.writeFile("target", "old");
        ASSERT_TRUE(fs.writeFileWithTemp(path, "new", verify));
        // The exact list also shows that verifying adds no sync, and that no remove or extra
        // rename takes place.
        EXPECT_EQ(fs.steps,
                  (QStringList {"sync contents of target.tmp", "replace target with target.tmp",
                                "sync folder entry of target"}));
    }
}

// The same fault fails the write when verify is 1. With 0 the temporary file is not read back, and
// the bytes on disk are right because the fault only alters what is read.
TEST(WriteFileWithTemp, CorruptReadPassesWithoutVerify)
{
    FailingFileSystem fs;
    fs.setFileFaults({.corruptRead = true}, ".tmp");
    qztest::TempDir dir;
    const QString path = dir.writeFile("target", "old");
    EXPECT_TRUE(fs.writeFileWithTemp(path, "new", 0));
    EXPECT_EQ(qztest::readFile(path), "new");
}

TEST(WriteFileWithTemp, FailedFinalSyncIsReported)
{
    FailingFileSystem fs;
    qztest::TempDir dir;
    const QString path = dir.writeFile("target", "old");
    // The name must match the final path but not target.tmp; otherwise the write would stop at the
    // first sync, with the old contents still in place.
    fs.fail(Operation::Sync, "target");
    fstest::LogCapture log;
    // A false result therefore does not prove that the target is unchanged: here it already holds
    // the new contents.
    EXPECT_FALSE(fs.writeFileWithTemp(path, "new", 0));
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"Failed to sync final path:" + path});
    // The move happened; only its durability is in doubt.
    EXPECT_EQ(qztest::readFile(path), "new");
}

TEST(SetFileTime, Cases)
{
    qztest::TempDir dir;
    const QString path = dir.writeFile("f", "x");
    // Whole seconds, so the comparison does not depend on how finely the file system stores times.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    {
        FileSystem fs;
        EXPECT_TRUE(fs.setFileTime(path, time, QFileDevice::FileModificationTime));
        EXPECT_EQ(QFileInfo(path).lastModified(), time);
        fstest::LogCapture log;
        EXPECT_FALSE(
            fs.setFileTime(dir.filePath("missing"), time, QFileDevice::FileModificationTime));
        EXPECT_EQ(log.messages(QtWarningMsg),
                  QStringList {"file '" + dir.filePath("missing") + "' does not exist"});
        // Setting a time must not create the file, as opening a missing one for writing would.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
    }
    // The file exists this time, so the call gets past the check for a missing file and fails at
    // the open, with a warning of its own.
    FailingFileSystem fs;
    fs.setFileFaults({.openFails = true});
    fstest::LogCapture log;
    EXPECT_FALSE(fs.setFileTime(path, time, QFileDevice::FileModificationTime));
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"file '" + path + "' could not be opened."});
}

} // namespace
