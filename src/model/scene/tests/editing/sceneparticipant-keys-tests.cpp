/*
 * Drives the participant's key handlers and checks the paragraphs, the cursor and the number of
 * undo steps they leave. KeyTest::press() turns a string of key names into handler calls, and the
 * large table runs such strings from a given cursor or selection. Smaller tests cover newlines
 * that are pending below the text, deletion by word moves and a focus that isn't on the text.
 * ImageBlockKeyTest adds an image paragraph to the text and reuses press() on it.
 */
#include "editing/editing-test-support.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextedits.h"
#include "scene/editing/sceneparticipant.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using editingtest::EditingTest;
using Move = SceneTextItem::MoveOperation;

// Calls the handlers directly, without key events, so what is tested is the editing and not how
// keys are mapped to it.
class KeyTest : public EditingTest
{
protected:
    // Space-separated keys: Enter, Backspace, Delete, Tab, Backtab, or "=text" typed.
    void press(const QString &keys)
    {
        // Because the string is split at spaces, text after "=" can't contain one. An unknown name
        // fails the test but the remaining keys still run.
        for (const QString &key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (key == QLatin1String("Enter"))
                participant().handleKeyEnter();
            else if (key == QLatin1String("Backspace"))
                participant().handleKeyDelete(Qt::Key_Backspace);
            else if (key == QLatin1String("Delete"))
                participant().handleKeyDelete(Qt::Key_Delete);
            else if (key == QLatin1String("Tab"))
                participant().indentParagraph();
            else if (key == QLatin1String("Backtab"))
                participant().unindentParagraph();
            else if (key.startsWith(QLatin1Char('=')))
                participant().handleKeyStroke(key.mid(1));
            else
                ADD_FAILURE() << "unknown key " << key.toStdString();
        }
    }
};

// Positions count a paragraph break as one character: in "Paragraph:a", "NumberedList:b" the 2 is
// the start of "b".
struct KeyRow
{
    const char *name;
    QStringList before;
    // anchor == cursor: no selection.
    int anchor;
    // May be smaller than the anchor, for a selection made backwards, as in the row from 7 to 3.
    int cursor;
    QString keys;
    QStringList after;
    // Undo steps the keys left.
    int steps;
};

TEST_F(KeyTest, KeysEditParagraphsByTheListAndStyleRules)
{
    // A few rules behind the rows. Joining keeps the first paragraph's style unless nothing of
    // that paragraph is left: deleting 0 to 4 of "ab", "cdef" removes "ab", the break and "c", so
    // "def" stays a bullet. Backspace at the start of a numbered item first drops the numbering
    // and joins on the second press, as two steps. Tab over 0 to 2 of "ab " counts as the whole
    // paragraph despite the space left out, and indents it; over 0 to 2 of "abc" it replaces the
    // selection with a tab.
    const std::vector<KeyRow> rows = {
        {"enter on an empty indented bullet unindents it",
         {"BulletpointIndented:"},
         0,
         0,
         "Enter",
         {"Bulletpoint:"},
         1},
        {"enter twice on an empty bullet ends the list",
         {"BulletpointIndented:"},
         0,
         0,
         "Enter Enter",
         {"Paragraph:"},
         2},
        {"enter inside a checked item splits it into an unchecked one",
         {"CheckboxChecked:milkbread"},
         4,
         4,
         "Enter",
         {"CheckboxChecked:milk", "CheckboxUnchecked:bread"},
         1},
        {"enter at the end of a title adds a paragraph and no format",
         {"Title:Plan"},
         4,
         4,
         "Enter",
         {"Title:Plan", "Paragraph:"},
         1},
        {"enter inside a body paragraph splits it",
         {"Paragraph:abcd"},
         2,
         2,
         "Enter",
         {"Paragraph:ab", "Paragraph:cd"},
         1},
        {"backspace before a numbered item removes the numbering only",
         {"Paragraph:a", "NumberedList:b"},
         2,
         2,
         "Backspace",
         {"Paragraph:a", "Paragraph:b"},
         1},
        {"a second backspace joins the paragraphs",
         {"Paragraph:a", "NumberedList:b"},
         2,
         2,
         "Backspace Backspace",
         {"Paragraph:ab"},
         2},
        {"backspace into an empty paragraph keeps the joining paragraph's style",
         {"Paragraph:", "Title:x"},
         1,
         1,
         "Backspace",
         {"Title:x"},
         1},
        {"backspace deletes one character",
         {"Paragraph:abc"},
         2,
         2,
         "Backspace",
         {"Paragraph:ac"},
         1},
        {"delete at a paragraph end joins the next one",
         {"Paragraph:a", "Title:b"},
         1,
         1,
         "Delete",
         {"Paragraph:ab"},
         1},
        {"delete at the text end does nothing",
         {"Paragraph:ab"},
         2,
         2,
         "Delete",
         {"Paragraph:ab"},
         0},
        {"tab in a body paragraph types a tab",
         {"Paragraph:ab"},
         1,
         1,
         "Tab",
         {"Paragraph:a\tb"},
         1},
        {"tab over the whole paragraph text indents it",
         {"Paragraph:ab "},
         0,
         2,
         "Tab",
         {"Paragraph@1:ab "},
         1},
        {"tab over part of a paragraph types over it",
         {"Paragraph:abc"},
         0,
         2,
         "Tab",
         {"Paragraph:\tc"},
         1},
        {"tab in a list item indents it",
         {"Bulletpoint:ab"},
         1,
         1,
         "Tab",
         {"BulletpointIndented:ab"},
         1},
        {"shift tab after a tab removes it",
         {"Paragraph:a\tb"},
         2,
         2,
         "Backtab",
         {"Paragraph:ab"},
         1},
        {"shift tab unindents a list item",
         {"BulletpointIndented:ab"},
         1,
         1,
         "Backtab",
         {"Bulletpoint:ab"},
         1},
        {"typing over a selected word is one step",
         {"Paragraph:one two"},
         4,
         7,
         "=x",
         {"Paragraph:one x"},
         1},
        {"backspace over a selection removes it",
         {"Paragraph:one two"},
         7,
         3,
         "Backspace",
         {"Paragraph:one"},
         1},
        {"delete over a selection into a list item gives the rest the item's style",
         {"Title:ab", "Bulletpoint:cdef"},
         4,
         0,
         "Delete",
         {"Bulletpoint:def"},
         1},
        {"enter over a selection replaces it with a paragraph break",
         {"Paragraph:abcd"},
         1,
         3,
         "Enter",
         {"Paragraph:a", "Paragraph:d"},
         1},
    };
    for (const KeyRow &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.name << ": " << row.before.join('|').toStdString() << " [" << row.anchor
                     << "," << row.cursor << "] " << row.keys.toStdString());
        // Sets the fixture up again, as the step count is compared as an absolute number and must
        // not include earlier rows.
        SetUp();
        setParagraphs(row.before);
        // A row without a selection goes through placeCursor(), so setSelection() is never given
        // an empty range here.
        if (row.anchor == row.cursor)
            placeCursor(row.cursor);
        else
            participant().setSelection(row.anchor, row.cursor);
        press(row.keys);
        EXPECT_EQ(paragraphs(), row.after);
        // Has to be read before the loop below undoes the steps. An exact count also catches a key
        // that splits its work over several steps, or one that pushes a step without changing
        // anything.
        EXPECT_EQ(stack().undoCount(), row.steps);
        // Every step undoes to the text it started from.
        while (stack().canUndo())
            stack().undo();
        EXPECT_EQ(paragraphs(), row.before);
    }
}

// Enter here both splits the item and unchecks the new one. Both changes must share a step, or one
// undo would leave the text half restored.
TEST_F(KeyTest, SplittingACheckedItemUndoesInOneStep)
{
    setParagraphs({"CheckboxChecked:milkbread"});
    placeCursor(4);
    press("Enter");
    ASSERT_EQ(stack().undoCount(), 1);
    stack().undo();
    EXPECT_EQ(paragraphs(), QStringList({"CheckboxChecked:milkbread"}));
}

// Pending newlines are kept beside the text and are not part of it: plain() stays "ab" throughout.
// Delete leaves both alone, Backspace takes one away, and neither adds an undo step.
TEST_F(KeyTest, PendingNewlinesGoOneByOneAndPushNothing)
{
    setParagraphs({"Paragraph:ab"});
    participant().focus(text().id, 2, false, true, 2);
    ASSERT_EQ(text().pendingNewlines(), 2);
    press("Delete");
    EXPECT_EQ(text().pendingNewlines(), 2);
    press("Backspace");
    EXPECT_EQ(text().pendingNewlines(), 1);
    EXPECT_EQ(stack().undoCount(), 0);
    EXPECT_EQ(plain(), QStringLiteral("ab"));
}

TEST_F(KeyTest, TypingBelowTheTextCommitsThePendingLinesInTheSameStep)
{
    setParagraphs({"Paragraph:0123456789"});
    // Puts the cursor at the end, 10, with two newlines pending; they become real text when
    // something is typed.
    participant().focus(text().id, 10, false, true, 2);
    press("=x");
    EXPECT_EQ(plain(), QStringLiteral("0123456789\n\nx"));
    // 10 characters, the 2 committed newlines and the typed "x" make 13.
    EXPECT_EQ(cursor(), 13);
    EXPECT_EQ(stack().undoCount(), 1);
    stack().undo();
    EXPECT_EQ(plain(), QStringLiteral("0123456789"));
}

// Position 6 is inside "two", which spans 4 to 7. The moves reach those two ends, and since the
// spaces at 3 and 7 are outside the range, both remain in the result.
TEST_F(KeyTest, DeleteTextRemovesTheRangeOfTwoMoves)
{
    setParagraphs({"Paragraph:one two three"});
    placeCursor(6);
    participant().deleteText(Move::StartOfWord, Move::EndOfWord);
    EXPECT_EQ(plain(), QStringLiteral("one  three"));
}

TEST_F(KeyTest, KeysWithoutFocusDoNothing)
{
    setParagraphs({"Paragraph:ab"});
    // The focus goes to an id other than the text's, so every key below must leave the text and
    // the undo stack as they were.
    participant().focus(crdt::Id(7, 7), 0);
    press("=x Enter Backspace Delete Tab Backtab");
    EXPECT_EQ(plain(), QStringLiteral("ab"));
    EXPECT_EQ(stack().undoCount(), 0);
}

} // namespace

namespace {

// "ab", an image paragraph, "cd": the image at 3, "cd" from 5.
class ImageBlockKeyTest : public KeyTest
{
protected:
    void SetUp() override
    {
        KeyTest::SetUp();
        // The second break, at 3, ends an empty paragraph. The image goes in at 3 and pushes that
        // break to 4, so "cd" starts at 5 and the length is 7.
        insertText(text(), 0, QStringLiteral("ab\n\ncd"));
        text().crdtDocument().insertImage(QUuid::createUuid(), 3, scene->tree().nextId());
        setParagraphType(text(), 3, scene::ParagraphStyle::imageBlock());
        // Drops the steps that building the text may have left, so that the tests count just those
        // of their keys.
        stack().clear();
        // Guards the index the tests depend on: if the image weren't at 3, the cursors at 2 and 5
        // would not be beside it.
        ASSERT_EQ(text().layoutDocument()->characterAt(3), QChar::ObjectReplacementCharacter);
        ASSERT_EQ(
            paragraphs(),
            QStringList({"Paragraph:ab", "ImageBlock:" + QString(QChar::ObjectReplacementCharacter),
                         "Paragraph:cd"}));
    }
};

// Either key has to remove the image together with both breaks around it, which takes the text
// from 7 characters to the 4 of "abcd", in one step.
TEST_F(ImageBlockKeyTest, KeysBesideAnImageParagraphRemoveItWhole)
{
    struct Row
    {
        const char *name;
        int cursor;
        QString key;
    };
    for (const Row &row : {Row {"backspace right after it", 5, "Backspace"},
                           Row {"delete right before it", 2, "Delete"}}) {
        SCOPED_TRACE(row.name);
        // The first row's undo leaves the stack in a used state, so the next row starts from a new
        // set-up.
        SetUp();
        placeCursor(row.cursor);
        press(row.key);
        EXPECT_EQ(paragraphs(), QStringList({"Paragraph:abcd"}));
        EXPECT_EQ(stack().undoCount(), 1);
        stack().undo();
        // 2 + 1 + 1 + 1 + 2: "ab", a break, the image, a break and "cd" are all back.
        EXPECT_EQ(text().length(), 7);
    }
}

// Once "x" is gone its paragraph is empty and must disappear, yet the two images must not end up
// in one paragraph.
TEST_F(ImageBlockKeyTest, RemovingTheTextBetweenTwoImagesKeepsThemApart)
{
    // ab | image | x | image | cd
    insertText(text(), 5, QStringLiteral("x\n\n"));
    // The text put in at 5 has "x" at 5 and breaks at 6 and 7, so 7 is the empty paragraph meant
    // for the second image.
    text().crdtDocument().insertImage(QUuid::createUuid(), 7, scene->tree().nextId());
    setParagraphType(text(), 7, scene::ParagraphStyle::imageBlock());
    stack().clear();
    // Selects the "x" alone; the breaks on either side of it are outside the selection.
    participant().setSelection(5, 6);
    press("Backspace");
    const QString image(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(paragraphs(),
              QStringList(
                  {"Paragraph:ab", "ImageBlock:" + image, "ImageBlock:" + image, "Paragraph:cd"}));
}

} // namespace
