/*
 * Drives the actions that insert and remove text and inline images, and checks the document, the
 * cursor and the number of undo steps after push, undo and redo. Single typed letters and repeated
 * backspace or delete presses are expected to fold into one step, other edits to stay apart. Undo
 * brings removed characters back under new ids, so many tests go round more than once, and styles,
 * images and highlights have to survive that. Tests with several rows replace the scene and call
 * SetUp() by hand, because the fixture is built only once per test.
 */
#include "text/pagefonts-test-support.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction.h"
#include "scene/model/scene.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/sceneglyphrange.h"
#include "scene/text/scenetextitem.h"

#include "crdt/uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds one scene and wraps the actions as the keys a user would press. It builds the actions
// directly and does not use the fixture of the format tests.
class TextActionTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    // Works on the scene already in place, so a test that wants a new one must replace the member
    // first and then call this.
    void SetUp() override
    {
        // Needed before any push: without an author the stack runs nothing.
        scene->setAuthor(
            QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000a}")), false,
            false);
        scene->createRootDocument();
    }

    // Looked up at each call, because row loops replace the scene; a reference kept from before
    // the replacement would dangle.
    SceneTextItem &text() const { return *scene->rootText(); }
    SceneActionStack &stack() const { return *scene->actionStack(); }
    QString plain() const { return text().crdtDocument().plainText(); }
    int cursor() const { return text().cursorIndex(); }

    void type(int position, const QString &value)
    {
        stack().push(std::make_shared<SceneTextInsertAction>(&text(), position, value));
    }
    void backspace(int cursorPosition)
    {
        // The action takes the index of the character to remove, which for backspace is the one
        // before the cursor: cursor 4 removes character 3.
        stack().push(
            std::make_shared<SceneTextRemoveCharAction>(&text(), cursorPosition - 1, false));
    }
    void del(int cursorPosition)
    {
        // Delete removes the character behind the cursor, which has the cursor's own index.
        stack().push(std::make_shared<SceneTextRemoveCharAction>(&text(), cursorPosition, true));
    }
    // Returns the pushed action so that a test can ask it afterwards what it really removed.
    std::shared_ptr<SceneTextRemoveAction> remove(int position, int length,
                                                  SceneTextAction::CursorMode mode
                                                  = SceneTextAction::PlaceCursor)
    {
        auto action = std::make_shared<SceneTextRemoveAction>(&text(), position, length, mode);
        stack().push(action);
        return action;
    }
    // Positions of the inline images of the text.
    std::vector<int> imagePositions() const
    {
        std::vector<int> positions;
        const crdt::TextDocument &document = text().crdtDocument();
        document.notifyImages(0, document.length(),
                              [&](const QUuid &, int position) { positions.push_back(position); });
        return positions;
    }

    // Present before the first SetUp(), which expects a scene to work on.
    std::unique_ptr<Scene> scene = std::make_unique<Scene>(scene::makeSceneHelpers);
};

TEST_F(TextActionTest, TypingFoldsIntoOneStepPerWord)
{
    struct Row
    {
        std::string name;
        // (position, text) pushed in order; an empty text takes an id from the scene instead,
        // as any other action would.
        std::vector<std::pair<int, QString>> steps;
        // Steps left on the stack after all pushes of the row.
        int actions;
        QString afterOneUndo;
    };
    // A letter joins the step before it when it is a single character, stands right behind the
    // last one and no id was taken in between. A space or line feed still joins but closes the
    // step, so "word x" is "word " and "x". "bc" arrives as two characters at once and starts its
    // own step, as does "c" typed at 0 after "b" at 1.
    const std::vector<Row> rows {
        {"letters", {{0, "a"}, {1, "b"}, {2, "c"}}, 1, ""},
        {"word and its space",
         {{0, "w"}, {1, "o"}, {2, "r"}, {3, "d"}, {4, " "}, {5, "x"}},
         2,
         "word "},
        {"line feed ends a step", {{0, "a"}, {1, "b"}, {2, "\n"}, {3, "c"}}, 2, "ab\n"},
        {"paste is its own step", {{0, "a"}, {1, "bc"}}, 2, "a"},
        {"letter elsewhere", {{0, "a"}, {1, "b"}, {0, "c"}}, 2, "ab"},
        {"id taken in between", {{0, "a"}, {1, ""}, {1, "b"}}, 2, "a"},
        // CR LF is one line feed once cleaned, so it still joins the word before it.
        {"CR LF cleaned before folding", {{0, "a"}, {1, "\r\n"}, {2, "b"}}, 2, "a\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        SetUp();
        for (const auto &[position, value] : row.steps) {
            if (value.isEmpty())
                scene->tree().nextId();
            else
                type(position, value);
        }
        EXPECT_EQ(stack().undoCount(), row.actions);
        stack().undo();
        EXPECT_EQ(plain(), row.afterOneUndo);
    }
}

TEST_F(TextActionTest, InsertedLineBreaksAreLineFeeds)
{
    // U+2029 is the paragraph separator, which Qt's text classes use between blocks.
    for (const QString &input :
         {QStringLiteral("a\r\nb"), QStringLiteral("a\rb"), QStringLiteral("a\u2029b")}) {
        scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        SetUp();
        type(0, input);
        EXPECT_EQ(plain(), "a\nb");
        // One break means two blocks; a CR LF counted twice would give three.
        EXPECT_EQ(text().layoutDocument()->blockCount(), 2);
    }
}

TEST_F(TextActionTest, UndoAndRedoOfTypedWord)
{
    type(0, "x");
    type(1, "a");
    type(2, "b");
    type(3, "c");
    // Guards the rest: the single undo below can only empty the text if the four letters are one
    // step.
    ASSERT_EQ(stack().undoCount(), 1);
    stack().undo();
    EXPECT_EQ(plain(), "");
    // The cursor goes back to where typing began, and after redo to behind the last letter.
    EXPECT_EQ(cursor(), 0);
    stack().redo();
    EXPECT_EQ(plain(), "xabc");
    EXPECT_EQ(cursor(), 4);
    // A second round goes through the ids the first redo recorded.
    stack().undo();
    EXPECT_EQ(plain(), "");
    stack().redo();
    EXPECT_EQ(plain(), "xabc");
    EXPECT_EQ(text().layoutDocument()->toPlainText(), "xabc");
}

TEST_F(TextActionTest, UndoKeepsOtherAuthorsText)
{
    type(0, "abcd");
    const std::uint16_t other
        = scene->authors().indexOf(crdt::Uuid::fromString("00000000-0000-4000-8000-0000000000bb"));
    // Lands between "b" and "c", in the middle of what one local step inserted.
    text().crdtDocument().insertText("XY", 2, {crdt::Id(other, 1000), crdt::Id(other, 1001)});
    // As a merge does, so that later local ids come after the other author's.
    scene->tree().observeId(1001);
    ASSERT_EQ(plain(), "abXYcd");
    // Removes the step's own characters by what they are, not as the stretch 0 to 4, which would
    // have taken "XY" along and left "cd".
    stack().undo();
    EXPECT_EQ(plain(), "XY");
    // The letters have to return on both sides of "XY", not as one block.
    stack().redo();
    EXPECT_EQ(plain(), "abXYcd");
    stack().undo();
    EXPECT_EQ(plain(), "XY");
}

TEST_F(TextActionTest, KeyRepeatsFoldIntoOneRemoval)
{
    struct Row
    {
        std::string name;
        bool forward;
        // Backspace starts behind "z" at 4, delete in front of "x" at 1.
        int startCursor;
        int position;
        // Where the first key press found the cursor: behind the restored letters for backspace,
        // in front of them for delete.
        int cursorAfterUndo;
    };
    const std::vector<Row> rows {
        {"backspace", false, 4, 1, 4},
        {"delete", true, 1, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        SetUp();
        type(0, "-xyz-");
        // Backspace moves left with every press, from 4 to 3 to 2, while delete stays at 1 and the
        // next letter moves up to it.
        for (int i = 0; i < 3; ++i) {
            if (row.forward)
                del(row.startCursor);
            else
                backspace(row.startCursor - i);
        }
        ASSERT_EQ(plain(), "--");
        // The typing and one folded removal, not three.
        ASSERT_EQ(stack().undoCount(), 2);
        stack().undo();
        EXPECT_EQ(plain(), "-xyz-");
        EXPECT_EQ(cursor(), row.cursorAfterUndo);
        stack().redo();
        EXPECT_EQ(plain(), "--");
        EXPECT_EQ(cursor(), 1);
        stack().undo();
        EXPECT_EQ(plain(), "-xyz-");
    }
}

TEST_F(TextActionTest, RemovalRestoresParagraphStyles)
{
    type(0, "ab\nTitle\nc");
    // Set outside the stack, so the only steps are the typing and the removal below.
    text().crdtDocument().setParagraphStyleAt(3, scene::ParagraphStyle::title().textProperties(),
                                              scene->tree().nextId(), 1);
    ASSERT_EQ(text().paragraphStyleAt(3), scene::ParagraphStyle::title());
    // Takes "b", the line feed and "T", so the title paragraph merges into the first one and loses
    // its own start.
    remove(1, 3);
    ASSERT_EQ(plain(), "aitle\nc");
    stack().undo();
    EXPECT_EQ(plain(), "ab\nTitle\nc");
    EXPECT_EQ(text().paragraphStyleAt(3), scene::ParagraphStyle::title());
    stack().redo();
    // The second undo restores characters that the first undo had already re-created, and the
    // style has to come along again.
    stack().undo();
    EXPECT_EQ(text().paragraphStyleAt(3), scene::ParagraphStyle::title());
}

TEST_F(TextActionTest, CursorModes)
{
    type(0, "hello");
    text().setCursorIndex(1, 0);
    remove(1, 3, SceneTextAction::LeaveCursor);
    EXPECT_EQ(cursor(), 1);
    // Before the restored text, where the item's own shifting leaves it alone.
    text().setCursorIndex(0, 0);
    stack().undo();
    EXPECT_EQ(cursor(), 0);
    EXPECT_FALSE(text().selection());

    remove(1, 3, SceneTextAction::SelectRange);
    // The cursor was at 0, so SelectRange does place it at the start of the removal when first
    // applied; the selection comes only with undo.
    EXPECT_EQ(cursor(), 1);
    stack().undo();
    const auto selection = text().selection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(std::min(selection->first, selection->second), 1);
    EXPECT_EQ(std::max(selection->first, selection->second), 4);
    // The cursor sits at the end of the selected range, 1 + 3.
    EXPECT_EQ(cursor(), 4);
}

TEST_F(TextActionTest, InlineImageKeepsOneResource)
{
    type(0, "ab");
    stack().push(std::make_shared<SceneInlineImageInsertAction>(
        &text(), 1, "11111111-2222-4333-8444-555555555555.png", QRect(0, 0, 10, 20)));
    // The image counts as one character between "a" and "b", so the cursor ends up behind it at 2.
    ASSERT_EQ(imagePositions(), std::vector<int> {1});
    const auto table = scene->resourceManager().snapshot();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->images.size(), 1);
    EXPECT_EQ(table->images.begin()->rect.value, QRect(0, 0, 10, 20));
    EXPECT_EQ(cursor(), 2);
    for (int round = 0; round < 2; ++round) {
        stack().undo();
        EXPECT_EQ(plain(), "ab");
        EXPECT_EQ(cursor(), 1);
        stack().redo();
        EXPECT_EQ(imagePositions(), std::vector<int> {1});
        // Redo inserts the image again but must reuse its resource instead of adding a second
        // entry.
        EXPECT_EQ(scene->resourceManager().snapshot()->images.size(), 1);
    }
}

// The removed text holds an image between letters; every undo after the first redo must
// bring the image back as an image, and the letters as letters.
TEST_F(TextActionTest, RepeatedUndoOfRemovalKeepsImagesApart)
{
    type(0, "ab");
    stack().push(std::make_shared<SceneInlineImageInsertAction>(&text(), 1, "x.png"));
    // "b" moved to 2 behind the image, so "c" goes in at 3 and the text is four characters long.
    type(3, "c");
    ASSERT_EQ(text().crdtDocument().length(), 4);
    auto removal = remove(0, 4);
    ASSERT_EQ(text().crdtDocument().length(), 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        stack().undo();
        EXPECT_EQ(text().crdtDocument().length(), 4);
        // An image restored as a letter, or a letter as an image, would change this list while the
        // length stayed 4.
        EXPECT_EQ(imagePositions(), std::vector<int> {1});
        EXPECT_EQ(text().textAt(0, 1), "a");
        EXPECT_EQ(text().textAt(2, 2), "bc");
        stack().redo();
        EXPECT_EQ(text().crdtDocument().length(), 0);
        // Still one range after each redo; ranges piling up from round to round would show here.
        EXPECT_EQ(removal->imageRanges().size(), 1u);
    }
}

TEST_F(TextActionTest, BadActionsAreRefused)
{
    type(0, "abc");
    // The actions can be built with bad arguments; it is the push that refuses them, without a
    // step and without a change to the text.
    const std::vector<std::pair<std::string, SceneActionPtr>> rows {
        {"empty insert", std::make_shared<SceneTextInsertAction>(&text(), 0, "")},
        {"insert before start", std::make_shared<SceneTextInsertAction>(&text(), -1, "x")},
        {"empty removal",
         std::make_shared<SceneTextRemoveAction>(&text(), 0, 0, SceneTextAction::PlaceCursor)},
        {"removal before start",
         std::make_shared<SceneTextRemoveAction>(&text(), -1, 1, SceneTextAction::PlaceCursor)},
    };
    for (const auto &[name, action] : rows) {
        SCOPED_TRACE(name);
        stack().push(action);
        EXPECT_EQ(stack().undoCount(), 1);
        EXPECT_EQ(plain(), "abc");
    }
}

TEST_F(TextActionTest, NothingRunsWithoutAuthor)
{
    // A scene of its own, because the fixture's scene already has an author.
    Scene anonymous {scene::makeSceneHelpers};
    anonymous.createRootDocument();
    anonymous.actionStack()->push(
        std::make_shared<SceneTextInsertAction>(anonymous.rootText().get(), 0, "a"));
    EXPECT_EQ(anonymous.actionStack()->undoCount(), 0);
    EXPECT_EQ(anonymous.rootText()->crdtDocument().length(), 0);
}

TEST_F(TextActionTest, RemovalPastTheEndKeepsWhatWasRemoved)
{
    type(0, "abc");
    auto removal = remove(1, 10);
    EXPECT_EQ(plain(), "a");
    // The action cuts its length from 10 to the 2 characters there were, so undo restores "bc" and
    // nothing more.
    EXPECT_EQ(removal->length(), 2);
    stack().undo();
    EXPECT_EQ(plain(), "abc");
}

// A highlight over text that is removed collapses with it; undo puts the characters back
// under new ids, and the highlight covers them again, as before the removal.
TEST_F(TextActionTest, AHighlightOverRemovedTextComesBackWithUndo)
{
    const struct
    {
        const char *name;
        int start;
        int length;
        int removeAt;
        // In the 17 characters of the text "brave" covers 6 to 10 and "world" 12 to 16. The rows
        // remove exactly the highlight, more than it, or just "av" from within it.
        int removeLength;
    } rows[] = {
        {"the highlighted word", 6, 5, 6, 5},
        {"the word and more around it", 6, 5, 3, 10},
        {"the highlighted end of the text", 12, 5, 12, 5},
        {"all of the text", 6, 5, 0, 17},
        {"part of the word", 6, 5, 8, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        SetUp();
        type(0, QStringLiteral("hello brave world"));
        const QString covered = plain().mid(row.start, row.length);
        // Made from positions alone, with no text and no rectangles; both must be filled in by the
        // time they are checked after undo.
        SceneGlyphRangeItem range(row.start, row.length, QString(), QList<QRectF>(),
                                  ::Line::HighlighterYellow, 0xFF000000u);
        // Ties the highlight to the text's characters before the removal; resolving then has to
        // succeed, or the row has nothing to follow.
        range.bindToText(text());
        ASSERT_TRUE(range.resolveVisualPosition(text(), true));

        remove(row.removeAt, row.removeLength);
        // Less than and not zero, because the last row removes only two of the five characters.
        EXPECT_LT(range.length, row.length);
        stack().undo();
        EXPECT_EQ(plain(), QStringLiteral("hello brave world"));
        EXPECT_EQ(range.start, row.start);
        EXPECT_EQ(range.length, row.length);
        EXPECT_EQ(range.text, covered);
        EXPECT_FALSE(range.rects.isEmpty());

        // The highlight's end is its own again: text typed after it stays outside.
        type(17, QStringLiteral("!"));
        EXPECT_EQ(range.length, row.length);
    }
}

} // namespace
