/*
 * Starts the running test executable again as a child that runs one named test, and lets parent
 * and child meet at marker lines: the child prints one on its standard output, and the parent
 * reads that output until the line comes or the child ends.
 */
#include "testsupport/child-process.h"
#include "testsupport/helper-process.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <iostream>

namespace qztest {

std::unique_ptr<QProcess> startChildTest(const QString &testName, const QString &scratchFolder,
                                         const ChildEnvironment &environment)
{
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("TMPDIR"), scratchFolder);
    // Inserted last, so an entry for TMPDIR replaces the scratch folder.
    for (const auto &[name, value] : environment)
        variables.insert(name, value);
    child->setProcessEnvironment(variables);
    // Must precede tieToTest, which reads this mode to redirect the error channel; standard output
    // stays a pipe for waitForLine.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tieToTest(*child);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=") + testName,
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    if (!child->waitForStarted(-1))
        ADD_FAILURE() << "cannot start the child " << testName.toStdString();
    return child;
}

bool waitForLine(QProcess &child, const QByteArray &marker)
{
    for (;;) {
        while (child.canReadLine()) {
            if (child.readLine().trimmed() == marker)
                return true;
        }
        // Waits without a time limit.
        if (child.state() == QProcess::NotRunning || !child.waitForReadyRead(-1)) {
            // The last output may have arrived with the end of the process.
            while (child.canReadLine()) {
                if (child.readLine().trimmed() == marker)
                    return true;
            }
            return false;
        }
    }
}

void tellParent(const char *marker)
{
    // The flush matters: output to a pipe is buffered, and the parent would wait for a line still
    // held here.
    std::cout << marker << std::endl;
}

} // namespace qztest
