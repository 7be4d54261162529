/*
 * Drives the root text of a scene through typing, moving, cursor steps and image inserts, then
 * reads back the layout width, the areas the scene reports changed, the pending line count and the
 * image formats. Text goes in through the fixture or straight into the replicated text, and its
 * effect is read from the layout document or from the scene. Changed areas reach the tests when
 * the scene is flushed, so a test that looks at one calls changed() first to drop what its
 * preparation caused and again after the edit it is about.
 */
#include "items/sceneresource-test-support.h"
#include "text/roottext-test-support.h"

#include "scene/items/sceneresourcemanager.h"
#include "scene/model/scene.h"
#include "scene/text/sceneglyphrange.h"
#include "scene/text/scenetextitem.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using TextLayout = SceneTextItem::PreferredLayout;
using CursorMove = SceneTextItem::MoveOperation;

// The root text of a scene, with the areas the scene reports changed.
class RootTextTest : public RootTextFixture
{
protected:
    // The flush comes before the connection, so changes made while the base fixture sets up are
    // not recorded.
    void SetUp() override
    {
        RootTextFixture::SetUp();
        scene->flushChanges();
        QObject::connect(scene.get(), &Scene::changed,
                         [this](const QRectF &area) { changes.append(area); });
    }

    // What the scene was told changed since the last call.
    QRectF changed()
    {
        // Clearing before the flush keeps areas of earlier flushes out of the result. The first
        // area of this flush is returned, or an empty rectangle when the scene reports none.
        changes.clear();
        scene->flushChanges();
        return changes.isEmpty() ? QRectF() : changes.front();
    }

    QList<QRectF> changes;
};

TEST_F(RootTextTest, LayoutWidthWithoutARequestedWidth)
{
    // The maximum width of 650 is set for all rows but shows up in the reflow row alone: narrow
    // stays at 740, wide at 1152, and medium takes the requested width of 0.
    struct Row
    {
        const char *name;
        TextLayout layout;
        double width;
    };
    const std::vector<Row> rows = {
        {"narrow", TextLayout::Narrow, 740},
        {"wide", TextLayout::Wide, 1152},
        {"medium", TextLayout::Medium, 0},
        {"reflow", TextLayout::Reflow, 650},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Runs the setup again, so a row does not start from the layout and widths that the row
        // before it left.
        SetUp();
        scene->setMaxWidth(650);
        scene->setRootDocumentPreferredTextLayout(row.layout);
        text().setTextWidth(0);
        EXPECT_EQ(layout().textWidth(), row.width);
    }
}

TEST_F(RootTextTest, ReflowWithoutAReflowWidthKeepsTheRequestedWidth)
{
    // No maximum width is set yet, so reflow falls back to the requested width. Setting 500
    // afterwards must take effect at once, without the layout being chosen again.
    scene->setRootDocumentPreferredTextLayout(TextLayout::Reflow);
    EXPECT_EQ(layout().textWidth(), text().requestedTextWidth());
    scene->setMaxWidth(500);
    EXPECT_EQ(layout().textWidth(), 500);
}

TEST_F(RootTextTest, OtherTextItemsLayOutAsMedium)
{
    scene->setRootDocumentPreferredTextLayout(TextLayout::Wide);
    SceneTextItem other(scene->authors(), scene.get());
    // Going to 300 and back makes the 0 a real change of width. The wide layout would then give
    // the root text 1152; this item keeps 0, as in the medium row above.
    other.setTextWidth(300);
    other.setTextWidth(0);
    EXPECT_EQ(other.layoutDocument()->textWidth(), 0);
}

TEST_F(RootTextTest, TypingMarksTheChangedCellDirty)
{
    insert(0, "abc");
    changed();
    // Taken before the insert, since the expected area starts from the cursor's place behind "abc"
    // in the old layout. The translation by the text origin below brings it from document to scene
    // coordinates.
    const CursorGeometry before(&layout(), 3, 0);
    insert(3, "d");
    const QRectF area = changed();
    EXPECT_EQ(area, before.changeArea(4, 1).translated(text().textOrigin()));
    EXPECT_TRUE(text().boundingRect().intersects(area));
}

TEST_F(RootTextTest, MovingMarksOldAndNewPlaces)
{
    insert(0, "abc");
    changed();
    // Read before the move, as the old place can't be asked for later. changed() returns one area,
    // so that single area has to cover both places.
    const QRectF old = text().boundingRect();
    text().setPosition(text().position() + QPointF(0, 500));
    const QRectF area = changed();
    EXPECT_TRUE(area.contains(old));
    EXPECT_TRUE(area.contains(text().boundingRect()));
}

TEST_F(RootTextTest, AHighlightTheTextMovesTakesItsLayersBoundsAlong)
{
    // "first" and the line break fill positions 0 to 5, so the six characters from 6 are exactly
    // "marked".
    insert(0, "first\nmarked");
    SceneTreeNode &layer = *scene->tree().findNode(scene->layerIdAt(0));
    auto range = std::make_shared<SceneGlyphRangeItem>(6, 6, text().textAt(6, 6), QList<QRectF>(),
                                                       ::Line::HighlighterYellow, 0);
    range->bindToText(text());
    ASSERT_TRUE(range->resolveVisualPosition(text(), true));
    layer.appendItem(range);
    const QRectF before = layer.boundingRect();
    ASSERT_TRUE(before.contains(range->boundingRect()));

    // Pushes the marked word down by a line. The assertion after it proves that the highlight left
    // the layer's old bounds; without it, bounds that were not updated could still pass the last
    // check.
    insert(0, "a new line\n");
    ASSERT_FALSE(before.contains(range->boundingRect()));
    EXPECT_TRUE(layer.boundingRect().contains(range->boundingRect()));
}

TEST_F(RootTextTest, PendingLinesDownToThePageBottom)
{
    insert(0, "abc");
    const double lineHeight = text().pendingLineHeight();
    const double textBottom = text().boundingRect().bottom();
    // Room for two pending lines and a bit: one more may start within two lines of the
    // page bottom.
    scene->extendBoundingRect(QRectF(0, 0, 10, textBottom + 0.5 * lineHeight));
    int heights = 0;
    QObject::connect(&text(), &SceneTextItem::heightChanged, [&heights] { ++heights; });

    // The cursor stands at the end of "abc". Moving down from there adds pending lines below the
    // text while the index stays 3.
    text().setCursorIndex(3, 0);
    text().moveCursor(CursorMove::Down, SceneTextItem::OverscrollAllowed);
    EXPECT_EQ(text().cursorIndex(), 3);
    EXPECT_EQ(text().pendingNewlines(), 1);
    EXPECT_EQ(heights, 1);
    text().moveCursor(CursorMove::Down, SceneTextItem::OverscrollAllowed);
    EXPECT_EQ(text().pendingNewlines(), 2);
    text().moveCursor(CursorMove::Down, SceneTextItem::OverscrollAllowed);
    EXPECT_EQ(text().pendingNewlines(), 2);
    // Overscroll decides pending lines only when asked to.
    text().moveCursor(CursorMove::Down, SceneTextItem::OverscrollAlwaysAllowed);
    EXPECT_EQ(text().pendingNewlines(), 2);
    text().moveCursor(CursorMove::Up, SceneTextItem::OverscrollAllowed);
    EXPECT_EQ(text().pendingNewlines(), 1);
    // Three changes of the count were reported: 0 to 1, 1 to 2 and 2 back to 1. The moves down
    // that left it at 2 added nothing.
    EXPECT_EQ(heights, 3);
}

TEST_F(RootTextTest, PositionBelowThePageStopsALineBelowIt)
{
    insert(0, "abc");
    const double lineHeight = text().pendingLineHeight();
    // Puts the page bottom ten pending lines below the text, so the positions asked for lie well
    // past the last character.
    const double pageBottom = text().boundingRect().bottom() + 10 * lineHeight;
    scene->extendBoundingRect(QRectF(0, 0, 10, pageBottom));
    const double x = text().boundingRect().center().x();
    const int atPageBottom
        = text().positionAt(x, pageBottom + lineHeight, SceneTextItem::OverscrollAllowed);
    // A result above the character count stands for a place below the text. One line and a hundred
    // lines below the page give the same position, until overscroll is allowed without limit.
    EXPECT_GT(atPageBottom, layout().characterCount());
    EXPECT_EQ(text().positionAt(x, pageBottom + 100 * lineHeight, SceneTextItem::OverscrollAllowed),
              atPageBottom);
    EXPECT_GT(
        text().positionAt(x, pageBottom + 100 * lineHeight, SceneTextItem::OverscrollAlwaysAllowed),
        atPageBottom);
}

TEST_F(RootTextTest, InlineImagesOfTheImageTable)
{
    // The name ties the parts together: it is the key of the stored picture and the name in the
    // description that the image id leads to.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png";
    io->resources.insert(name, qztest::encodedImage(QSize(4, 2), Qt::blue, "png"));
    const QUuid id = QUuid::createUuid();
    ImageDesc description;
    description.name = {name, crdt::Id(1, 5)};
    scene->resourceManager().addImage(id, description);

    insert(0, "ab");
    // Lands between the letters: "a" is at 0, the image at 1 and "b" at 2.
    text().crdtDocument().insertImage(id, 1, crdt::Id(1, ++counter));
    const auto imageAt = [this](int position) {
        const QTextBlock block = layout().findBlock(position);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().contains(position))
                return it.fragment().charFormat().toImageFormat();
        }
        return QTextImageFormat();
    };
    EXPECT_EQ(imageAt(1).name(), name);
    // The picture is 4 pixels wide, so this width comes from the text and not from the picture.
    EXPECT_EQ(imageAt(1).width(), layout().textWidth());

    // Character formats applied over the image keep its look, and the letter before it
    // does not take it.
    text().crdtDocument().formatRange(
        0, 2, crdt::TextStyle::Bold, [this] { return crdt::Id(1, ++counter); }, 1);
    EXPECT_EQ(imageAt(1).name(), name);
    EXPECT_FALSE(imageAt(0).isValid());
    EXPECT_EQ(text().characterStyleAt(1), scene::CharacterStyle::Bold);

    // The width of an image already inserted has to follow the text width, here to 600.
    scene->setRootDocumentTextWidth(600);
    EXPECT_EQ(imageAt(1).width(), 600);
}

} // namespace
