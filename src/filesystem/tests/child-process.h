#pragma once

// Runs one of the child entries of this test executable (tests named
// FileSystemChild.DISABLED_*) as a separate process, for what needs a second process:
// locks held elsewhere, a writer killed at random moments.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace fstest {

// The child's environment gets these variables on top of this process's.
using ChildEnvironment = std::vector<std::pair<QString, QString>>;

// The child keeps its temporary files (its stand-in home folder among them) in
// scratchFolder, which the caller removes: a killed child can't clean up after itself.
std::unique_ptr<QProcess> startChild(const QString &entry, const QString &scratchFolder,
                                     const ChildEnvironment &environment);

// Reads the child's output until a line equal to marker arrives; false if the child ends
// first. Waits for as long as it takes (the test's own time-out bounds it).
bool waitForLine(QProcess &child, const QByteArray &marker);

// Lines a child entry prints to tell the parent where it is.
inline constexpr const char *kLockedMarker = "child: locked";
inline constexpr const char *kWritingMarker = "child: writing";

} // namespace fstest
