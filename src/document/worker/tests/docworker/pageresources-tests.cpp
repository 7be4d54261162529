/*
 * Tests how PageResources removes image files that a page no longer needs. ResourceFixture stores
 * a real page naming one image beside a file that nothing names, and the tests then set markers
 * and look at which files remain. cleanStale() works on pages with a stale marker and compares
 * files with the stored page and, if given, the loaded one. deleteMarked() removes files that
 * carry a deleted marker, for the pages registered through setMarkedForDeletion().
 */
#include "docworker/pageresources.h"

#include "../page/page-test-support.h"

#include "scene/model/sceneitem-image.h"

#include "testsupport/fixtures.h"

#include "filesystem/file-system.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using pagetest::LibraryFixture;

QString imageName(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces) + QStringLiteral(".png");
}

// Registers the image with the scene's resources and places an item that refers to it by the same
// id. The layer has to be ensured first, since the item is appended to the layer at index 0.
void addImage(Scene &scene, const QUuid &id)
{
    scene.ensureLayer();
    ImageDesc desc;
    desc.name = {imageName(id), crdt::Id(1, 12)};
    scene.resourceManager().addImage(id, desc);
    auto item = std::make_shared<SceneImageItem>();
    item->imageRef = {id, crdt::Id(1, 30)};
    scene.tree().findNode(scene.layerIdAt(0))->appendItems({item});
}

// A page whose file names one image, with that image's file, and a file nothing names.
struct ResourceFixture
{
    ResourceFixture()
    {
        // A constructor cannot use the ASSERT macros, which return from the function they stand
        // in, so failures here are reported and the setup goes on.
        EXPECT_TRUE(FileSystem::instance().mkpath(library.files.documentPath()));
        // Both files are in place before the page is stored, so the store can find the orphan and
        // mark it deleted; the last test depends on that marker.
        for (const QString &name : {imageName(named), orphan})
            writeResource(name);
        pagetest::HeldPage held(library.files, library.pageId);
        addImage(held.page.scene(), named);
        EXPECT_EQ(PageIO::storePage(nullptr, {&held.page, {library.files, library.pageId}}),
                  PageIO::StorePageResult::AllStored);
    }

    // A failed ASSERT leaves only this helper, not the test that called it.
    void writeResource(const QString &name) const
    {
        const QString path = resourcePath(name);
        ASSERT_TRUE(FileSystem::instance().mkpath(FileSystem::directoryPath(path)));
        ASSERT_TRUE(qztest::writeFile(path, QByteArray("png")));
    }

    QString resourcePath(const QString &name) const
    {
        return library.files.resourcePath(library.pageId, name);
    }
    bool exists(const QString &name) const { return QFile::exists(resourcePath(name)); }

    LibraryFixture library;
    const QUuid named = QUuid::createUuid();
    const QString orphan = imageName(QUuid::createUuid());
    PageResources resources;
};

TEST(PageResources, AStalePageLosesWhatNothingNamesAndThenItsMarker)
{
    ResourceFixture fixture;
    const entry::Files &files = fixture.library.files;
    const QString &id = fixture.library.pageId;
    // Without its marker a page is left as it is.
    EXPECT_TRUE(fixture.resources.cleanStale(files, nullptr, id));
    EXPECT_TRUE(fixture.exists(fixture.orphan));

    // With the same call as above, the marker alone makes the difference between keeping and
    // removing the orphan.
    ASSERT_TRUE(files.setPageStaleMarker(id));
    EXPECT_TRUE(fixture.resources.cleanStale(files, nullptr, id));
    EXPECT_FALSE(fixture.exists(fixture.orphan));
    EXPECT_TRUE(fixture.exists(imageName(fixture.named)));
    EXPECT_FALSE(files.pageHasStaleMarker(id));
    // No page, nothing to clean.
    EXPECT_FALSE(fixture.resources.cleanStale(files, nullptr, {}));
}

TEST(PageResources, AnImageOnlyTheLoadedSceneHoldsStaysAndSoDoesTheMarker)
{
    ResourceFixture fixture;
    const entry::Files &files = fixture.library.files;
    const QString &id = fixture.library.pageId;
    const QUuid pasted = QUuid::createUuid();
    fixture.writeResource(imageName(pasted));
    // This scene exists only in memory. It holds both images, while the stored page file still
    // names just the first, so the pasted one survives only because the page is passed to
    // cleanStale().
    pagetest::HeldPage held(files, id);
    addImage(held.page.scene(), fixture.named);
    addImage(held.page.scene(), pasted);
    ASSERT_TRUE(files.setPageStaleMarker(id));

    EXPECT_TRUE(fixture.resources.cleanStale(files, &held.page, id));
    EXPECT_TRUE(fixture.exists(imageName(pasted)));
    EXPECT_TRUE(fixture.exists(imageName(fixture.named)));
    EXPECT_FALSE(fixture.exists(fixture.orphan));
    // Until the page is stored its file does not name the pasted image.
    EXPECT_TRUE(files.pageHasStaleMarker(id));
}

TEST(PageResources, MarkedDeletionsGoAtTheEndUnlessThePageMayStillChange)
{
    // marked tells whether the page is still registered when deleteMarked() runs, staleMarker
    // whether it also has a stale marker on disk.
    struct Case
    {
        const char *name;
        bool marked;
        bool staleMarker;
        bool deleted;
    };
    const std::vector<Case> cases = {
        {"marked", true, false, true},
        {"marked, then unmarked", false, false, false},
        {"marked, with a stale marker", true, true, false},
    };
    for (const Case &c : cases) {
        ResourceFixture fixture;
        const entry::Files &files = fixture.library.files;
        const QString &id = fixture.library.pageId;
        const QString name = imageName(fixture.named);
        // The page file still names this image; for deleteMarked() the deleted marker is what
        // counts.
        ASSERT_TRUE(files.setResourceDeletedMarker(id, name)) << c.name;
        if (c.staleMarker) {
            ASSERT_TRUE(files.setPageStaleMarker(id)) << c.name;
        }
        fixture.resources.setMarkedForDeletion(id, true);
        if (!c.marked)
            fixture.resources.setMarkedForDeletion(id, false);
        // The stale marker does not undo the registration: in the third row the page is still
        // marked, and it is deleteMarked() that passes over its files.
        EXPECT_EQ(fixture.resources.hasMarked(), c.marked) << c.name;
        fixture.resources.deleteMarked(files);
        EXPECT_EQ(fixture.exists(name), !c.deleted) << c.name;
        // The store marked the image its file does not name deleted as well.
        EXPECT_EQ(fixture.exists(fixture.orphan), !c.deleted) << c.name;
    }
}

} // namespace
