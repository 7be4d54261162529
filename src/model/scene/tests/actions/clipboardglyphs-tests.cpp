/*
 * Highlights have to travel with copied text, and these tests follow them both ways. extractGlyphs
 * turns the highlights inside a text range into one record per layer, cut to the range and counted
 * from its start; insertGlyphs puts such records back at another position as undoable steps. The
 * fixture types a text and has two layers, and highlight() plants the ranges to copy. The last
 * tests check that the log never shows page text and that a scene without text is left alone.
 */
#include "actions/sceneaction-test-support.h"

#include "scene/actions/clipboardglyphs.h"
#include "scene/actions/sceneitemactions.h"

namespace {

using actiontest::ActionSceneTest;

class ClipboardGlyphsTest : public ActionSceneTest
{
public:
    void SetUp() override
    {
        ActionSceneTest::SetUp();
        scene->createRootDocument();
        type(0, QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz secret words of the page"));
        scene->addLayer();
    }

    // Appends to the layer node itself, past the undo stack, so a planted highlight adds no step.
    // The item is bound to the text before its position is resolved against that text.
    void highlight(int layerIndex, int start, int length)
    {
        SceneTextItem &text = *scene->rootText();
        auto item = std::make_shared<SceneGlyphRangeItem>(
            start, length, text.textAt(start, length), QList<QRectF>(), Line::HighlighterYellow, 0);
        item->bindToText(text);
        item->resolveVisualPosition(text, true);
        layer(layerIndex).appendItem(item);
    }
};

TEST_F(ClipboardGlyphsTest, CopiesTheHighlightedPartOfTheRange)
{
    struct Row
    {
        const char *name;
        int start;
        int length;
        int copiedStart;
        int copiedLength;
    };
    // The copied range is 10 to 20 with the end excluded. A highlight at 5 of length 10 covers 5
    // to 15, so 10 to 15 remains: start 0, length 5. Touching either end is no overlap, and -1
    // marks a row that copies nothing.
    const Row rows[] = {
        {"begins before the range", 5, 10, 0, 5},
        {"runs past the range", 15, 10, 5, 5},
        {"ends at the range's start", 0, 10, -1, 0},
        {"starts at the range's end", 20, 4, -1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new scene for each row, or the highlights of earlier rows would be copied too.
        SetUp();
        highlight(0, row.start, row.length);
        const QList<ClipboardGlyphs> copied = extractGlyphs(scene.get(), 10, 20);
        if (row.copiedStart < 0) {
            EXPECT_TRUE(copied.isEmpty());
            continue;
        }
        ASSERT_EQ(copied.size(), 1);
        ASSERT_EQ(copied.front().glyphs.size(), 1);
        const SceneGlyphRangeItem &glyph = *copied.front().glyphs.front();
        EXPECT_EQ(glyph.start, row.copiedStart);
        EXPECT_EQ(glyph.length, row.copiedLength);
        EXPECT_EQ(glyph.text, scene->rootText()->textAt(10 + row.copiedStart, row.copiedLength));
        EXPECT_FALSE(glyph.isBound());
        EXPECT_EQ(copied.front().layerId, layerId(0));
    }
    EXPECT_TRUE(extractGlyphs(scene.get(), 12, 12).isEmpty());
}

TEST_F(ClipboardGlyphsTest, PastedHighlightsBindToTheNewText)
{
    highlight(0, 12, 4);
    highlight(1, 14, 4);
    const QList<ClipboardGlyphs> copied = extractGlyphs(scene.get(), 10, 20);
    ASSERT_EQ(copied.size(), 2);
    const int length = scene->rootText()->length();
    const int steps = stack().undoCount();
    // The second record runs past the text's end: cut to fit.
    insertGlyphs(copied, scene.get(), length - 5, true);
    // One undo step for each record, here one per source layer.
    EXPECT_EQ(stack().undoCount(), steps + 2);
    const QList<SceneItemPtr> pasted = layer(1).items(SceneItem::GlyphRange);
    ASSERT_EQ(pasted.size(), 2);
    // The highlight at 14 was copied as start 4, length 4. Pasted at length - 5 it starts at
    // length - 1, where one character is left.
    const auto &cut = static_cast<const SceneGlyphRangeItem &>(*pasted.last());
    EXPECT_EQ(cut.start, length - 1);
    EXPECT_EQ(cut.length, 1);
    EXPECT_TRUE(cut.isBound());
    // Without the source layer both go to the current layer, which held two.
    scene->setCurrentLayer(0);
    ASSERT_EQ(layer(0).items(SceneItem::GlyphRange).size(), 2);
    insertGlyphs(copied, scene.get(), 0, false);
    EXPECT_EQ(layer(0).items(SceneItem::GlyphRange).size(), 4);
}

// Copied text is the user's: it stays out of the log at every level.
TEST_F(ClipboardGlyphsTest, LogHoldsNoPageText)
{
    const int secret = scene->rootText()->crdtDocument().plainText().indexOf(u"secret");
    highlight(0, secret, 12);
    qztest::CategoryLogCapture log("qz.scene.clipboardglyph", true);
    const QList<ClipboardGlyphs> copied = extractGlyphs(scene.get(), secret - 2, secret + 20);
    ASSERT_EQ(copied.size(), 1);
    insertGlyphs(copied, scene.get(), 0, true);
    // Without a message the loop below would pass without checking anything.
    EXPECT_FALSE(log.messages().empty());
    for (const QString &message : log.messages())
        EXPECT_FALSE(message.contains(u"secret") || message.contains(u"words"))
            << message.toStdString();
}

TEST_F(ClipboardGlyphsTest, AbsentSceneOrTextIsRefused)
{
    EXPECT_TRUE(extractGlyphs(nullptr, 0, 5).isEmpty());
    insertGlyphs({}, nullptr, 0, false);
    Scene bare {scene::makeSceneHelpers};
    // The stack refuses pushes without an author, so one is set to leave the absent text as the
    // reason.
    bare.setAuthor(actiontest::kLocalAuthor, false, false);
    qztest::CategoryLogCapture log("qz.scene.clipboardglyph");
    insertGlyphs({ClipboardGlyphs {}}, &bare, 0, false);
    EXPECT_EQ(bare.actionStack()->undoCount(), 0);
    EXPECT_EQ(log.messages().size(), 1u);
}

} // namespace
