#include "library/executorregistry.h"

#include <QFutureInterface>
#include <QRunnable>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using pefm::libs::library::ExecutorRegistry;

// A job shaped like the importer's: a future interface run by the pool, which registers
// itself while it exists. It runs until it is released or cancelled.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::vector<int> events; // +n: job n saw its cancel, -n: job n ended
    void record(int event)
    {
        const std::scoped_lock lock(mutex);
        events.push_back(event);
        changed.notify_all();
    }
};

class RegistryTestJob : public QFutureInterface<int>, public QRunnable
{
public:
    RegistryTestJob(ExecutorRegistry &registry, Gate &gate, int number)
        : m_registry(registry), m_gate(gate), m_number(number)
    {
        m_registry.add(this);
        setRunnable(this);
        reportStarted();
    }
    ~RegistryTestJob() override { m_registry.remove(this); }

    void run() override
    {
        bool cancelSeen = false;
        while (!cancelSeen) {
            std::unique_lock lock(m_gate.mutex);
            if (m_gate.open)
                break;
            m_gate.changed.wait_for(lock, std::chrono::milliseconds(2));
            lock.unlock();
            cancelSeen = isCanceled();
        }
        if (cancelSeen)
            m_gate.record(m_number);
        // Slow enough that a second cancel issued without waiting would come first.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        m_gate.record(-m_number);
        reportFinished();
    }

private:
    ExecutorRegistry &m_registry;
    Gate &m_gate;
    int m_number;
};

TEST(ExecutorRegistry, NothingRunningReturnsAtOnce)
{
    ExecutorRegistry registry;
    registry.cancelAndWaitAll();
    EXPECT_EQ(registry.size(), 0);
}

TEST(ExecutorRegistry, JobsAreCancelledOneAfterAnother)
{
    ExecutorRegistry registry;
    Gate gate;
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    auto *first = new RegistryTestJob(registry, gate, 1);
    auto *second = new RegistryTestJob(registry, gate, 2);
    pool.start(first);
    pool.start(second);
    ASSERT_EQ(registry.size(), 2);

    registry.cancelAndWaitAll();
    EXPECT_EQ(registry.size(), 0);
    pool.waitForDone();
    // Whichever the set walked first ended before the other saw its cancel.
    ASSERT_EQ(gate.events.size(), 4u);
    EXPECT_EQ(gate.events[1], -gate.events[0]);
    EXPECT_EQ(gate.events[3], -gate.events[2]);
}

TEST(ExecutorRegistry, JobsFinishingDuringTheWalkLeaveSafely)
{
    ExecutorRegistry registry;
    Gate gate;
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    // With one pool thread the later jobs are still queued when the walk waits for them,
    // and waiting runs them on this thread, which then destroys them mid-walk.
    for (int number = 1; number <= 4; ++number)
        pool.start(new RegistryTestJob(registry, gate, number));
    {
        const std::scoped_lock lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    registry.cancelAndWaitAll();
    pool.waitForDone();
    EXPECT_EQ(registry.size(), 0);
    EXPECT_EQ(std::count_if(gate.events.begin(), gate.events.end(), [](int e) { return e < 0; }),
              4);
}

TEST(ExecutorRegistry, RemovingAnUnknownJobChangesNothing)
{
    ExecutorRegistry registry;
    QFutureInterface<int> known;
    QFutureInterface<int> unknown;
    registry.add(&known);
    registry.remove(&unknown);
    EXPECT_TRUE(registry.contains(&known));
    registry.remove(&known);
    EXPECT_EQ(registry.size(), 0);
}

} // namespace
