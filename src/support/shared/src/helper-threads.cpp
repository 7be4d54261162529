/*
 * Decides how many helper threads a job deserves and runs it on them and the calling thread
 * together, all at the caller's nice value.
 */
#include "shared/helper-threads.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

id_t currentThreadId()
{
    return static_cast<id_t>(::syscall(SYS_gettid));
}

// getpriority returns -1 for a nice value of -1 too: errno tells a failure apart.
int currentThreadNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThreadId());
    return errno == 0 ? nice : 0;
}

} // namespace

int helperThreadCount(std::size_t items, std::size_t itemsPerHelper, int most)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The call fails when the kernel's CPU mask is larger than cpu_set_t; Qt's count then stands
    // in.
    const int cores = ::sched_getaffinity(0, sizeof(allowed), &allowed) == 0
        ? CPU_COUNT(&allowed)
        : QThread::idealThreadCount();
    const std::size_t worthIt = itemsPerHelper == 0 ? items : items / itemsPerHelper;
    const auto byWork
        = static_cast<int>(std::min<std::size_t>(worthIt, static_cast<std::size_t>(most)));
    // With 8 cores, 1000 items, 300 an item share and most = 4, byWork is 3 and so is the result.
    // One core, or a negative `most`, gives 0.
    return std::clamp(std::min(cores - 1, byWork), 0, std::max(most, 0));
}

void runWithHelpers(int helpers, const std::function<void(bool onCallingThread)> &work)
{
    if (helpers <= 0) {
        work(true);
        return;
    }
    const int nice = currentThreadNice();
    QThreadPool pool;
    pool.setMaxThreadCount(helpers);
    for (int helper = 0; helper < helpers; ++helper) {
        pool.start([&work, nice] {
            // Pool threads start at the process's value; a failure leaves the helper at it.
            (void)::setpriority(PRIO_PROCESS, currentThreadId(), nice);
            work(false);
        });
    }
    work(true);
    // The helpers hold `work` by reference, so this must not return before they end.
    pool.waitForDone();
}
