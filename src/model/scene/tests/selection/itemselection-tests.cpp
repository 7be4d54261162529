/*
 * Exercises the item selection functions on a real scene: hit testing, selecting by area, lasso or
 * highlighter, then pasting, transforming and deleting what is selected. A selection lives in two
 * places, the nodes' own selections and the participant's records kept under the layer's id, and
 * the functions that change items need it made first. Results are read from the tree, the undo
 * stack and the scene's signals. Comparing the text that describe gives before and after an undo
 * shows whether the scene was fully restored. The image tests use two scenes with separate stores,
 * so that an image id from one means nothing in the other.
 */
#include "actions/sceneaction-test-support.h"
#include "model/foreignbackground-test-support.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/items/sceneresource.h"
#include "scene/model/sceneitem-image.h"
#include "scene/selection/itemselection.h"

#include <QHash>

#include <gtest/gtest.h>

namespace itemselectiontests {

using actiontest::describe;
using actiontest::stroke;
namespace selection = scene::itemselection;

// Images kept in memory, as a page's folder keeps them.
class MemoryImages : public scene::ISceneResourceIOManager
{
public:
    // Returns 0 on success and 1 for an unknown name, in which case data is left as it was.
    int loadResource(const QString &name, QByteArray &data) override
    {
        if (!files.contains(name))
            return 1;
        data = files.value(name);
        return 0;
    }
    // Storing under a name that is already there replaces the old data.
    int persistResource(const QString &name, const QByteArray &data) override
    {
        files.insert(name, data);
        return 0;
    }
    QHash<QString, QByteArray> files;
};

// Each scene gets a store of its own. Sharing one would let an image be found under its old id and
// defeat the tests that carry images from page to page.
std::unique_ptr<Scene> sceneWithImages()
{
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers, nullptr,
                                         std::make_unique<MemoryImages>());
    scene->setAuthor(actiontest::kLocalAuthor, false, false);
    return scene;
}

// The rectangles areaSelected announces, for as long as the scene lives.
std::shared_ptr<QList<QRectF>> areasSelected(Scene &scene)
{
    // The list is shared with the connected lambda, which holds its own reference, so the list
    // stays valid even if the caller drops its pointer before the scene goes.
    auto areas = std::make_shared<QList<QRectF>>();
    QObject::connect(&scene, &Scene::areaSelected,
                     [areas](int, const QRectF &area) { areas->append(area); });
    return areas;
}

// A short horizontal stroke of 5 points starting at (x, y).
Line dash(double x, double y)
{
    // The five points are 2 apart, so the stroke runs from x to x + 8.
    return stroke(QPointF(x, y), 5, {2, 0});
}

// The fixture supplies a scene with an image store and at least two layers, plus short helpers for
// building nodes and areas.
class ItemSelectionTest : public actiontest::ActionSceneTest
{
public:
    // Replaces the scene as a whole, so a test may call it again to start afresh. References to
    // nodes of the earlier scene must not be used after that.
    void SetUp() override
    {
        scene = sceneWithImages();
        scene->addLayer();
    }
    // Items added later to the same node lie above the earlier ones.
    SceneItemPtr add(SceneTreeNode &node, const Line &line) const
    {
        auto item = std::make_shared<SceneLineItem>(line);
        node.appendItem(item);
        return item;
    }
    // The parent must exist in the tree, as the new node is dereferenced without a check.
    SceneTreeNode &group(crdt::Id parent) const
    {
        return *scene->tree().findNode(scene->tree().addNode(parent, QStringLiteral("g"), -1));
    }
    // The region is made of whole units: fractions are cut off, not rounded.
    selection::SelectionCriteria rect(double x, double y, double w, double h, bool toggle = false,
                                      int test = 1) const
    {
        return {QRegion(QRect(int(x), int(y), int(w), int(h))), test, toggle};
    }
    // The ids come in the order of the node's selection, and the comparisons depend on that order.
    QList<crdt::Id> selectedIds(const SceneTreeNode &node) const
    {
        QList<crdt::Id> ids;
        for (const SceneItemPtr &item : node.selection())
            ids.append(item->id);
        return ids;
    }
};

TEST_F(ItemSelectionTest, ItemAtPrefersTheTopmostVisibleItem)
{
    const SceneItemPtr lower = add(layer(0), dash(0, 0));
    const SceneItemPtr upper = add(layer(0), dash(0, 0));
    EXPECT_EQ(selection::itemAt(scene.get(), {4, 0}, std::nullopt, {}), upper.get());
    const SceneItemPtr top = add(layer(1), dash(0, 0));
    EXPECT_EQ(selection::itemAt(scene.get(), {4, 0}, std::nullopt, {}), top.get());
    // Hidden layers are skipped.
    scene->tree().findNode(layerId(1))->setVisible(false);
    EXPECT_EQ(selection::itemAt(scene.get(), {4, 0}, std::nullopt, {}), upper.get());
    // The filter turns down the upper stroke, and the search goes on to the one beneath instead of
    // giving up. The layer id confines it to that layer.
    EXPECT_EQ(selection::itemAt(scene.get(), {4, 0}, layerId(0),
                                [&](SceneItem *item) { return item == lower.get(); }),
              lower.get());
    // Two groups deep is out of reach.
    SceneTreeNode &deep = group(group(layerId(0)).id);
    add(deep, dash(100, 100));
    EXPECT_EQ(selection::itemAt(scene.get(), {104, 100}, layerId(0), {}), nullptr);
    // An id that names no layer finds nothing, unlike nullopt, which searches through the layers.
    EXPECT_EQ(selection::itemAt(scene.get(), {4, 0}, crdt::Id(), {}), nullptr);
}

TEST_F(ItemSelectionTest, AreaSelectsIntoNodesAndRecordsAndToggles)
{
    const SceneItemPtr a = add(layer(0), dash(0, 0));
    const SceneItemPtr b = add(layer(0), dash(50, 0));
    SceneTreeNode &child = group(layerId(0));
    const SceneItemPtr c = add(child, dash(0, 50));
    SceneTreeNode &deep = group(child.id);
    // This stroke lies inside the area selected below, so only its depth can keep it out.
    add(deep, dash(0, 60));
    const auto selected = areasSelected(*scene);

    // The area spans x -5 to 25 and y -5 to 75. It takes in a and c but not b, which starts at x =
    // 50.
    ASSERT_TRUE(selection::selectArea(scene.get(), 0, rect(-5, -5, 30, 80)));
    EXPECT_EQ(selectedIds(layer(0)), QList<crdt::Id> {a->id});
    EXPECT_EQ(selectedIds(child), QList<crdt::Id> {c->id});
    EXPECT_TRUE(deep.selection().isEmpty());
    // There is one record for each node with selected items, here the layer and its child, both
    // filed under the layer. value returns a copy, so these records do not follow the later
    // selections.
    const auto &records = scene->participant()->selectedItems().value(layerId(0));
    ASSERT_EQ(records.size(), 2);
    // A snapshot is not the item itself: it has an empty id and names the item it stands for in
    // moveId.
    EXPECT_EQ(records[0].snapshots.front()->moveId, a->id);
    EXPECT_EQ(records[0].snapshots.front()->id, crdt::Id());
    // One announcement covers the whole selection, not one for each node.
    ASSERT_EQ(selected->size(), 1);

    // Toggling b in and a out; the child's node is not hit and keeps its selection.
    ASSERT_TRUE(selection::selectArea(scene.get(), 0, rect(-5, -5, 80, 10, true)));
    EXPECT_EQ(selectedIds(layer(0)), QList<crdt::Id> {b->id});
    EXPECT_EQ(selectedIds(child), QList<crdt::Id> {c->id});

    // Nothing hit: selections and records stay (the child's selection, kept by the toggle,
    // is recorded too).
    ASSERT_TRUE(selection::selectArea(scene.get(), 0, rect(500, 500, 10, 10)));
    EXPECT_EQ(selectedIds(layer(0)), QList<crdt::Id> {b->id});
    EXPECT_EQ(scene->participant()->selectedItems().value(layerId(0)).size(), 2);

    // A layer index that does not exist is reported as failure, whereas an area that hits nothing
    // counts as success.
    EXPECT_FALSE(selection::selectArea(scene.get(), 7, rect(0, 0, 1, 1)));
    ASSERT_TRUE(selection::clearSelection(scene.get()));
    EXPECT_TRUE(layer(0).selection().isEmpty());
    EXPECT_TRUE(child.selection().isEmpty());
    EXPECT_TRUE(scene->participant()->selectedItems().isEmpty());
}

TEST_F(ItemSelectionTest, LassoSelectsWhatLiesWhollyInside)
{
    const SceneItemPtr inside = add(layer(0), dash(10, 10));
    add(layer(0), dash(35, 10)); // crosses the lasso's edge
    // Begins with a single point, whose copies keep the other point values. The added corners
    // close a lasso of 40 x 20 that ends where it began.
    Line lasso = stroke({0, 0}, 1, {0, 0}, Line::SelectionTool);
    for (const QPointF at : {QPointF(40, 0), QPointF(40, 20), QPointF(0, 20), QPointF(0, 0)}) {
        LinePoint point = lasso.points.front();
        point.x = float(at.x());
        point.y = float(at.y());
        lasso.points.append(point);
    }
    // The stroke's width reaches beyond the dash near the edge.
    ASSERT_TRUE(selection::selectInsideLine(scene.get(), 0, lasso));
    EXPECT_EQ(selectedIds(layer(0)), QList<crdt::Id> {inside->id});
}

// The view's tiles leave selected strokes out; a selection that replaces another has the
// strokes it lets go of drawn again, with or without the toggle.
TEST_F(ItemSelectionTest, ANewSelectionRepaintsTheStrokesOfTheOneItReplaces)
{
    const SceneItemPtr left = add(layer(0), dash(0, 0));
    const SceneItemPtr right = add(layer(0), dash(300, 0));
    for (const bool toggle : {false, true}) {
        SCOPED_TRACE(toggle ? "toggle" : "no toggle");
        // The first pass leaves the right stroke selected; without this the toggling pass would
        // start from another state.
        ASSERT_TRUE(selection::clearSelection(scene.get()));
        ASSERT_TRUE(selection::selectArea(scene.get(), 0, rect(-5, -5, 30, 10)));
        // Delivers the repaints of the first selection before the lambda is connected, so that
        // only those of the second are gathered.
        scene->flushChanges();
        QRectF repainted;
        const QMetaObject::Connection connection = QObject::connect(
            scene.get(), &Scene::changed, [&](const QRectF &rect) { repainted |= rect; });
        // The toggling area covers both strokes, so the left one goes out as the right one comes
        // in. The plain area touches the right one alone. Both ways end in the same selection.
        const auto second = toggle ? rect(-5, -5, 330, 10, true) : rect(295, -5, 30, 10);
        ASSERT_TRUE(selection::selectArea(scene.get(), 0, second));
        scene->flushChanges();
        // The lambda writes to repainted by reference, so it must be cut off before that variable
        // goes out of scope.
        QObject::disconnect(connection);
        EXPECT_EQ(selectedIds(layer(0)), QList<crdt::Id> {right->id});
        EXPECT_TRUE(repainted.contains(left->boundingRect()));
        EXPECT_TRUE(repainted.contains(right->boundingRect()));
    }
}

TEST_F(ItemSelectionTest, PasteCentresOnThePositionAndItsFirstMoveUndoesWithIt)
{
    const QString before = describe(*scene);
    // Together the strokes centre on about (1004, 1005), far from the target, so both axes have to
    // move.
    QList<SceneItemPtr> pasted {std::make_shared<SceneLineItem>(dash(1000, 1000)),
                                std::make_shared<SceneLineItem>(dash(1000, 1010))};
    ASSERT_TRUE(selection::addAndSelectLines(scene.get(), 0, {200, 300}, pasted));
    const QRectF box = layer(0).selectionBoundingRect();
    // Point coordinates are stored as float, hence a tolerance instead of exact equality.
    EXPECT_NEAR(box.center().x(), 200, 1e-4);
    EXPECT_NEAR(box.center().y(), 300, 1e-4);
    EXPECT_EQ(layer(0).items().size(), 2);
    EXPECT_EQ(stack().undoCount(), 1);

    // The move joins the step the paste made: the count stays 1 and the single undo below takes
    // back both.
    ASSERT_TRUE(selection::transformSelection(scene.get(), 0, QTransform::fromTranslate(30, 0)));
    EXPECT_EQ(stack().undoCount(), 1);
    EXPECT_NEAR(layer(0).selectionBoundingRect().center().x(), 230, 1e-4);
    selection::clearSelection(scene.get());
    stack().undo();
    EXPECT_EQ(describe(*scene), before);
}

TEST_F(ItemSelectionTest, TransformReplacesTheItemsAsOneUndoStep)
{
    add(layer(0), dash(0, 0));
    SceneTreeNode &child = group(layerId(0));
    add(child, dash(0, 50));
    // Clears whatever building the scene has recorded, so that the counts below start from 0.
    stack().clear();
    const QString before = describe(*scene);
    ASSERT_TRUE(selection::selectArea(scene.get(), 0, rect(-5, -5, 30, 80)));

    const auto preview = areasSelected(*scene);
    // A preview only announces the area: the strokes at y = 0 and 50 would reach from 0 to 100,
    // plus their width. The scene's description and the undo stack must stay as they are.
    selection::previewSelectionTransform(scene.get(), 0, QTransform::fromScale(2, 2));
    ASSERT_EQ(preview->size(), 1);
    EXPECT_GT(preview->front().height(), 100);
    EXPECT_EQ(describe(*scene), before);
    EXPECT_EQ(stack().undoCount(), 0);

    ASSERT_TRUE(selection::transformSelection(scene.get(), 0, QTransform::fromTranslate(0, 100)));
    EXPECT_EQ(stack().undoCount(), 1);
    // The commit works from the untouched items and not from the preview: 0 + 100 = 100 and 50 +
    // 100 = 150, where a doubling kept from the preview would have put the second stroke
    // elsewhere.
    EXPECT_NEAR(layer(0).items(SceneItem::Line).front()->boundingRect().center().y(), 100, 1e-4);
    EXPECT_NEAR(child.items().front()->boundingRect().center().y(), 150, 1e-4);
    selection::clearSelection(scene.get());
    stack().undo();
    EXPECT_EQ(describe(*scene), before);
    stack().redo();
    EXPECT_NE(describe(*scene), before);
    // Without records there is nothing to commit.
    EXPECT_FALSE(selection::transformSelection(scene.get(), 0, QTransform()));
}

TEST_F(ItemSelectionTest, DeletingTakesTheSelectionOfEveryNode)
{
    add(layer(0), dash(0, 0));
    SceneTreeNode &child = group(layerId(0));
    add(child, dash(0, 50));
    stack().clear();
    // With nothing selected the call succeeds but must leave no empty step on the undo stack. An
    // unknown layer, tried at the end, fails instead.
    ASSERT_TRUE(selection::deleteSelection(scene.get(), 0));
    EXPECT_EQ(stack().undoCount(), 0);

    const QString before = describe(*scene);
    ASSERT_TRUE(selection::selectArea(scene.get(), 0, rect(-5, -5, 30, 80)));
    ASSERT_TRUE(selection::deleteSelection(scene.get(), 0));
    // Items from two nodes go in one step, so a single undo brings back both.
    EXPECT_EQ(stack().undoCount(), 1);
    EXPECT_FALSE(layer(0).hasItems(SceneItem::Line));
    EXPECT_TRUE(child.items().isEmpty());
    stack().undo();
    EXPECT_EQ(describe(*scene), before);
    EXPECT_FALSE(selection::deleteSelection(scene.get(), -1));
}

// The two crdt ids are the same for each call; items made here differ only in the image they refer
// to.
std::shared_ptr<SceneImageItem> imageItem(const QUuid &id)
{
    return std::make_shared<SceneImageItem>(crdt::LwwRegister<QUuid> {id, crdt::Id(1, 30)},
                                            ImageBounds {QRectF(0, 0, 20, 10), QTransform()},
                                            crdt::Id(1, 31));
}

TEST_F(ItemSelectionTest, InsertedImagesGetImagesOfThisPage)
{
    auto source = sceneWithImages();
    QImage picture(20, 10, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it has to be filled before it is stored.
    picture.fill(Qt::red);
    const auto persisted = source->participant()->persistImage(picture);
    using Kept = std::pair<QUuid, QSize>;
    ASSERT_TRUE(std::holds_alternative<Kept>(persisted));
    const QUuid sourceId = std::get<Kept>(persisted).first;
    // Pasted items are copies, which hold the picture of the page they were copied from.
    auto original = imageItem(sourceId);
    original->setScene(source.get());
    auto good = std::static_pointer_cast<SceneImageItem>(original->clone());
    // This id was never stored on the source page, so there is no picture to copy and the item has
    // to be dropped.
    auto missing = imageItem(QUuid::createUuid());
    missing->setScene(source.get());
    const SceneItemPtr line = std::make_shared<SceneLineItem>(dash(0, 0));

    const QList<SceneItemPtr> kept
        = selection::persistInsertedImages(scene.get(), {line, missing, good});
    // What remains keeps its order, and the line passes through as the same object.
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0], line);
    EXPECT_EQ(kept[1], good);
    // The item is changed in place: it gets a new image id and belongs to the target scene from
    // now on.
    EXPECT_NE(good->imageRef.value, sourceId);
    EXPECT_EQ(good->scene(), scene.get());
    // The picture now comes from this page's own table.
    auto reread = imageItem(good->imageRef.value);
    reread->setScene(scene.get());
    EXPECT_EQ(reread->image().size(), QSize(20, 10));
}

TEST_F(ItemSelectionTest, AnchoredImagesCarriedIntoTextComeFromThisPage)
{
    // The anchors need text to hold on to, so the document, its text and the anchor manager come
    // first. The stack is cleared last to leave that setup out of the count.
    scene->createRootDocument();
    type(0, QStringLiteral("Some text for handwriting and pictures."));
    scene->anchorManager()->activate();
    stack().clear();

    auto source = sceneWithImages();
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    // std::get throws if storing failed, so the test cannot go on with an id that does not exist.
    const QUuid sourceId
        = std::get<std::pair<QUuid, QSize>>(source->participant()->persistImage(picture)).first;
    auto image = imageItem(sourceId);
    image->setScene(source.get());
    auto lost = imageItem(QUuid::createUuid());
    lost->setScene(source.get());

    SceneAnchorManager::AnchoredGroup withImage {2, SceneAnchorManager::Vertical, {}, {image}, {}};
    SceneAnchorManager::AnchoredGroup onlyLost {5, SceneAnchorManager::Vertical, {}, {lost}, {}};
    scene->anchorManager()->insertAnchoredItems(0, {withImage, onlyLost},
                                                SceneAnchorManager::InsertMode::CurrentLayer);
    // One group with the image, under an id of this page; the group whose only image could
    // not be had is not made.
    ASSERT_EQ(scene->anchorManager()->anchors().size(), 1u);
    const QList<SceneItemPtr> items = scene->anchorManager()->anchors().front().node->items();
    ASSERT_EQ(items.size(), 1);
    const auto &placed = static_cast<SceneImageItem &>(*items.front());
    EXPECT_NE(placed.imageRef.value, sourceId);
    auto reread = imageItem(placed.imageRef.value);
    reread->setScene(scene.get());
    // The colour shows that the new id leads to the copied picture and not merely to some image.
    EXPECT_EQ(reread->image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(stack().undoCount(), 1);
}

// The text of the page behind: "alpha beta" in cells 10 wide and 20 high on the baseline
// y = 100, as the document gives it (x from the page's left edge).
std::unique_ptr<qztest::FakeForeignLayer> pageWithText()
{
    auto layer = std::make_unique<qztest::FakeForeignLayer>(
        QSizeF(400, 300), std::make_shared<qztest::ForeignLayerRecord>());
    const QString words = QStringLiteral("alpha beta");
    // Ten characters, the space included, make a row 100 wide. Each box reaches from y = 84 to
    // 104, 16 above the baseline and 4 below.
    for (int column = 0; column < words.size(); ++column) {
        Glyph glyph;
        glyph.origin = QPointF(10 * column, 100);
        glyph.character = words.at(column);
        glyph.box = QRectF(10 * column, 84, 10, 20);
        layer->pageGlyphs.append(glyph);
    }
    return layer;
}

// A highlighter stroke 20 wide from start to the right.
Line marker(QPointF start)
{
    // Twenty points 5 apart give a length of 95.
    Line line = stroke(start, 20, {5, 0}, Line::Highlighterv2);
    line.color = Line::HighlighterYellow;
    for (LinePoint &point : line.points)
        point.setWidth(20);
    return line;
}

TEST_F(ItemSelectionTest, GlyphsUnderALineOfTheDocumentBehind)
{
    // The page is 400 wide and centred on x = 0: its text starts at x = -200.
    const Line across = marker(QPointF(-198, 94));
    const Line below = marker(QPointF(-198, 250));
    struct Row
    {
        const char *name;
        bool withDocument;
        Line line;
        QString text;
        QRectF area;
    };
    // In the first row a quarter of the 16 above the baseline is 4: the area goes from -200 - 4 to
    // -100 + 4 and starts at 84 - 4 = 80, while its bottom is at 104. An empty text stands for no
    // glyphsSelected signal at all.
    const std::vector<Row> rows = {
        {"a line across the words", true, across, QStringLiteral("alpha beta"),
         // The words' boxes, widened by a quarter of their height above the baseline.
         QRectF(-204, 80, 108, 24)},
        {"a line below the text", true, below, QString(), QRectF()},
        {"a page without a document behind", false, across, QString(), QRectF()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Gives each row a new scene, so that neither a document behind nor connections carry over
        // from the row before.
        SetUp();
        if (row.withDocument)
            scene->setForeignLayer(pageWithText());
        QList<QPair<QList<QRectF>, QString>> texts;
        QObject::connect(scene.get(), &Scene::glyphsSelected,
                         [&texts](const QList<QRectF> &rects, const QString &text) {
                             texts.append({rects, text});
                         });
        QList<int> layers;
        QObject::connect(scene.get(), &Scene::areaSelected,
                         [&layers](int layer, const QRectF &) { layers.append(layer); });
        const auto areas = areasSelected(*scene);
        QList<QRectF> repainted;
        QObject::connect(scene.get(), &Scene::changed,
                         [&repainted](const QRectF &area) { repainted.append(area); });
        // Building the scene causes changes of its own. They are delivered and thrown away here,
        // so that what is gathered later comes from the selection.
        scene->flushChanges();
        repainted.clear();

        selection::selectGlyphsWithLine(scene.get(), row.line);
        if (row.text.isEmpty()) {
            EXPECT_TRUE(texts.isEmpty());
        } else {
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(texts.front().second, row.text);
        }
        // areaSelected is sent once for layer 0 even if no glyph was hit; a null area then says
        // that nothing is selected.
        EXPECT_EQ(layers, QList<int> {0});
        ASSERT_EQ(areas->size(), 1);
        EXPECT_EQ(areas->front(), row.area);
        EXPECT_EQ(areas->front().isNull(), row.area.isNull());
        scene->flushChanges();
        if (row.area.isNull())
            EXPECT_TRUE(repainted.isEmpty());
        else
            EXPECT_EQ(repainted, QList<QRectF> {row.area});
        // Strokes and images are not touched.
        EXPECT_TRUE(scene->participant()->selectedItems().isEmpty());
    }
}

} // namespace itemselectiontests
