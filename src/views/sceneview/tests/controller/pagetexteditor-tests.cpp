/*
 * Checks typing, cursor moves and selection in a page's text, both in what the editor shows at
 * once and in what the worker later makes of it. A call on the editor posts work to the scene,
 * whose participant reports the new cursor state to the mirror, while the worker's completions
 * reach the job tracker. Tests therefore settle the fixture before they read the worker's result,
 * and read before settling where the immediate effect is the point.
 */
#include "page-fixture.h"

#include "testsupport/qstring-print.h"

#include "controller/pagetexteditor.h"
#include "controller/scenejobtracker.h"
#include "sceneview/textcursormirror.h"

#include "scene/model/scene.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The page text's editor of a notebook's first page, with the cursor's mirror following the
// participant and the job tracker the worker's completions, as the controller has them.
struct TextEditorFixture : controllertest::PageFixture
{
    TextEditorFixture() : jobs(1000000, nullptr), editor(poster, cursor, jobs)
    {
        // Completions are what let the tracker end a key action, so keyActionRunning() depends on
        // this connection.
        QObject::connect(worker.get(), &DocumentWorker::jobCompleted, &jobs,
                         &SceneJobTracker::jobCompleted);
        onScene(pageId(), [this](Scene &scene) {
            // The mirror lives on the test's thread, so a state signalled on the worker's thread
            // is queued and applied only once the test's thread handles events.
            QObject::connect(scene.participant(), &SceneParticipant::textCursorStateChanged,
                             &cursor, &TextCursorMirror::apply);
        });
    }

    QString pageText()
    {
        // Stays empty when the page has no root text, so an empty result does not tell a missing
        // text from an empty one.
        QString text;
        onScene(
            pageId(),
            [&](Scene &scene) {
                if (scene.rootText())
                    text = scene.rootText()->textAt(0, scene.rootText()->length());
            },
            false);
        return text;
    }

    // The editor is built from the cursor and the tracker, so both must be declared before it.
    TextCursorMirror cursor;
    SceneJobTracker jobs;
    PageTextEditor editor;
};

TEST(PageTextEditor, TextTypedOnAPageWithoutTextStartsItAndIsGuessedAtOnce)
{
    TextEditorFixture fixture;
    ASSERT_FALSE(fixture.cursor.hasTextDocument());
    fixture.editor.replaceText(QStringLiteral("Hi"), 0, 0, 2, {});
    // Before the worker's cursor state arrives, the input method sees the typed text.
    EXPECT_EQ(fixture.cursor.state().surroundingText, QStringLiteral("Hi"));
    // The zeros do not address the start of the text: the mark lands at the cursor, after "Hi",
    // and leaves the cursor at index 3.
    fixture.editor.replaceText(QStringLiteral("!"), 0, 0, 1, {});
    ASSERT_TRUE(fixture.settle());
    EXPECT_TRUE(fixture.cursor.hasTextDocument());
    EXPECT_EQ(fixture.pageText(), QStringLiteral("Hi!"));
    EXPECT_EQ(fixture.cursor.state().cursorIndex, 3);
}

TEST(PageTextEditor, OperationsThatMoveTheCursorAskForThePreeditFirst)
{
    struct Row
    {
        const char *name;
        std::function<void(PageTextEditor &)> call;
        // Whether the call must ask the input method to commit its preedit text. Range selections,
        // replacements and deletions must not ask.
        bool commits;
    };
    const std::vector<Row> rows = {
        {"select all", [](PageTextEditor &e) { e.selectText(SceneParticipant::SelectAll); }, true},
        {"a cursor index", [](PageTextEditor &e) { e.setCursorIndex(1, false); }, true},
        {"a cursor position",
         [](PageTextEditor &e) {
             e.setCursorPosition({0, 0}, false, SceneTextItem::OverscrollNotAllowed);
         },
         true},
        {"a cursor move",
         [](PageTextEditor &e) {
             e.moveCursor(SceneTextItem::MoveOperation::Left, QTextCursor::MoveAnchor, {});
         },
         true},
        {"a range selected", [](PageTextEditor &e) { e.selectTextRange(0, 2); }, false},
        {"a replacement",
         [](PageTextEditor &e) { e.replaceText(QStringLiteral("x"), 0, 0, 1, {}); }, false},
        {"a deletion",
         [](PageTextEditor &e) {
             e.deleteText(SceneTextItem::MoveOperation::NoMove,
                          SceneTextItem::MoveOperation::EndOfLine);
         },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextEditorFixture fixture;
        QSignalSpy commits(&fixture.editor, &PageTextEditor::commitInputMethod);
        row.call(fixture.editor);
        // Read before the fixture settles, so the request has to come from the call itself and not
        // from the worker's answer.
        EXPECT_EQ(commits.count(), row.commits ? 1 : 0);
        // Lets the posted work finish before the row's fixture goes away.
        ASSERT_TRUE(fixture.settle());
    }
}

TEST(PageTextEditor, ACursorMoveRunsAsAKeyActionAndCanShowTheCursor)
{
    TextEditorFixture fixture;
    fixture.editor.replaceText(QStringLiteral("abc"), 0, 0, 3, {});
    // Hidden first, so that the cursor seen after the move can only have been shown by the move.
    fixture.editor.setCursorVisible(false, true);
    ASSERT_TRUE(fixture.settle());
    EXPECT_FALSE(fixture.cursor.state().cursorVisible);
    // Typing "abc" leaves the cursor at 3. One step left with the anchor kept puts it at 2, with
    // "c" selected.
    fixture.editor.moveCursor(SceneTextItem::MoveOperation::Left, QTextCursor::KeepAnchor, true);
    // The action counts as running from the call on, before the worker has handled it.
    EXPECT_TRUE(fixture.jobs.keyActionRunning());
    ASSERT_TRUE(fixture.settle());
    EXPECT_FALSE(fixture.jobs.keyActionRunning());
    EXPECT_TRUE(fixture.cursor.state().cursorVisible);
    EXPECT_TRUE(fixture.cursor.state().hasSelection);
    EXPECT_EQ(fixture.cursor.state().cursorIndex, 2);
}

TEST(PageTextEditor, ACursorIndexPastTheEndBecomesPendingLines)
{
    struct Row
    {
        int index;
        int cursor;
        int pending;
    };
    // For the three characters of "abc", index 3 is still the end of the text, while index 5 stops
    // the cursor at 3 and leaves the other 2 as pending lines. The text itself does not grow.
    const std::vector<Row> rows = {{1, 1, 0}, {3, 3, 0}, {5, 3, 2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.index);
        TextEditorFixture fixture;
        fixture.editor.replaceText(QStringLiteral("abc"), 0, 0, 3, {});
        fixture.editor.setCursorIndex(row.index, false);
        ASSERT_TRUE(fixture.settle());
        EXPECT_EQ(fixture.cursor.state().cursorIndex, row.cursor);
        EXPECT_EQ(fixture.cursor.state().pendingNewlines, row.pending);
        EXPECT_EQ(fixture.pageText(), QStringLiteral("abc"));
    }
}

} // namespace
