/*
 * Paints small node trees into a 40 by 40 image and checks both which items were asked to paint,
 * by the paint counters of label items, and which pixels came out. The fixture owns the context,
 * so a flag, filter or base image that a test sets stays in force for its later passes. Each pass
 * runs between begin and end; tests that look at the transform or the stroke renderer write the
 * three calls out, so that they can look before end.
 */
#include "model/scenetreenode-test-support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using crdt::Id;
using scenetest::label;
using scenetest::LabelItem;
using scenetest::lineItem;
using scenetest::point;

class SceneTreeNodePaintTest : public scenetest::NodeTest
{
protected:
    SceneRenderContext context;

    // The target covers the whole image and nothing more, so an item at 100, 100 lies outside it
    // and is culled.
    void SetUp() override
    {
        context.allocateImage(40, 40, QImage::Format_ARGB32_Premultiplied);
        context.targetRect = QRect(0, 0, 40, 40);
    }

    QColor pixel(int x, int y) const { return context.ownedImage.pixelColor(x, y); }

    void paintNode()
    {
        context.begin();
        node->paint(context);
        context.end();
    }
};

TEST_F(SceneTreeNodePaintTest, SelectionSwitches)
{
    const auto selected = label("s", QRectF(0, 0, 5, 5));
    const auto unselected = label("u", QRectF(10, 0, 5, 5));
    const auto child = tree.makeNode(authors, Id(1, 50), node);
    node->appendItems({selected, unselected});
    node->select({selected->id});
    // The child's own item is not selected in the child.
    const auto inChild = label("c", QRectF(20, 0, 5, 5));
    child->appendItem(inChild);

    struct Row
    {
        const char *name;
        bool drawSelected, drawUnselected;
        bool selectedPainted, unselectedPainted;
    };
    // A context as constructed leaves selected items to the selection overlay.
    EXPECT_FALSE(context.drawSelectedItems);
    EXPECT_TRUE(context.drawUnselectedItems);
    const std::vector<Row> rows = {
        {"unselected only", false, true, false, true},
        {"selection overlay", true, false, true, false},
        {"both", true, true, true, true},
        {"neither", false, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        context.drawSelectedItems = row.drawSelected;
        context.drawUnselectedItems = row.drawUnselected;
        // The counters add up over passes, so they are cleared for each row.
        selected->paints = unselected->paints = inChild->paints = 0;
        paintNode();
        // An item is expected once or not at all; a count of 2 would fail as well.
        EXPECT_EQ(selected->paints, int(row.selectedPainted));
        EXPECT_EQ(unselected->paints, int(row.unselectedPainted));
        // The group item is always painted; inside, the child's item is unselected there.
        EXPECT_EQ(inChild->paints, int(row.drawUnselected));
    }
}

TEST_F(SceneTreeNodePaintTest, FilterCullingAndVisibility)
{
    const auto a = label("a", QRectF(0, 0, 5, 5));
    const auto b = label("b", QRectF(10, 0, 5, 5));
    const auto outside = label("o", QRectF(100, 100, 5, 5));
    node->appendItems({a, b, outside});

    // The filter refuses b alone, by address. The item at 100, 100 passes it, so its count of 0
    // comes from lying outside the target.
    context.itemFilter = [&](const SceneItem &item) { return &item != b.get(); };
    paintNode();
    EXPECT_EQ(a->paints, 1);
    EXPECT_EQ(b->paints, 0);
    EXPECT_EQ(outside->paints, 0);
    EXPECT_EQ(pixel(2, 2), QColor(Qt::blue));

    // Without the filter, the hidden node is the only thing left that keeps a from being painted.
    context.itemFilter = {};
    node->setVisible(false);
    paintNode();
    // The count is still the 1 of the first pass, and the white pixel shows that the new pass does
    // not keep the blue painted earlier.
    EXPECT_EQ(a->paints, 1);
    EXPECT_EQ(pixel(2, 2), QColor(Qt::white));
}

TEST_F(SceneTreeNodePaintTest, InterruptionStopsBetweenItems)
{
    const auto a = label("a", QRectF(0, 0, 5, 5));
    const auto b = label("b", QRectF(10, 0, 5, 5));
    node->appendItems({a, b});
    std::atomic<bool> interrupted = false;
    // The context gets the flag's address, so the flag has to live through both passes.
    context.interrupted = &interrupted;
    // Another thread would set the flag while a is painted.
    context.itemFilter = [&](const SceneItem &) {
        // The flag goes up while a is being filtered, and a is still painted: the item in hand is
        // finished, and the stop takes effect before b.
        interrupted = true;
        return true;
    };
    paintNode();
    EXPECT_EQ(a->paints, 1);
    EXPECT_EQ(b->paints, 0);

    // Nothing lowers the flag again, so this pass stops before its first item and the count of a
    // stays at 1.
    paintNode();
    EXPECT_EQ(a->paints, 1);
}

TEST_F(SceneTreeNodePaintTest, AnchoredNodePaintsAtItsOriginAndRestoresTheTransform)
{
    struct Row
    {
        const char *name;
        bool stamped;
    };
    // A value without a timestamp (as a damaged file may hold) still shifts the painting,
    // and the transform must come back for the rest of the pass either way.
    for (const Row &row : {Row {"written", true}, Row {"value only", false}}) {
        SCOPED_TRACE(row.name);
        node = tree.makeNode(authors, Id(1, 3));
        node->appendItem(label("a", QRectF(0, 0, 5, 5)));
        if (row.stamped)
            node->setAnchorId(Id(1, 1));
        else
            node->anchorId.value = Id(1, 1);
        node->setOrigin(QPointF(20, 20));
        context.setTransform(QTransform::fromTranslate(1, 1));
        context.begin();
        node->paint(context);
        // Read before end, while the pass is still running. The context's transform and the stroke
        // renderer's are checked apart, since either one left shifted would displace whatever is
        // painted next.
        EXPECT_EQ(context.transform, QTransform::fromTranslate(1, 1));
        EXPECT_EQ(context.strokeRenderer().transform(), QTransform::fromTranslate(1, 1));
        context.end();
        // The origin of 20 and the pass's own shift of 1 put the 5 by 5 label at 21 to 26, around
        // pixel 23. With the origin ignored it would lie at 1 to 6 and cover pixel 3.
        EXPECT_EQ(pixel(23, 23), QColor(Qt::blue));
        EXPECT_EQ(pixel(3, 3), QColor(Qt::white));
    }
}

TEST_F(SceneTreeNodePaintTest, LinesOfOneGroupShareAPipeline)
{
    const auto first = lineItem(Line::Finelinerv2, {point(2, 5, 4), point(38, 5, 4)}, Line::Red);
    const auto second
        = lineItem(Line::Finelinerv2, {point(2, 15, 4), point(38, 15, 4)}, Line::Blue);
    const auto single
        = lineItem(Line::Finelinerv2, {point(2, 25, 4), point(38, 25, 4)}, Line::Blue);
    // The third line is left out of the group, although its tool and colour equal those of the
    // second.
    first->lineGroupId = second->lineGroupId = Id(1, 90);
    node->appendItems({first, second, single});

    context.begin();
    node->paint(context);
    // Three lines need two setups: one for the group and one for the line outside it.
    EXPECT_EQ(context.strokeRenderer().pipelineSetups(), 2);
    context.end();
    // The second line draws with the pipeline its group's first line set up.
    const QColor red = QColor::fromRgba(SceneRenderContext::defaultPalette[Line::Red]);
    const QColor blue = QColor::fromRgba(SceneRenderContext::defaultPalette[Line::Blue]);
    EXPECT_EQ(pixel(20, 5), red);
    EXPECT_EQ(pixel(20, 15), red);
    EXPECT_EQ(pixel(20, 25), blue);
}

TEST_F(SceneTreeNodePaintTest, PipelineIsSetUpAgainAfterAChildNode)
{
    const auto first = lineItem(Line::Finelinerv2, {point(2, 5, 4), point(38, 5, 4)}, Line::Red);
    node->appendItem(first);
    // The child is added between the two lines of the group, so its blue line is painted after the
    // first and before the second.
    const auto child = tree.makeNode(authors, Id(1, 50), node);
    child->appendItem(lineItem(Line::Finelinerv2, {point(2, 15, 4), point(38, 15, 4)}, Line::Blue));
    const auto second = lineItem(Line::Finelinerv2, {point(2, 25, 4), point(38, 25, 4)}, Line::Red);
    first->lineGroupId = second->lineGroupId = Id(1, 90);
    node->appendItem(second);

    paintNode();
    const QColor red = QColor::fromRgba(SceneRenderContext::defaultPalette[Line::Red]);
    // The child has switched the renderer to blue by now. If the node took its group's pipeline as
    // still in place because the group id is unchanged, this line would come out blue.
    EXPECT_EQ(pixel(20, 25), red);
}

TEST_F(SceneTreeNodePaintTest, EraserUncoversWhatLayUnderTheNode)
{
    // The lambda is called on the spot, so the context receives a finished green image.
    context.setBaseImage([] {
        QImage base(40, 40, QImage::Format_ARGB32_Premultiplied);
        base.fill(Qt::green);
        return base;
    }());
    node->appendItem(lineItem(Line::Finelinerv2, {point(2, 20, 8), point(38, 20, 8)}));
    node->appendItem(lineItem(Line::Eraser, {point(20, 2, 8), point(20, 38, 8)}));
    paintNode();
    EXPECT_EQ(pixel(10, 20), QColor(Qt::black));
    // At the crossing the eraser removes the black ink and the base's green shows again, not
    // white. Ten pixels up it passes over bare base, which has to stay as it was.
    EXPECT_EQ(pixel(20, 20), QColor(Qt::green));
    EXPECT_EQ(pixel(20, 10), QColor(Qt::green));
}

} // namespace
