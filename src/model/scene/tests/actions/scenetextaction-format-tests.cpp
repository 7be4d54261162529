/*
 * Pushes range formats and links through the undo stack of a small scene and compares the styles
 * the layout shows with a map of one letter per character. A test types its text first, pushes one
 * or more format actions on it, then walks undo and redo several times, since a redone action has
 * to find its text and markers again. Edits by a second author, or made outside the stack, go
 * straight into the replicated document and so leave no undo step. Expected step counts include
 * the typing, which is the first step on a new scene.
 */
#include "actions/scenetextaction-format-test-support.h"

#include "actions/scenetextaction-format.h"

#include "crdt/uuid.h"
#include "scene/actions/scenetextedits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace CharacterStyle = scene::CharacterStyle;
using Op = SceneTextItem::RangeOperation;

// Arguments of one makeRangeFormatAction call; the range runs from position up to, but not
// including, position + length.
struct RangeFormatStep
{
    int position;
    int length;
    CharacterStyle::Type style;
    Op operation;
};

TEST_F(FormatActionTest, RangeFormatTogglesExactlyItsPairs)
{
    struct Row
    {
        std::string name;
        QString text;
        // Pushed first, as earlier steps of the user.
        std::vector<RangeFormatStep> before;
        // The step under test, pushed after those in before; undone and applied are the maps on
        // either side of it.
        RangeFormatStep action;
        // The map shows one style at a time, so a row names the style it wants to look at.
        CharacterStyle::Type shown;
        QString applied;
        QString undone;
    };
    const std::vector<Row> rows {
        {"bold on plain text",
         "abcdefgh",
         {},
         {2, 3, CharacterStyle::Bold, Op::Add},
         CharacterStyle::Bold,
         "..BBB...",
         "........"},
        {"bold over partly bold text",
         "abcdefgh",
         {{2, 2, CharacterStyle::Bold, Op::Add}},
         {0, 6, CharacterStyle::Bold, Op::Add},
         CharacterStyle::Bold,
         "BBBBBB..",
         "..BB...."},
        {"italic cut from the middle of an italic word",
         "abcdefgh",
         {{0, 6, CharacterStyle::Italic, Op::Add}},
         {2, 2, CharacterStyle::Italic, Op::Remove},
         CharacterStyle::Italic,
         "II..II..",
         "IIIIII.."},
        {"bold across a paragraph end",
         "ab\ncd",
         {},
         {1, 3, CharacterStyle::Bold, Op::Add},
         CharacterStyle::Bold,
         ".B/B.",
         "../.."},
        {"removing bold the range does not have",
         "abcd",
         {{0, 1, CharacterStyle::Bold, Op::Add}},
         {2, 2, CharacterStyle::Bold, Op::Remove},
         CharacterStyle::Bold,
         "B...",
         "B..."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new scene for each row, so no undo step or marker of the row before is left on the
        // stack or in the text.
        reset();
        type(0, row.text);
        for (const RangeFormatStep &step : row.before)
            push(makeRangeFormatAction(text(), step.position, step.length, step.style,
                                       step.operation, SceneTextAction::LeaveCursor));
        // The count must go up even in the last row, where bold is removed from "cd" that never
        // had it. A plain range format that changes nothing visible is still a step, unlike the
        // payload actions further down, which are refused.
        const int undoBefore = stack().undoCount();
        push(makeRangeFormatAction(text(), row.action.position, row.action.length, row.action.style,
                                   row.action.operation, SceneTextAction::SelectRange));
        // Never folded into the step before.
        EXPECT_EQ(stack().undoCount(), undoBefore + 1);
        EXPECT_EQ(styleMap(row.shown), row.applied);
        // Rounds after the first go through the ids the remap table recorded.
        for (int round = 0; round < 3; ++round) {
            // Each round undoes and redoes the same step, so ids left stale by one round would
            // show up as a wrong map in the next.
            SCOPED_TRACE(round);
            stack().undo();
            EXPECT_EQ(styleMap(row.shown), row.undone);
            stack().redo();
            EXPECT_EQ(styleMap(row.shown), row.applied);
        }
        // Checked after all rounds, when markers have been added and taken away several times.
        EXPECT_FALSE(text().crdtDocument().validateMarkers());
        // Formatting must leave the characters alone, whatever markers it put between them.
        EXPECT_EQ(plain(), QString(row.text));
    }
}

TEST_F(FormatActionTest, RangeFormatSelectsWhatItToggled)
{
    type(0, "abcdefgh");
    // Behind the last character and outside the range 2 to 5, so a cursor moved by the action
    // would be noticed.
    text().setCursorIndex(8, 0);
    push(makeRangeFormatAction(text(), 2, 3, CharacterStyle::Bold, Op::Add,
                               SceneTextAction::SelectRange));
    // The first application leaves the cursor alone.
    EXPECT_EQ(text().cursorIndex(), 8);
    EXPECT_FALSE(text().selection());
    // Undo selects the range it gave back: start 2, length 3, so the end is 5.
    stack().undo();
    EXPECT_EQ(orderedSelection(), std::make_pair(2, 5));
    // Without this, the selection left by undo would satisfy the check after redo.
    text().clearSelection();
    stack().redo();
    EXPECT_EQ(orderedSelection(), std::make_pair(2, 5));

    // With LeaveCursor neither undo nor redo touches it.
    text().clearSelection();
    // In front of the range 5 to 7, so neither end of it can be mistaken for the cursor's own
    // place.
    text().setCursorIndex(1, 0);
    push(makeRangeFormatAction(text(), 5, 2, CharacterStyle::Italic, Op::Add,
                               SceneTextAction::LeaveCursor));
    stack().undo();
    stack().redo();
    EXPECT_EQ(text().cursorIndex(), 1);
    EXPECT_FALSE(text().selection());
}

TEST_F(FormatActionTest, RangeFormatUndoKeepsOtherAuthorsStyles)
{
    type(0, "abcdefgh");
    push(makeRangeFormatAction(text(), 0, 2, CharacterStyle::Bold, Op::Add,
                               SceneTextAction::LeaveCursor));
    const std::uint16_t other
        = scene->authors().indexOf(crdt::Uuid::fromString("00000000-0000-4000-8000-0000000000dd"));
    // Far above the ids used by the few local edits, so the two authors' ids are clearly apart.
    // The lambda counts up before use: the first id handed out is 5001.
    std::uint64_t counter = 5000;
    // Written directly into the document, so the stack's newest step is still the local bold on
    // the first two characters.
    text().crdtDocument().formatRange(
        5, 2, crdt::TextStyle::Bold, [&] { return crdt::Id(other, ++counter); }, 1);
    // The counter now holds the last id handed out; the scene has to know it so that ids made by
    // the later undo and redo come after it.
    scene->tree().observeId(counter);
    ASSERT_EQ(styleMap(CharacterStyle::Bold), "BB...BB.");
    // Only the pair of markers this action made may go: "BB...BB." becomes ".....BB.".
    stack().undo();
    EXPECT_EQ(styleMap(CharacterStyle::Bold), ".....BB.");
    stack().redo();
    EXPECT_EQ(styleMap(CharacterStyle::Bold), "BB...BB.");
}

TEST_F(FormatActionTest, LinkUndoAndRedo)
{
    type(0, "see here now");
    // Kept in a variable because the test reads the action's marker pair after the push.
    const auto link = makeRangeFormatPayloadAction(
        text(), 4, 4, CharacterStyle::Link, "https://example.org/a", SceneTextAction::SelectRange);
    push(link);
    ASSERT_EQ(stack().undoCount(), 2);
    // "here" takes positions 4 to 7 of "see here now"; position 5, asked for below, lies inside
    // it.
    EXPECT_EQ(styleMap(CharacterStyle::Link), "....LLLL....");
    EXPECT_EQ(text().linkAt(5), "https://example.org/a");
    EXPECT_FALSE(link->pair().isNull());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        text().clearSelection();
        stack().undo();
        EXPECT_EQ(styleMap(CharacterStyle::Link), "............");
        EXPECT_EQ(orderedSelection(), std::make_pair(4, 8));
        text().clearSelection();
        stack().redo();
        EXPECT_EQ(styleMap(CharacterStyle::Link), "....LLLL....");
        EXPECT_EQ(text().linkAt(5), "https://example.org/a");
        EXPECT_EQ(orderedSelection(), std::make_pair(4, 8));
    }
    EXPECT_FALSE(text().crdtDocument().validateMarkers());
}

TEST_F(FormatActionTest, PayloadActionsRefusedWhereTheyWouldDoNothing)
{
    type(0, "see here now");
    // The link that the refused actions run into: characters 4 to 7, and the second step on the
    // stack.
    push(makeRangeFormatPayloadAction(text(), 4, 4, CharacterStyle::Link, "https://example.org",
                                      SceneTextAction::LeaveCursor));
    // The first range, 0 to 5, touches the link only at character 4; the second lies wholly inside
    // it; the removal, 0 to 4, stops right before it. One linked character is enough to refuse a
    // new link.
    const std::vector<std::pair<std::string, SceneActionPtr>> rows {
        {"link over a range with a link on one character",
         makeRangeFormatPayloadAction(text(), 0, 5, CharacterStyle::Link, "https://other.org",
                                      SceneTextAction::LeaveCursor)},
        {"link inside a link",
         makeRangeFormatPayloadAction(text(), 5, 1, CharacterStyle::Link, "https://other.org",
                                      SceneTextAction::LeaveCursor)},
        {"link removal where no character is linked",
         makeRangeFormatPayloadRemoveAction(text(), 0, 4, CharacterStyle::Link)},
    };
    for (const auto &[name, action] : rows) {
        SCOPED_TRACE(name);
        push(action);
        // A refused action leaves no step behind: still the typing and the first link.
        EXPECT_EQ(stack().undoCount(), 2);
        EXPECT_EQ(styleMap(CharacterStyle::Link), "....LLLL....");
        EXPECT_EQ(text().linkAt(5), "https://example.org");
    }
}

TEST_F(FormatActionTest, LinkRemovalBringsBackEveryLink)
{
    type(0, "one two three");
    push(makeRangeFormatPayloadAction(text(), 0, 3, CharacterStyle::Link, "https://one.org",
                                      SceneTextAction::LeaveCursor));
    push(makeRangeFormatPayloadAction(text(), 8, 5, CharacterStyle::Link, "https://three.org",
                                      SceneTextAction::LeaveCursor));
    ASSERT_EQ(styleMap(CharacterStyle::Link), "LLL.....LLLLL");
    // The range 1 to 10 starts inside the first link and ends inside the second, yet both go as a
    // whole.
    const auto removal = makeRangeFormatPayloadRemoveAction(text(), 1, 9, CharacterStyle::Link);
    push(removal);
    ASSERT_EQ(stack().undoCount(), 4);
    EXPECT_EQ(styleMap(CharacterStyle::Link), ".............");
    // One entry per link removed, from which undo can restore two different addresses.
    ASSERT_EQ(removal->removedPayloads().size(), 2u);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        text().clearSelection();
        stack().undo();
        EXPECT_EQ(styleMap(CharacterStyle::Link), "LLL.....LLLLL");
        EXPECT_EQ(text().linkAt(1), "https://one.org");
        EXPECT_EQ(text().linkAt(10), "https://three.org");
        // From the first link's start to the last one's end.
        EXPECT_EQ(orderedSelection(), std::make_pair(0, 13));
        text().clearSelection();
        // Redo selects the full extent of the links too, 0 to 13, not the 1 to 10 the action was
        // made with.
        stack().redo();
        EXPECT_EQ(styleMap(CharacterStyle::Link), ".............");
        EXPECT_EQ(orderedSelection(), std::make_pair(0, 13));
    }
    EXPECT_FALSE(text().crdtDocument().validateMarkers());
}

TEST_F(FormatActionTest, UndoOfALinkSomeoneElseRemoved)
{
    type(0, "see here");
    const auto link = makeRangeFormatPayloadAction(
        text(), 4, 4, CharacterStyle::Link, "https://example.org", SceneTextAction::SelectRange);
    push(link);
    // Takes the markers away behind the action's back, as a merged edit of another author could.
    ASSERT_TRUE(text().crdtDocument().removeFormatMarker(link->pair()));
    // The action was made with SelectRange, so an undo that still acted on its range would select
    // 4 to 8 and lose this cursor.
    text().setCursorIndex(2, 0);
    // With its markers gone, undo has nothing to take away and must leave text, cursor and
    // selection as they are.
    stack().undo();
    EXPECT_EQ(plain(), "see here");
    EXPECT_EQ(styleMap(CharacterStyle::Link), "........");
    EXPECT_EQ(text().cursorIndex(), 2);
    EXPECT_FALSE(text().selection());
}

} // namespace
