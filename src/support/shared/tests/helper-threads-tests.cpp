#include "shared/helper-threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

id_t threadId()
{
    return static_cast<id_t>(::syscall(SYS_gettid));
}

// Work asked for at a low priority stays low on the helpers, every piece is done once, and
// the caller's own run is the one told apart.
TEST(HelperThreads, RunAtTheCallersNiceAndShareTheWork)
{
    const int before = ::getpriority(PRIO_PROCESS, threadId());
    // The lowest priority can be taken from any other without privileges.
    ASSERT_EQ(::setpriority(PRIO_PROCESS, threadId(), 19), 0);
    constexpr int kPieces = 1000;
    std::atomic<int> next = 0;
    std::atomic<int> done[kPieces] = {};
    std::mutex mutex;
    std::set<int> helperNices;
    int callerRuns = 0;
    runWithHelpers(3, [&](bool onCallingThread) {
        {
            const std::lock_guard guard(mutex);
            if (onCallingThread)
                ++callerRuns;
            else
                helperNices.insert(::getpriority(PRIO_PROCESS, threadId()));
        }
        for (int piece = next++; piece < kPieces; piece = next++)
            ++done[piece];
    });
    // Back where it was only if that is allowed; a nice value cannot go down without
    // privileges, and the thread ends with the test process.
    (void)::setpriority(PRIO_PROCESS, threadId(), before);
    EXPECT_EQ(callerRuns, 1);
    EXPECT_EQ(helperNices, std::set<int> {19});
    for (int piece = 0; piece < kPieces; ++piece)
        ASSERT_EQ(done[piece].load(), 1) << "piece " << piece;
}

TEST(HelperThreads, CountFollowsTheWorkAndTheLimit)
{
    EXPECT_EQ(helperThreadCount(0, 64, 7), 0);
    EXPECT_EQ(helperThreadCount(63, 64, 7), 0);
    EXPECT_LE(helperThreadCount(1 << 20, 64, 7), 7);
    EXPECT_LE(helperThreadCount(1 << 20, 64, 7),
              std::max(0, static_cast<int>(std::thread::hardware_concurrency()) - 1));
}

} // namespace
