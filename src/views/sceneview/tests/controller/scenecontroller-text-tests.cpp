/*
 * Drives text editing through a SceneController and compares the page text, cursor, styles,
 * signals and undo steps with what the keys should give. Edits are handed over as key actions,
 * input method calls or clipboard content and are carried out later, so a test settles the fixture
 * before it reads the page. Two tests skip the controller and call the scenetext helpers directly
 * on a cursor state, which they edit in place. The helpers at the top build key actions, read the
 * page text and turn short key scripts into key presses.
 */
#include "controller-fixture.h"

#include "testsupport/category-log.h"

#include "controller/texthelpers.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/text/scenetextitem.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using controllertest::ControllerFixture;
using Action = SceneKeyHandlerAction;

SceneKeyHandlerAction keyOf(Action::Type type, const QString &text = {})
{
    SceneKeyHandlerAction action;
    action.type = type;
    action.text = text;
    return action;
}

// Gives an empty string both for a page without a text item and for one with empty text; a test
// that must tell them apart asks hasRootDocument. The callback writes to a local by reference, so
// this relies on onScene having run it before returning.
QString pageText(ControllerFixture &fixture)
{
    QString text;
    fixture.onScene(
        fixture.pageId(),
        [&](Scene &scene) {
            if (scene.rootText())
                text = scene.rootText()->textAt(0, scene.rootText()->length());
        },
        false);
    return text;
}

// A page whose text has the focus.
std::shared_ptr<SceneController> focusedPage(ControllerFixture &fixture)
{
    // The text item has to exist before it can take the focus, and the settle lets both requests
    // finish so that a test starts with a cursor in place.
    auto controller = fixture.controller();
    controller->createRootDocument();
    controller->focusRootDocument();
    fixture.settle();
    return controller;
}

// Hands over the whole string as one key stroke action and bypasses SceneKeyHandler, unlike press,
// which goes through it character by character.
void type(SceneController &controller, const QString &text)
{
    controller.keyAction(keyOf(Action::KeyStroke, text));
}

// Keys as a person presses them, through the page's key handling of this desktop: "^" holds
// Ctrl, "+" Shift ("^+Right"); any other word is typed key by key, "_" as a space.
void press(SceneController &controller, const QString &keys)
{
    SceneKeyHandler handler;
    // A fixed flavor keeps the meaning of the Ctrl combinations the same on whichever desktop the
    // tests run.
    handler.setFlavor(SceneKeyHandler::Windows);
    static const QHash<QString, Qt::Key> named = {
        {QStringLiteral("Left"), Qt::Key_Left},
        {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Home"), Qt::Key_Home},
        {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("Delete"), Qt::Key_Delete},
        {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("Z"), Qt::Key_Z},
        {QStringLiteral("Y"), Qt::Key_Y},
    };
    for (QString key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Qt::KeyboardModifiers modifiers;
        // Strips the prefixes one at a time in any order: "^+Right" yields Ctrl, then Shift, and
        // leaves "Right" for the lookup.
        for (;;) {
            if (key.startsWith(QLatin1Char('^')))
                modifiers |= Qt::ControlModifier;
            else if (key.startsWith(QLatin1Char('+')))
                modifiers |= Qt::ShiftModifier;
            else
                break;
            key.remove(0, 1);
        }
        // The size check keeps single letters typeable: a bare "Z" is typed as text, "^Z" is
        // looked up as a key, and "Home" is a key even without modifiers. A word missing from the
        // table is typed, and its modifiers are dropped.
        if (named.contains(key) && (modifiers != Qt::NoModifier || key.size() > 1)) {
            controller.keyAction(handler.process(named.value(key), modifiers, false, {}),
                                 SceneController::KeyAction_ShowCursor);
            continue;
        }
        // Spaces separate the words of a script, so a space to be typed has to be written as "_".
        for (const QChar c : key)
            controller.keyAction(
                handler.process(Qt::Key_unknown, {}, false, QString(c == u'_' ? u' ' : c)),
                SceneController::KeyAction_ShowCursor);
    }
}

// The keys of a row are sent without settling in between, so each one must act on the result of
// those still queued before it. In the first row Ctrl+Delete turns "one two three" into "two
// three", Ctrl+Shift+Right then selects "two ", and X replaces it, giving "Xthree".
TEST(SceneControllerText, WordKeysWorkFromWhereTheKeyBeforeLeftTheCursor)
{
    struct Row
    {
        const char *name;
        QString keys;
        QString text;
    };
    // In the third row the cursor stands after the "o": the first Ctrl+Delete takes "ne " and the
    // second "two ", leaving "othree". In the last row Ctrl+Right moves past "one ", Ctrl+Delete
    // takes "two " after the cursor and Ctrl+Backspace takes "one " before it.
    const std::vector<Row> rows = {
        {"the word Ctrl+Shift+Right selects after a Ctrl+Delete is typed over",
         "one_two_three Home ^Delete ^+Right X", QStringLiteral("Xthree")},
        {"Ctrl+Delete leaves the cursor before the next word", "one_two_three Home ^Delete X",
         QStringLiteral("Xtwo three")},
        {"Ctrl+Delete inside a word takes its rest and the space after it",
         "one_two_three Home Right ^Delete ^Delete", QStringLiteral("othree")},
        {"Ctrl+Delete at the text's end takes nothing", "one_two ^Delete",
         QStringLiteral("one two")},
        {"Ctrl+Backspace after Ctrl+Delete", "one_two_three Home ^Right ^Delete ^Backspace X",
         QStringLiteral("Xthree")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture per row, so no text or cursor is carried over from the row before.
        ControllerFixture fixture;
        auto controller = focusedPage(fixture);
        press(*controller, row.keys);
        fixture.settle();
        EXPECT_EQ(pageText(fixture), row.text);
    }
}

TEST(SceneControllerText, TypedKeysReachThePageTextInOrder)
{
    ControllerFixture fixture;
    auto controller = focusedPage(fixture);
    QSignalSpy running(controller.get(), &SceneController::keyActionRunningChanged);
    type(*controller, QStringLiteral("Hello"));
    // Read before settling: the running state has to be set within the call that hands over the
    // key.
    EXPECT_TRUE(controller->keyActionRunning());
    type(*controller, QStringLiteral(" world"));
    controller->keyAction(keyOf(Action::Backspace));
    controller->keyAction(keyOf(Action::Enter));
    type(*controller, QStringLiteral("x"));
    fixture.settle();
    EXPECT_FALSE(controller->keyActionRunning());
    // One change to running and one back for the five actions together, not a pair for each
    // action.
    EXPECT_EQ(running.count(), 2);
    EXPECT_EQ(pageText(fixture), QStringLiteral("Hello worl\nx"));
    // "Hello worl" is 10 characters, the line break makes 11 and the "x" 12, so the cursor stands
    // at the very end.
    EXPECT_EQ(controller->textCursor()->textCursorIndex(), 12);
    EXPECT_TRUE(controller->sceneState()->hasRootDocument());
}

// A page whose text never had the cursor, with or without a text item: the first typed or
// committed text starts the page text, and undo takes it all back.
TEST(SceneControllerText, TypingOnAPageWithoutACursorStartsThePageText)
{
    struct Row
    {
        const char *name;
        bool withTextItem;
        bool byInputMethod;
    };
    const std::vector<Row> rows = {
        {"new page, keys", false, false},
        {"new page, input method", false, true},
        {"text item without the cursor, keys", true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControllerFixture fixture;
        auto controller = fixture.controller();
        if (row.withTextItem) {
            controller->createRootDocument();
            fixture.settle();
        }
        // Guards the premise: with a valid document id the text would already have a cursor, and
        // the row would test ordinary typing.
        ASSERT_FALSE(controller->textCursor()->textDocumentId().isValid());
        // Nothing to remove yet: no text item is made for it.
        controller->keyAction(keyOf(Action::Backspace));
        fixture.settle();
        EXPECT_EQ(controller->sceneState()->hasRootDocument(), row.withTextItem);

        // The input method row commits "Hello" without a preedit and the "x" after one. The
        // preedit must give way to the committed text; otherwise the "x" would appear twice.
        if (row.byInputMethod) {
            controller->replaceText(QStringLiteral("Hello"));
            controller->keyAction(keyOf(Action::Enter));
            controller->setPreeditText(QStringLiteral("x"));
            controller->replaceText(QStringLiteral("x"));
        } else {
            type(*controller, QStringLiteral("H"));
            type(*controller, QStringLiteral("ello"));
            controller->keyAction(keyOf(Action::Enter));
            type(*controller, QStringLiteral("x"));
        }
        fixture.settle();
        EXPECT_EQ(pageText(fixture), QStringLiteral("Hello\nx"));
        EXPECT_TRUE(controller->textCursor()->textDocumentId().isValid());
        EXPECT_TRUE(controller->sceneState()->undoAvailable());

        // The number of undo steps differs between rows, so the loop runs until nothing is left to
        // undo. The limit of 20 keeps a state that stays undoable from hanging the test. Settling
        // after each undo lets undoAvailable reflect it before it is read again.
        for (int i = 0; i < 20 && controller->sceneState()->undoAvailable(); ++i) {
            controller->undo();
            fixture.settle();
        }
        EXPECT_EQ(pageText(fixture), QString());
    }
}

// Showing the text and inserting the letter are two undo steps. The first undo takes back only the
// letter and leaves the text visible; the second hides it again.
TEST(SceneControllerText, AKeyStrokeOnHiddenTextShowsItAsAnUndoStepOfItsOwn)
{
    ControllerFixture fixture;
    auto controller = focusedPage(fixture);
    controller->setRootDocumentVisible(false);
    fixture.settle();
    ASSERT_FALSE(controller->sceneState()->isRootDocumentVisible());
    const int before = fixture.undoCount();
    type(*controller, QStringLiteral("a"));
    fixture.settle();
    EXPECT_TRUE(controller->sceneState()->isRootDocumentVisible());
    EXPECT_EQ(fixture.undoCount(), before + 2);
    controller->undo();
    fixture.settle();
    EXPECT_TRUE(pageText(fixture).isEmpty());
    EXPECT_TRUE(controller->sceneState()->isRootDocumentVisible());
    controller->undo();
    fixture.settle();
    EXPECT_FALSE(controller->sceneState()->isRootDocumentVisible());
}

TEST(SceneControllerText, KeyStrokesGuessTheSurroundingTextByGraphemes)
{
    struct Row
    {
        const char *name;
        QString text;
        int cursor;
        int anchor;
        int key;
        QString typed;
        QString expected;
        int expectedCursor;
        // Whether any input method query is reported as changed. Keys that alter nothing, such as
        // Backspace at the start or an empty text, must report none.
        bool announced;
    };
    const QString accented = QStringLiteral("ae\u0301b");
    const std::vector<Row> rows = {
        {"backspace after a combining mark", accented, 3, 3, Qt::Key_Backspace, {}, "ab", 1, true},
        {"delete before a combining mark", accented, 1, 1, Qt::Key_Delete, {}, "ab", 1, true},
        {"backspace at the start", accented, 0, 0, Qt::Key_Backspace, {}, accented, 0, false},
        {"delete at the end", accented, 4, 4, Qt::Key_Delete, {}, accented, 4, false},
        {"backspace over a selection", "abcd", 1, 3, Qt::Key_Backspace, {}, "ad", 1, true},
        {"enter", "ab", 1, 1, Qt::Key_Enter, {}, "a\nb", 2, true},
        {"text replaces the selection", "abcd", 3, 1, Qt::Key_unknown, "XY", "aXYd", 3, true},
        {"empty text", "ab", 1, 1, Qt::Key_unknown, {}, "ab", 1, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SceneParticipant::TextCursorState state;
        state.surroundingText = row.text;
        state.surroundingCursorOffset = row.cursor;
        state.surroundingAnchorOffset = row.anchor;
        const Qt::InputMethodQueries queries
            = scenetext::keyStrokeInSurroundingText(state, row.typed, row.key);
        EXPECT_EQ(state.surroundingText, row.expected);
        EXPECT_EQ(state.surroundingCursorOffset, row.expectedCursor);
        // The anchor ends up on the cursor in every row, so no selection survives a key.
        EXPECT_EQ(state.surroundingAnchorOffset, row.expectedCursor);
        EXPECT_EQ(bool(queries), row.announced);
    }
}

// The start is counted from the cursor and the new cursor from the beginning of the inserted text.
// With the cursor at 5, start -2 and length 2 remove "34", "xy" goes in at 3, and a relative
// cursor of 2 puts the cursor at 5.
TEST(SceneControllerText, ReplacementsGuessTheSurroundingText)
{
    struct Row
    {
        const char *name;
        int cursor;
        int anchor;
        QString text;
        int start;
        int length;
        int relativeCursor;
        QString expected;
        int expectedCursor;
    };
    const std::vector<Row> rows = {
        {"insert at the cursor", 5, 5, "abc", 0, 0, 3, "01234abc56789", 8},
        {"replace the word before", 5, 5, "xy", -2, 2, 2, "012xy56789", 5},
        {"a selection goes first", 2, 6, "Q", 0, 0, 1, "01Q6789", 3},
        {"cursor left before the text", 5, 5, "ab", 0, 0, 0, "01234ab56789", 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SceneParticipant::TextCursorState state;
        state.surroundingText = QStringLiteral("0123456789");
        state.surroundingCursorOffset = row.cursor;
        state.surroundingAnchorOffset = row.anchor;
        const Qt::InputMethodQueries queries = scenetext::replaceInSurroundingText(
            state, row.text, row.start, row.length, row.relativeCursor);
        EXPECT_EQ(state.surroundingText, row.expected);
        EXPECT_EQ(state.surroundingCursorOffset, row.expectedCursor);
        EXPECT_TRUE(queries & Qt::ImSurroundingText);
    }
}

TEST(SceneControllerText, CompositionCommitsAndCursorMovesAskForTheCommitFirst)
{
    ControllerFixture fixture;
    auto controller = focusedPage(fixture);
    QSignalSpy commit(controller.get(), &SceneController::commitInputMethod);
    controller->beginInputMethodTransaction();
    controller->setPreeditText(QStringLiteral("wor"));
    // Replaces the preedit "wor" as a whole; the page ends up with "word" and not with "worword".
    controller->replaceComposeText(QStringLiteral("word"), 4,
                                   SceneParticipant::CommitComposingText);
    controller->endInputMethodTransaction();
    fixture.settle();
    EXPECT_EQ(pageText(fixture), QStringLiteral("word"));
    controller->replaceText(QStringLiteral("s"));
    fixture.settle();
    EXPECT_EQ(pageText(fixture), QStringLiteral("words"));
    // Committing text must not ask the input method to commit again; only the three cursor and
    // selection calls below do, once each.
    EXPECT_EQ(commit.count(), 0);
    controller->moveCursor(SceneController::MoveOperation::Start, SceneController::MoveAnchor);
    controller->setCursorIndex(2);
    controller->selectText(SceneParticipant::SelectAll);
    // Counted before settling, so the requests have to go out during the calls, while the
    // composition can still be committed at the old cursor.
    EXPECT_EQ(commit.count(), 3);
    fixture.settle();
    EXPECT_TRUE(controller->textCursor()->hasTextSelection());
}

TEST(SceneControllerText, ACursorIndexPastTheEndLeavesPendingLineBreaks)
{
    ControllerFixture fixture;
    auto controller = focusedPage(fixture);
    type(*controller, QStringLiteral("abc"));
    fixture.settle();
    // Index 6 lies three past the end of "abc". The cursor stops at 3 and the excess is kept as
    // preliminary line breaks, which an index within the text clears again.
    controller->setCursorIndex(6);
    fixture.settle();
    EXPECT_EQ(controller->textCursor()->textCursorIndex(), 3);
    EXPECT_TRUE(controller->textCursor()->hasPreliminaryLineBreaks());
    controller->setCursorIndex(3);
    fixture.settle();
    EXPECT_FALSE(controller->textCursor()->hasPreliminaryLineBreaks());
}

TEST(SceneControllerText, StylesAndListCycling)
{
    ControllerFixture fixture;
    auto controller = focusedPage(fixture);
    type(*controller, QStringLiteral("Item"));
    fixture.settle();
    controller->keyAction(keyOf(Action::TitleStyle));
    fixture.settle();
    EXPECT_EQ(controller->textCursor()->textParagraphStyle(), scene::ParagraphStyle::title());

    // The bullet key on a bullet paragraph goes one level in each time, then back to 0.
    controller->keyAction(keyOf(Action::BulletpointStyle));
    fixture.settle();
    ASSERT_TRUE(controller->textCursor()->textParagraphStyle().isBulletpoint());
    // The deepest level is asked of the style, so the loop follows a change of the limit. With a
    // limit of 2, the presses would give the levels 1, 2 and 0.
    const int maxLevel = controller->textCursor()->textParagraphStyle().maxIndentLevel();
    for (int level = 1; level <= maxLevel + 1; ++level) {
        controller->keyAction(keyOf(Action::BulletpointStyle));
        fixture.settle();
        EXPECT_EQ(controller->textCursor()->textParagraphStyle().indentLevel(),
                  level % (maxLevel + 1));
    }
    // Another list kind changes the kind.
    controller->keyAction(keyOf(Action::NumberedList));
    fixture.settle();
    EXPECT_TRUE(controller->textCursor()->textParagraphStyle().isNumberedList());

    // Bold is applied to a selection here, and textSelectionStyles is read for that same
    // selection.
    controller->selectText(SceneParticipant::SelectAll);
    controller->keyAction(keyOf(Action::BoldStyle));
    fixture.settle();
    EXPECT_TRUE(
        controller->textCursor()->textSelectionStyles().testFlag(scene::CharacterStyle::Bold));
}

TEST(SceneControllerText, CheckboxesToggleByTheirIndex)
{
    ControllerFixture fixture;
    auto controller = focusedPage(fixture);
    type(*controller, QStringLiteral("todo"));
    controller->setParagraphStyle(scene::ParagraphStyle::checkboxUnchecked());
    fixture.settle();
    // An index of -1 must be ignored. Were it to toggle the checkbox as well, the second call
    // would undo it and the final check would fail.
    controller->toggleCheckboxByIndex(-1);
    controller->toggleCheckboxByIndex(0);
    fixture.settle();
    EXPECT_TRUE(controller->textCursor()->textParagraphStyle().isCheckboxChecked());
}

TEST(SceneControllerText, CutAndPasteCarryTheTextAndReportWhereItWent)
{
    ControllerFixture fixture;
    auto controller = focusedPage(fixture);
    type(*controller, QStringLiteral("one two"));
    fixture.settle();
    QSignalSpy copied(controller.get(), &SceneController::textCopied);
    // Nothing is selected yet, so copying must not announce anything, not even an empty text.
    controller->copySelectedText();
    fixture.settle();
    EXPECT_EQ(copied.count(), 0);

    controller->selectTextRange(4, 7);
    controller->cutSelectedText();
    ASSERT_TRUE(copied.wait(5000));
    fixture.settle();
    const SceneClipboardText content = copied.at(0).at(0).value<SceneClipboardText>();
    EXPECT_EQ(content.text, QStringLiteral("two"));
    // The content also carries the id of the page it was cut from.
    EXPECT_EQ(content.secondText, fixture.pageId());
    EXPECT_EQ(pageText(fixture), QStringLiteral("one "));

    // The paste reports from the worker thread, possibly before a spy's wait would begin:
    // its report is taken on this thread, queued, and waited for as a value.
    std::vector<std::pair<int, qsizetype>> pasted;
    // The receiver lives on this thread, so the queued lambda runs here and the vector needs no
    // lock. Declared after the vector, it is destroyed first, which ends the connection before the
    // vector goes.
    QObject receiver;
    QObject::connect(
        controller.get(), &SceneController::textPasted, &receiver,
        [&pasted](int position, qsizetype length) { pasted.emplace_back(position, length); },
        Qt::QueuedConnection);
    // Taken after the cut, so that the difference counts the paste alone, which must be a single
    // undo step.
    const int before = fixture.undoCount();
    controller->setCursorIndex(0);
    controller->pasteClipboardContent(content);
    ASSERT_TRUE(QTest::qWaitFor([&pasted] { return !pasted.empty(); }, 5000));
    fixture.settle();
    EXPECT_EQ(pasted.at(0).first, 0);
    EXPECT_EQ(pasted.at(0).second, 3);
    EXPECT_EQ(pageText(fixture), QStringLiteral("twoone "));
    EXPECT_EQ(fixture.undoCount(), before + 1);
    EXPECT_TRUE(controller->shouldPasteClipboardContentInTextMode(content));
    EXPECT_FALSE(controller->shouldPasteClipboardContentInTextMode(SceneClipboardText {}));
}

TEST(SceneControllerText, APasteThatOutlivesItsControllerDropsItsSignal)
{
    ControllerFixture fixture;
    auto controller = focusedPage(fixture);
    // The fixture holds controllers too. Without clearing its list, the reset further down would
    // not drop the last reference and the controller would live on.
    fixture.controllers.clear();
    // Another view of the page keeps it loaded.
    auto keeper = fixture.controller();
    QSignalSpy keeperPasted(keeper.get(), &SceneController::textPasted);
    // Hold the worker until the controller is gone.
    std::atomic<bool> release = false;
    fixture.worker->requestThreadCallback([&release] {
        while (!release.load())
            QThread::msleep(1);
    });
    SceneClipboardText content;
    content.text = QStringLiteral("late");
    // Both jobs queue up behind the held callback, so they run only after their controller has
    // been destroyed.
    controller->pasteText(content);
    controller->insertImageAsSceneItem(QImage(8, 8, QImage::Format_ARGB32));
    bool destroyed = false;
    QObject::connect(controller.get(), &QObject::destroyed, [&] { destroyed = true; });
    controller.reset();
    EXPECT_TRUE(destroyed);
    release = true;
    fixture.settle();
    // The image went in after the text.
    EXPECT_TRUE(pageText(fixture).startsWith(QStringLiteral("late")));
    // The other controller shows the same page but did not ask for the paste, so the report must
    // not reach it instead.
    EXPECT_EQ(keeperPasted.count(), 0);
}

TEST(SceneControllerText, TypedPastedAndComposedTextStaysOutOfTheLog)
{
    ControllerFixture fixture;
    auto controller = focusedPage(fixture);
    qztest::CategoryLogCapture log("qz.ui.scenecontroller", true);
    const QString secret = QStringLiteral("hunter2");
    // The same string goes in by key stroke, replacement, preedit, composition and paste, so a
    // debug message quoting the text on any of these ways is caught.
    type(*controller, secret);
    controller->replaceText(secret, 0, 0);
    controller->setPreeditText(secret);
    controller->replaceComposeText(secret, 1, SceneParticipant::CommitComposingText);
    SceneClipboardText content;
    content.text = secret;
    controller->pasteText(content);
    fixture.settle();
    // Without this the loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(log.messages(QtDebugMsg).isEmpty());
    for (const QString &message : log.messages(QtDebugMsg))
        EXPECT_FALSE(message.contains(secret)) << message.toStdString();
}

} // namespace
