/*
 * Checks the participant's cursor and selection, and the signals it sends to the interface. A
 * small recorder connects to the cursor and content signals after the fixture has prepared its
 * text, so it hears only what the test itself does. The tests then compare the recorded signals,
 * the participant's state and the text's own cursor. Most of them work on one paragraph of ten
 * digits, in which each index equals the digit behind it.
 */
#include "editing/editing-test-support.h"

#include "scene/editing/sceneparticipant.h"

#include <gtest/gtest.h>

namespace {

using editingtest::EditingTest;
using Move = SceneTextItem::MoveOperation;

// What the participant sent, for as long as it lives.
struct Heard
{
    QList<SceneParticipant::TextCursorState> states;
    int contentChanges = 0;
    qsizetype size() const { return states.size(); }
};

// The lambdas share ownership of the record, so it stays valid for as long as the connections
// exist, even if the test drops its own pointer. The connections have no receiver object and
// therefore last until the participant is destroyed.
std::shared_ptr<Heard> listen(SceneParticipant &participant)
{
    auto heard = std::make_shared<Heard>();
    QObject::connect(
        &participant, &SceneParticipant::textCursorStateChanged,
        [heard](const SceneParticipant::TextCursorState &state) { heard->states.append(state); });
    QObject::connect(&participant, &SceneParticipant::documentContentChanged,
                     [heard] { ++heard->contentChanges; });
    return heard;
}

class ParticipantTest : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        setParagraphs({"Paragraph:0123456789"});
        placeCursor(0);
    }
};

// The first focus moves the cursor from 0 to 4 and sends one state. Repeating it leaves the state
// as it was, so the count must stay at one.
TEST_F(ParticipantTest, FocusAnnouncesOnlyChanges)
{
    const auto heard = listen(participant());
    auto &states = *heard;
    participant().focus(text().id, 4);
    EXPECT_EQ(states.size(), 1);
    EXPECT_EQ(participant().cursorState().cursorIndex, 4);
    participant().focus(text().id, 4);
    EXPECT_EQ(states.size(), 1);
    // Forced, the state is recomputed but unchanged, so nothing is sent.
    participant().focus(text().id, 4, false, true);
    EXPECT_EQ(states.size(), 1);
}

// The id belongs to no text here. The participant still sends one state, so listeners learn that
// the cursor is gone: both indexes are -1, there is no active item, and the root text loses its
// own cursor too.
TEST_F(ParticipantTest, FocusOnAnItemThatIsNotTheRootTextEmptiesTheState)
{
    const auto heard = listen(participant());
    participant().focus(crdt::Id(9, 99), 3);
    ASSERT_EQ(heard->size(), 1);
    const SceneParticipant::TextCursorState state = heard->states.front();
    EXPECT_EQ(state.cursorIndex, -1);
    EXPECT_EQ(state.anchorIndex, -1);
    EXPECT_FALSE(participant().activeTextItem());
    EXPECT_EQ(text().cursorIndex(), -1);
}

TEST_F(ParticipantTest, ContentSignalWaitsForTheOutermostScope)
{
    const auto heard = listen(participant());
    // A replacement with a line break is several edits; the interface hears of it once.
    participant().replaceText(QStringLiteral("x\ny"), 0, 0, 3, {});
    EXPECT_EQ(plain(), QStringLiteral("x\ny0123456789"));
    EXPECT_EQ(heard->contentChanges, 1);
    heard->contentChanges = 0;
    // Without a selection this changes only the style for later typing, so no content signal may
    // follow.
    participant().setTextStyle(scene::CharacterStyle::Bold);
    EXPECT_EQ(heard->contentChanges, 0);
}

// Transactions nest, so the first end leaves the outer one open and the replacement of "c" still
// falls inside it. Content signals stay away throughout, even after the outer end, while the
// cursor state is sent then.
TEST_F(ParticipantTest, InputMethodTransactionHoldsBackContentAndSendsTheCursorAtItsEnd)
{
    const auto heard = listen(participant());
    participant().beginInputMethodTransaction();
    participant().beginInputMethodTransaction();
    participant().replaceText(QStringLiteral("ab"), 0, 0, 2, {});
    participant().endInputMethodTransaction();
    participant().replaceText(QStringLiteral("c"), 0, 0, 1, {});
    // Counted just before the outer end, so the growth checked below can come only from closing
    // the transaction.
    const qsizetype statesBefore = heard->size();
    participant().endInputMethodTransaction();
    EXPECT_EQ(heard->contentChanges, 0);
    EXPECT_GT(heard->size(), statesBefore);
    EXPECT_EQ(plain(), QStringLiteral("abc0123456789"));
    EXPECT_EQ(participant().cursorState().cursorIndex, 3);
}

// Positions outside the text are moved to its ends: -5 becomes 0 and 1000 becomes 10, the length
// of the digits.
TEST_F(ParticipantTest, SetSelectionClampsToTheText)
{
    participant().setSelection(-5, 1000);
    EXPECT_EQ(participant().anchorIndex(), 0);
    EXPECT_EQ(participant().cursorIndex(), 10);
    EXPECT_TRUE(participant().cursorState().hasSelection);
    participant().clearSelection();
    EXPECT_FALSE(participant().hasSelection());
    EXPECT_FALSE(text().selection());
}

// Each row gives the range expected from one cursor position. In "one two three", index 5 lies
// inside "two", which spans 4 to 7. In "one two " the cursor stands behind the last space, where
// no word follows, so the word before it is taken, again 4 to 7. In "ab\tcd" index 2 is directly
// before the tab, and the tab alone is the token, 2 to 3.
TEST_F(ParticipantTest, SelectText)
{
    struct Row
    {
        const char *name;
        QString text;
        int cursor;
        SceneParticipant::SelectionMode mode;
        int anchor;
        int end;
    };
    const std::vector<Row> rows = {
        {"word under the cursor", "one two three", 5, SceneParticipant::SelectWord, 4, 7},
        {"word before when the moves give nothing", "one two ", 8, SceneParticipant::SelectWord, 4,
         7},
        {"token before a tab is the tab", "ab\tcd", 2, SceneParticipant::SelectToken, 2, 3},
        {"block", "one two", 2, SceneParticipant::SelectBlock, 0, 7},
        {"all", "one two", 2, SceneParticipant::SelectAll, 0, 7},
        {"a mode out of range selects nothing", "one two", 2,
         static_cast<SceneParticipant::SelectionMode>(9), 2, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ": " << row.text.toStdString() << " at "
                                        << row.cursor << " mode " << row.mode);
        EditingTest::SetUp();
        setParagraphs({QStringLiteral("Paragraph:") + row.text});
        placeCursor(row.cursor);
        participant().selectText(row.mode);
        // Anchor and cursor are put in order first, so a row does not depend on the direction in
        // which the selection was made.
        EXPECT_EQ(std::min(participant().anchorIndex(), participant().cursorIndex()), row.anchor);
        EXPECT_EQ(std::max(participant().anchorIndex(), participant().cursorIndex()), row.end);
    }
}

// A plain move with a selection of 3 to 8 goes to its left or right end, not one character on from
// the cursor. With KeepAnchor the anchor stays at 8 while the cursor steps to 7, which begins a
// new selection.
TEST_F(ParticipantTest, LeftAndRightCollapseASelectionOntoItsEnds)
{
    participant().setSelection(3, 8);
    participant().moveCursor(Move::Left, QTextCursor::MoveAnchor);
    EXPECT_EQ(participant().cursorIndex(), 3);
    EXPECT_FALSE(participant().hasSelection());
    participant().setSelection(3, 8);
    participant().moveCursor(Move::Right, QTextCursor::MoveAnchor);
    EXPECT_EQ(participant().cursorIndex(), 8);
    participant().moveCursor(Move::Left, QTextCursor::KeepAnchor);
    EXPECT_EQ(participant().anchorIndex(), 8);
    EXPECT_EQ(participant().cursorIndex(), 7);
}

TEST_F(ParticipantTest, CursorStateDescribesTheSelection)
{
    participant().setSelection(2, 5);
    const SceneParticipant::TextCursorState &state = participant().cursorState();
    EXPECT_EQ(state.textDocumentId, text().id);
    EXPECT_EQ(state.anchorIndex, 2);
    EXPECT_EQ(state.cursorIndex, 5);
    EXPECT_TRUE(state.hasSelection);
    EXPECT_GT(state.selectionBounds.width(), 0);
    EXPECT_GT(state.cursorLineHeight, 0);
    // The surrounding offsets count from the start of the surrounding text. They equal the cursor
    // and anchor indexes here because the only paragraph starts at 0.
    EXPECT_EQ(state.surroundingText, QStringLiteral("0123456789"));
    EXPECT_EQ(state.surroundingCursorOffset, 5);
    EXPECT_EQ(state.surroundingAnchorOffset, 2);
}

// Passing an empty list does not clear a layer: the record set before is still there. Emptying is
// the job of clearSelectedItems, which also ends the selection edit.
TEST_F(ParticipantTest, SelectedItemRecordsPerLayer)
{
    const crdt::Id layer = scene->layerIdAt(0);
    SceneParticipant::SelectedItemRecord record;
    record.node = layer;
    participant().setSelectedItems(layer, {record});
    participant().setSelectedItems(layer, {});
    ASSERT_EQ(participant().selectedItems().value(layer).size(), 1);
    participant().setSelectionEdit(true);
    participant().clearSelectedItems();
    EXPECT_TRUE(participant().selectedItems().isEmpty());
    EXPECT_FALSE(participant().selectionEdit());
}

} // namespace
