#include "entry/docsyncstats.h"
#include "entry/localmetadata.h"

#include "entry-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

using entrytest::LibraryTest;
using qztest::CategoryLogCapture;

class LocalMetadataTest : public LibraryTest
{ };

TEST_F(LocalMetadataTest, Loading)
{
    const QString file = path(QStringLiteral("d.local"));
    LocalMetadata local(file);
    {
        CategoryLogCapture log("qz.document.metadata", true);
        EXPECT_FALSE(local.load());
        EXPECT_EQ(log.messages(QtDebugMsg), QStringList {"No local metadata file: " + file});
    }
    EXPECT_FALSE(local.contentFormatVersion());
    writeFile(QStringLiteral("d.local"), R"({"contentFormatVersion": 2})");
    EXPECT_TRUE(local.load());
    EXPECT_EQ(local.contentFormatVersion(), 2);
    writeFile(QStringLiteral("d.local"), "{}");
    EXPECT_TRUE(local.load());
    EXPECT_EQ(local.contentFormatVersion(), 2);
    writeFile(QStringLiteral("d.local"), "nonsense");
    CategoryLogCapture log("qz.document.metadata");
    EXPECT_TRUE(local.load());
    EXPECT_EQ(log.messages(QtWarningMsg).filter("Could not parse json: ").size(), 1);
    EXPECT_EQ(local.contentFormatVersion(), 2);
}

TEST_F(LocalMetadataTest, StoringKeepsOtherKeys)
{
    writeFile(QStringLiteral("d.local"), R"({"other": true})");
    LocalMetadata local(path(QStringLiteral("d.local")));
    local.setContentFormatVersion(2);
    EXPECT_TRUE(local.store());
    EXPECT_EQ(readJson(QStringLiteral("d.local")),
              QJsonObject({{"other", true}, {"contentFormatVersion", 2}}));
    LocalMetadata fresh(path(QStringLiteral("new.local")));
    EXPECT_TRUE(fresh.store());
    EXPECT_EQ(readJson(QStringLiteral("new.local")), QJsonObject());
    fileSystem.fail(fstest::FailingFileSystem::Operation::WriteFile);
    EXPECT_FALSE(local.store());
}

TEST_F(LocalMetadataTest, WithoutAPath)
{
    LocalMetadata local {QString()};
    CategoryLogCapture log("qz.document.metadata");
    EXPECT_FALSE(local.store());
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList {"Could not open local metadata file for writing (empty file)"});
    EXPECT_TRUE(local.remove());
}

TEST(DocSyncStats, Uploads)
{
    DocSyncStats stats;
    CategoryLogCapture log("qz.document.syncstats", true);
    stats.setPageSize(QStringLiteral("p"), 100);
    stats.setPageSize(QStringLiteral("p"), 250);
    EXPECT_EQ(stats.pendingSize(), 250);
    stats.syncTriggered();
    EXPECT_EQ(stats.pendingSize(), 0);
    EXPECT_EQ(log.messages(QtDebugMsg),
              QStringList({"docdirty page: p size: 250",
                           "sync triggered with size 250 (total:250 extra:0)"}));
    stats.setPageSize(QStringLiteral("p"), 300);
    stats.syncTriggered();
    EXPECT_EQ(stats.extraSize(), 250);
    EXPECT_EQ(log.messages(QtDebugMsg).last(),
              "sync triggered with size 300 (total:550 extra:250)");
    stats.syncTriggered();
    EXPECT_EQ(stats.syncCount(), 3);
    EXPECT_EQ(log.messages(QtDebugMsg).last(), "sync triggered with size 0 (total:550 extra:250)");
    stats.reset();
    stats.setPageSize(QStringLiteral("p"), 10);
    stats.syncTriggered();
    EXPECT_EQ(stats.extraSize(), 0);
    EXPECT_EQ(stats.totalSize(), 10);
}

} // namespace
