/*
 * Checks what groups and lines do behind the common SceneItem interface: bounds, copying,
 * equality, versions, selection and moving. A group item has no content of its own and answers
 * from the tree node it is given, whereas a line carries its points, stamps and ids itself. The
 * tests build both through the scenetest helpers and compare the results directly.
 */
#include "model/scenetreenode-test-support.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <QVariant>

namespace {

using scenetest::lineItem;
using scenetest::point;

TEST(SceneItemTest, KindIsNamedThroughTheMetaTypeSystem)
{
    EXPECT_STREQ(QMetaType::fromType<SceneItem::Type>().name(), "SceneItem::Type");
    // The text comes from the enumerator's name, so renaming an enumerator changes it.
    EXPECT_EQ(QVariant::fromValue(SceneItem::Group).toString(), QStringLiteral("Group"));
    EXPECT_EQ(QVariant::fromValue(SceneItem::Image).toString(), QStringLiteral("Image"));
}

TEST(SceneGroupItemTest, WithoutANodeIsEmpty)
{
    SceneGroupItem group(crdt::Id(1, 5), nullptr);
    EXPECT_TRUE(group.boundingRect().isNull());
    EXPECT_FALSE(group.contains(QPointF(0, 0)));
    // clone() returns a null pointer here, so callers must check it before use.
    EXPECT_FALSE(group.clone());

    SceneRenderContext context;
    context.allocateImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    context.targetRect = QRect(0, 0, 4, 4);
    context.begin();
    group.paint(context);
    context.end();
    // Painting without a node leaves the white ground as it was.
    EXPECT_EQ(context.ownedImage.pixelColor(2, 2), QColor(Qt::white));
}

TEST(SceneGroupItemTest, StandsForItsNode)
{
    crdt::UuidIndexMap authors = scenetest::testAuthors();
    scenetest::TestTree tree;
    auto node = tree.makeNode(authors, crdt::Id(1, 3));
    node->appendItem(scenetest::label("a", QRectF(2, 3, 4, 5)));
    SceneGroupItem group(node->id, node);
    EXPECT_EQ(group.boundingRect(), QRectF(2, 3, 4, 5));
    // The label covers x from 2 to 6 and y from 3 to 8, so the node's bounds hold this point.
    EXPECT_TRUE(group.contains(QPointF(3, 4)));
    EXPECT_FALSE(group.isSelectable());
    // Groups are moved through their node's origin, never item by item.
    group.translate(QPointF(10, 10));
    EXPECT_EQ(group.boundingRect(), QRectF(2, 3, 4, 5));
    // A group item is unequal even to itself, so isEqual() cannot be used to recognise one.
    EXPECT_FALSE(group.isEqual(group));
}

TEST(SceneItemTest, VersionsFromFileOrCurrent)
{
    struct Row
    {
        const char *name;
        std::shared_ptr<SceneItem> item;
        std::uint8_t fileVersion, fileMinVersion;
        std::uint8_t version, minVersion;
    };
    // A file version of 0 means the item was not read from a file: the current versions apply and
    // the file's minimum is ignored, which the 7 and 5 prove. Otherwise both file values are
    // returned as they are, even when the version is above the current one, such as 4 for a line.
    const std::vector<Row> rows = {
        {"group made here", std::make_shared<SceneGroupItem>(crdt::Id(), nullptr), 0, 7, 1, 1},
        {"group read", std::make_shared<SceneGroupItem>(crdt::Id(), nullptr), 3, 2, 3, 2},
        {"line made here", lineItem(Line::Ballpointv2), 0, 5, 2, 2},
        {"line read", lineItem(Line::Ballpointv2), 4, 1, 4, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.item->fileVersion = row.fileVersion;
        row.item->fileMinVersion = row.fileMinVersion;
        EXPECT_EQ(row.item->version(), row.version);
        EXPECT_EQ(row.item->minVersion(), row.minVersion);
    }
}

TEST(SceneLineItemTest, CloneIsEqualAndNotMoved)
{
    auto line = lineItem(Line::Finelinerv2, {point(1, 2), point(3, 4)}, Line::Blue);
    line->id = crdt::Id(1, 20);
    line->parentId = crdt::Id(1, 3);
    line->moveId = crdt::Id(1, 12);
    line->lineGroupId = crdt::Id(1, 15);
    line->trailingBytes = {1, 2, 3};

    const auto copy = std::dynamic_pointer_cast<SceneLineItem>(line->clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*line));
    // The move id is the one field checked here that the copy loses, and equality does not notice.
    EXPECT_TRUE(copy->moveId.isNull());
    EXPECT_EQ(copy->id, line->id);
    EXPECT_EQ(copy->parentId, line->parentId);
    EXPECT_EQ(copy->lineGroupId, line->lineGroupId);
    EXPECT_EQ(copy->trailingBytes, line->trailingBytes);

    copy->line.color = Line::Red;
    // Had the copy shared its line data, both would have turned red and stayed equal.
    EXPECT_FALSE(copy->isEqual(*line));
    EXPECT_FALSE(line->isEqual(*scenetest::label("a")));
}

TEST(SceneLineItemTest, ToolDecidesEraserSelectableAndTransient)
{
    struct Row
    {
        Line::Tool tool;
        bool eraser, selectable, transient;
    };
    // Transient is not simply the opposite of selectable: Undefined is neither. Eraser is a
    // selectable eraser stroke, while EraseSection is transient and does not count as one.
    const std::vector<Row> rows = {
        {Line::Ballpointv2, false, true, false},   {Line::Highlighterv2, false, true, false},
        {Line::Eraser, true, true, false},         {Line::EraseSection, false, false, true},
        {Line::ClearPage, false, false, true},     {Line::ZoomTool, false, false, true},
        {Line::SelectionTool, false, false, true}, {Line::MaskedEraser, false, false, true},
        {Line::Undefined, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.tool));
        const auto line = lineItem(row.tool);
        EXPECT_EQ(line->isEraserStroke(), row.eraser);
        EXPECT_EQ(line->isSelectable(), row.selectable);
        EXPECT_EQ(line->isTransient(), row.transient);
    }
}

TEST(SceneLineItemTest, TransformTakesAStampWithACounter)
{
    auto line = lineItem(Line::Ballpointv2, {point(1, 2)});
    line->transform(QTransform::fromTranslate(10, 0), crdt::Id());
    EXPECT_TRUE(line->timestamp.isNull());
    // Without a counter in the stamp the points still move, 1 + 10 = 11, but the timestamp stays
    // null.
    EXPECT_EQ(line->line.points.front().x, 11);
    line->transform(QTransform::fromTranslate(1, 0), crdt::Id(2, 30));
    EXPECT_EQ(line->timestamp, crdt::Id(2, 30));
    line->translate(QPointF(0, 5));
    // Lines rewrite their points in place, so y is now 2 + 5 = 7.
    EXPECT_EQ(line->line.points.front().y, 7);
}

} // namespace
