#pragma once

// What the file-system library logs, by level.

#include "testsupport/category-log.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Readable texts in failure output (gtest finds it by argument lookup).
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace fstest {

class LogCapture : public qztest::CategoryLogCapture
{
public:
    // With debug messages too, which the category leaves off by default.
    explicit LogCapture(bool withDebug = false) : CategoryLogCapture("qz.filesystem", withDebug) { }
};

} // namespace fstest
