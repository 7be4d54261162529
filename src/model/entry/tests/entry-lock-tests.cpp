/*
 * Tests the lock of an entry, which is a count of levels in the object on top of a lock file
 * shared with other processes. The first lock() takes the file, with a short wait and then a long
 * one, and the last unlock() stores pending changes before it lets the file go. For a real rival,
 * some tests start EntryChild.DISABLED_HoldLock in a child process, which gets its orders through
 * environment variables and reports back with a marker line.
 */
#include "entry/entry.h"
#include "entry/locker.h"

#include "entry-test-support.h"

#include "filesystem/file-system.h"
#include "testsupport/category-log.h"
#include "testsupport/child-process.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>

namespace {

using entrytest::LibraryTest;
using qztest::CategoryLogCapture;

// Printed by the child once it has the lock and awaited by the parent, so both sides must use the
// same text.
constexpr const char *kLockedMarker = "child: locked";

class EntryLock : public LibraryTest
{
protected:
    // Some tests shorten the timeouts, which are shared by all entries. The fixture is destroyed
    // even when an ASSERT ends a test early, so the reset belongs here and not at the end of a
    // test.
    ~EntryLock() override
    {
        Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
    }

    // A second process that takes the entry's lock file and holds it for holdMs, or until
    // its input closes when holdMs is 0.
    std::unique_ptr<QProcess> holdLockElsewhere(const Entry &entry, int holdMs)
    {
        auto child = qztest::startChildTest(
            QStringLiteral("EntryChild.DISABLED_HoldLock"), m_scratch.path(),
            {{QStringLiteral("QZ_ENTRY_CHILD_LOCK"), entry.files().lockFilePath()},
             {QStringLiteral("QZ_ENTRY_CHILD_HOLD_MS"), QString::number(holdMs)}});
        // Waits until the child really has the file. Without this the test's own lock() could come
        // first and meet no rival.
        EXPECT_TRUE(qztest::waitForLine(*child, kLockedMarker));
        return child;
    }

    static void finish(QProcess &child)
    {
        // Ends the input of a child started with holdMs 0, which otherwise keeps reading until the
        // wait below runs out. A child with a set time does not read its input.
        child.closeWriteChannel();
        EXPECT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0);
    }

    QTemporaryDir m_scratch;
};

TEST_F(EntryLock, NestedLevelsTakeTheFileOnce)
{
    const auto entry = makeEntry();
    entry->setVisibleName(QStringLiteral("Notes"));
    CategoryLogCapture log("qz.document.entry", true);
    ASSERT_TRUE(entry->lock());
    ASSERT_TRUE(entry->lock());
    EXPECT_TRUE(entry->ownsLock());
    EXPECT_EQ(entry->lockLevel(), 2);
    EXPECT_TRUE(entry->unlock());
    EXPECT_TRUE(entry->ownsLock());
    EXPECT_TRUE(entry->unlock());
    EXPECT_FALSE(entry->ownsLock());
    const QString id = entry->id().toString();
    // Four calls, two lines: just the step from 0 to 1 and the one from 1 to 0 are logged, as only
    // they touch the lock file.
    EXPECT_EQ(log.messages(QtDebugMsg),
              QStringList({QStringLiteral("Entry::locked Notes ") + id,
                           QStringLiteral("Entry::unlocked Notes id: ") + id}));
}

TEST_F(EntryLock, UnbalancedUnlock)
{
    const auto entry = makeEntry();
    CategoryLogCapture log("qz.document.entry");
    EXPECT_FALSE(entry->unlock());
    EXPECT_EQ(log.messages(QtCriticalMsg), QStringList {"Unbalanced lock / unlock: 0"});
    // The level must stay at 0 and not drop to -1, or the count would be wrong for the next
    // lock().
    EXPECT_EQ(entry->lockLevel(), 0);
}

TEST_F(EntryLock, WaitsForAnotherProcess)
{
    // The child holds the file for 600 ms, which is longer than the first wait of 100 ms and well
    // within the second of 20 s. So lock() first reports the contest and then succeeds.
    Entry::setLockTimeouts(std::chrono::milliseconds(100), std::chrono::milliseconds(20000));
    const auto entry = makeEntry();
    const auto child = holdLockElsewhere(*entry, 600);
    QSignalSpy contested(entry.get(), &Entry::lockContested);
    CategoryLogCapture log("qz.document.entry");
    EXPECT_TRUE(entry->lock());
    EXPECT_EQ(contested.count(), 1);
    EXPECT_EQ(contested.at(0).at(0).value<entry::Id>(), entry->id());
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList {"Failed to acquire lock in 1 sec, is 'sync' process hogging it?"});
    EXPECT_EQ(
        log.messages(QtInfoMsg),
        QStringList {QStringLiteral("Successfully acquired lock for ") + entry->id().toString()});
    EXPECT_TRUE(entry->unlock());
    finish(*child);
}

TEST_F(EntryLock, GivesUpAfterBothWaits)
{
    // The child below holds the file until finish(), so both waits run out, after about 200 ms in
    // all.
    Entry::setLockTimeouts(std::chrono::milliseconds(50), std::chrono::milliseconds(150));
    const auto entry = makeEntry();
    const auto child = holdLockElsewhere(*entry, 0);
    {
        CategoryLogCapture log("qz.document.entry");
        EXPECT_FALSE(entry->lock());
        const QStringList warnings = log.messages(QtWarningMsg);
        // One warning for each wait. It is an ASSERT because at(1) needs the second one to exist.
        ASSERT_EQ(warnings.size(), 2);
        EXPECT_EQ(
            warnings.at(1),
            QStringLiteral("Failed to acquire lock for %1 error 1").arg(entry->id().toString()));
    }
    // A failed lock() adds no level, so the caller owes no unlock(); calling it anyway counts as
    // unbalanced.
    EXPECT_EQ(entry->lockLevel(), 0);
    {
        CategoryLogCapture log("qz.document.entry");
        EXPECT_FALSE(entry->unlock());
        EXPECT_EQ(log.messages(QtCriticalMsg), QStringList {"Unbalanced lock / unlock: 0"});
    }
    // A Locker that got no level holds nothing.
    {
        const Locker<Entry> locker(entry);
        EXPECT_FALSE(locker.isLocked());
    }
    finish(*child);
    // The failures leave nothing behind: once the child is gone, the same entry can take the lock.
    EXPECT_TRUE(entry->lock());
    EXPECT_TRUE(entry->unlock());
}

TEST_F(EntryLock, LastReleaseStoresWhileTheFileIsHeld)
{
    const auto entry = makeEntry();
    // Starts as false, so the test also fails if the store hook does not run.
    bool heldDuringStore = false;
    entry->onStore = [&] { heldDuringStore = entry->ownsLock(); };
    ASSERT_TRUE(entry->lock());
    ASSERT_TRUE(entry->lock());
    entry->markChanged();
    EXPECT_TRUE(entry->unlock());
    // The level went from 2 to 1. The store belongs to the step from 1 to 0.
    EXPECT_EQ(entry->auxiliaryStores, 0) << "a nested release does not store";
    EXPECT_TRUE(entry->unlock());
    EXPECT_EQ(entry->auxiliaryStores, 1);
    // The store must come before the file is let go, or another process could take the lock while
    // the files are still being written.
    EXPECT_TRUE(heldDuringStore);
    EXPECT_FALSE(entry->isChanged());
    EXPECT_FALSE(entry->ownsLock());
}

TEST_F(EntryLock, ReleaseOnAnotherThreadAsksForTheStore)
{
    const auto entry = makeEntry();
    QSignalSpy requests(entry.get(), &Entry::requestStoreChangesAndUpload);
    ASSERT_TRUE(entry->lock());
    entry->markChanged();
    bool released = false;
    // The lock is taken on the test's thread and released on another. There unlock() does not
    // store; it emits a signal that asks for the store and still gives up the file. join() comes
    // before released is read, so the two threads do not race.
    std::thread([&] { released = entry->unlock(); }).join();
    EXPECT_TRUE(released);
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(entry->auxiliaryStores, 0);
    EXPECT_FALSE(entry->ownsLock());
}

TEST_F(EntryLock, LockerHoldsOneLevel)
{
    const auto a = makeEntry();
    const auto b = makeEntry();
    {
        Locker<Entry> empty;
        EXPECT_FALSE(empty.isLocked());
        // A null entry is allowed and gives a Locker that holds nothing.
        Locker<Entry> fromNull {std::shared_ptr<Entry>()};
        EXPECT_FALSE(fromNull.isLocked());
    }
    {
        Locker<Entry> locker(b);
        EXPECT_TRUE(locker.isLocked());
        EXPECT_EQ(b->lockLevel(), 1);
        // Assigning an entry moves the Locker over: b goes from 1 to 0 and a from 0 to 1.
        locker = a;
        EXPECT_TRUE(locker.isLocked());
        EXPECT_EQ(b->lockLevel(), 0);
        EXPECT_EQ(a->lockLevel(), 1);
        // A second Locker on the same entry adds a level, from 1 to 2. Both are given back at the
        // end of the block, so a ends at 0.
        Locker<Entry> second(a);
        EXPECT_EQ(a->lockLevel(), 2);
    }
    EXPECT_EQ(a->lockLevel(), 0);
    EXPECT_FALSE(a->ownsLock());
}

TEST_F(EntryLock, LockedAndClean)
{
    const auto entry = makeEntry();
    // Both conditions are needed: there is no dirty token yet, but the lock is missing.
    EXPECT_FALSE(entry->isLockedAndClean());
    ASSERT_TRUE(entry->lock());
    EXPECT_TRUE(entry->isLockedAndClean());
    // The token is written while the lock is already held and must still be noticed, so the answer
    // cannot be one remembered from lock().
    writeFile(entry->id().toString() + QStringLiteral(".dirty"), {});
    EXPECT_FALSE(entry->isLockedAndClean());
    EXPECT_TRUE(entry->unlock());
}

TEST_F(EntryLock, RunIfLocked)
{
    const auto entry = makeEntry();
    int runs = 0;
    // Without the lock the function is not called, which is why runs ends at 1 and not 2.
    EXPECT_FALSE(entry->runIfLocked([&] { ++runs; }));
    ASSERT_TRUE(entry->lock());
    EXPECT_TRUE(entry->runIfLocked([&] { ++runs; }));
    EXPECT_TRUE(entry->unlock());
    EXPECT_EQ(runs, 1);
}

// Takes the lock file at QZ_ENTRY_CHILD_LOCK, says so, and holds it for QZ_ENTRY_CHILD_HOLD_MS
// milliseconds, or until its input ends when that is 0.
TEST(EntryChild, DISABLED_HoldLock)
{
    // The DISABLED_ prefix keeps GoogleTest from running this in a normal run; holdLockElsewhere()
    // starts it by name and sets both variables.
    const QString path = qEnvironmentVariable("QZ_ENTRY_CHILD_LOCK");
    const int holdMs = qEnvironmentVariable("QZ_ENTRY_CHILD_HOLD_MS").toInt();
    ASSERT_FALSE(path.isEmpty());
    FileSystem fileSystem;
    FileLocker locker(path);
    // Does not wait: the parent starts the child before it locks the entry itself, so the file
    // should be free.
    ASSERT_TRUE(locker.try_lock());
    // Must come after the lock is taken, since the parent goes on as soon as it sees this line.
    qztest::tellParent(kLockedMarker);
    if (holdMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    } else {
        std::string line;
        // What is read does not matter; the loop ends when the parent closes the channel or goes
        // away.
        while (std::getline(std::cin, line)) { }
    }
    locker.unlock();
}

} // namespace
