#include "document/pagelock.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

using qztest::CategoryLogCapture;

// An entry lock that counts its levels and can be made to refuse.
struct CountingEntryLock
{
    std::atomic<int> levels = 0;
    std::atomic<bool> refuse = false;

    PageLock::EntryLock hooks()
    {
        return {[this] {
                    if (refuse)
                        return false;
                    ++levels;
                    return true;
                },
                [this] {
                    --levels;
                    return true;
                }};
    }
};

bool waitFor(const std::atomic<bool> &flag)
{
    QDeadlineTimer deadline(10000);
    while (!flag && !deadline.hasExpired())
        QThread::msleep(5);
    return flag;
}

TEST(PageLockAlone, TakesTheEntryLockFirstAndGivesItBackLast)
{
    CountingEntryLock entry;
    PageLock pages(entry::Id(QStringLiteral("doc")), entry.hooks());
    ASSERT_TRUE(pages.lock());
    EXPECT_EQ(entry.levels, 1);
    CategoryLogCapture log("qz.document.entry");
    ASSERT_TRUE(pages.lock());
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"Trying to relock at same thread"});
    EXPECT_EQ(entry.levels, 2);

    std::atomic<bool> started = false;
    std::atomic<bool> locked = false;
    std::thread other([&] {
        started = true;
        locked = pages.lock();
        pages.unlock();
    });
    ASSERT_TRUE(waitFor(started));
    EXPECT_TRUE(pages.unlock());
    EXPECT_FALSE(locked) << "one level is still held";
    EXPECT_TRUE(pages.unlock());
    other.join();
    EXPECT_TRUE(locked);
    EXPECT_EQ(entry.levels, 0);
}

// A refused or misplaced call leaves both locks as they were.
TEST(PageLockAlone, RefusalsTakeAndGiveNothing)
{
    CountingEntryLock entry;
    PageLock pages(entry::Id(QStringLiteral("doc")), entry.hooks());
    {
        CategoryLogCapture log("qz.document.entry");
        EXPECT_FALSE(pages.unlock());
        EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
        EXPECT_EQ(entry.levels, 0);
    }

    entry.refuse = true;
    EXPECT_FALSE(pages.lock());
    EXPECT_EQ(entry.levels, 0);
    entry.refuse = false;
    // The page mutex was never taken: another thread gets it at once.
    std::thread([&] {
        EXPECT_TRUE(pages.lock());
        EXPECT_TRUE(pages.unlock());
    }).join();

    ASSERT_TRUE(pages.lock());
    std::thread([&] { EXPECT_FALSE(pages.unlock()); }).join();
    EXPECT_EQ(entry.levels, 1);
    EXPECT_TRUE(pages.unlock());
    EXPECT_EQ(entry.levels, 0);
}

} // namespace
