/*
 * Takes, limits, remembers and releases the document locks of a sync batch. makeLocker fills a
 * tree with documents and hands the locker pointers to that tree and to the request, so both must
 * outlive it. A FileLocker on the same lock path plays another holder, and also shows whether a
 * release reached the file itself. tryLockChecked applies the batch's own rules before it locks;
 * tryLock can take a document that those rules leave out.
 */
#include "sync_core/entry-locker.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace qzsync;

// Numbers count from 0 but the last group counts from 1, padded to twelve digits: 0 ends in
// 000000000001 and 63 in 000000000064.
entry::Id uuidId(int n)
{
    return entry::Id(fmt::format("00000000-0000-4000-8000-{:012}", n + 1));
}

class EntryLockerTest : public ::testing::Test
{
protected:
    // Adds documents 0 to documents - 1. The tree is not emptied between calls, so earlier nodes
    // and their markers stay. The request is shared too: a later call changes the set that an
    // earlier locker still points to.
    EntryLocker makeLocker(int maxLockCount, int documents, bool minimal = false)
    {
        for (int i = 0; i < documents; ++i)
            m_tree.root.getOrCreateEntry(uuidId(i));
        m_request.toSync.clear();
        // A minimal batch is limited to documents 0 and 1; for a full one the set stays empty and
        // restricts nothing.
        if (minimal) {
            m_request.toSync.insert(uuidId(0));
            m_request.toSync.insert(uuidId(1));
        }
        return EntryLocker({m_dir.path() + "/", maxLockCount, &m_tree, minimal, &m_request});
    }

    FileSystem m_fs;
    qztest::TempDir m_dir;
    StateTree m_tree;
    ExecuteRequest m_request;
};

TEST_F(EntryLockerTest, HeldElsewhere)
{
    EntryLocker locker = makeLocker(4, 1);
    FileLocker other(entry::Files::lockFilePath(uuidId(0)));
    ASSERT_TRUE(other.try_lock());
    qztest::CategoryLogCapture log("qz.synchronizer", true);
    EXPECT_FALSE(locker.tryLock(uuidId(0)));
    EXPECT_FALSE(locker.tryLockChecked(uuidId(0)));
    EXPECT_FALSE(locker.isLocked(uuidId(0)));
    // A lock held by someone else is an ordinary case and leaves no log line.
    EXPECT_TRUE(log.messages().empty());
    // The batch remembers the document for a later sync, until it gets the lock itself.
    EXPECT_EQ(locker.heldElsewhere(), ExecuteRequest::IdSet {uuidId(0)});
    other.unlock();
    EXPECT_TRUE(locker.tryLockChecked(uuidId(0)));
    EXPECT_TRUE(locker.heldElsewhere().empty());
}

// Documents the batch leaves out on purpose are not waiting for anyone's lock.
TEST_F(EntryLockerTest, OnlyALockHeldElsewhereIsRemembered)
{
    // With a limit of one, document 1 is refused for its rollback marker, 3 for being outside the
    // minimal set, and 0 the second time although the lock is the batch's own. None of these may
    // enter heldElsewhere.
    EntryLocker locker = makeLocker(1, 4, true);
    m_tree.root.getOrCreateEntry(uuidId(1)).mark(Marker::Rollback);
    EXPECT_FALSE(locker.tryLockChecked(uuidId(1)));
    EXPECT_FALSE(locker.tryLockChecked(uuidId(3)));
    EXPECT_TRUE(locker.tryLockChecked(uuidId(0)));
    EXPECT_FALSE(locker.tryLock(uuidId(0)));
    EXPECT_TRUE(locker.heldElsewhere().empty());
}

TEST_F(EntryLockerTest, LockLimit)
{
    // Zero and negative limits act as one, so that a batch can still lock a document.
    for (int stored : {1, 0, -3}) {
        EntryLocker locker = makeLocker(stored, 3);
        EXPECT_TRUE(locker.tryLockChecked(uuidId(0))) << stored;
        EXPECT_FALSE(locker.tryLockChecked(uuidId(1))) << stored;
        EXPECT_TRUE(locker.lockLimitReached()) << stored;
        locker.unlock(uuidId(0));
        EXPECT_TRUE(locker.tryLockChecked(uuidId(1))) << stored;
        EXPECT_TRUE(locker.lockLimitReached()) << stored;
    }
}

// A lock goes whether its document is named by its id or by the bytes of its path, and only
// its own: the file is free for the rest of the program once it does.
TEST_F(EntryLockerTest, ReleasedByItsIdOrItsBytes)
{
    const struct
    {
        const char *name;
        std::function<void(EntryLocker &)> release;
        bool released;
    } rows[] = {
        {"by its id", [](EntryLocker &locker) { locker.unlock(uuidId(0)); }, true},
        {"by its bytes",
         [](EntryLocker &locker) {
             // The view borrows its bytes, so the array needs a name that lasts through the call.
             const QByteArray path = uuidId(0).toByteArray();
             locker.unlock(QByteArrayView(path));
         },
         true},
        {"by another document's bytes",
         [](EntryLocker &locker) {
             // Document 2 is skipped when the locks are taken, so its bytes match nothing held.
             const QByteArray path = uuidId(2).toByteArray();
             locker.unlock(QByteArrayView(path));
         },
         false},
        {"by a prefix of its bytes",
         [](EntryLocker &locker) {
             // One byte short: a lock must be found by the whole path, not by its beginning.
             const QByteArray path = uuidId(0).toByteArray();
             locker.unlock(QByteArrayView(path).chopped(1));
         },
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // As many as a batch holds: a few are found without their hash.
        constexpr int held = 64;
        EntryLocker locker = makeLocker(held, held + 1);
        for (int n = 0; n < held; ++n) {
            if (n != 2) {
                ASSERT_TRUE(locker.tryLockChecked(uuidId(n)));
            }
        }
        row.release(locker);
        EXPECT_EQ(locker.isLocked(uuidId(0)), !row.released);
        EXPECT_TRUE(locker.isLocked(uuidId(1)));
        // Leaving out document 2 gives 63 locks, so a release brings the count to 62 and a miss
        // keeps it at 63.
        EXPECT_EQ(locker.lockCount(), held - (row.released ? 2 : 1));
        FileLocker other(entry::Files::lockFilePath(uuidId(0)));
        EXPECT_EQ(other.try_lock(), row.released);
        if (row.released)
            other.unlock();
    }
}

TEST_F(EntryLockerTest, Refusals)
{
    EntryLocker minimal = makeLocker(8, 3, true);
    EXPECT_FALSE(minimal.tryLockChecked(uuidId(2)));
    // tryLock does not look at the minimal set, so the document just refused can be locked.
    EXPECT_TRUE(minimal.tryLock(uuidId(2)));
    EXPECT_FALSE(minimal.lockLimitReached());

    EntryLocker locker = makeLocker(8, 3);
    m_tree.root.getOrCreateEntry(uuidId(0)).mark(Marker::Rollback);
    EXPECT_FALSE(locker.tryLockChecked(uuidId(0)));

    // A failure marker refuses only beside a metadata file.
    const entry::Files files(m_dir.path(), uuidId(1));
    qztest::writeFile(files.failurePath(), "x");
    EXPECT_TRUE(locker.tryLockChecked(uuidId(1)));
    // Without this the next refusal could come from the lock already held instead of the failure
    // marker.
    locker.unlock(uuidId(1));
    qztest::writeFile(files.metadataPath(), "{}");
    qztest::CategoryLogCapture log("qz.synchronizer");
    EXPECT_FALSE(locker.tryLockChecked(uuidId(1)));
    EXPECT_EQ(
        log.messages(QtWarningMsg),
        QStringList {QString("document %1 has failure, not locking").arg(uuidId(1).toString())});

    // A locker made without a tree refuses quietly, while one with a tree treats a missing node as
    // fatal.
    EXPECT_FALSE(EntryLocker().tryLockChecked(uuidId(2)));
}

TEST_F(EntryLockerTest, LogAndRelease)
{
    // No locks log nothing, one is listed by its id, and seventeen are given as a number.
    const struct
    {
        int held;
        QString expected;
    } rows[] = {{0, {}}, {1, "[" + uuidId(0).toString() + "]"}, {17, "17 locks"}};
    for (const auto &row : rows) {
        // Kept outside the inner block, so the lock files can be tried after the locker is gone.
        std::vector<QString> paths;
        {
            EntryLocker locker = makeLocker(64, row.held);
            for (int i = 0; i < row.held; ++i) {
                ASSERT_TRUE(locker.tryLockChecked(uuidId(i)));
                paths.push_back(entry::Files::lockFilePath(uuidId(i)));
            }
            qztest::CategoryLogCapture log("qz.synchronizer", true);
            locker.unlockAll();
            const auto lines = log.messages();
            if (row.expected.isEmpty())
                EXPECT_TRUE(lines.empty()) << row.held;
            else
                EXPECT_EQ(lines,
                          std::vector<QString> {" - locks held during cleanup: " + row.expected})
                    << row.held;
            EXPECT_EQ(locker.lockCount(), 0);
        }
        for (const QString &path : paths) {
            FileLocker other(path);
            EXPECT_TRUE(other.try_lock()) << path.toStdString();
        }
    }

    // Sixteen are still listed.
    EntryLocker locker = makeLocker(64, 16);
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(locker.tryLockChecked(uuidId(i)));
    qztest::CategoryLogCapture log("qz.synchronizer", true);
    // Assigning an empty locker releases the old locks and logs them just as unlockAll does.
    locker = EntryLocker();
    ASSERT_EQ(log.messages().size(), 1u);
    // Sixteen ids have fifteen separators between them, so sixteen is the longest list and
    // seventeen the first bare count.
    EXPECT_EQ(log.messages()[0].count(", "), 15);
    FileLocker other(entry::Files::lockFilePath(uuidId(3)));
    EXPECT_TRUE(other.try_lock());
}

TEST_F(EntryLockerTest, MissingNodeIsFatal)
{
    // The caller must have added the document's node before it asks for a lock; a missing one ends
    // the process instead of returning false.
    EntryLocker locker = makeLocker(4, 0);
    EXPECT_DEATH((void)locker.tryLockChecked(uuidId(9)), "getEntry: not found for");
}

} // namespace
