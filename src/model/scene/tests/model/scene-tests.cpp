/*
 * Drives a Scene through its public calls and checks what they leave behind: the state read back,
 * the stamps in its info and migration record, and the signals sent on the way. The fixture gives
 * a test its own Scene, with no root text until the test asks for one. A recorder hears only what
 * is emitted after it is attached, so setup comes before it and the step under test after it.
 * Marked areas are read from the changed signal after flushChanges. Table tests reset or rebuild
 * the scene for each row.
 */
#include "scene/model/scene.h"

#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/anchors/scenecheckboxmanager.h"
#include "scene/model/sceneiteration.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qztest::record;
using qztest::SceneTest;
using PreferredLayout = Scene::PreferredLayout;

// Keeps the order of layerStates, so one comparison checks the number of layers, their order and
// their names.
QStringList layerNamesOf(const Scene &scene)
{
    QStringList names;
    for (const Scene::LayerState &state : scene.layerStates())
        names << state.name;
    return names;
}

// Names the layers as given, adding layers as needed.
void nameLayers(Scene &scene, const QStringList &names)
{
    // Nodes added straight to the tree start without a name, unlike those of addLayer. The loop
    // ends because a child of the root counts as a layer; layers already there are reused and
    // renamed below.
    while (scene.layerCount() < names.size())
        scene.tree().addNode(SceneTree::rootId, QString(), -1);
    for (int i = 0; i < names.size(); ++i)
        scene.tree().findNode(scene.layerIdAt(i))->setName(names[i]);
}

// Other tests start from this state: one current layer at index 0, a Medium layout, and neither
// root text nor the anchor manager that comes with it.
TEST_F(SceneTest, NewSceneHasOneLayerAndDefaultSettings)
{
    EXPECT_EQ(layerNamesOf(*scene), QStringList({"Layer 1"}));
    EXPECT_FALSE(scene->rootText());
    EXPECT_FALSE(scene->anchorManager());
    EXPECT_TRUE(scene->backgroundVisible());
    EXPECT_TRUE(scene->rootDocumentVisible());
    EXPECT_EQ(scene->currentLayer(), 0);
    EXPECT_EQ(scene->rootDocumentPreferredTextLayout(), PreferredLayout::Medium);
    EXPECT_TRUE(scene->pristine());
    EXPECT_TRUE(scene->notePage());
    EXPECT_FALSE(scene->hasContent());
    EXPECT_EQ(scene->migration().migrationId, crdt::Id());
    EXPECT_EQ(scene->actionStack()->scene(), scene.get());
}

// The first author set gets index 1, and the migration record takes the id 1:1 from it.
TEST_F(SceneTest, SetAuthorStampsNewIdsAndTheMigrationRecord)
{
    const QUuid author("{7c0b7a4e-1c2d-4e5f-8a9b-0c1d2e3f4a5b}");
    scene->setAuthor(author, true, false);
    EXPECT_EQ(scene->authorUuid(), author);
    EXPECT_EQ(scene->authorIndex(), 1);
    EXPECT_EQ(scene->migration().migrationId, crdt::Id(1, 1));
    EXPECT_EQ(scene->migration().device, 1);
    // Only the author part is compared, so the test does not depend on how many ids the scene has
    // already drawn.
    EXPECT_EQ(scene->tree().nextId().author(), 1);
}

TEST_F(SceneTest, ResetKeepsTheRootTextOnlyForTheLegacyReader)
{
    struct Row
    {
        int mode;
        bool keepsText;
    };
    for (const Row row : {Row {1, true}, Row {0, false}, Row {2, false}}) {
        SCOPED_TRACE(row.mode);
        scene->createRootDocument();
        scene->addLayer();
        // These calls move the scene away from its defaults, so the checks after the reset can
        // tell a restored value from one that was never touched.
        scene->setBackgroundVisible(false);
        scene->setAuthor(QUuid::createUuid(), false, true);
        scene->setPristine(false);
        // Attached after createRootDocument, so the list holds only what the reset itself
        // announces.
        const auto announced = record<QRectF>(*scene, &Scene::rootDocumentBoundingRectChanged);

        scene->reset(row.mode);

        EXPECT_EQ(scene->rootText() != nullptr, row.keepsText);
        EXPECT_EQ(scene->anchorManager() != nullptr, row.keepsText);
        EXPECT_EQ(scene->checkboxManager() != nullptr, row.keepsText);
        // Dropping the text puts the default rect in its place: the Medium width of 936 centred on
        // x = 0, so it starts at -936 / 2 = -468, with no height. When the text is kept, its rect
        // stands and nothing is announced.
        EXPECT_EQ(*announced, row.keepsText ? QList<QRectF>() : QList<QRectF>({{-468, 0, 936, 0}}));
        EXPECT_EQ(layerNamesOf(*scene), QStringList({"Layer 1"}));
        EXPECT_TRUE(scene->backgroundVisible());
        // The stamp goes back to the null id together with the value, so the reset does not count
        // as an edit of the setting.
        EXPECT_EQ(scene->info().backgroundVisible.timestamp, crdt::Id());
        EXPECT_TRUE(scene->pristine());
        EXPECT_EQ(scene->migration().migrationId, crdt::Id());
        EXPECT_EQ(scene->migration().migratedLegacy, 1);
        // Mode 1 leaves its text in place, so it is removed before the next row creates one. Then
        // disconnect() cuts this row's recorder off the scene, which lives on through all rows.
        scene->clearRootDocument();
        scene->disconnect();
    }
}

// The rows fit a search that starts at the number index + 1, or one past the layer count for -1,
// and climbs until a name is free. With "Layer 1" and "Layer 3", index 1 gives 2 at once, while -1
// starts at 3, finds it taken and gives 4.
TEST_F(SceneTest, NewLayerNameSkipsNamesInUse)
{
    struct Row
    {
        QStringList layers;
        int index;
        QString expected;
    };
    const std::vector<Row> rows = {
        {{"Layer 1", "Layer 2"}, -1, "Layer 3"},           {{"Layer 1", "Layer 3"}, 1, "Layer 2"},
        {{"Layer 1", "Layer 3"}, -1, "Layer 4"},           {{"Layer 2", "Layer 3"}, 0, "Layer 1"},
        {{"Layer 1", "Layer 2", "Layer 3"}, 0, "Layer 4"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE((row.layers.join(",") + " @" + QString::number(row.index)).toStdString());
        scene->reset(0);
        nameLayers(*scene, row.layers);
        EXPECT_EQ(scene->newLayerName(row.index), row.expected);
    }
}

// Choosing the current layer again is still a choice: it gets a newer stamp and a second signal.
// An invalid index changes neither the info nor the current layer.
TEST_F(SceneTest, SetCurrentLayerStampsEveryValidChoiceAndRefusesOthers)
{
    scene->addLayer();
    const auto announced = record<int>(*scene, &Scene::currentLayerChanged);

    scene->setCurrentLayer(1);
    const crdt::Id first = scene->info().currentLayer.timestamp;
    scene->setCurrentLayer(1);
    EXPECT_EQ(scene->currentLayer(), 1);
    // The info records the layer by its id, not by its index, which can shift when other layers
    // are deleted.
    EXPECT_EQ(scene->info().currentLayer.value, scene->layerIdAt(1));
    // Ids are ordered with the help of the scene's author table, so idLess needs it as well as the
    // two stamps.
    EXPECT_TRUE(crdt::idLess(first, scene->info().currentLayer.timestamp, scene->authors()));
    EXPECT_EQ(*announced, QList<int>({1, 1}));

    qztest::CategoryLogCapture log("qz.scene");
    const SceneInfo before = scene->info();
    // There are two layers, so 2 is the first index past the end. All four are refused, but only
    // the negative ones are logged.
    for (const int index : {-1, -5, 2, 7})
        scene->setCurrentLayer(index);
    EXPECT_EQ(scene->info(), before);
    EXPECT_EQ(scene->currentLayer(), 1);
    EXPECT_EQ(*announced, QList<int>({1, 1}));
    EXPECT_EQ(log.messages(),
              std::vector<QString>({"setCurrentLayer: invalid layer index -1",
                                    "setCurrentLayer: invalid layer index -5"}));
}

TEST_F(SceneTest, SetLayerNamesNamesOnlyLayersNeverNamed)
{
    scene->tree().addNode(SceneTree::rootId, QString(), -1);
    scene->tree().addNode(SceneTree::rootId, QString(), -1);
    scene->tree().addNode(SceneTree::rootId, QString(), -1);
    // Written once, empty: counts as named, so the list passes it by; it still needs a name.
    layer(3).setName(QStringLiteral("x"));
    layer(3).setName(QString());

    // Names go by position. "Ink" is passed over because the first layer has a name, "Sketch" is
    // taken, and the empty entry makes the third layer fall back to its number. "Notes" is passed
    // over for the layer written empty, which becomes "Layer 4". "Extra" has no layer, and none is
    // added for it.
    scene->setLayerNames({"Ink", "Sketch", "", "Notes", "Extra"});

    EXPECT_EQ(layerNamesOf(*scene), QStringList({"Layer 1", "Sketch", "Layer 3", "Layer 4"}));
}

TEST_F(SceneTest, LayersStopAtTen)
{
    // One layer exists already, so twelve more would make 13; the calls past the tenth layer add
    // nothing.
    for (int i = 0; i < 12; ++i)
        scene->addLayer();
    EXPECT_EQ(scene->layerCount(), 10);
    EXPECT_EQ(scene->layerStates().last().name, QStringLiteral("Layer 10"));
    EXPECT_EQ(scene->layerIndexOf(scene->layerIdAt(4)), 4);
    // Lookups that miss do not fail: an index past the end gives the null id, and an unknown id
    // gives -1.
    EXPECT_EQ(scene->layerIdAt(10), crdt::Id());
    EXPECT_EQ(scene->layerIndexOf(crdt::Id(9, 9)), -1);

    // Index 0 is deleted ten times because the remaining layers move down after each deletion.
    for (int i = 0; i < 10; ++i)
        scene->tree().deleteNode(scene->layerIdAt(0));
    EXPECT_EQ(scene->layerCount(), 0);
    // The first call adds a layer to the empty scene and the second finds one and does nothing.
    // Naming starts again at 1.
    scene->ensureLayer();
    scene->ensureLayer();
    EXPECT_EQ(layerNamesOf(*scene), QStringList({"Layer 1"}));
}

TEST_F(SceneTest, BackgroundVisibilityChangesMarkTheWholeScene)
{
    const auto changes = record<QRectF>(*scene, &Scene::changed);
    const auto announced = record<bool>(*scene, &Scene::backgroundVisibleChanged);

    // The background is visible by default, so this sets the value it already has, which must
    // neither announce nor mark anything. The flush makes the empty list meaningful, since a
    // marked area could otherwise still be waiting.
    scene->setBackgroundVisible(true);
    scene->flushChanges();
    EXPECT_TRUE(changes->isEmpty());
    EXPECT_TRUE(announced->isEmpty());

    scene->setBackgroundVisible(false);
    scene->flushChanges();
    EXPECT_EQ(*announced, QList<bool>({false}));
    EXPECT_EQ(*changes, QList<QRectF>({scene::unboundedRect}));
    EXPECT_FALSE(scene->info().backgroundVisible.timestamp.isNull());
}

// A given width is used as it is. Without one the layout decides, and a page narrower than 1404
// shrinks the Narrow to Wide kind of fixed width in proportion, while Reflow is left alone.
TEST_F(SceneTest, CreateRootDocumentTakesItsWidthFromTheLayout)
{
    struct Row
    {
        std::string name;
        PreferredLayout layout;
        std::optional<double> width;
        double expected;
        // The width of the document's page the text is on.
        std::optional<double> page = {};
    };
    // A slide of 364 x 273 points, and a page of A4.
    const double slide = 364.0 * 227 / 72;
    // About 1875.9, which is above 1404, so Wide stays at 1152. The slide is about 1147.6 wide:
    // Wide becomes 1152 * 1147.6 / 1404 = 941.6, floored to 941, and Medium becomes 765.
    const double a4 = 595.0 * 227 / 72;
    const std::vector<Row> rows = {
        {"narrow", PreferredLayout::Narrow, {}, 740},
        {"medium", PreferredLayout::Medium, {}, 936},
        {"wide", PreferredLayout::Wide, {}, 1152},
        {"reflow", PreferredLayout::Reflow, {}, 936},
        {"auto", PreferredLayout::Auto, {}, 936},
        {"given width", PreferredLayout::Wide, 500.0, 500},
        {"wide on a slide", PreferredLayout::Wide, {}, std::floor(1152 * slide / 1404), slide},
        {"medium on a slide", PreferredLayout::Medium, {}, std::floor(936 * slide / 1404), slide},
        {"reflow on a slide", PreferredLayout::Reflow, {}, 936, slide},
        {"given width on a slide", PreferredLayout::Wide, 1000.0, 1000, slide},
        {"wide on a page of A4", PreferredLayout::Wide, {}, 1152, a4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        if (row.page)
            scene->setPrimaryContentRect(QRectF(-*row.page / 2, 0, *row.page, *row.page * 0.75));
        // Reflow follows the maximum width, so those rows get back the value set here. It has to
        // be set before the text is created.
        scene->setMaxWidth(row.expected);
        scene->setRootDocumentPreferredTextLayout(row.layout);
        const auto widths = record<double>(*scene, &Scene::rootDocumentTextWidthChanged);
        const auto hasRoot = record<bool>(*scene, &Scene::hasRootDocumentChanged);

        scene->createRootDocument(row.width);

        ASSERT_TRUE(rootText());
        // The root text has a fixed id, 0:2, rather than one drawn for the current author. The
        // initial width carries the same id as its stamp, which tells it from a width set later.
        EXPECT_EQ(rootText()->id, crdt::Id(0, 2));
        EXPECT_EQ(rootText()->scene(), scene.get());
        EXPECT_EQ(rootText()->requestedTextWidth(), row.expected);
        EXPECT_EQ(rootText()->textSettings().textWidth.timestamp, crdt::Id(0, 2));
        // The text is centred on x = 0, so a width of 740 puts its left edge at -370.
        EXPECT_EQ(rootText()->position(), QPointF(-row.expected / 2, 234));
        EXPECT_EQ(scene->rootDocumentTextWidth(), row.expected);
        EXPECT_EQ(*widths, QList<double>({row.expected}));
        EXPECT_EQ(*hasRoot, QList<bool>({true}));
        EXPECT_TRUE(scene->anchorManager() && scene->checkboxManager());
        scene->disconnect();
    }
}

// Clearing is told through the bounding rect alone; hasRootDocumentChanged, which creation sends,
// stays silent here.
TEST_F(SceneTest, ClearRootDocumentAnnouncesTheDefaultRectOnly)
{
    scene->createRootDocument();
    // This reference keeps the item alive after the scene lets go of it, so the test can still
    // type into it below.
    std::shared_ptr<SceneTextItem> kept = scene->rootText();
    const auto rects = record<QRectF>(*scene, &Scene::rootDocumentBoundingRectChanged);
    const auto hasRoot = record<bool>(*scene, &Scene::hasRootDocumentChanged);
    const auto lengths = record<int>(*scene, &Scene::rootDocumentLengthChanged);

    scene->clearRootDocument();
    EXPECT_FALSE(scene->rootText());
    EXPECT_FALSE(scene->anchorManager());
    EXPECT_FALSE(scene->checkboxManager());
    EXPECT_EQ(*rects, QList<QRectF>({{-468, 0, 936, 0}}));
    EXPECT_TRUE(hasRoot->isEmpty());
    EXPECT_EQ(scene->rootDocumentLength(), 0);
    EXPECT_EQ(scene->rootDocumentTextWidth(), 0);

    // A text item that lives on elsewhere no longer speaks for the scene.
    qztest::typeText(*kept, QStringLiteral("abc\ndef"));
    EXPECT_TRUE(lengths->isEmpty());
    // The one rect is that of the clear; typing into the detached item has added none.
    EXPECT_EQ(rects->size(), 1);
}

TEST_F(SceneTest, RootTextChangesReachTheSceneBounds)
{
    scene->setMaxWidth(600);
    auto text = std::make_shared<SceneTextItem>(scene->authors(), nullptr);
    text->setPosition(QPointF(-200, 234));
    text->setTextWidth(400);
    // The scene takes over an item built without one: it gives it the fixed root id, points it
    // back to itself and hands it the maximum width as its reflow width.
    scene->setRootTextItem(text);
    EXPECT_EQ(text->id, crdt::Id(0, 2));
    EXPECT_EQ(text->scene(), scene.get());
    EXPECT_EQ(text->reflowWidth(), 600);
    EXPECT_EQ(scene->boundingRect(), text->boundingRect());

    const auto bounds = record<QRectF>(*scene, &Scene::boundingRectChanged);
    const auto textRects = record<QRectF>(*scene, &Scene::rootDocumentBoundingRectChanged);
    const auto lengths = record<int>(*scene, &Scene::rootDocumentLengthChanged);
    const auto widths = record<double>(*scene, &Scene::rootDocumentTextWidthChanged);

    qztest::typeText(*text, QStringLiteral("one\ntwo\nthree"));
    // 3 + 1 + 3 + 1 + 5 characters, line breaks included. The final paragraph separator is not
    // part of this length, though updatePageStats counts it.
    EXPECT_EQ(lengths->last(), 13);
    EXPECT_EQ(scene->rootDocumentLength(), 13);
    EXPECT_TRUE(scene->hasContent());
    ASSERT_FALSE(bounds->isEmpty());
    EXPECT_EQ(bounds->last(), text->boundingRect());
    EXPECT_EQ(textRects->last(), text->boundingRect());
    EXPECT_EQ(scene->boundingRect(), text->boundingRect());

    // An edit of the width: it moves the text to stay centred, -800 / 2 = -400, and gives the
    // width a new stamp in place of the initial 0:2.
    scene->setRootDocumentTextWidth(800);
    EXPECT_EQ(text->position(), QPointF(-400, 234));
    EXPECT_EQ(text->requestedTextWidth(), 800);
    const crdt::Id recorded = text->textSettings().textWidth.timestamp;
    EXPECT_FALSE(recorded.isNull());
    EXPECT_NE(recorded, crdt::Id(0, 2));
    EXPECT_EQ(widths->last(), 800);
    EXPECT_EQ(scene->boundingRect(), text->boundingRect());

    // Sets the width and centres the text like the call above, but leaves the stamp as it was, so
    // the change is not recorded as an edit.
    scene->applyRootDocumentTextWidth(300);
    EXPECT_EQ(text->requestedTextWidth(), 300);
    EXPECT_EQ(text->textSettings().textWidth.timestamp, recorded);
    EXPECT_EQ(text->position(), QPointF(-150, 234));

    scene->setMaxWidth(700);
    EXPECT_EQ(text->reflowWidth(), 700);
}

TEST_F(SceneTest, PreferredLayoutWithoutRootTextMovesTheDefaultRect)
{
    const auto rects = record<QRectF>(*scene, &Scene::rootDocumentBoundingRectChanged);
    const auto layouts
        = record<PreferredLayout>(*scene, &Scene::rootDocumentPreferredTextLayoutChanged);

    scene->setRootDocumentPreferredTextLayout(PreferredLayout::Wide);
    scene->setMaxWidth(500);
    scene->setRootDocumentPreferredTextLayout(PreferredLayout::Reflow);
    scene->setRootDocumentPreferredTextLayout(PreferredLayout::Auto);

    // Wide gives 1152 centred at -576. The new maximum announces that same rect again, as Wide
    // does not depend on it. Reflow then takes the maximum of 500, and Auto gives an empty rect.
    // The maximum adds no entry to the layouts below.
    EXPECT_EQ(
        *rects,
        QList<QRectF>({{-576, 0, 1152, 0}, {-576, 0, 1152, 0}, {-250, 0, 500, 0}, {0, 0, 0, 0}}));
    EXPECT_EQ(*layouts,
              QList<PreferredLayout>(
                  {PreferredLayout::Wide, PreferredLayout::Reflow, PreferredLayout::Auto}));
    EXPECT_EQ(scene->rootDocumentPreferredTextLayout(), PreferredLayout::Auto);

    // A stored None stands for no choice: the layout in force answers.
    scene->info().preferredLayout.value = -1;
    EXPECT_EQ(scene->rootDocumentPreferredTextLayout(), PreferredLayout::Auto);
    scene->info().preferredLayout
        = {static_cast<std::int32_t>(PreferredLayout::Narrow), crdt::Id(3, 50)};
    // A valid stored layout wins over the one in force, even when it was written into the info
    // without the setter.
    EXPECT_EQ(scene->rootDocumentPreferredTextLayout(), PreferredLayout::Narrow);
}

TEST_F(SceneTest, RootDocumentVisibilityMarksTheTextOnlyWhenItHasAny)
{
    scene->createRootDocument();
    // Flushes what creating the text marked, so the recorder attached next starts from nothing.
    scene->flushChanges();
    const auto changes = record<QRectF>(*scene, &Scene::changed);

    scene->setRootDocumentVisible(false);
    scene->flushChanges();
    EXPECT_TRUE(changes->isEmpty());
    EXPECT_FALSE(scene->rootDocumentVisible());

    qztest::typeText(*rootText(), QStringLiteral("a"));
    // Typing marks areas of its own. They are flushed and thrown away, so the one rect left at the
    // end comes from the visibility change.
    scene->flushChanges();
    changes->clear();
    scene->setRootDocumentVisible(true);
    scene->flushChanges();
    EXPECT_EQ(*changes, QList<QRectF>({rootText()->boundingRect()}));
}

// An update made with the keyboard flag set adds one to keyboardCount; the second update, with the
// flag off, leaves it at 1. Without a root text the character count is 0.
TEST_F(SceneTest, UpdatePageStatsCountsTheTextAndKeyboardUse)
{
    scene->setKeyboardUsed(true);
    scene->updatePageStats();
    EXPECT_EQ(scene->stats().textChars, 0u);
    EXPECT_EQ(scene->stats().keyboardCount, 1u);

    scene->createRootDocument();
    qztest::typeText(*rootText(), QStringLiteral("four\nfive"));
    scene->setKeyboardUsed(false);
    scene->updatePageStats();
    // The final paragraph separator counts.
    EXPECT_EQ(scene->stats().textChars, 10u);
    // Lines are those of the layout, not the line breaks in the text, so the fixed check below
    // asks only for at least two.
    EXPECT_EQ(scene->stats().textLines,
              static_cast<std::uint32_t>(rootText()->layoutDocument()->lineCount()));
    EXPECT_GE(scene->stats().textLines, 2u);
    EXPECT_EQ(scene->stats().keyboardCount, 1u);
}

TEST_F(SceneTest, MigrateFromOrientationMapsItemsIntoThePage)
{
    struct Row
    {
        std::string name;
        Qt::Orientation orientation;
        QSizeF size;
        QRectF item;
        QRectF expected;
    };
    // Portrait moves x by half the page width: 702 - 702 = 0. Landscape turns a point (x, y) into
    // (936 - y, x), so y from 936 to 956 becomes x from -20 to 0 and the sides swap. At half size,
    // x is 351 * 0.5 - 351 = -175.5, and y and both sides are halved.
    const std::vector<Row> rows = {
        {"portrait page: a translation", Qt::Vertical, QSizeF(1404, 1872), QRectF(702, 0, 10, 20),
         QRectF(0, 0, 10, 20)},
        {"landscape page: rotated, moved, unscaled", Qt::Horizontal, QSizeF(1872, 1404),
         QRectF(0, 936, 10, 20), QRectF(-20, 0, 20, 10)},
        // The scale applies before the translation, as the transform composes.
        {"half-size portrait page: scaled by the inverse of its fit", Qt::Vertical,
         QSizeF(702, 936), QRectF(351, 10, 10, 10), QRectF(-175.5, 5, 5, 5)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scene->reset(0);
        const auto item = scenetest::label("x", row.item);
        layer(0).appendItem(item);
        scene->migrateFromOrientation(row.orientation, row.size);
        EXPECT_EQ(item->rect, row.expected);
        // The layer's bounds must follow the moved item. The reset above leaves the row's item
        // alone in the layer, so the two rects agree.
        EXPECT_EQ(layer(0).boundingRect(), row.expected);
    }
}

TEST_F(SceneTest, ScenesCompareTheirContentAndRootTexts)
{
    Scene other {scene::makeSceneHelpers};
    EXPECT_TRUE(*scene == other);

    other.setBackgroundVisible(false);
    EXPECT_FALSE(*scene == other);
    scene->setBackgroundVisible(false);
    EXPECT_TRUE(*scene == other);

    scene->createRootDocument();
    EXPECT_FALSE(*scene == other);
    other.createRootDocument();
    EXPECT_TRUE(*scene == other);
    qztest::typeText(*rootText(), QStringLiteral("a"));
    EXPECT_FALSE(*scene == other);

    // Removing both texts also removes the typed difference, so the last comparison can fail only
    // because of the item in the layer.
    other.clearRootDocument();
    scene->clearRootDocument();
    layer(0).appendItem(scenetest::label("stroke"));
    EXPECT_FALSE(*scene == other);
}

TEST_F(SceneTest, WithoutStorageEveryResourceCallFails)
{
    qztest::CategoryLogCapture log("qz.scene");
    CachedImage slot;
    const QString name = QStringLiteral("5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.png");
    EXPECT_TRUE(scene->resourceManager().loadImage(name, slot).isNull());
    // A filled image, so the refusal below comes from the absent storage and not from an empty
    // picture.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Storing reports failure by a nonzero result, while loading reports it by a null image.
    EXPECT_EQ(scene->resourceManager().storeImage(name, image), 1);
    // The messages are compared word for word and in call order, so rewording either one in the
    // scene breaks this test.
    EXPECT_EQ(log.messages(),
              std::vector<QString>({"Attempted to load a resource with the id: \"" + name
                                        + "\" but the resource IO manager is missing",
                                    "Attempted to load a persist with the id: \"" + name
                                        + "\" but the resource IO manager is missing"}));
}

// Writes a walk down as a flat list of strings, so nesting and order can be compared at once: a
// group shows as an enter and a leave entry around its contents.
class WalkRecorder : public scene::ItemVisitor
{
public:
    void visitItem(SceneItem &item, QPointF) override
    {
        // The cast of a pointer gives null for other kinds of item, which are then listed by their
        // type number.
        const auto *labelled = dynamic_cast<const scenetest::LabelItem *>(&item);
        calls << (labelled ? labelled->label : QStringLiteral("type %1").arg(int(item.type())));
    }
    bool enterGroup(SceneGroupItem &group, QPointF) override
    {
        calls << QStringLiteral("enter %1").arg(group.nodeId.counter());
        // True lets the walk go on into the group's children.
        return true;
    }
    void leaveGroup(SceneGroupItem &group, QPointF) override
    {
        calls << QStringLiteral("leave %1").arg(group.nodeId.counter());
    }

    QStringList calls;
};

TEST_F(SceneTest, WholeContentWalkStartsWithTheRootText)
{
    layer(0).appendItem(scenetest::label("stroke"));
    WalkRecorder withoutText;
    scene->accept(withoutText);
    // The layer's counter is read from the scene instead of being written out, so the test does
    // not depend on which id the layer was given.
    const QString layerEntry = QStringLiteral("enter %1").arg(scene->layerIdAt(0).counter());
    const QString layerExit = QStringLiteral("leave %1").arg(scene->layerIdAt(0).counter());
    EXPECT_EQ(withoutText.calls,
              QStringList({"enter 1", layerEntry, "stroke", layerExit, "leave 1"}));

    scene->createRootDocument();
    WalkRecorder withText;
    scene->accept(withText);
    // The root text, "type 5", is visited before the outermost group and lies outside it, so it
    // has no enter or leave entry.
    EXPECT_EQ(withText.calls,
              QStringList({"type 5", "enter 1", layerEntry, "stroke", layerExit, "leave 1"}));
}

// Blocks are compared by their bytes: a second "first" in a new array is refused, and the earlier
// one keeps its place.
TEST_F(SceneTest, RawBlocksAreKeptInOrderOnceEach)
{
    EXPECT_TRUE(scene->keepRawBlock(QByteArray("first")));
    EXPECT_TRUE(scene->keepRawBlock(QByteArray("second")));
    EXPECT_FALSE(scene->keepRawBlock(QByteArray("first")));
    EXPECT_EQ(scene->rawBlocks(), (std::vector<QByteArray> {"first", "second"}));
}

} // namespace
