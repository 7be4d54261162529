/*
 * Covers the edits made on a text item from outside: cleaning of inserted text, style codes, and
 * the functions that build insert and remove actions. The factories only build an action; the
 * fixture's run initializes it and then applies it to the scene. insertText and removeText change
 * the text directly, with no action on the undo stack.
 */
#include "text/pagefonts-test-support.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#ifndef QZ_TEST_QSTRING_PRINTTO
#define QZ_TEST_QSTRING_PRINTTO
// Lets GoogleTest print strings readably. It stands in the global namespace because
// argument-dependent lookup searches there for QString; the macro guards against a second
// definition.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

namespace {

TEST(SceneTextItemEditTest, InsertedTextKeepsOnlyLineFeeds)
{
    struct Row
    {
        const char *name;
        QString text;
        QString cleaned;
    };
    // CR LF counts as one break, but a CR on its own is a break too, so "a\r\r\nb" gives two line
    // feeds.
    const std::vector<Row> rows = {
        {"every kind of line break", QString("a\r\nb\rc") + QChar::ParagraphSeparator + "d",
         "a\nb\nc\nd"},
        {"a lone CR before CR LF", "a\r\r\nb", "a\n\nb"},
        {"byte-order marks", QString("x") + QChar(0xFEFF) + "y" + QChar(0xFFFE) + "z", "xyz"},
        {"line feeds and tabs stay", "a\n\tb", "a\n\tb"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SceneTextItem::cleanedInsertText(row.text), row.cleaned);
    }
}

TEST(SceneTextItemEditTest, StyleCodes)
{
    namespace CharacterStyle = scene::CharacterStyle;
    // Codes 1 to 3 have a style; those outside, such as 4 and -1, fall back to None.
    const std::vector<std::pair<int, CharacterStyle::Type>> rows = {
        {0, CharacterStyle::None}, {1, CharacterStyle::Bold}, {2, CharacterStyle::Italic},
        {3, CharacterStyle::Link}, {4, CharacterStyle::None}, {-1, CharacterStyle::None},
    };
    for (const auto &[code, type] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(toCharacterStyleType(code), type);
        // None stands for several codes, so the way back is checked just for real styles.
        if (type != CharacterStyle::None) {
            EXPECT_EQ(static_cast<int>(toTextStyle(type)), code);
        }
    }
    EXPECT_EQ(toTextStyle(CharacterStyle::None), crdt::TextStyle::None);
}

class TextItemEditTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite lays out any text.
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    void SetUp() override
    {
        scene.setAuthor(QUuid("{00000000-0000-4000-8000-00000000000b}"), false, false);
        scene.createRootDocument();
    }

    // Looks the root text up on each call, so it stays right when SetUp creates the document
    // again; it needs createRootDocument to have run.
    SceneTextItem &text() { return *scene.rootText(); }
    // A failed ASSERT leaves this helper without the redo, but the calling test goes on.
    void run(SceneAction &action)
    {
        ASSERT_TRUE(action.initialize(scene));
        action.redo(scene);
    }

    Scene scene {scene::makeSceneHelpers};
};

TEST_F(TextItemEditTest, InsertActionsTakeBoldAndItalicOnly)
{
    namespace CharacterStyle = scene::CharacterStyle;
    struct Row
    {
        const char *name;
        std::optional<CharacterStyle::Types> styles;
        CharacterStyle::Types inserted;
    };
    // Typed right behind bold text: the flags decide on which side of the bold run's end
    // the text goes.
    const std::vector<Row> rows = {
        {"bold and link", CharacterStyle::Bold | CharacterStyle::Link, CharacterStyle::Bold},
        {"bold", CharacterStyle::Bold, CharacterStyle::Bold},
        {"none", CharacterStyle::None, CharacterStyle::None},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row with an empty root text; otherwise the text of the row before would
        // still be there.
        SetUp();
        insertText(text(), 0, "ab");
        text().crdtDocument().formatRange(
            0, 2, crdt::TextStyle::Bold, [this] { return scene.tree().nextId(); }, 1);
        const auto action = makeInsertAction(text(), 2, "c\r\nd", row.styles);
        EXPECT_EQ(action->text(), "c\nd");
        run(*action);
        EXPECT_EQ(text().layoutDocument()->toPlainText(), "abc\nd");
        // Position 3 reports the style of the "c" before it, the first inserted character.
        EXPECT_EQ(text().characterStyleAt(3), row.inserted);
    }
}

TEST_F(TextItemEditTest, PendingLinesBecomeLineFeedsAtTheCursor)
{
    insertText(text(), 0, "abc");
    EXPECT_EQ(takePendingNewlines(text()), nullptr);
    text().setCursorIndex(3, 3);
    const auto action = takePendingNewlines(text());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), "\n\n\n");
    EXPECT_EQ(action->position(), 3);
    // Taking the lines resets the count at once, before the action has been run, so they can't be
    // inserted twice.
    EXPECT_EQ(text().pendingNewlines(), 0);
}

TEST_F(TextItemEditTest, RemovalActions)
{
    insertText(text(), 0, "abcdef");
    // Two characters from 1 are "bc", which leaves "adef".
    const auto removal = makeRemoveAction(text(), 1, 2, SceneTextAction::LeaveCursor);
    EXPECT_FALSE(removal->forward());
    run(*removal);
    EXPECT_EQ(text().layoutDocument()->toPlainText(), "adef");
    // The direction is stored with the action: false is backspace, true is delete. Without a
    // length, one character is removed.
    const auto backspace = makeRemoveCharAction(text(), 3, false);
    EXPECT_FALSE(backspace->forward());
    EXPECT_EQ(backspace->length(), 1);
    EXPECT_TRUE(makeRemoveCharAction(text(), 0, true, 2)->forward());
}

TEST_F(TextItemEditTest, DirectEditsLeaveNoUndoStep)
{
    insertText(text(), 0, "one two one");
    // Empty text and a zero length are accepted and change nothing.
    insertText(text(), 0, QString());
    removeText(text(), 0, 0);
    EXPECT_EQ(text().layoutDocument()->toPlainText(), "one two one");
    EXPECT_EQ(scene.actionStack()->undoCount(), 0);
    EXPECT_TRUE(text().checkLength());
}

} // namespace
