#include "child-process.h"

#include "filesystem/file-system.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace fstest {

std::unique_ptr<QProcess> startChild(const QString &entry, const QString &scratchFolder,
                                     const ChildEnvironment &environment)
{
    return qztest::startChildTest(QStringLiteral("FileSystemChild.DISABLED_") + entry,
                                  scratchFolder, environment);
}

namespace {

QString childVariable(const char *name)
{
    return qEnvironmentVariable(name);
}

using qztest::tellParent;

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
        const QByteArray contents(size, static_cast<char>('a' + round % 26));
        ASSERT_TRUE(fileSystem.writeFileWithTemp(path, contents, round % 2));
    }
}

} // namespace fstest
