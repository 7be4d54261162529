/*
 * Starts this same test program again, limited to one disabled test, and holds the tests that run
 * there. Parameters travel through environment variables, and the parent waits in waitForLine for
 * a marker, so it goes on only once the child holds the lock or is about to write. HoldLock ends
 * when its input is closed; RewriteForever goes on until it is killed or a check fails.
 */
#include "child-process.h"

#include "filesystem/file-system.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace fstest {

std::unique_ptr<QProcess> startChild(const QString &entry, const QString &scratchFolder,
                                     const ChildEnvironment &environment)
{
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("TMPDIR"), scratchFolder);
    // Inserted last, so a caller's value replaces an inherited one of the same name, TMPDIR
    // included.
    for (const auto &[name, value] : environment)
        variables.insert(name, value);
    child->setProcessEnvironment(variables);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The DISABLED_ prefix keeps these entries out of ordinary runs; without the second argument
    // the filter would match the test but not run it.
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=FileSystemChild.DISABLED_") + entry,
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    // A failed start marks the test as failed, yet the process object is still returned, not null.
    if (!child->waitForStarted(-1))
        ADD_FAILURE() << "cannot start the child " << entry.toStdString();
    return child;
}

bool waitForLine(QProcess &child, const QByteArray &marker)
{
    // The test framework prints to the same output, so lines other than the marker are read and
    // dropped.
    for (;;) {
        while (child.canReadLine()) {
            if (child.readLine().trimmed() == marker)
                return true;
        }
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

namespace {

QString childVariable(const char *name)
{
    return qEnvironmentVariable(name);
}

void tellParent(const char *marker)
{
    // std::endl also flushes; a marker left in the buffer of a pipe would keep the parent waiting.
    std::cout << marker << std::endl;
}

} // namespace

// Takes the lock at QZ_FS_CHILD_LOCK, says so, and holds it until its input ends.
TEST(FileSystemChild, DISABLED_HoldLock)
{
    const QString path = childVariable("QZ_FS_CHILD_LOCK");
    ASSERT_FALSE(path.isEmpty());
    FileSystem fileSystem;
    FileLocker locker(path);
    ASSERT_TRUE(locker.lock());
    tellParent(kLockedMarker);
    std::string line;
    while (std::getline(std::cin, line)) { }
    locker.unlock();
}

// Rewrites QZ_FS_CHILD_TARGET with writeFileWithTemp until it is killed: whole files of
// QZ_FS_CHILD_SIZE bytes, each one byte value repeated, the value changing every time.
TEST(FileSystemChild, DISABLED_RewriteForever)
{
    const QString path = childVariable("QZ_FS_CHILD_TARGET");
    const int size = childVariable("QZ_FS_CHILD_SIZE").toInt();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_GT(size, 0);
    FileSystem fileSystem;
    tellParent(kWritingMarker);
    for (int round = 0;; ++round) {
        // Round 0 writes 'a', round 25 'z' and round 26 'a' again, so neighbouring rounds differ
        // and a file that mixes two of them shows two byte values.
        const QByteArray contents(size, static_cast<char>('a' + round % 26));
        ASSERT_TRUE(fileSystem.writeFileWithTemp(path, contents, round % 2));
    }
}

} // namespace fstest
