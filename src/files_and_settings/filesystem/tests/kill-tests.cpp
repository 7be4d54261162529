#include "filesystem/file-system.h"

#include "child-process.h"

#include "testsupport/fixtures.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

// A file the writer could have written: the whole size, one byte value throughout.
bool isWholeVersion(const QByteArray &contents, int size)
{
    return contents.size() == size && contents.count(contents.front()) == size;
}

// A writer killed at random moments leaves the target either whole old or whole new.
TEST(WriteFileWithTempKill, TargetIsAlwaysAWholeVersion)
{
    constexpr int kKills = 200;
    constexpr int kSize = 256 * 1024;
    qztest::TempDir dir;
    const QString target = dir.writeFile("target", QByteArray(kSize, 'A'));
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 30000);
    int changes = 0;
    QByteArray previous = qztest::readFile(target);
    for (int kill = 0; kill < kKills; ++kill) {
        auto child = fstest::startChild(
            "RewriteForever", dir.path(),
            {{"QZ_FS_CHILD_TARGET", target}, {"QZ_FS_CHILD_SIZE", QString::number(kSize)}});
        ASSERT_TRUE(fstest::waitForLine(*child, fstest::kWritingMarker));
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        child->kill();
        ASSERT_TRUE(child->waitForFinished(-1));
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << "the writer stopped by itself";
        const QByteArray contents = qztest::readFile(target);
        ASSERT_TRUE(isWholeVersion(contents, kSize))
            << "kill " << kill << ": " << contents.size() << " bytes";
        if (contents != previous)
            ++changes;
        previous = contents;
    }
    // Most kills come after some rewrites: the test has watched real replacements.
    EXPECT_GT(changes, 0);
}

} // namespace
