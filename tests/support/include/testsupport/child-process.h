#pragma once

// Runs one test of this very executable as a separate process, for what needs a second
// process: a lock held elsewhere, a writer killed at random moments. The child tests are
// named DISABLED_* so that an ordinary run passes them over; the parent names one exactly.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace qztest {

// The child's environment gets these variables on top of this process's.
using ChildEnvironment = std::vector<std::pair<QString, QString>>;

// testName is the full name, "Suite.DISABLED_Name". The child keeps its temporary files
// (its stand-in home folder among them) in scratchFolder, which the caller removes: a
// killed child can't clean up after itself.
std::unique_ptr<QProcess> startChildTest(const QString &testName, const QString &scratchFolder,
                                         const ChildEnvironment &environment);

// Reads the child's output until a line equal to marker arrives; false if the child ends
// first. Waits for as long as it takes (the test's own time-out bounds it).
bool waitForLine(QProcess &child, const QByteArray &marker);

// Writes a line for the parent to wait for.
void tellParent(const char *marker);

} // namespace qztest
