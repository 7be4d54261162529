/*
 * Helpers for process tests: log capture, waiting, a process check and readable results. A Qt
 * message handler is a plain function, so the records live in one static list, which each new
 * LogCapture empties; captures must therefore not overlap.
 */
#include "process-test-support.h"

#include <QTest>

#include <fmt/format.h>

#include <cerrno>
#include <csignal>

namespace prtest {

namespace {

std::vector<LogRecord> &capturedRecords()
{
    static std::vector<LogRecord> records;
    return records;
}

QtMessageHandler previousHandler = nullptr;

void captureRecord(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    capturedRecords().push_back({type, QString::fromUtf8(context.category), message});
}

} // namespace

LogCapture::LogCapture()
{
    capturedRecords().clear();
    previousHandler = qInstallMessageHandler(captureRecord);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
}

const std::vector<LogRecord> &LogCapture::records() const
{
    return capturedRecords();
}

bool waitUntil(const std::function<bool()> &done)
{
    // Generous: only a child that never ends reaches it.
    return QTest::qWaitFor(done, 20000);
}

bool processExists(long pid)
{
    // Signal 0 sends nothing and only checks the target. Failure for lack of permission still
    // proves that the process exists, so only ESRCH means it is gone.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string describe(const processrunner::Result &result)
{
    if (result)
        return fmt::format("value({:?})", result.unwrap_as());
    return fmt::format("error({})", result.unwrap_error_as());
}

} // namespace prtest
