#include "docworker/deferredpagejobs.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Which = DeferredPageJobs::Kind;
using Handed = std::vector<std::pair<Which, QString>>;

// Only a stuck timer reaches it.
constexpr int kTimerBound = 30000;
// Long enough never to run out within a test.
constexpr int kNever = 600000;

struct Deferred
{
    explicit Deferred(DeferredPageJobs::Timing timing = {kNever, kNever, 0, 0})
        : jobs([this](Which kind, const QString &pageId) { handed.emplace_back(kind, pageId); },
               nullptr)
    {
        jobs.setTiming(timing);
    }

    int count(Which kind) const
    {
        return static_cast<int>(std::count_if(handed.begin(), handed.end(),
                                              [kind](const auto &h) { return h.first == kind; }));
    }

    Handed handed;
    DeferredPageJobs jobs;
};

const QString pageA = QStringLiteral("a");
const QString pageB = QStringLiteral("b");

TEST(DeferredPageJobs, AnEditedPageWaitsOnceForEachAndAFlushHandsAllOn)
{
    Deferred deferred;
    deferred.jobs.addModified(pageA, false);
    deferred.jobs.addModified(pageB, false);
    deferred.jobs.addModified(pageA, false);
    // A store alone does not make a thumbnail wait.
    deferred.jobs.addStore(QStringLiteral("c"));
    deferred.jobs.addStore(pageB);
    EXPECT_TRUE(deferred.jobs.hasStores());
    EXPECT_EQ(deferred.jobs.storePageIds(), QStringList({pageA, pageB, QStringLiteral("c")}));

    deferred.jobs.flushAll();
    EXPECT_EQ(deferred.handed,
              Handed({{Which::Thumbnail, pageA},
                      {Which::Thumbnail, pageB},
                      {Which::Store, pageA},
                      {Which::Store, pageB},
                      {Which::Store, QStringLiteral("c")}}));
    EXPECT_FALSE(deferred.jobs.hasStores());
    deferred.handed.clear();
    deferred.jobs.flushAll();
    EXPECT_TRUE(deferred.handed.empty());
}

TEST(DeferredPageJobs, ATakenPageNoLongerWaitsForThatKindAlone)
{
    struct Case
    {
        const char *name;
        Which kind;
        QString pageId;
        bool waited;
        Handed left;
    };
    const std::vector<Case> cases = {
        {"store", Which::Store, pageA, true, {{Which::Thumbnail, pageA}}},
        {"thumbnail", Which::Thumbnail, pageA, true, {{Which::Store, pageA}}},
        {"a page that does not wait",
         Which::Store,
         pageB,
         false,
         {{Which::Thumbnail, pageA}, {Which::Store, pageA}}},
    };
    for (const Case &c : cases) {
        Deferred deferred;
        deferred.jobs.addModified(pageA, false);
        EXPECT_EQ(deferred.jobs.take(c.kind, c.pageId), c.waited) << c.name;
        EXPECT_FALSE(deferred.jobs.take(c.kind, c.pageId)) << c.name;
        deferred.jobs.flushAll();
        EXPECT_EQ(deferred.handed, c.left) << c.name;
    }
}

TEST(DeferredPageJobs, EachListIsHandedOnWhenItsOwnTimerRunsOut)
{
    Deferred deferred({.thumbnailInterval = 10, .storeInterval = kNever});
    deferred.jobs.addModified(pageA, false);
    // Nothing runs before the timers are started.
    deferred.jobs.startTimers();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return deferred.count(Which::Thumbnail) == 1; }, kTimerBound));
    EXPECT_EQ(deferred.count(Which::Store), 0);
    EXPECT_TRUE(deferred.jobs.hasStores());
}

TEST(DeferredPageJobs, AStrokeBoundsTheStoresWaitWhateverTheInterval)
{
    Deferred deferred({.thumbnailInterval = kNever, .storeInterval = kNever});
    deferred.jobs.addModified(pageA, true);
    // Edits after the stroke push the timer back only up to the stroke's bound.
    deferred.jobs.addModified(pageB, false);
    deferred.jobs.startTimers();
    deferred.jobs.startTimers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deferred.count(Which::Store) == 2; }, kTimerBound));
    EXPECT_EQ(deferred.count(Which::Thumbnail), 0);

    // The bound went with the flush: a plain edit now waits the whole interval.
    deferred.handed.clear();
    deferred.jobs.addModified(pageA, false);
    deferred.jobs.startTimers();
    // Had the bound stayed, its time would be up at once, and its timer would run before a
    // later one that is due after it, however late the loop gets to either.
    bool later = false;
    QTimer::singleShot(100, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, kTimerBound));
    EXPECT_TRUE(deferred.handed.empty());
}

TEST(DeferredPageJobs, AStoreThatWaitedLongIsHandedOnSoonAfterTheNextEdit)
{
    Deferred deferred({.thumbnailInterval = kNever,
                       .storeInterval = kNever,
                       .storeMaxWait = 1,
                       .storeShortInterval = 10});
    deferred.jobs.addStore(pageA);
    // The first start begins the wait with the long interval.
    deferred.jobs.startTimers();
    QTest::qWait(20);
    EXPECT_TRUE(deferred.handed.empty());
    deferred.jobs.startTimers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deferred.count(Which::Store) == 1; }, kTimerBound));
}

} // namespace
