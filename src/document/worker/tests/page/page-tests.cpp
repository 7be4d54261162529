/*
 * Checks the in-memory side of a page: when it counts as having content, what a wipe keeps, how
 * layer names are read from metadata, and who gives up its lock. The tests here neither load nor
 * store a page file. Those that need a scene lock the page, call ensureScene and only then touch
 * the scene. The scene test also installs a factory that lives outside the page, so it has to take
 * it out again at its end.
 */
#include "worker/page/page.h"

#include "page-test-support.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Storage that counts nothing and stores nothing.
class SceneResourceIOManagerStandIn : public scene::ISceneResourceIOManager
{
public:
    SceneResourceIOManagerStandIn(const entry::Files &, const QString &) { }
    int loadResource(const QString &, QByteArray &) override { return 1; }
    int persistResource(const QString &, const QByteArray &) override { return 1; }
};

TEST(Page, NeverLoadedPageCountsAsHavingContent)
{
    pagetest::LibraryFixture library;
    Page page;
    page.lock();
    page.ensureScene(library.files, library.pageId);
    // With no load finished the empty scene proves nothing, so the answer is yes; once the status
    // is Ready the scene itself decides.
    EXPECT_TRUE(page.hasContent());
    page.setStatus({Page::StatusCode::Ready, {}});
    EXPECT_FALSE(page.hasContent());
    pagetest::appendStrokes(page.scene(), 1);
    // appendStrokes puts the items straight into the layer's node, so the test updates the
    // rectangles itself before it asks again.
    page.scene().updateBoundingRects(Scene::Items);
    EXPECT_TRUE(page.hasContent());
    page.wipe();
    EXPECT_EQ(page.status(), Page::Status({Page::StatusCode::None, {}}));
    EXPECT_EQ(pagetest::strokeCount(page.scene()), 0);
    page.unlock();
}

TEST(Page, SceneIsMadeOnceWithTheFactory)
{
    pagetest::LibraryFixture library;
    int made = 0;
    setSceneResourceIOManagerFactory([&](const entry::Files &files, const QString &pageId) {
        ++made;
        return std::make_unique<SceneResourceIOManagerStandIn>(files, pageId);
    });
    Page page;
    page.lock();
    page.ensureScene(library.files, library.pageId);
    // The address is kept because a wipe has to empty the scene in place: the second ensureScene
    // then finds it and must not call the factory again.
    Scene *first = &page.scene();
    page.wipe();
    page.ensureScene(library.files, library.pageId);
    EXPECT_EQ(&page.scene(), first);
    EXPECT_EQ(made, 1);
    page.unlock();
    // The factory holds a reference to the local counter, so it must be gone before this test
    // returns.
    setSceneResourceIOManagerFactory({});
}

// A layer the scene named itself keeps its name; the others take theirs from the object.
TEST(Page, LayerNamesComeFromTheMetadataObject)
{
    struct Row
    {
        const char *name;
        const char *json;
        QStringList expected;
    };
    const std::vector<Row> rows = {
        {"no layers key", R"({})", {"Layer 1", "Layer 2", "Layer 3"}},
        {"layers not an array", R"({"layers": 5})", {"Layer 1", "Layer 2", "Layer 3"}},
        {"more names than layers",
         R"({"layers": [{"name": "Z"}, {"name": "A"}, {"name": "B"}, {"name": "C"}]})",
         {"Layer 1", "A", "B"}},
        {"fewer names",
         R"({"layers": [{"name": "Z"}, {"name": "A"}]})",
         {"Layer 1", "A", "Layer 3"}},
        {"a name that is no text",
         R"({"layers": [{}, {"name": 3}, {"name": "B"}]})",
         {"Layer 1", "Layer 2", "B"}},
    };
    pagetest::LibraryFixture library;
    for (const Row &row : rows) {
        Page page;
        page.lock();
        page.ensureScene(library.files, library.pageId);
        Scene &scene = page.scene();
        scene.ensureLayer();
        // Two layers the scene has never named, as a page read from an older file has.
        while (scene.layerCount() < 3)
            scene.tree().addNode(SceneTree::rootId, QString(), scene.layerCount());
        // The layers must exist by now, as names are matched to them by index. With "Z" and "A"
        // for three layers, "Z" is passed over, "A" goes to the second, and the third falls back
        // to "Layer 3".
        page.setMetadataJson(QJsonDocument::fromJson(row.json).object());
        QStringList names;
        for (const Scene::LayerState &layer : scene.layerStates())
            names << layer.name;
        EXPECT_EQ(names, row.expected) << row.name;
        page.unlock();
    }
}

TEST(Page, LockedPageReleasesOnlyWhatItHolds)
{
    auto page = std::make_shared<Page>();
    {
        LockedPage empty(nullptr);
        EXPECT_FALSE(empty.locked());
    }
    {
        LockedPage held(page);
        EXPECT_TRUE(page->isLockedByCurrentThread());
        held.unlock();
        EXPECT_FALSE(page->isLockedByCurrentThread());
        // The lock was already given up, so the move must hand over nothing, and neither
        // destructor may unlock the page.
        LockedPage moved(std::move(held));
        EXPECT_FALSE(moved.locked());
    }
    // Neither unlocked a second time: the page can be taken again.
    EXPECT_TRUE(page->lock());
    page->unlock();
}

} // namespace
