#include "filesystem/file-system.h"

#include "child-process.h"
#include "failing-file-system.h"

#include "testsupport/environment.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QFileInfo>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

class LockTest : public testing::Test
{
protected:
    FileSystem fs;
    qztest::TempDir dir;
    const QString path = dir.filePath("entry.lock");
};

TEST_F(LockTest, TakeAndRelease)
{
    FileLocker locker(path);
    EXPECT_FALSE(locker.ownsLock());
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(locker.try_lock());
    EXPECT_TRUE(locker.ownsLock());
    EXPECT_EQ(locker.error(), QLockFile::NoError);
    EXPECT_TRUE(QFileInfo::exists(path));
    locker.unlock();
    EXPECT_FALSE(locker.ownsLock());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(LockTest, TwoLockersInOneProcessExcludeEachOther)
{
    FileLocker first(path);
    FileLocker second(path);
    ASSERT_TRUE(first.try_lock());
    EXPECT_FALSE(second.ownsLock());
    EXPECT_FALSE(second.try_lock());
    EXPECT_EQ(second.error(), QLockFile::LockFailedError);
    EXPECT_FALSE(second.try_lock_for(0ms));
    EXPECT_FALSE(second.try_lock_for(50ms));
    EXPECT_EQ(second.error(), QLockFile::LockFailedError);
    // Unlocking a locker that doesn't hold leaves the holder's file alone.
    second.unlock();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(first.ownsLock());

    first.unlock();
    EXPECT_TRUE(second.try_lock());
    EXPECT_FALSE(first.try_lock());
}

TEST_F(LockTest, ReleasedByDestruction)
{
    {
        FileLocker locker(path);
        ASSERT_TRUE(locker.lock());
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    FileLocker locker(path);
    {
        std::unique_lock<FileLocker> guard(locker);
        EXPECT_TRUE(guard.owns_lock());
        EXPECT_TRUE(locker.ownsLock());
    }
    EXPECT_FALSE(locker.ownsLock());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(LockTest, WaitingLockGetsTheLockWhenTheHolderLetsGo)
{
    FileLocker holder(path);
    ASSERT_TRUE(holder.lock());
    std::atomic<bool> released = false;
    std::atomic<bool> sawRelease = false;
    std::thread waiter([&] {
        FileLocker locker(path);
        EXPECT_TRUE(locker.lock());
        sawRelease = released.load();
    });
    std::this_thread::sleep_for(20ms);
    released = true;
    holder.unlock();
    waiter.join();
    EXPECT_TRUE(sawRelease);
}

// Holders remove the lock file as they let go, so a waiter may win a file that is no
// longer at the path; it must notice, or two holders would be inside at once.
TEST_F(LockTest, ManyContendersNeverHoldAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> inside = 0;
    std::atomic<int> overlaps = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            FileLocker locker(path);
            for (int round = 0; round < kRounds; ++round) {
                // A bound far beyond any wait here: on a loaded machine a second was
                // not enough for three others to go through.
                const bool locked = (round + t) % 2 ? locker.lock() : locker.try_lock_for(60s);
                if (!locked) {
                    ADD_FAILURE() << "lock failed: " << locker.error();
                    return;
                }
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                std::this_thread::yield();
                inside.fetch_sub(1);
                locker.unlock();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The file then names this holder alone: the leftover's longer record is not left behind
// the new one.
TEST_F(LockTest, LeftoverFileWithoutHolderIsTakenOver)
{
    const QByteArray leftover = "1234567890\n" + QByteArray(200, '#') + "\nsomehost\n";
    dir.writeFile("entry.lock", leftover);
    FileLocker locker(path);
    EXPECT_TRUE(locker.try_lock());
    const QByteArray record = qztest::readFile(path);
    EXPECT_TRUE(record.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'))
        << record.toStdString();
    EXPECT_FALSE(record.contains('#')) << record.toStdString();
    locker.unlock();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(LockTest, MissingFolderFailsAtOnce)
{
    FileLocker locker(dir.filePath("no/such/folder/x.lock"));
    EXPECT_FALSE(locker.lock());
    EXPECT_EQ(locker.error(), QLockFile::UnknownError);
}

// The lock folder is made once for the process, so a lock after the folder went (the data
// folder cleaned under a running program) makes it again, as every lock once did; for each way
// of taking the lock.
TEST(LockFolder, RemovedUnderARunningProgramIsMadeAgain)
{
    FileSystem fs;
    const QString folder = FileSystem::lockFolder();
    const QString path = folder + QStringLiteral("/doc.lock");
    const struct
    {
        const char *name;
        bool (*take)(FileLocker &);
    } ways[] = {
        {"lock", [](FileLocker &locker) { return locker.lock(); }},
        {"try_lock", [](FileLocker &locker) { return locker.try_lock(); }},
        {"try_lock_for", [](FileLocker &locker) { return locker.try_lock_for(10ms); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        FileLocker locker(path);
        EXPECT_TRUE(way.take(locker));
        EXPECT_EQ(locker.error(), QLockFile::NoError);
        EXPECT_TRUE(QFileInfo::exists(path));
        locker.unlock();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}

TEST(LockPermission, LockRetriesAndTryLockDoesNot)
{
    fstest::FailingFileSystem fs;
    fs.fail(fstest::FailingFileSystem::Operation::CreateLockFile);
    qztest::TempDir dir;
    FileLocker locker(dir.filePath("x.lock"));
    EXPECT_FALSE(locker.lock());
    EXPECT_EQ(locker.error(), QLockFile::PermissionError);
    EXPECT_EQ(fs.lockAttempts(), LockFileImpl::MaxPermissionAttempts);
    EXPECT_FALSE(locker.try_lock());
    EXPECT_EQ(locker.error(), QLockFile::PermissionError);
    EXPECT_EQ(fs.lockAttempts(), LockFileImpl::MaxPermissionAttempts + 1);
}

TEST(LockDeathTest, MissingLockObjectIsFatal)
{
    fstest::FailingFileSystem fs;
    fs.fail(fstest::FailingFileSystem::Operation::NullLockFile);
    EXPECT_DEATH(FileLocker("x.lock"), "Expected to be true \\(FileLocker .*file-locker\\.cpp");
}

TEST(LockDeathTest, LockingTwiceIsFatal)
{
    FileSystem fs;
    // In the stand-in home folder, which the dying child that repeats these lines shares
    // with this process (a temporary folder made here would outlive the child); one name
    // per process, since this process still holds its own lock when the child runs.
    FileLocker locker(qztest::isolatedHome()
                      + QStringLiteral("/x-%1.lock").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(locker.try_lock());
    EXPECT_DEATH(locker.try_lock(), "already held by this object");
}

TEST_F(LockTest, AnotherProcessHoldsAndReleases)
{
    auto child = fstest::startChild("HoldLock", dir.path(), {{"QZ_FS_CHILD_LOCK", path}});
    ASSERT_TRUE(fstest::waitForLine(*child, fstest::kLockedMarker));
    FileLocker locker(path);
    EXPECT_FALSE(locker.try_lock());
    EXPECT_EQ(locker.error(), QLockFile::LockFailedError);
    EXPECT_FALSE(locker.try_lock_for(30ms));

    child->closeWriteChannel();
    EXPECT_TRUE(locker.lock());
    ASSERT_TRUE(child->waitForFinished(-1));
    EXPECT_EQ(child->exitCode(), 0);
}

TEST_F(LockTest, LockOfAKilledProcessIsTakenOver)
{
    auto child = fstest::startChild("HoldLock", dir.path(), {{"QZ_FS_CHILD_LOCK", path}});
    ASSERT_TRUE(fstest::waitForLine(*child, fstest::kLockedMarker));
    FileLocker locker(path);
    EXPECT_FALSE(locker.try_lock());
    child->kill();
    ASSERT_TRUE(child->waitForFinished(-1));
    // The dead holder's file is still there; its lock is not.
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(locker.try_lock());
}

} // namespace
