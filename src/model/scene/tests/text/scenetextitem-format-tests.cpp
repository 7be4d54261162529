#include "actions/scenetextaction-format-test-support.h"

#include "actions/scenetextaction-format.h"
#include "scene/actions/scenetextaction-paragraph.h"

#include <gtest/gtest.h>

namespace {

namespace CharacterStyle = scene::CharacterStyle;

TEST_F(FormatActionTest, InsertWithoutFlagsCarriesNoFormat)
{
    EXPECT_EQ(text().makeInsertAction(0, "a")->format(), std::nullopt);
    const auto bold = text().makeInsertAction(0, "a", CharacterStyle::Bold | CharacterStyle::Link);
    ASSERT_TRUE(bold->format());
    EXPECT_EQ(*bold->format(), (crdt::FormatState {1, 0, 0}));
    // In front of a bold run, text without a format joins the run, as typing there does;
    // told to have no style, it stays in front of the run.
    type(0, "abcd");
    push(text().makeRangeFormatAction(0, 2, CharacterStyle::Bold,
                                      SceneTextItem::RangeOperation::Add,
                                      SceneTextAction::LeaveCursor));
    push(text().makeInsertAction(0, "x"));
    ASSERT_EQ(plain(), "xabcd");
    EXPECT_EQ(styleMap(CharacterStyle::Bold), "BBB..");
    push(text().makeInsertAction(0, "y", CharacterStyle::None));
    ASSERT_EQ(plain(), "yxabcd");
    EXPECT_EQ(styleMap(CharacterStyle::Bold), ".BBB..");
}

TEST_F(FormatActionTest, FactoriesPassTheirArguments)
{
    const auto range = text().makeRangeFormatAction(1, 2, CharacterStyle::Italic,
                                                    SceneTextItem::RangeOperation::Remove, 2);
    EXPECT_EQ(range->position(), 1);
    EXPECT_EQ(range->length(), 2);
    EXPECT_EQ(range->style(), CharacterStyle::Italic);
    EXPECT_EQ(range->operation(), SceneTextItem::RangeOperation::Remove);
    EXPECT_EQ(range->cursorMode(), SceneTextAction::LeaveCursor);

    const auto link = text().makeRangeFormatPayloadAction(0, 1, CharacterStyle::Link, "t", 1);
    EXPECT_EQ(link->styleCode(), crdt::TextStyle::Link);
    EXPECT_EQ(link->payload(), "t");
    EXPECT_EQ(link->cursorMode(), SceneTextAction::SelectRange);
    // Flags without a code of their own give code 0.
    EXPECT_EQ(text().makeRangeFormatPayloadRemoveAction(0, 1, CharacterStyle::None)->styleCode(),
              crdt::TextStyle::None);
    EXPECT_EQ(text().makeRangeFormatPayloadRemoveAction(0, 1, CharacterStyle::Link)->cursorMode(),
              SceneTextAction::SelectRange);

    const auto one = text().makeParagraphFormatAction(
        0, scene::ParagraphStyle::title(), 0, SceneTextItem::IndentHandling::KeepListIndent);
    EXPECT_EQ(one->cursorMode(), SceneTextAction::PlaceCursor);
    EXPECT_FALSE(one->hasEnd());
    const auto many = text().makeParagraphFormatAction(
        0, 0, scene::ParagraphStyle::title(), SceneTextItem::IndentHandling::KeepListIndent);
    EXPECT_EQ(many->cursorMode(), SceneTextAction::SelectRange);

    EXPECT_EQ(text().makeParagraphIndentAction(1, 0)->cursorMode(), SceneTextAction::PlaceCursor);
    EXPECT_TRUE(text().makeParagraphIndentAction(1, 0)->indents());
    EXPECT_FALSE(text().makeParagraphIndentAction(2, 0)->indents());
}

TEST_F(FormatActionTest, ParagraphTypeLeavesNoUndoStep)
{
    type(0, "ab\ncd");
    const int steps = stack().undoCount();
    text().setCursorIndex(1, 0);
    text().setParagraphType(4, scene::ParagraphStyle::title());
    EXPECT_EQ(text().paragraphStyleAt(4), scene::ParagraphStyle::title());
    EXPECT_EQ(text().paragraphStyleAt(0), scene::ParagraphStyle::paragraph());
    EXPECT_EQ(stack().undoCount(), steps);
    EXPECT_EQ(text().cursorIndex(), 1);

    SceneTextItem loose(scene->authors(), nullptr);
    loose.setParagraphType(0, scene::ParagraphStyle::title());
    EXPECT_EQ(loose.paragraphStyleAt(0), scene::ParagraphStyle::paragraph());
}

} // namespace
