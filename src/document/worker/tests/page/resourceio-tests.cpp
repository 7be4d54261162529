/*
 * Exercises the storing, loading and checking of a page's resource files against a library
 * directory on disk. The first tests send bytes through SceneResourceIOManager and look at the
 * returned status, the files and the page's stale marker. The last one fills the scene of a held
 * page with images, puts files beside it by hand and runs checkResourcesForPage over both. Each
 * test makes its own LibraryFixture, so no file or marker carries over to the next.
 */
#include "worker/page/resourceio.h"

#include "page-test-support.h"

#include "scene/model/sceneitem-image.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using pagetest::LibraryFixture;

// A new UUID on each call keeps the names within a test apart. The 36 characters before ".png" are
// the id, which the scene test below cuts out again with left(36).
QString resourceName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png");
}

TEST(SceneResourceIO, PersistWritesOnceWithAStaleMarker)
{
    LibraryFixture library;
    SceneResourceIOManager io(library.files, library.pageId);
    const QString name = resourceName();
    ASSERT_EQ(io.persistResource(name, "first"), int(ResourceIOStatus::Ok));
    EXPECT_TRUE(library.files.pageHasStaleMarker(library.pageId));
    // A resource once written under a name is never rewritten.
    EXPECT_EQ(io.persistResource(name, "second"), int(ResourceIOStatus::Ok));
    QByteArray read;
    ASSERT_EQ(io.loadResource(name, read), int(ResourceIOStatus::Ok));
    EXPECT_EQ(read, "first");
}

TEST(SceneResourceIO, SizesAreCappedBothWays)
{
    LibraryFixture library;
    SceneResourceIOManager io(library.files, library.pageId);
    const QString fits = resourceName();
    EXPECT_EQ(io.persistResource(fits, QByteArray(resourceio::maxResourceSize, 'a')),
              int(ResourceIOStatus::Ok));
    // A second library, since the write above has already touched the first: the refused write
    // must leave neither a resource directory nor a marker here.
    LibraryFixture other;
    SceneResourceIOManager tooLarge(other.files, other.pageId);
    EXPECT_EQ(
        tooLarge.persistResource(resourceName(), QByteArray(resourceio::maxResourceSize + 1, 'a')),
        int(ResourceIOStatus::TooLarge));
    EXPECT_FALSE(QFile::exists(other.files.resourceDirectoryPath(other.pageId)));
    EXPECT_FALSE(other.files.pageHasStaleMarker(other.pageId));

    const QString big = resourceName();
    // Written straight to disk because persistResource refuses this size. The mid call drops the
    // library path and its slash, as writeFile is given a path relative to the library.
    other.dir.writeFile(
        other.files.resourcePath(other.pageId, big).mid(other.dir.path().size() + 1),
        QByteArray(resourceio::maxResourceSize + 1, 'b'));
    // A sentinel: a load that is refused must leave the caller's buffer as it was.
    QByteArray read = "untouched";
    EXPECT_EQ(tooLarge.loadResource(big, read), int(ResourceIOStatus::TooLarge));
    EXPECT_EQ(read, "untouched");
    EXPECT_EQ(tooLarge.loadResource(resourceName(), read), int(ResourceIOStatus::NotFound));
}

// Ids that cannot be file names never reach the disk.
TEST(SceneResourceIO, UnusablePageIdsTouchNothing)
{
    LibraryFixture library;
    for (const QString &pageId : {QString(), QStringLiteral(".."), QStringLiteral("../escape")}) {
        SceneResourceIOManager io(library.files, pageId);
        QByteArray read;
        EXPECT_NE(io.persistResource(resourceName(), "x"), int(ResourceIOStatus::Ok))
            << pageId.toStdString();
        EXPECT_NE(io.loadResource(resourceName(), read), int(ResourceIOStatus::Ok))
            << pageId.toStdString();
    }
    EXPECT_TRUE(
        QDir(library.dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(SceneResourceIO, StoreMarksWhatTheSceneNoLongerUses)
{
    LibraryFixture library;
    pagetest::HeldPage held(library.files, library.pageId);
    Scene &scene = held.page.scene();
    // Three cases: used is in the scene and on disk, missing is in the scene without a file,
    // unused is on disk without an image in the scene.
    const QString used = resourceName();
    const QString missing = resourceName();
    const QString unused = resourceName();
    scene.ensureLayer();
    for (const QString &name : {used, missing}) {
        const QUuid id(name.left(36));
        ImageDesc desc;
        desc.name = {name, crdt::Id(1, 12)};
        scene.resourceManager().addImage(id, desc);
        auto item = std::make_shared<SceneImageItem>();
        // The reference carries the id under which the image was added, which ties the item to its
        // file name.
        item->imageRef = {id, crdt::Id(1, 30)};
        scene.tree().findNode(scene.layerIdAt(0))->appendItems({item});
    }
    for (const QString &name : {used, unused})
        library.dir.writeFile(
            library.files.resourcePath(library.pageId, name).mid(library.dir.path().size() + 1),
            "png");
    const ResourceCheckResult result
        = checkResourcesForPage(nullptr, {&held.page, {library.files, library.pageId}, false});
    ASSERT_FALSE(result);
    EXPECT_EQ(resourceCheckErrorText(result.unwrap_error_as()),
              "variant(ResourceFileError::resourceMismatch)");
    // The error above does not stop the marking: the deletion marker and the stale marker are set
    // all the same.
    EXPECT_TRUE(library.files.hasResourceDeletedMarker(library.pageId, unused));
    EXPECT_FALSE(library.files.hasResourceDeletedMarker(library.pageId, used));
    EXPECT_TRUE(library.files.pageHasStaleMarker(library.pageId));
}

} // namespace
