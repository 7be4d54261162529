#pragma once

// Runs one of the child entries of this test executable (tests named
// FileSystemChild.DISABLED_*) as a separate process, for what needs a second process:
// locks held elsewhere, a writer killed at random moments.

#include "testsupport/child-process.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

namespace fstest {

using qztest::ChildEnvironment;
using qztest::waitForLine;

// Starts FileSystemChild.DISABLED_<entry>.
std::unique_ptr<QProcess> startChild(const QString &entry, const QString &scratchFolder,
                                     const ChildEnvironment &environment);

// Lines a child entry prints to tell the parent where it is.
inline constexpr const char *kLockedMarker = "child: locked";
inline constexpr const char *kWritingMarker = "child: writing";

} // namespace fstest
