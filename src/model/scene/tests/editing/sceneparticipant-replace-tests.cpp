/*
 * Checks replacing text relative to the cursor, as an input method does, both directly and while a
 * word is being composed. The tests look at the resulting text, the cursor, the compose range and
 * the undo steps, and one opens the recorded action to see which characters were touched. A
 * replacement also follows the rules of typing: a line break acts like Enter, and a space after a
 * marker starts a list. The last test covers the word and sentence boundaries reported for a
 * cursor.
 */
#include "editing/editing-test-support.h"

#include "scene/actions/sceneaction.h"
#include "scene/actions/scenetextaction.h"
#include "scene/editing/sceneparticipant.h"

#include <gtest/gtest.h>

namespace {

using editingtest::EditingTest;
using Move = SceneTextItem::MoveOperation;
using Flags = SceneParticipant::ReplaceFlags;

class ReplaceTest : public EditingTest
{ };

TEST_F(ReplaceTest, OnlyTheDifferingMiddleIsRemovedAndInserted)
{
    setParagraphs({"Paragraph:say hello now"});
    placeCursor(9);
    // "hello" becomes "help": the shared "hel" stays, "lo" goes, "p" comes.
    participant().replaceText(QStringLiteral("help"), -5, 5, 4, {});
    EXPECT_EQ(plain(), QStringLiteral("say help now"));
    EXPECT_EQ(cursor(), 8);
    ASSERT_EQ(stack().undoCount(), 1);
    const auto *macro = dynamic_cast<const SceneMacroAction *>(stack().lastAction().get());
    ASSERT_TRUE(macro);
    // The removal comes first in the macro and the insertion second, so the inserted "p" lands
    // where "lo" was.
    const auto *removal = dynamic_cast<const SceneTextRemoveAction *>(macro->actions()[0].get());
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->position(), 7);
    EXPECT_EQ(removal->length(), 2);
    const auto *insertion = dynamic_cast<const SceneTextInsertAction *>(macro->actions()[1].get());
    ASSERT_TRUE(insertion);
    EXPECT_EQ(insertion->text(), QStringLiteral("p"));
    stack().undo();
    EXPECT_EQ(plain(), QStringLiteral("say hello now"));
}

TEST_F(ReplaceTest, ALineBreakInAReplacementIsEnter)
{
    setParagraphs({"Bulletpoint:"});
    placeCursor(0);
    participant().replaceText(QStringLiteral("a\nb"), 0, 0, 3, {});
    EXPECT_EQ(paragraphs(), QStringList({"Bulletpoint:a", "Bulletpoint:b"}));
    // Three characters lie before the cursor: "a", the paragraph break and "b". The second
    // paragraph is a bullet too, because Enter in a list item continues the list.
    EXPECT_EQ(cursor(), 3);
    EXPECT_EQ(stack().undoCount(), 1);
    stack().undo();
    EXPECT_EQ(paragraphs(), QStringList({"Bulletpoint:"}));
}

// The first replace appends " a" to "xy", and the second swaps that "a" for "bc". The two cursor
// moves end where they began, so both rows give the same text and differ only in their undo steps:
// merged into one, or kept as two because the cursor moved.
TEST_F(ReplaceTest, MergeWithSubsequentReplaceJoinsTheNextReplaceUntilTheCursorMoves)
{
    struct Row
    {
        const char *name;
        bool moveBetween;
        int steps;
    };
    for (const Row row : {Row {"joined", false, 1}, Row {"a cursor move separates", true, 2}}) {
        SCOPED_TRACE(row.name);
        EditingTest::SetUp();
        setParagraphs({"Paragraph:xy"});
        placeCursor(2);
        participant().replaceText(QStringLiteral(" a"), 0, 0, 2,
                                  SceneParticipant::MergeWithSubsequentReplace);
        if (row.moveBetween) {
            participant().moveCursor(Move::Left, QTextCursor::MoveAnchor);
            participant().moveCursor(Move::Right, QTextCursor::MoveAnchor);
        }
        participant().replaceText(QStringLiteral("bc"), -1, 1, 2, {});
        EXPECT_EQ(plain(), QStringLiteral("xy bc"));
        EXPECT_EQ(stack().undoCount(), row.steps);
    }
}

// Each call passes the whole composed word, not just its new letter, and the compose range must
// cover all of it: start 3 and length 2 for "ca", then length 3 for "cat". Committing ends the
// range, which reads as start -1, and leaves the cursor at 3 + 4 = 7.
TEST_F(ReplaceTest, CompositionKeepsTheWholeNewTextAsComposeRange)
{
    setParagraphs({"Paragraph:go "});
    placeCursor(3);
    participant().replaceComposeText(QStringLiteral("ca"), 2,
                                     SceneParticipant::ContinueComposingText);
    EXPECT_EQ(text().composeStart(), 3);
    EXPECT_EQ(text().composeLength(), 2);
    participant().replaceComposeText(QStringLiteral("cat"), 3,
                                     SceneParticipant::ContinueComposingText);
    EXPECT_EQ(plain(), QStringLiteral("go cat"));
    EXPECT_EQ(text().composeStart(), 3);
    EXPECT_EQ(text().composeLength(), 3);
    participant().replaceComposeText(QStringLiteral("cats"), 4,
                                     SceneParticipant::CommitComposingText);
    EXPECT_EQ(plain(), QStringLiteral("go cats"));
    EXPECT_EQ(text().composeStart(), -1);
    EXPECT_EQ(cursor(), 7);
    // Each replace is a step of its own unless it asks to merge; the typing of the
    // composed characters may still fold them through the insertions' own merging.
    EXPECT_LE(stack().undoCount(), 3);
    // The number of steps is not fixed here, so the loop undoes them all and checks that the
    // composition leaves nothing behind.
    while (stack().canUndo())
        stack().undo();
    EXPECT_EQ(plain(), QStringLiteral("go "));
}

TEST_F(ReplaceTest, AReplacedSpaceAfterAMarkerStartsAList)
{
    setParagraphs({"Paragraph:*"});
    placeCursor(1);
    // The space comes through replaceText instead of a key stroke and has to trigger the same list
    // formatting.
    participant().replaceText(QStringLiteral(" "), 0, 0, 1, {});
    EXPECT_EQ(paragraphs(), QStringList({"Bulletpoint:"}));
}

TEST_F(ReplaceTest, TextBoundariesAtCursor)
{
    using B = SceneParticipant::TextBoundaries;
    struct Row
    {
        const char *name;
        QString text;
        int cursor;
        B expected;
    };
    // A sentence start counts as a word start as well, so the paragraph start and the place after
    // ". " expect both flags. Index 13 is the end of "Hello there. ", behind the trailing space;
    // without that space, as at index 5 of "Hello there", no boundary is reported.
    const B both(SceneParticipant::WordStart | SceneParticipant::SentenceStart);
    const std::vector<Row> rows = {
        {"paragraph start", "Hello there", 0, both},
        {"after a sentence", "Hello there. ", 13, both},
        {"after a word and a space", "Hello there", 6, B(SceneParticipant::WordStart)},
        {"inside a word", "Hello there", 3, B()},
        {"at the end of a word", "Hello there", 5, B()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.name << ": '" << row.text.toStdString() << "' at " << row.cursor);
        EditingTest::SetUp();
        setParagraphs({QStringLiteral("Paragraph:") + row.text});
        placeCursor(row.cursor);
        EXPECT_EQ(participant().textBoundariesAtCursor(), row.expected);
    }
}

} // namespace
