/*
 * Checks actions that change whole paragraphs: setting a style, indenting, and toggling checkboxes
 * in a batch. Starting styles are written straight into the replicated text, the action goes
 * through the undo stack, and the result is read back from the layout's blocks, so both the
 * document and its display have to be right. Leading tabs matter throughout, because list styles
 * and indenting can turn them into levels and undo has to bring the characters back. The scene and
 * the typing helpers come from the fixture shared with the character format tests.
 */
#include "actions/scenetextaction-format-test-support.h"

#include "actions/scenetextaction-format.h"
#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/actions/scenetextedits.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/text/textformats.h"

#include "crdt/uuid.h"

#include <QTextBlock>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scene::ParagraphStyle;
using Handling = SceneTextItem::IndentHandling;
using Type = ParagraphStyle::Type;

// Adds reading and writing of paragraph styles to the shared fixture; reads go through the layout,
// writes bypass the undo stack.
class ParagraphActionTest : public FormatActionTest
{
protected:
    // The style of every paragraph of the layout: its type at level 0, and its level.
    std::vector<std::pair<Type, int>> paragraphStyles() const
    {
        std::vector<std::pair<Type, int>> styles;
        // A text document has at least one block, so an empty text still gives one entry.
        for (QTextBlock block = text().layoutDocument()->begin(); block.isValid();
             block = block.next()) {
            // The level is taken out before the type is read, so that kind and depth compare
            // separately: a bullet at level 2 reads as {Bulletpoint, 2}.
            const ParagraphStyle style = text().paragraphStyleOfBlock(block);
            styles.emplace_back(style.withIndentLevel(0).type(), style.indentLevel());
        }
        return styles;
    }
    // Straight into the replicated text, as another author's edit would arrive.
    void style(int position, const ParagraphStyle &value)
    {
        // Adds no undo step, so tests can set up styles without changing undoCount(). It does use
        // up an id of the scene.
        text().crdtDocument().setParagraphStyleAt(position, value.textProperties(),
                                                  scene->tree().nextId(), 1);
    }
    // Text as displayed, so a tab that left the document but stayed in the layout would be caught.
    QString layoutText() const { return text().layoutDocument()->toPlainText(); }
};

using Styles = std::vector<std::pair<Type, int>>;

TEST_F(ParagraphActionTest, RangeAtOrPastTheEndStaysAtTheEnd)
{
    struct Row
    {
        std::string name;
        QString text;
        // May lie behind the text's end; the action then has to settle on the last paragraph.
        int position;
        // 0 selects the overload for the paragraph at the cursor, anything above it the one for a
        // range.
        int length;
        Styles styled;
    };
    // "ab\ncd\nef" is 8 characters long, so from position 3 the lengths 5, 6 and 100 end at 8, 9
    // and 103. All three must style the same two paragraphs. For "ab\n" the last paragraph is the
    // empty one behind the line feed, and an empty text has just its single paragraph.
    const std::vector<Row> rows {
        {"selection end past the text end",
         "ab\ncd\nef",
         3,
         100,
         {{Type::Paragraph, 0}, {Type::Title, 0}, {Type::Title, 0}}},
        {"selection end one past the last character",
         "ab\ncd\nef",
         3,
         6,
         {{Type::Paragraph, 0}, {Type::Title, 0}, {Type::Title, 0}}},
        {"selection ending on the last character",
         "ab\ncd\nef",
         3,
         5,
         {{Type::Paragraph, 0}, {Type::Title, 0}, {Type::Title, 0}}},
        {"cursor past the text end", "ab\ncd", 40, 0, {{Type::Paragraph, 0}, {Type::Title, 0}}},
        {"cursor at the text end", "ab\ncd", 5, 0, {{Type::Paragraph, 0}, {Type::Title, 0}}},
        {"past the end of a text ending in an empty paragraph",
         "ab\n",
         9,
         0,
         {{Type::Paragraph, 0}, {Type::Title, 0}}},
        {"empty text", "", 3, 0, {{Type::Title, 0}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        // An empty insert would be refused by the stack, so the empty text is simply left as it is
        // after reset().
        if (!row.text.isEmpty())
            type(0, row.text);
        // 0 for the empty text and 1 for the others, so the check below is relative.
        const int steps = stack().undoCount();
        if (row.length > 0)
            push(makeParagraphFormatAction(text(), row.position, row.length,
                                           ParagraphStyle::title(), Handling::KeepListIndent));
        else
            push(makeParagraphFormatAction(text(), row.position, ParagraphStyle::title(),
                                           SceneTextAction::PlaceCursor, Handling::KeepListIndent));
        // The checks that follow undo one step; had the action been refused, that undo would take
        // the typing instead.
        ASSERT_EQ(stack().undoCount(), steps + 1);
        EXPECT_EQ(paragraphStyles(), row.styled);
        stack().undo();
        // Parentheses matter here: this makes as many plain paragraphs as the row has, where
        // braces would make a list of two items.
        EXPECT_EQ(paragraphStyles(), Styles(row.styled.size(), {Type::Paragraph, 0}));
        stack().redo();
        EXPECT_EQ(paragraphStyles(), row.styled);
    }
}

TEST_F(ParagraphActionTest, ListStylesAndLeadingTabs)
{
    struct Row
    {
        std::string name;
        QString text;
        // Set directly before the action runs; it decides whether there is a list level to keep.
        ParagraphStyle before;
        ParagraphStyle applied;
        Handling handling;
        // The paragraph without the "head" line in front of it.
        QString textAfter;
        std::pair<Type, int> styled;
    };
    // When tabs are taken as a level, all leading tabs go and n of them give level n - 1, at least
    // 0 and at most 2: three tabs give 2, five also 2, one gives 0. KeepListIndent holds on to
    // level 2 of an existing list item and leaves its tab in the text, while IndentFromTabs
    // replaces that level by 0. A title takes no level from tabs, so they stay as characters.
    const std::vector<Row> rows {
        {"three tabs become level 2",
         "\t\t\tx",
         ParagraphStyle::paragraph(),
         ParagraphStyle::bulletpoint(),
         Handling::KeepListIndent,
         "x",
         {Type::Bulletpoint, 2}},
        {"tabs beyond the maximum",
         "\t\t\t\t\tx",
         ParagraphStyle::paragraph(),
         ParagraphStyle::numberedList(),
         Handling::IndentFromTabs,
         "x",
         {Type::NumberedList, 2}},
        {"a list item changing list type keeps its level",
         "\tx",
         ParagraphStyle::bulletpoint().withIndentLevel(2),
         ParagraphStyle::numberedList(),
         Handling::KeepListIndent,
         "\tx",
         {Type::NumberedList, 2}},
        {"or takes it from tabs",
         "\tx",
         ParagraphStyle::bulletpoint().withIndentLevel(2),
         ParagraphStyle::checkboxUnchecked(),
         Handling::IndentFromTabs,
         "x",
         {Type::CheckboxUnchecked, 0}},
        {"no tabs, no level",
         "x",
         ParagraphStyle::paragraph(),
         ParagraphStyle::bulletpoint(),
         Handling::IndentFromTabs,
         "x",
         {Type::Bulletpoint, 0}},
        {"tabs stay for a text style",
         "\t\tx",
         ParagraphStyle::paragraph(),
         ParagraphStyle::title(),
         Handling::IndentFromTabs,
         "\t\tx",
         {Type::Title, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        // "head" and its line feed take positions 0 to 4, so the paragraph under test starts at 5.
        // The plain first paragraph shows that its neighbour is not touched.
        type(0, "head\n" + row.text);
        style(5, row.before);
        // Taken after the direct styling, since undo must return to that style and not to a plain
        // paragraph.
        const Styles before = paragraphStyles();
        push(makeParagraphFormatAction(text(), 5, row.applied, SceneTextAction::PlaceCursor,
                                       row.handling));
        const Styles after {{Type::Paragraph, 0}, row.styled};
        // The checks at the top of the second round are those of the first redo; tabs removed by
        // it must come back again at the next undo.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(layoutText(), "head\n" + row.textAfter);
            EXPECT_EQ(paragraphStyles(), after);
            stack().undo();
            EXPECT_EQ(layoutText(), "head\n" + row.text);
            EXPECT_EQ(paragraphStyles(), before);
            stack().redo();
        }
        // Runs on the state left by the last redo, after tabs were removed three times and
        // restored twice.
        EXPECT_TRUE(text().checkLength());
    }
}

TEST_F(ParagraphActionTest, NothingToChangeIsRefused)
{
    type(0, "a\nb\nc");
    style(0, ParagraphStyle::title());
    // Position 4 is "c", the third paragraph; "a" is at 0 and "b" at 2.
    style(4, ParagraphStyle::imageBlock());
    const int steps = stack().undoCount();
    push(makeParagraphFormatAction(text(), 0, ParagraphStyle::title(), SceneTextAction::PlaceCursor,
                                   Handling::KeepListIndent));
    // A paragraph never styled shows as a plain one.
    push(makeParagraphFormatAction(text(), 2, ParagraphStyle::paragraph(),
                                   SceneTextAction::PlaceCursor, Handling::KeepListIndent));
    // An image paragraph has no indent.
    push(makeParagraphIndentAction(text(), 1, 4));
    // Direction 0 moves out, 1 moves in; an image paragraph refuses both.
    push(makeParagraphIndentAction(text(), 0, 4));
    EXPECT_EQ(stack().undoCount(), steps);
    // One paragraph of two already has it: only the other changes.
    push(
        makeParagraphFormatAction(text(), 0, 3, ParagraphStyle::title(), Handling::KeepListIndent));
    // The range 0 to 3 covers "a", already a title, and "b", which is not, and that one change is
    // enough for a step.
    ASSERT_EQ(stack().undoCount(), steps + 1);
    // Undo gives "b" its plain style back and must not strip "a", which was a title before the
    // action.
    stack().undo();
    EXPECT_EQ(paragraphStyles(),
              (Styles {{Type::Title, 0}, {Type::Paragraph, 0}, {Type::ImageBlock, 0}}));
}

TEST_F(ParagraphActionTest, IndentAndUnindent)
{
    struct Row
    {
        std::string name;
        // One style per paragraph of "a\nb", in order.
        std::vector<ParagraphStyle> before;
        // 1 moves in, 0 moves out.
        int direction;
        // Paragraph i starts at 2 i; length 0 is the cursor paragraph.
        int position;
        int length;
        QString textAfter;
        Styles after;
    };
    const ParagraphStyle bullet = ParagraphStyle::bulletpoint();
    // Level 2 is the deepest. A single item there goes round to 0, but in a selection the wrap
    // comes only when all items are at 2: levels 2 and 1 become 2 and 2, levels 2 and 2 become 0
    // and 0. Moving out at level 0 turns a bullet into a plain paragraph, while the level-1 bullet
    // next to it goes to 0 and stays a bullet.
    const std::vector<Row> rows {
        {"one list item at its maximum wraps",
         {bullet.withIndentLevel(2), bullet},
         1,
         0,
         0,
         "a\nb",
         {{Type::Bulletpoint, 0}, {Type::Bulletpoint, 0}}},
        {"a selection raises what can still go in",
         {bullet.withIndentLevel(2), bullet.withIndentLevel(1)},
         1,
         0,
         3,
         "a\nb",
         {{Type::Bulletpoint, 2}, {Type::Bulletpoint, 2}}},
        {"a selection all at the maximum wraps",
         {bullet.withIndentLevel(2), ParagraphStyle::checkboxChecked().withIndentLevel(2)},
         1,
         0,
         3,
         "a\nb",
         {{Type::Bulletpoint, 0}, {Type::CheckboxChecked, 0}}},
        {"a text paragraph goes in",
         {ParagraphStyle::paragraph(), ParagraphStyle::paragraph()},
         1,
         2,
         0,
         "a\nb",
         {{Type::Paragraph, 0}, {Type::Paragraph, 1}}},
        {"an image paragraph does not",
         {ParagraphStyle::imageBlock(), bullet},
         1,
         0,
         3,
         "a\nb",
         {{Type::ImageBlock, 0}, {Type::Bulletpoint, 1}}},
        {"a level-0 list item becomes plain",
         {bullet, bullet.withIndentLevel(1)},
         0,
         0,
         3,
         "a\nb",
         {{Type::Paragraph, 0}, {Type::Bulletpoint, 0}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        type(0, "a\nb");
        // Every paragraph is one letter and a line feed, so paragraph 1 starts at position 2.
        for (int i = 0; i < static_cast<int>(row.before.size()); ++i)
            style(2 * i, row.before[static_cast<std::size_t>(i)]);
        // Levels differ between the paragraphs of a row, so undo has to restore each one's own
        // level; moving everything back by one would not undo a wrap.
        const Styles before = paragraphStyles();
        push(row.length > 0
                 ? makeParagraphIndentAction(text(), row.direction, row.position, row.length)
                 : makeParagraphIndentAction(text(), row.direction, row.position));
        EXPECT_EQ(layoutText(), row.textAfter);
        EXPECT_EQ(paragraphStyles(), row.after);
        stack().undo();
        EXPECT_EQ(paragraphStyles(), before);
        stack().redo();
        EXPECT_EQ(paragraphStyles(), row.after);
    }
}

TEST_F(ParagraphActionTest, IndentingTakesTabsAsLevels)
{
    type(0, "\t\tx\n\ty");
    // The range covers all 6 characters. Two tabs become level 1 and one tab level 0; the levels
    // come from the tabs alone, with no further step in added on top.
    push(makeParagraphIndentAction(text(), 1, 0, 6));
    EXPECT_EQ(layoutText(), "x\ny");
    EXPECT_EQ(paragraphStyles(), (Styles {{Type::Paragraph, 1}, {Type::Paragraph, 0}}));
    // The tabs come back as characters and both levels return to 0.
    stack().undo();
    EXPECT_EQ(layoutText(), "\t\tx\n\ty");
    EXPECT_EQ(paragraphStyles(), (Styles {{Type::Paragraph, 0}, {Type::Paragraph, 0}}));

    // Unindenting a plain paragraph takes one tab away.
    push(makeParagraphIndentAction(text(), 0, 0));
    EXPECT_EQ(layoutText(), "\tx\n\ty");
    stack().undo();
    EXPECT_EQ(layoutText(), "\t\tx\n\ty");
}

TEST_F(ParagraphActionTest, CursorAfterRedoAndUndo)
{
    type(0, "ab\ncd\nef");
    // Characters 1 to 4 reach from "b" to "d", so the first two paragraphs become bullets although
    // neither is selected whole.
    push(makeParagraphFormatAction(text(), 1, 4, ParagraphStyle::bulletpoint(),
                                   Handling::KeepListIndent));
    // From the range's first character to behind its last.
    EXPECT_EQ(orderedSelection(), std::make_pair(1, 5));
    // The participant's style has to follow the action, here and after undo, or it would go on
    // reporting the style the paragraph had before.
    EXPECT_EQ(scene->participant()->cursorParagraphStyle(), ParagraphStyle::bulletpoint());
    // Cleared so that the selection seen after undo is one that undo itself made.
    text().clearSelection();
    stack().undo();
    EXPECT_EQ(orderedSelection(), std::make_pair(1, 5));
    EXPECT_EQ(scene->participant()->cursorParagraphStyle(), ParagraphStyle::paragraph());

    text().clearSelection();
    push(makeParagraphFormatAction(text(), 4, ParagraphStyle::title(), SceneTextAction::PlaceCursor,
                                   Handling::KeepListIndent));
    EXPECT_EQ(text().cursorIndex(), 4);
    EXPECT_FALSE(text().selection());
    // At the end the cursor goes behind the last character.
    push(makeParagraphFormatAction(text(), 20, ParagraphStyle::title(),
                                   SceneTextAction::PlaceCursor, Handling::KeepListIndent));
    EXPECT_EQ(text().cursorIndex(), 8);
    EXPECT_EQ(scene->participant()->cursorParagraphStyle(), ParagraphStyle::title());
}

TEST_F(ParagraphActionTest, BatchOfCheckboxToggles)
{
    type(0, "a\nb\nc");
    const ParagraphStyle box = ParagraphStyle::checkboxUnchecked();
    // All three start unchecked; the second is then checked, so one batch has to toggle in both
    // directions.
    for (int p : {0, 2, 4})
        style(p, box);
    style(2, ParagraphStyle::checkboxChecked());
    const Styles original = paragraphStyles();
    // Reads the current styles at each call, so a second call turns the first one round. Entries
    // are pairs of a position and the style's text properties.
    const auto toggle = [&] {
        std::vector<SceneTextBatchParagraphFormatAction::Entry> entries;
        for (int p : {0, 2})
            entries.emplace_back(p, text().paragraphStyleAt(p).toggledCheckbox().textProperties());
        // Already so: left out.
        entries.emplace_back(4, box.textProperties());
        const auto action = std::make_shared<SceneTextBatchParagraphFormatAction>(&text(), entries);
        // Holds before the push, so entries that change nothing are already dropped when the
        // action is built: three go in, two remain.
        EXPECT_EQ(action->styleChanges().size(), 2u);
        push(action);
    };
    // At the end of the text, away from the toggled paragraphs; a batch must not move it.
    text().setCursorIndex(5, 0);
    toggle();
    EXPECT_EQ(paragraphStyles(),
              (Styles {{Type::CheckboxChecked, 0},
                       {Type::CheckboxUnchecked, 0},
                       {Type::CheckboxUnchecked, 0}}));
    toggle();
    EXPECT_EQ(paragraphStyles(), original);
    // Two undos for two batches. Had the second folded into the first, the second undo would have
    // taken the typed text away.
    stack().undo();
    stack().undo();
    EXPECT_EQ(paragraphStyles(), original);
    EXPECT_EQ(text().cursorIndex(), 5);

    const int steps = stack().undoCount();
    // The first box is unchecked already, so the batch has no change left and is refused.
    push(std::make_shared<SceneTextBatchParagraphFormatAction>(
        &text(),
        std::vector<SceneTextBatchParagraphFormatAction::Entry> {{0, box.textProperties()}}));
    EXPECT_EQ(stack().undoCount(), steps);
}

// The action knows its paragraph by the id of the line feed in front of it, through every
// re-creation of that line feed and every edit in front of it.
TEST_F(ParagraphActionTest, StylesFollowTheParagraphNotThePosition)
{
    // The line feed at position 2 starts the second paragraph, whose first character is at 3.
    type(0, "ab\ncd");
    push(makeParagraphFormatAction(text(), 3, ParagraphStyle::title(), SceneTextAction::PlaceCursor,
                                   Handling::KeepListIndent));
    // The line feed goes and comes back under a new id.
    stack().push(makeRemoveAction(text(), 2, 1, SceneTextAction::LeaveCursor));
    ASSERT_EQ(layoutText(), "abcd");
    // Undoes the removal only, and the title has to return together with the line feed.
    stack().undo();
    ASSERT_EQ(paragraphStyles(), (Styles {{Type::Paragraph, 0}, {Type::Title, 0}}));
    const std::uint16_t other
        = scene->authors().indexOf(crdt::Uuid::fromString("00000000-0000-4000-8000-0000000000ee"));
    // Two characters need two ids, 700 and 701. The insert pushes the title paragraph from
    // position 3 to 5.
    text().crdtDocument().insertText("x\n", 0, {crdt::Id(other, 700), crdt::Id(other, 701)});
    scene->tree().observeId(701);
    ASSERT_EQ(layoutText(), "x\nab\ncd");
    // Now undoes the title. Position 3 is the "b" of "ab" by this time, so an undo by position
    // would miss the paragraph and leave the title at 5.
    stack().undo();
    EXPECT_EQ(paragraphStyles(), (Styles(3, {Type::Paragraph, 0})));
    // Redo has to find the paragraph in the same way, as the third one and not the second.
    stack().redo();
    EXPECT_EQ(paragraphStyles(),
              (Styles {{Type::Paragraph, 0}, {Type::Paragraph, 0}, {Type::Title, 0}}));
}

TEST_F(ParagraphActionTest, LayoutOfTheNewStyle)
{
    type(0, "ab\ncd");
    push(makeRangeFormatAction(text(), 0, 2, scene::CharacterStyle::Bold,
                               SceneTextItem::RangeOperation::Add, SceneTextAction::LeaveCursor));
    // A text cursor reports the format of the character before it, so weightAt(1) gives the weight
    // of character 0.
    const auto weightAt = [this](int position) {
        QTextCursor cursor(text().layoutDocument());
        cursor.setPosition(position);
        return cursor.charFormat().fontWeight();
    };
    ASSERT_EQ(weightAt(1), QFont::Bold);
    // Bold takes the weight the paragraph's style counts as bold, and stays bold.
    push(makeParagraphFormatAction(text(), 0, ParagraphStyle::subheading2(),
                                   SceneTextAction::PlaceCursor, Handling::KeepListIndent));
    // The weight changes from Bold to ExtraBold although the character's bold style itself is
    // untouched, as the map below shows.
    EXPECT_EQ(weightAt(1), QFont::ExtraBold);
    EXPECT_EQ(styleMap(scene::CharacterStyle::Bold), "BB/..");
    stack().undo();
    EXPECT_EQ(weightAt(1), QFont::Bold);
    EXPECT_EQ(styleMap(scene::CharacterStyle::Bold), "BB/..");

    // Level 1 on a checkbox must show as a block indent of 2.
    push(makeParagraphFormatAction(text(), 3, ParagraphStyle::checkboxChecked().withIndentLevel(1),
                                   SceneTextAction::PlaceCursor, Handling::KeepListIndent));
    const QTextBlock list = text().layoutDocument()->findBlock(3);
    // A list item sits one level further in than its level.
    EXPECT_EQ(list.blockFormat().indent(), 2);
    EXPECT_EQ(list.blockFormat().topMargin(), 24);
    push(makeParagraphFormatAction(text(), 3, ParagraphStyle::title(), SceneTextAction::PlaceCursor,
                                   Handling::KeepListIndent));
    // The title replaces the checkbox on the same paragraph, so both the margin and the indent of
    // the list item have to be overwritten, the indent back to 0.
    EXPECT_EQ(text().layoutDocument()->findBlock(3).blockFormat().topMargin(), 88);
    EXPECT_EQ(text().layoutDocument()->findBlock(3).blockFormat().indent(), 0);
}

} // namespace
