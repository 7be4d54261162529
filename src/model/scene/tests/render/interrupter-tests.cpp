/*
 * Tests the interruption flag: what interrupt() and clearInterruption() return, what they log, and
 * that racing threads agree on who was first. Both calls answer from the state before the call, so
 * interrupt() returns true when the flag was unset and clearInterruption() returns true when it
 * was set. The table test runs short call sequences on one thread; the last test repeats a race
 * many times, using barriers to separate the rounds.
 */
#include "scene/render/interrupter.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class FlagCall { Interrupt, Clear };

// The results and the log lines each hold one entry per call, in call order.
struct InterrupterCallRow
{
    std::string name;
    std::vector<FlagCall> calls;
    std::vector<bool> results;
    bool interruptedAfter;
    std::vector<QString> logLines;
};

TEST(InterrupterTest, EachCallAnswersFromTheFlagsPreviousStateAndLogsIt)
{
    const QString first
        = QStringLiteral("Interruption of job requested (was not previously interrupted)");
    const QString again
        = QStringLiteral("Interruption of job requested (already previously interrupted)");
    const QString cleared
        = QStringLiteral("Clearing interruption of job requested (was previously interrupted)");
    const QString idle
        = QStringLiteral("Clearing interruption of job requested (not previously interrupted)");
    // In the interrupt, clear, interrupt row all three calls return true: the first finds the flag
    // unset, the clear finds it set, and the last finds it unset again and so logs the first-time
    // line.
    const std::vector<InterrupterCallRow> rows = {
        {"interrupt", {FlagCall::Interrupt}, {true}, true, {first}},
        {"second interrupt without clear",
         {FlagCall::Interrupt, FlagCall::Interrupt},
         {true, false},
         true,
         {first, again}},
        {"clear of an unset flag", {FlagCall::Clear}, {false}, false, {idle}},
        {"interrupt, clear, interrupt",
         {FlagCall::Interrupt, FlagCall::Clear, FlagCall::Interrupt},
         {true, true, true},
         true,
         {first, cleared, first}},
        {"clear twice",
         {FlagCall::Interrupt, FlagCall::Clear, FlagCall::Clear},
         {true, true, false},
         false,
         {first, cleared, idle}},
    };
    for (const InterrupterCallRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A new capture and a new interrupter for each row, so that messages and the flag start
        // out empty.
        qztest::CategoryLogCapture capture("qz.interrupter", true);
        Interrupter interrupter(QStringLiteral("job"));
        EXPECT_FALSE(interrupter.isInterrupted());
        std::vector<bool> results;
        for (FlagCall call : row.calls)
            results.push_back(call == FlagCall::Interrupt ? interrupter.interrupt()
                                                          : interrupter.clearInterruption());
        EXPECT_EQ(results, row.results);
        EXPECT_EQ(interrupter.isInterrupted(), row.interruptedAfter);
        EXPECT_EQ(capture.messages(), row.logLines);
        for (const qztest::CategoryLogRecord &record : capture.records())
            EXPECT_EQ(record.type, QtDebugMsg);
    }
}

TEST(InterrupterTest, AnEmptyNameLeavesNothingInItsPlace)
{
    qztest::CategoryLogCapture capture("qz.interrupter", true);
    // The braces matter: with parentheses this line would declare a function that takes a function
    // returning QString, and no object would exist.
    Interrupter interrupter {QString()};
    interrupter.interrupt();
    // Two spaces remain between "of" and "requested", one from each side of the empty name.
    EXPECT_EQ(capture.messages(),
              std::vector<QString> {
                  QStringLiteral("Interruption of  requested (was not previously interrupted)")});
}

TEST(InterrupterTest, DebugLinesStayOffWithoutALoggingRule)
{
    // Unlike in the tests above, debug output is not switched on here, so both calls below log
    // nothing.
    qztest::CategoryLogCapture capture("qz.interrupter");
    Interrupter interrupter(QStringLiteral("Job_17"));
    interrupter.interrupt();
    interrupter.clearInterruption();
    EXPECT_TRUE(capture.records().empty());
}

// Between two clears, of all the threads that race to interrupt exactly one is told it was
// first: a holder that uses the answer as a shutdown latch acts once. Every round's threads
// start together from a barrier; whatever order they run in, the count must be one.
TEST(InterrupterTest, OfRacingInterruptsExactlyOneIsFirstInEveryRound)
{
    constexpr int threadCount = 8;
    constexpr int rounds = 500;
    auto interrupter = std::make_shared<Interrupter>(QStringLiteral("DocumentWorker_shutdown"));
    // Atomic elements cannot be copied or moved, so the vector gets its full size at once. Each
    // counter starts at zero and can be raised by several threads should more than one be told it
    // was first.
    std::vector<std::atomic<int>> firsts(rounds);
    // The completion step runs on one thread while all others wait: the round is over, so
    // the flag must be set, and clearing it re-arms it for the next round.
    std::atomic<int> clearedSetFlags {0};
    // std::barrier requires a completion function that cannot throw, hence the noexcept.
    std::barrier roundEnd(threadCount, [&]() noexcept {
        if (interrupter->clearInterruption())
            ++clearedSetFlags;
    });
    std::barrier roundStart(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                // A thread that arrives early waits here, so all eight call interrupt() at nearly
                // the same time instead of one after another.
                roundStart.arrive_and_wait();
                if (interrupter->interrupt())
                    ++firsts[round];
                // No thread may leave the round before all have made their call. A late
                // interrupt() could otherwise land after the clear and count as first in the next
                // round.
                roundEnd.arrive_and_wait();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    for (int round = 0; round < rounds; ++round)
        ASSERT_EQ(firsts[round].load(), 1) << "round " << round;
    // Each of the 500 completions must have found the flag set. The last one also cleared it,
    // which is why the interrupter ends up not interrupted.
    EXPECT_EQ(clearedSetFlags.load(), rounds);
    EXPECT_FALSE(interrupter->isInterrupted());
}

} // namespace
