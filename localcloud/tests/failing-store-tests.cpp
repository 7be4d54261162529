// A change whose write fails is not answered as done, and leaves the state as it was.

#include "cloud.h"
#include "store.h"

#include "failing-replace.h"

#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace localcloud;

using lctest::FailingReplace;

QDateTime fixedNow()
{
    return QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
}

TEST(LocalCloudFailingStore, keepsTheStateWhenTheWriteFails)
{
    qztest::TempDir dir;
    FailingReplace fileSystem;
    Store store(fileSystem, dir.filePath("state.json"));
    ASSERT_TRUE(store.load().has_value());
    Cloud cloud(store, TokenSigner(QByteArray(32, 'k')), {}, &fixedNow);
    ASSERT_TRUE(cloud.prepare());
    const auto code = cloud.issueCode();
    ASSERT_TRUE(code.has_value());
    const State before = store.state();

    fileSystem.failing = true;
    const auto paired = cloud.pair(code.unwrap_as(), "device", "desktop");
    ASSERT_FALSE(paired.has_value());
    EXPECT_EQ(paired.unwrap_error_as(), Failure::StorageFailed);
    // Codes are not written down: issuing one still works.
    EXPECT_TRUE(cloud.issueCode().has_value());
    EXPECT_EQ(store.state(), before);

    // The code was not used up by the failed pairing, and the file holds what was answered.
    fileSystem.failing = false;
    EXPECT_TRUE(cloud.pair(code.unwrap_as(), "device", "desktop").has_value());
    Store reread(fileSystem, dir.filePath("state.json"));
    ASSERT_TRUE(reread.load().has_value());
    EXPECT_EQ(reread.state(), store.state());
}

TEST(LocalCloudFailingStore, leavesADamagedFileAlone)
{
    qztest::TempDir dir;
    FileSystem fileSystem;
    const QString path = dir.writeFile("state.json", "{\"version\": 1, \"accounts\": 3}");
    Store store(fileSystem, path);
    const auto loaded = store.load();
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.unwrap_error_as().contains("damaged"));
    EXPECT_EQ(qztest::readFile(path), "{\"version\": 1, \"accounts\": 3}");
}

} // namespace
