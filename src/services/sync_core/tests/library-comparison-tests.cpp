// The library folder against what the last sync left in the cloud, after real syncs of two
// devices through the local cloud: nothing differs right after a sync, the device's own
// files never do, and each kind of change shows with the files it touched until the next
// sync takes it up.

#include "sync-cloud-test.h"
#include "sync_core/library-comparison.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace cloudsynctest {

using namespace qzsync;

namespace {

std::vector<EntryDifference> differencesFromTheCloud(const Device &device)
{
    auto compared = compareWithLastSync(device.root + u'/', QStringLiteral("auth0|owner"));
    EXPECT_TRUE(compared) << (compared ? std::string() : compared.unwrap_error_as());
    return compared ? compared.unwrap_as() : std::vector<EntryDifference>();
}

entry::file::Paths relativePaths(std::initializer_list<QString> relative)
{
    entry::file::Paths list;
    for (const QString &path : relative)
        list.emplace_back(path.toUtf8());
    return list;
}

} // namespace

TEST_F(SyncCloudTest, aLibraryDiffersFromTheCloudOnlyInWhatChangedSinceItsLastSync)
{
    const QString kept = writeDocument(first->library, 1, 2);
    const QString changed = writeDocument(first->library, 2, 1);
    const QString removed = writeDocument(first->library, 3, 1);
    // Before any sync everything is on this computer only.
    const std::vector<EntryDifference> unsynced = differencesFromTheCloud(*first);
    ASSERT_EQ(unsynced.size(), 3u);
    EXPECT_EQ(unsynced[0].kind, EntryDifference::Kind::OnlyHere);
    EXPECT_EQ(unsynced[0].paths,
              relativePaths({kept + ".content", kept + ".metadata", kept + "/page-0.qz",
                             kept + "/page-1.qz"}));

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    addSecondDevice();
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    EXPECT_EQ(differencesFromTheCloud(*first), std::vector<EntryDifference>());
    EXPECT_EQ(differencesFromTheCloud(*second), std::vector<EntryDifference>());

    // What the device keeps for itself, and a synced file written again with the same bytes.
    second->library.writeFile(kept + ".thumbnails/page.png", "picture");
    second->library.writeFile(kept + ".local", R"({"contentFormatVersion":2})");
    const QString page = second->root + u'/' + changed + "/page-0.qz";
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    second->library.writeFile(changed + "/page-0.qz", bytes);
    ASSERT_TRUE(FileSystem::instance().setFileTime(page, QDateTime::currentDateTime().addSecs(60),
                                                   QFileDevice::FileModificationTime));
    EXPECT_EQ(differencesFromTheCloud(*second), std::vector<EntryDifference>());

    // A page drawn on, a document gone and a new one: each with its files.
    second->library.writeFile(changed + "/page-0.qz", bytes + "more ink");
    ASSERT_TRUE(QFile::remove(second->root + u'/' + removed + ".metadata"));
    ASSERT_TRUE(QFile::remove(second->root + u'/' + removed + ".content"));
    ASSERT_TRUE(QDir(second->root + u'/' + removed).removeRecursively());
    const QString added = writeDocument(second->library, 4, 0);
    const std::vector<EntryDifference> expected {
        {entry::Id(changed), EntryDifference::Kind::Changed,
         relativePaths({changed + "/page-0.qz"})},
        {entry::Id(removed), EntryDifference::Kind::OnlyInCloud,
         relativePaths({removed + ".content", removed + ".metadata", removed + "/page-0.qz"})},
        {entry::Id(added), EntryDifference::Kind::OnlyHere,
         relativePaths({added + ".content", added + ".metadata"})},
    };
    EXPECT_EQ(differencesFromTheCloud(*second), expected);
    // The other device still has what the cloud has.
    EXPECT_EQ(differencesFromTheCloud(*first), std::vector<EntryDifference>());
}

} // namespace cloudsynctest
