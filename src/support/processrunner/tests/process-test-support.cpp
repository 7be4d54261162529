#include "process-test-support.h"

#include <QTest>

#include <fmt/format.h>

#include <cerrno>
#include <csignal>

namespace prtest {

bool waitUntil(const std::function<bool()> &done)
{
    // Generous: only a child that never ends reaches it.
    return QTest::qWaitFor(done, 20000);
}

bool processExists(long pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string describe(const processrunner::Result &result)
{
    if (result)
        return fmt::format("value({:?})", result.unwrap_as());
    return fmt::format("error({})", result.unwrap_error_as());
}

} // namespace prtest
