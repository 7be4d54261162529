// The page text's cursor, selection and input-method composition. The text changes only on
// the worker, through the scene's participant; operations that move the cursor first ask
// QML to commit its preedit text, so that the commit enters the worker's queue ahead of the
// move. Typed and composed text is never written to the log: only its length is.

#include "sceneview/scenecontroller.h"

#include "scenecontroller-log.h"
#include "textcursormirror.h"
#include "texthelpers.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QTextCharFormat>

#include <cmath>

namespace {

// A bare index of the page text as (index, pending newlines below the end).
std::pair<int, int> splitCursorTarget(const SceneTextItem &text, int target)
{
    const int length = text.length();
    const int pending = std::max(0, target - length);
    return {target - pending, pending};
}

} // namespace

void SceneController::beginInputMethodTransaction()
{
    postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "begin input method transaction");
        scene->participant()->beginInputMethodTransaction();
        return true;
    });
}

void SceneController::endInputMethodTransaction()
{
    postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "end input method transaction");
        scene->participant()->endInputMethodTransaction();
        return true;
    });
}

void SceneController::createRootDocument(std::optional<scene::ParagraphStyle> initalParagraphFormat,
                                         std::optional<qreal> textWidth)
{
    postCallback([initalParagraphFormat, textWidth](Scene *scene) {
        LOG_DEBUG(lcSceneController, "create root document");
        if (scene->rootText())
            return false;
        scene->createRootDocument(textWidth);
        if (initalParagraphFormat && scene->rootText()) {
            LOG_DEBUG(lcSceneController, "Setting intial paragraph type to: {}",
                      static_cast<int>(initalParagraphFormat->type()));
            scene->rootText()->setParagraphType(0, *initalParagraphFormat);
        }
        if (SceneAnchorManager *anchors = scene->anchorManager())
            anchors->activate();
        return false;
    });
}

void SceneController::createRootDocument(const scene::ParagraphStyle &initalParagraphStyle)
{
    createRootDocument(std::optional<scene::ParagraphStyle>(initalParagraphStyle), std::nullopt);
}

void SceneController::createRootDocument(scene::ParagraphStyle::Type initalParagraphStyle)
{
    createRootDocument(scene::ParagraphStyle(initalParagraphStyle));
}

void SceneController::createRootDocument(const scene::ParagraphStyle &initalParagraphStyle,
                                         double textWidth)
{
    createRootDocument(std::optional<scene::ParagraphStyle>(initalParagraphStyle),
                       std::optional<qreal>(textWidth));
}

void SceneController::createRootDocument()
{
    createRootDocument(std::optional<scene::ParagraphStyle>(), std::nullopt);
}

void SceneController::clearRootDocument()
{
    postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "clear root document");
        return scenetext::clearRootText(scene);
    });
}

void SceneController::focusRootDocument(const QPointF &cursorPosition)
{
    const bool composeWord = m_composeWordAtCursorEnabled;
    postCallback([cursorPosition, composeWord](Scene *scene) {
        LOG_DEBUG(lcSceneController, "focus root document, cursorPosition={},{}",
                  cursorPosition.x(), cursorPosition.y());
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        if (!text)
            return false;
        scenetext::showRootText(scene);
        const bool hasPoint = !std::isnan(cursorPosition.x()) && !std::isnan(cursorPosition.y());
        SceneParticipant *participant = scene->participant();
        if (!hasPoint && participant->focusedItem() == text->id)
            return true;
        participant->focusAtPoint(hasPoint ? std::optional<QPointF>(cursorPosition) : std::nullopt,
                                  composeWord);
        return true;
    });
}

void SceneController::focusRootDocument()
{
    focusRootDocument(QPointF(qQNaN(), qQNaN()));
}

void SceneController::clearSelectedText()
{
    postCallback([](Scene *scene) {
        LOG_DEBUG(lcSceneController, "clearSelection");
        scene->participant()->clearSelection();
        return true;
    });
}

void SceneController::selectText(SceneParticipant::SelectionMode mode)
{
    LOG_DEBUG(lcSceneController, "selectText: commit preedit text");
    Q_EMIT commitInputMethod();
    postCallback([mode](Scene *scene) {
        LOG_DEBUG(lcSceneController, "selectText: {}", static_cast<int>(mode));
        scene->participant()->clearSelection();
        scene->participant()->selectText(mode);
        return true;
    });
}

void SceneController::selectTextRange(int start, int end)
{
    postCallback([start, end](Scene *scene) {
        LOG_DEBUG(lcSceneController, "select text range {} {}", start, end);
        scene->participant()->setSelection(start, end);
        return true;
    });
    m_textCursor->guessSelection(start, end);
}

void SceneController::selectTextRange(const QPointF &startPosition, int end)
{
    LOG_DEBUG(lcSceneController, "select text range from: {},{} {}", startPosition.x(),
              startPosition.y(), end);
    postCallback([startPosition, end](Scene *scene) {
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        if (!text)
            return false;
        const int start = text->positionAt(startPosition.x(), startPosition.y(),
                                           SceneTextItem::OverscrollNotAllowed);
        LOG_DEBUG(lcSceneController, "select text range: {} {}", start, end);
        scene->participant()->setSelection(start, end);
        return true;
    });
}

void SceneController::setCursorIndex(int index, MoveMode mode)
{
    LOG_DEBUG(lcSceneController, "setCursorIndex: commit preedit text");
    Q_EMIT commitInputMethod();
    postCallback([index, mode](Scene *scene) {
        LOG_DEBUG(lcSceneController, "set cursor index: {}", index);
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        if (!text)
            return false;
        const auto [at, pending] = splitCursorTarget(*text, index);
        scene->participant()->focus(text->id, at, mode == KeepAnchor, false, pending);
        return true;
    });
}

void SceneController::setCursorPosition(const QPointF &position, MoveMode mode,
                                        AllowOverscroll overscroll)
{
    LOG_DEBUG(lcSceneController, "setCursorPosition: commit preedit text");
    Q_EMIT commitInputMethod();
    postCallback([position, mode, overscroll](Scene *scene) {
        LOG_DEBUG(lcSceneController, "set cursor position: {},{}", position.x(), position.y());
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        if (!text)
            return false;
        // A selection being extended never reaches below the end of the text.
        const auto hitTest = mode == KeepAnchor
            ? SceneTextItem::OverscrollNotAllowed
            : static_cast<SceneTextItem::AllowOverscroll>(overscroll);
        const int target = text->positionAt(position.x(), position.y(), hitTest);
        const auto [at, pending] = splitCursorTarget(*text, target);
        scene->participant()->focus(text->id, at, mode == KeepAnchor, false, pending);
        return true;
    });
}

void SceneController::moveCursor(MoveOperation operation, MoveMode mode)
{
    moveCursorHelper(operation,
                     mode == KeepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor, {});
}

void SceneController::moveCursorHelper(SceneTextItem::MoveOperation operation,
                                       QTextCursor::MoveMode mode, KeyActionFlags flags)
{
    Q_EMIT commitInputMethod();
    const quint64 job = postCallback([operation, mode, flags](Scene *scene) {
        LOG_DEBUG(lcSceneController, "move-cursor: {} {}", static_cast<int>(operation),
                  static_cast<int>(mode));
        scenetext::showRootText(scene);
        SceneParticipant *participant = scene->participant();
        participant->moveCursor(operation, mode);
        if (flags.testFlag(KeyAction_ShowCursor))
            participant->setCursorVisible(true);
        else if (flags.testFlag(KeyAction_HideCursor))
            participant->setCursorVisible(false);
        return participant->cursorState().cursorVisible || mode == QTextCursor::KeepAnchor;
    });
    setPendingKeyActionJob(job);
}

void SceneController::setCursorVisible(bool visible, bool updateScene)
{
    postCallback([visible, updateScene](Scene *scene) {
        LOG_DEBUG(lcSceneController, "setting cursor visible: {}", visible);
        scene->participant()->setCursorVisible(visible);
        return updateScene;
    });
}

void SceneController::deleteText(SceneTextItem::MoveOperation start,
                                 SceneTextItem::MoveOperation end)
{
    postCallback([start, end](Scene *scene) {
        LOG_DEBUG(lcSceneController, "deleteText: {} {}", static_cast<int>(start),
                  static_cast<int>(end));
        scenetext::showRootText(scene);
        scene->participant()->deleteText(start, end);
        return true;
    });
}

void SceneController::replaceText(const QString &text, int replacementStart, int replacementLength,
                                  int relativeCursorPos, SceneParticipant::ReplaceFlags flags)
{
    if (!text.isEmpty())
        focusPageTextForTyping();
    postCallback(
        [text, replacementStart, replacementLength, relativeCursorPos, flags](Scene *scene) {
            LOG_DEBUG(lcSceneController, "replace text, length {} at {} replacing {}", text.size(),
                      replacementStart, replacementLength);
            scene->participant()->replaceText(text, replacementStart, replacementLength,
                                              relativeCursorPos, flags);
            return true;
        });
    m_textCursor->guessReplacement(text, replacementStart, replacementLength, relativeCursorPos);
}

void SceneController::replaceText(const QString &text, int replacementStart, int replacementLength)
{
    replaceText(text, replacementStart, replacementLength, static_cast<int>(text.size()), {});
}

void SceneController::replaceText(const QString &text)
{
    replaceText(text, 0, 0);
}

void SceneController::replaceComposeText(const QString &text, int relativeCursorPos,
                                         SceneParticipant::ComposeState state)
{
    postCallback([text, relativeCursorPos, state](Scene *scene) {
        LOG_DEBUG(lcSceneController, "replace composing text, length {} cursor {}", text.size(),
                  relativeCursorPos);
        scene->participant()->replaceComposeText(text, relativeCursorPos, state);
        return true;
    });
}

void SceneController::replaceComposeText(const QString &text, int relativeCursorPos)
{
    replaceComposeText(text, relativeCursorPos, SceneParticipant::ContinueComposingText);
}

void SceneController::setComposeRange(int start, int length)
{
    postCallback([start, length](Scene *scene) {
        LOG_DEBUG(lcSceneController, "set composing range {} {}", start, length);
        scene->participant()->setComposingRange(start, length);
        return false;
    });
}

void SceneController::clearComposeRange()
{
    setComposeRange(-1, -1);
}

void SceneController::setPreeditText(const QString &text)
{
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = static_cast<int>(text.size());
    range.format = underline;
    setPreeditText(text, {range}, static_cast<int>(text.size()));
}

void SceneController::setPreeditText(const QString &text,
                                     const QList<QTextLayout::FormatRange> &formats,
                                     std::optional<int> cursor)
{
    if (!text.isEmpty())
        focusPageTextForTyping();
    postCallback([text, formats, cursor](Scene *scene) {
        LOG_DEBUG(lcSceneController, "set preedit text, length {}", text.size());
        scene->participant()->replaceComposeText(text, formats, cursor);
        return true;
    });
}
