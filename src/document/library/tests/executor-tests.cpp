// Import jobs at the application's end: a job that runs is asked to cancel and waited for,
// its result dropped; a job the pool has not started yet never runs its import.

#include "executor.h"

#include "testsupport/child-process.h"
#include "testsupport/fixtures.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using pefm::libs::library::Executor;
using pefm::libs::library::ExecutorRegistry;

// What an import job did, for the test to look at from another thread.
struct ImportProbe
{
    std::atomic<bool> began = false;
    std::atomic<bool> sawCancel = false;
    std::atomic<bool> ended = false;
    // The job's own future, handed over once the job has been started.
    std::mutex mutex;
    QFuture<int> future;
    bool hasFuture = false;

    bool cancelled()
    {
        const std::scoped_lock lock(mutex);
        return hasFuture && future.isCanceled();
    }
};

// An import that runs until it is asked to cancel (or gives up after a long while), and
// then takes a moment more, as an import finishing its files would.
auto probedImport(const std::shared_ptr<ImportProbe> &probe)
{
    return [probe] {
        probe->began = true;
        const QDeadlineTimer limit(60000);
        while (!probe->cancelled() && !limit.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        probe->sawCancel = probe->cancelled();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        probe->ended = true;
        return 1;
    };
}

// Starts an import as the importer does, and hands the import its own future.
template<typename Import>
QFuture<int> startImport(const std::shared_ptr<ImportProbe> &probe, Import import,
                         QThreadPool *pool = QThreadPool::globalInstance())
{
    QFuture<int> future = Executor<int, Import>::run(std::move(import), 0, pool);
    const std::scoped_lock lock(probe->mutex);
    probe->future = future;
    probe->hasFuture = true;
    return future;
}

// Holds the pool's only thread until it is let go.
class PoolBlocker : public QRunnable
{
public:
    explicit PoolBlocker(std::shared_ptr<std::atomic<bool>> release) : m_release(release) { }
    void run() override
    {
        const QDeadlineTimer limit(60000);
        while (!*m_release && !limit.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

private:
    std::shared_ptr<std::atomic<bool>> m_release;
};

TEST(ImportExecutor, ShutdownStopsImportsOfEachState)
{
    struct Row
    {
        const char *name;
        bool started; // the pool runs the job when the shutdown comes
    };
    for (const Row &row : {Row {"running", true}, Row {"waiting_for_the_pool", false}}) {
        SCOPED_TRACE(row.name);
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        auto release = std::make_shared<std::atomic<bool>>(false);
        if (!row.started)
            pool.start(new PoolBlocker(release));
        auto probe = std::make_shared<ImportProbe>();
        const QFuture<int> future = startImport(probe, probedImport(probe), &pool);
        EXPECT_EQ(ExecutorRegistry::instance().size(), 1);
        if (row.started) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return probe->began.load(); }, 30000));
        }

        ExecutorRegistry::instance().cancelAndWaitAll();
        EXPECT_TRUE(future.isFinished());
        EXPECT_TRUE(future.isCanceled());
        // Begun, the import ran to its end before the shutdown went on; its result is gone.
        EXPECT_EQ(probe->began.load(), row.started);
        EXPECT_EQ(probe->sawCancel.load(), row.started);
        EXPECT_EQ(probe->ended.load(), row.started);
        EXPECT_EQ(future.resultCount(), 0);

        *release = true;
        pool.waitForDone();
        EXPECT_EQ(ExecutorRegistry::instance().size(), 0);
        EXPECT_FALSE(probe->began.load() && !row.started);
    }
}

constexpr char kImportRunning[] = "import running";

// The end of a process whose import still runs: the application object goes when main
// returns, and the import it had must have been cancelled and have ended before the process
// does.
TEST(ImportExecutor, ApplicationEndCancelsAndWaitsForTheRunningImport)
{
    qztest::TempDir scratch;
    auto child = qztest::startChildTest("ImportExecutorChild.DISABLED_ImportRunsAtTheEnd",
                                        scratch.path(), {});
    ASSERT_TRUE(qztest::waitForLine(*child, kImportRunning));
    ASSERT_TRUE(child->waitForFinished(60000));
    const QByteArray output = child->readAllStandardOutput();
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child->exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("import saw its cancel\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("import ended\n")) << output.toStdString();
}

TEST(ImportExecutorChild, DISABLED_ImportRunsAtTheEnd)
{
    auto probe = std::make_shared<ImportProbe>();
    auto import = [probe, run = probedImport(probe)] {
        const int result = run();
        // Written by the job itself: nothing of the test runs after the application's end.
        qztest::tellParent(probe->sawCancel ? "import saw its cancel" : "import not cancelled");
        qztest::tellParent("import ended");
        return result;
    };
    startImport(probe, std::move(import));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->began.load(); }, 30000));
    qztest::tellParent(kImportRunning);
}

} // namespace
