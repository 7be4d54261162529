/*
 * Builds small scenes and checks which image descriptions count as in use. pruneImageTable edits
 * the table it is given, dropping ids that no live item or inline image refers to, and returns
 * whether it dropped something. Scene::referencedResources asks the same question of the scene's
 * own resource manager, but hands back file names and leaves the descriptions in place.
 * hasResourceChanges tells whether that set differs from the one at its previous call, so the
 * order of calls matters in its test. Names are derived from the image UUID, so expectations can
 * be computed from ids.
 */
#include "model/imagepruning.h"

#include "model/scene-test-support.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <vector>

namespace {

using qztest::SceneTest;

std::shared_ptr<SceneImageItem> imageReferring(const QUuid &image)
{
    auto item = std::make_shared<SceneImageItem>();
    item->imageRef = {image, crdt::Id(1, 30)};
    return item;
}

ImageDesc descriptionNamed(const QString &name)
{
    ImageDesc desc;
    desc.name = {name, crdt::Id(1, 12)};
    return desc;
}

QString resourceNameOf(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces) + QStringLiteral(".png");
}

// Sorting makes the comparison independent of the order in which the table yields its keys. Only
// ids are compared, not the descriptions.
QStringList sortedIds(const scene::ImageDescMap &table)
{
    QStringList ids;
    for (const QUuid &id : table.images.keys())
        ids << id.toString();
    ids.sort();
    return ids;
}

TEST_F(SceneTest, PruningKeepsWhatLiveItemsAndInlineImagesReferTo)
{
    const QUuid inlineOnly = QUuid::createUuid();
    const QUuid nested = QUuid::createUuid();
    const QUuid inLayer = QUuid::createUuid();
    const QUuid deletedItem = QUuid::createUuid();
    const QUuid deletedText = QUuid::createUuid();
    const QUuid unused = QUuid::createUuid();

    scene->createRootDocument();
    qztest::typeText(*rootText(), QStringLiteral("ab"));
    qztest::appendInlineImage(*rootText(), inlineOnly);
    qztest::appendInlineImage(*rootText(), deletedText);
    // Positions 0 and 1 hold "ab", 2 holds inlineOnly and 3 holds deletedText, so this removes the
    // second image alone.
    rootText()->crdtDocument().removeText(3, 1);

    scene->addLayer();
    // The item goes into a group below the layer, so the search has to descend past a layer's
    // direct items to find it.
    const crdt::Id group = scene->tree().addNode(scene->layerIdAt(0), QString(), -1);
    scene->tree().findNode(group)->appendItem(imageReferring(nested));
    layer(1).appendItem(imageReferring(inLayer));
    // Added and then deleted: a reference held by a deleted item must not keep its image.
    const crdt::Id gone = layer(1).appendItem(imageReferring(deletedItem));
    layer(1).deleteItemById(gone);

    scene::ImageDescMap table;
    table.trailingBytes = {4, 2};
    for (const QUuid &id : {inlineOnly, nested, inLayer, deletedItem, deletedText, unused})
        table.images.insert(id, descriptionNamed(resourceNameOf(id)));

    EXPECT_TRUE(scene::utils::pruneImageTable(*scene, &table));

    scene::ImageDescMap expected;
    for (const QUuid &id : {inlineOnly, nested, inLayer})
        expected.images.insert(id, descriptionNamed(resourceNameOf(id)));
    EXPECT_EQ(sortedIds(table), sortedIds(expected));
    EXPECT_EQ(table.trailingBytes, std::vector<std::uint8_t>({4, 2}));
    // A second pass finds nothing more to drop.
    EXPECT_FALSE(scene::utils::pruneImageTable(*scene, &table));
}

TEST_F(SceneTest, PruningWarnsOfEveryImageItemWithoutReference)
{
    layer(0).appendItem(imageReferring(QUuid()));
    layer(0).appendItem(imageReferring(QUuid()));
    // With no descriptions there is nothing to drop, so the result is false, yet the items are
    // still walked and each null reference is warned of.
    scene::ImageDescMap empty;
    qztest::CategoryLogCapture log("qz.scene.item");

    EXPECT_FALSE(scene::utils::pruneImageTable(*scene, &empty));

    EXPECT_EQ(log.messages(), std::vector<QString>(2, "Null image references found"));
}

TEST_F(SceneTest, ReferencedResourcesListTheNamesStillInUse)
{
    // The first UUID sorts after the second, so the expected names come in the reverse of the
    // order of adding.
    const QUuid first = QUuid("{00000000-0000-4000-8000-000000000002}");
    const QUuid second = QUuid("{00000000-0000-4000-8000-000000000001}");
    const QUuid unusedImage = QUuid::createUuid();
    const QUuid badlyNamed = QUuid::createUuid();
    scene->resourceManager().addImage(first, descriptionNamed(resourceNameOf(first)));
    scene->resourceManager().addImage(second, descriptionNamed(resourceNameOf(second)));
    scene->resourceManager().addImage(unusedImage, descriptionNamed(resourceNameOf(unusedImage)));
    // This image is both described and referred to, so its name alone keeps it out of the result.
    scene->resourceManager().addImage(badlyNamed, descriptionNamed(QStringLiteral("../x.png")));
    layer(0).appendItem(imageReferring(first));
    layer(0).appendItem(imageReferring(second));
    layer(0).appendItem(imageReferring(badlyNamed));
    qztest::CategoryLogCapture log("qz.scene.resourcemanager");

    const std::set<QString> names = scene->referencedResources();

    EXPECT_EQ(std::vector<QString>(names.begin(), names.end()),
              std::vector<QString>({resourceNameOf(second), resourceNameOf(first)}));
    EXPECT_EQ(log.messages(),
              std::vector<QString>({"Refused image resource name \"../x.png\" of page \"\""}));
    // The scene's own table keeps every description.
    EXPECT_EQ(scene->resourceManager().snapshot()->images.size(), 4);
}

TEST_F(SceneTest, HasResourceChangesComparesWithTheLastCall)
{
    EXPECT_TRUE(scene->referencedResources().empty());
    // The first call reports a change even though the set is empty; the second finds the same set
    // again.
    EXPECT_TRUE(scene->hasResourceChanges());
    EXPECT_FALSE(scene->hasResourceChanges());

    const QUuid image = QUuid::createUuid();
    scene->resourceManager().addImage(image, descriptionNamed(resourceNameOf(image)));
    // Described but not referred to: nothing changed.
    EXPECT_FALSE(scene->hasResourceChanges());

    scene->createRootDocument();
    qztest::appendInlineImage(*rootText(), image);
    EXPECT_TRUE(scene->hasResourceChanges());
    EXPECT_FALSE(scene->hasResourceChanges());

    // The reference stays the same, but the id now has another file name, and the names are what
    // is compared.
    scene->resourceManager().addImage(image, descriptionNamed(resourceNameOf(QUuid::createUuid())));
    EXPECT_TRUE(scene->hasResourceChanges());
}

} // namespace
