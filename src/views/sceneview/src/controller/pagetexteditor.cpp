/*
 * Turns calls on the GUI thread into callbacks that the worker runs on the scene, mostly through
 * its participant. The callbacks capture values and never this object, so they read neither its
 * members nor the cursor mirror. Calls that need the page text look it up inside the callback,
 * because it may be created or cleared by work queued earlier. Typing first posts the creation and
 * focus of a page text when the mirror knows of none. Where the GUI thread already has all the
 * numbers, the mirror is also given a guess of the result ahead of the worker.
 */
#include "pagetexteditor.h"

#include "scenecontroller-log.h"
#include "scenejobtracker.h"
#include "sceneposter.h"
#include "sceneview/textcursormirror.h"
#include "texthelpers.h"

#include "scene/actions/scenetextedits.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/model/scene.h"

#include "shared/log.h"

#include <cmath>

namespace {

// A bare index of the page text as (index, pending newlines below the end).
std::pair<int, int> splitCursorTarget(const SceneTextItem &text, int target)
{
    // With a length of 10, target 13 gives (10, 3) and target 7 gives (7, 0). A negative target
    // passes through unchanged with nothing pending.
    const int length = text.length();
    const int pending = std::max(0, target - length);
    return {target - pending, pending};
}

} // namespace

// All three references are kept and must outlive the editor.
PageTextEditor::PageTextEditor(const ScenePoster &poster, TextCursorMirror &cursor,
                               SceneJobTracker &jobs)
    : m_poster(poster), m_cursor(cursor), m_jobs(jobs)
{ }

void PageTextEditor::beginInputMethodTransaction()
{
    // Edits belonging to the transaction have to be posted between this callback and the one from
    // endInputMethodTransaction.
    m_poster.postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "begin input method transaction");
        scene->participant()->beginInputMethodTransaction();
        return true;
    });
}

void PageTextEditor::endInputMethodTransaction()
{
    m_poster.postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "end input method transaction");
        scene->participant()->endInputMethodTransaction();
        return true;
    });
}

void PageTextEditor::createRootDocument(std::optional<scene::ParagraphStyle> initalParagraphFormat,
                                        std::optional<qreal> textWidth)
{
    m_poster.postCallback([initalParagraphFormat, textWidth](Scene *scene) {
        LOG_DEBUG(lcSceneController, "create root document");
        // An existing page text keeps its width and paragraph style, and its anchors are not
        // activated again. This lets focusForTyping post the request repeatedly.
        if (scene->rootText())
            return false;
        scene->createRootDocument(textWidth);
        // The text is looked up again, since the check above found none and only the creation can
        // have supplied it.
        if (initalParagraphFormat && scene->rootText()) {
            LOG_DEBUG(lcSceneController, "Setting intial paragraph type to: {}",
                      static_cast<int>(initalParagraphFormat->type()));
            // Index 0 puts the style on the first paragraph of the new text.
            setParagraphType(*scene->rootText(), 0, *initalParagraphFormat);
        }
        if (SceneAnchorManager *anchors = scene->anchorManager())
            anchors->activate();
        return false;
    });
}

void PageTextEditor::clearRootDocument()
{
    m_poster.postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "clear root document");
        return scenetext::clearRootText(scene);
    });
}

void PageTextEditor::focusRootDocument(const QPointF &cursorPosition)
{
    // Read here on the GUI thread, so switching the setting later does not affect a focus already
    // posted.
    const bool composeWord = m_composeWordAtCursorEnabled;
    m_poster.postCallback([cursorPosition, composeWord](Scene *scene) {
        LOG_DEBUG(lcSceneController, "focus root document, cursorPosition={},{}",
                  cursorPosition.x(), cursorPosition.y());
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        if (!text)
            return false;
        scenetext::showRootText(scene);
        // One NaN coordinate is enough to count as no point: (NaN, 40) is treated like (NaN, NaN).
        const bool hasPoint = !std::isnan(cursorPosition.x()) && !std::isnan(cursorPosition.y());
        SceneParticipant *participant = scene->participant();
        // Focusing again would move the cursor of a text that already has it. With a point the
        // move is wanted, so this shortcut is taken only without one.
        if (!hasPoint && participant->focusedItem() == text->id)
            return true;
        // Without a point the participant chooses the place itself; the NaN values are never
        // passed on as coordinates.
        participant->focusAtPoint(hasPoint ? std::optional<QPointF>(cursorPosition) : std::nullopt,
                                  composeWord);
        return true;
    });
}

void PageTextEditor::clearSelectedText()
{
    m_poster.postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "clearSelection");
        scene->participant()->clearSelection();
        return true;
    });
}

void PageTextEditor::selectText(SceneParticipant::SelectionMode mode)
{
    LOG_DEBUG(lcSceneController, "selectText: commit preedit text");
    // Emitted before the callback is posted, so that preedit text is committed at the old cursor
    // and not into the new selection.
    Q_EMIT commitInputMethod();
    m_poster.postCallback([mode](Scene *scene) {
        LOG_DEBUG(lcSceneController, "selectText: {}", static_cast<int>(mode));
        // The old selection is dropped first, so selectText starts from a state without one.
        scene->participant()->clearSelection();
        scene->participant()->selectText(mode);
        return true;
    });
}

void PageTextEditor::selectTextRange(int start, int end)
{
    m_poster.postCallback([start, end](Scene *scene) {
        LOG_DEBUG(lcSceneController, "select text range {} {}", start, end);
        scene->participant()->setSelection(start, end);
        return true;
    });
    // Both ends are known here, so the mirror can take the selection before the worker has made
    // it.
    m_cursor.guessSelection(start, end);
}

// Unlike the overload with two indices, this one gives the mirror no guess: the start is known
// only after the hit test on the worker.
void PageTextEditor::selectTextRange(const QPointF &startPosition, int end)
{
    LOG_DEBUG(lcSceneController, "select text range from: {},{} {}", startPosition.x(),
              startPosition.y(), end);
    m_poster.postCallback([startPosition, end](Scene *scene) {
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        if (!text)
            return false;
        // The hit test runs in the callback, against the text as it stands after all work queued
        // before it.
        const int start = text->positionAt(startPosition.x(), startPosition.y(),
                                           SceneTextItem::OverscrollNotAllowed);
        LOG_DEBUG(lcSceneController, "select text range: {} {}", start, end);
        scene->participant()->setSelection(start, end);
        return true;
    });
}

void PageTextEditor::setCursorIndex(int index, bool keepAnchor)
{
    LOG_DEBUG(lcSceneController, "setCursorIndex: commit preedit text");
    Q_EMIT commitInputMethod();
    m_poster.postCallback([index, keepAnchor](Scene *scene) {
        LOG_DEBUG(lcSceneController, "set cursor index: {}", index);
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        if (!text)
            return false;
        // An index past the end is no error: the cursor goes to the end and the excess is passed
        // on as pending newlines.
        const auto [at, pending] = splitCursorTarget(*text, index);
        scene->participant()->focus(text->id, at, keepAnchor, false, pending);
        return true;
    });
}

void PageTextEditor::setCursorPosition(const QPointF &position, bool keepAnchor,
                                       SceneTextItem::AllowOverscroll overscroll)
{
    LOG_DEBUG(lcSceneController, "setCursorPosition: commit preedit text");
    Q_EMIT commitInputMethod();
    m_poster.postCallback([position, keepAnchor, overscroll](Scene *scene) {
        LOG_DEBUG(lcSceneController, "set cursor position: {},{}", position.x(), position.y());
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        if (!text)
            return false;
        // A selection being extended never reaches below the end of the text.
        const auto hitTest = keepAnchor ? SceneTextItem::OverscrollNotAllowed : overscroll;
        // When overscroll is allowed, the hit test may answer an index beyond the length, which
        // the split below turns into the end plus pending newlines.
        const int target = text->positionAt(position.x(), position.y(), hitTest);
        const auto [at, pending] = splitCursorTarget(*text, target);
        scene->participant()->focus(text->id, at, keepAnchor, false, pending);
        return true;
    });
}

void PageTextEditor::moveCursor(SceneTextItem::MoveOperation operation, QTextCursor::MoveMode mode,
                                std::optional<bool> showCursor)
{
    Q_EMIT commitInputMethod();
    // The job number is kept for the tracker, which has to know which job carries out the latest
    // key action.
    const quint64 job = m_poster.postCallback([operation, mode, showCursor](Scene *scene) {
        LOG_DEBUG(lcSceneController, "move-cursor: {} {}", static_cast<int>(operation),
                  static_cast<int>(mode));
        scenetext::showRootText(scene);
        SceneParticipant *participant = scene->participant();
        participant->moveCursor(operation, mode);
        if (showCursor)
            participant->setCursorVisible(*showCursor);
        // Read after showCursor has taken effect. A plain move with showCursor false answers false
        // when the cursor ends up hidden, while a move that keeps the anchor answers true even
        // then, because the selection has changed.
        return participant->cursorState().cursorVisible || mode == QTextCursor::KeepAnchor;
    });
    m_jobs.setPendingKeyActionJob(job);
}

void PageTextEditor::setCursorVisible(bool visible, bool updateScene)
{
    m_poster.postCallback([visible, updateScene](Scene *scene) {
        LOG_DEBUG(lcSceneController, "setting cursor visible: {}", visible);
        scene->participant()->setCursorVisible(visible);
        // The caller decides the answer here, so a change of visibility can be posted without
        // asking for an update of the scene.
        return updateScene;
    });
}

void PageTextEditor::deleteText(SceneTextItem::MoveOperation start,
                                SceneTextItem::MoveOperation end)
{
    // Posts no request to create or focus a page text, unlike replaceText and setPreeditText with
    // text to insert.
    m_poster.postCallback([start, end](Scene *scene) {
        LOG_DEBUG(lcSceneController, "deleteText: {} {}", static_cast<int>(start),
                  static_cast<int>(end));
        scenetext::showRootText(scene);
        scene->participant()->deleteText(start, end);
        return true;
    });
}

void PageTextEditor::replaceText(const QString &text, int replacementStart, int replacementLength,
                                 int relativeCursorPos, SceneParticipant::ReplaceFlags flags)
{
    // The focus is posted first, so the participant has a cursor by the time the replacement runs.
    // An empty text only removes something and must not start a page text on a page without one.
    if (!text.isEmpty())
        focusForTyping();
    m_poster.postCallback(
        [text, replacementStart, replacementLength, relativeCursorPos, flags](Scene *scene) {
            LOG_DEBUG(lcSceneController, "replace text, length {} at {} replacing {}", text.size(),
                      replacementStart, replacementLength);
            scene->participant()->replaceText(text, replacementStart, replacementLength,
                                              relativeCursorPos, flags);
            return true;
        });
    // Takes the same arguments as the posted edit, so that the mirror's surrounding text agrees
    // with what the worker is asked to do. A change to one call has to be made in the other.
    m_cursor.guessReplacement(text, replacementStart, replacementLength, relativeCursorPos);
}

void PageTextEditor::replaceComposeText(const QString &text, int relativeCursorPos,
                                        SceneParticipant::ComposeState state)
{
    // Does not call focusForTyping: a caller that may be the first to type on a page has to do so
    // beforehand.
    m_poster.postCallback([text, relativeCursorPos, state](Scene *scene) {
        LOG_DEBUG(lcSceneController, "replace composing text, length {} cursor {}", text.size(),
                  relativeCursorPos);
        scene->participant()->replaceComposeText(text, relativeCursorPos, state);
        return true;
    });
}

void PageTextEditor::setComposeRange(int start, int length)
{
    m_poster.postCallback([start, length](Scene *scene) {
        LOG_DEBUG(lcSceneController, "set composing range {} {}", start, length);
        scene->participant()->setComposingRange(start, length);
        return false;
    });
}

void PageTextEditor::setPreeditText(const QString &text,
                                    const QList<QTextLayout::FormatRange> &formats,
                                    std::optional<int> cursor)
{
    // Empty text clears the composition, which needs no page text to be created.
    if (!text.isEmpty())
        focusForTyping();
    // Text, formats and cursor travel in one callback, so the worker never shows new text with the
    // formats or cursor of the previous one.
    m_poster.postCallback([text, formats, cursor](Scene *scene) {
        LOG_DEBUG(lcSceneController, "set preedit text, length {}", text.size());
        scene->participant()->replaceComposeText(text, formats, cursor);
        return true;
    });
}

// The participant edits only text that has its cursor, and a page shown for the first time
// has none (a new notebook page has no text item at all): the first typed text starts the
// page text where new text goes, below what the page holds. Until the worker's cursor state
// arrives, further keys post the same request again; it then finds the focus and does
// nothing.
void PageTextEditor::focusForTyping()
{
    // The mirror may lag behind the worker, so this test can let through requests that are no
    // longer needed; the callbacks check the scene itself.
    if (m_cursor.hasTextDocument())
        return;
    // Has to be posted before the focus, whose callback gives up when the scene has no page text.
    createRootDocument(std::nullopt, std::nullopt);
    focusRootDocument(QPointF(qQNaN(), qQNaN()));
}
