#pragma once

#include "processrunner.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <string>
#include <vector>

namespace prtest {

struct LogRecord
{
    QtMsgType type;
    QString category;
    QString message;
};

// Collects the log records written while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<LogRecord> &records() const;
};

// Spins the event loop until done() holds; false when it never does (a hung child).
bool waitUntil(const std::function<bool()> &done);

// Whether a process with this id still exists (a zombie counts as gone only once reaped).
bool processExists(long pid);

std::string describe(const processrunner::Result &result);

} // namespace prtest
