/*
 * Checks what the factories put into insert, format and paragraph actions, and how formatted
 * inserts behave at the edge of a styled run. Most checks read the fields of an action that is
 * never run; where the effect on the text matters, the action is pushed on the stack and the text
 * is compared through plain and styleMap. The last test changes a paragraph directly and expects
 * the undo stack to stay as it was.
 */
#include "actions/scenetextaction-format-test-support.h"

#include "actions/scenetextaction-format.h"
#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/actions/scenetextedits.h"

#include <gtest/gtest.h>

namespace {

namespace CharacterStyle = scene::CharacterStyle;

TEST_F(FormatActionTest, InsertWithoutFlagsCarriesNoFormat)
{
    EXPECT_EQ(makeInsertAction(text(), 0, "a")->format(), std::nullopt);
    const auto bold = makeInsertAction(text(), 0, "a", CharacterStyle::Bold | CharacterStyle::Link);
    ASSERT_TRUE(bold->format());
    // Bold alone is set: the link flag is dropped, as an insert carries no payload for it.
    EXPECT_EQ(*bold->format(), (crdt::FormatState {1, 0, 0}));
    // In front of a bold run, text without a format joins the run, as typing there does;
    // told to have no style, it stays in front of the run.
    type(0, "abcd");
    push(makeRangeFormatAction(text(), 0, 2, CharacterStyle::Bold,
                               SceneTextItem::RangeOperation::Add, SceneTextAction::LeaveCursor));
    push(makeInsertAction(text(), 0, "x"));
    ASSERT_EQ(plain(), "xabcd");
    // The map has one character for each text character, B where the style is set and a dot where
    // it isn't. The "x" joined the bold "ab", so three are bold.
    EXPECT_EQ(styleMap(CharacterStyle::Bold), "BBB..");
    push(makeInsertAction(text(), 0, "y", CharacterStyle::None));
    ASSERT_EQ(plain(), "yxabcd");
    // An explicit None isn't the same as no style argument: "y" stays plain in front of the run.
    EXPECT_EQ(styleMap(CharacterStyle::Bold), ".BBB..");
}

TEST_F(FormatActionTest, FactoriesPassTheirArguments)
{
    // The last argument is the cursor mode as a number: 2 gives LeaveCursor here, and 1 gives
    // SelectRange below.
    const auto range = makeRangeFormatAction(text(), 1, 2, CharacterStyle::Italic,
                                             SceneTextItem::RangeOperation::Remove, 2);
    EXPECT_EQ(range->position(), 1);
    EXPECT_EQ(range->length(), 2);
    EXPECT_EQ(range->style(), CharacterStyle::Italic);
    EXPECT_EQ(range->operation(), SceneTextItem::RangeOperation::Remove);
    EXPECT_EQ(range->cursorMode(), SceneTextAction::LeaveCursor);

    const auto link = makeRangeFormatPayloadAction(text(), 0, 1, CharacterStyle::Link, "t", 1);
    EXPECT_EQ(link->styleCode(), crdt::TextStyle::Link);
    EXPECT_EQ(link->payload(), "t");
    EXPECT_EQ(link->cursorMode(), SceneTextAction::SelectRange);
    // Flags without a code of their own give code 0.
    EXPECT_EQ(makeRangeFormatPayloadRemoveAction(text(), 0, 1, CharacterStyle::None)->styleCode(),
              crdt::TextStyle::None);
    EXPECT_EQ(makeRangeFormatPayloadRemoveAction(text(), 0, 1, CharacterStyle::Link)->cursorMode(),
              SceneTextAction::SelectRange);

    // The place of the style picks the overload. Right after the first position it means one
    // paragraph; after two positions it means a range, which is then selected, even when both
    // positions are 0.
    const auto one = makeParagraphFormatAction(text(), 0, scene::ParagraphStyle::title(), 0,
                                               SceneTextItem::IndentHandling::KeepListIndent);
    EXPECT_EQ(one->cursorMode(), SceneTextAction::PlaceCursor);
    EXPECT_FALSE(one->hasEnd());
    const auto many = makeParagraphFormatAction(text(), 0, 0, scene::ParagraphStyle::title(),
                                                SceneTextItem::IndentHandling::KeepListIndent);
    EXPECT_EQ(many->cursorMode(), SceneTextAction::SelectRange);

    EXPECT_EQ(makeParagraphIndentAction(text(), 1, 0)->cursorMode(), SceneTextAction::PlaceCursor);
    // The number after the text is the direction: 1 indents, 2 doesn't.
    EXPECT_TRUE(makeParagraphIndentAction(text(), 1, 0)->indents());
    EXPECT_FALSE(makeParagraphIndentAction(text(), 2, 0)->indents());
}

TEST_F(FormatActionTest, ParagraphTypeLeavesNoUndoStep)
{
    type(0, "ab\ncd");
    // Counted after typing, so that steps from the setup don't matter.
    const int steps = stack().undoCount();
    text().setCursorIndex(1, 0);
    // Position 4 is inside "cd", so the second paragraph becomes a title while the first, where
    // the cursor stands, keeps its style.
    setParagraphType(text(), 4, scene::ParagraphStyle::title());
    EXPECT_EQ(text().paragraphStyleAt(4), scene::ParagraphStyle::title());
    EXPECT_EQ(text().paragraphStyleAt(0), scene::ParagraphStyle::paragraph());
    EXPECT_EQ(stack().undoCount(), steps);
    EXPECT_EQ(text().cursorIndex(), 1);

    // An item without a scene is left as it is, with the default paragraph style.
    SceneTextItem loose(scene->authors(), nullptr);
    setParagraphType(loose, 0, scene::ParagraphStyle::title());
    EXPECT_EQ(loose.paragraphStyleAt(0), scene::ParagraphStyle::paragraph());
}

} // namespace
