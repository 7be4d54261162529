// The page text's cursor, selection and input-method composition, forwarded to the page
// text's editor; the overloads QML calls resolve here to its one form of each.

#include "sceneview/scenecontroller.h"

#include "pagetexteditor.h"

#include <QTextCharFormat>

void SceneController::beginInputMethodTransaction()
{
    m_textEditor->beginInputMethodTransaction();
}

void SceneController::endInputMethodTransaction()
{
    m_textEditor->endInputMethodTransaction();
}

bool SceneController::composeWordAtCursorEnabled() const
{
    return m_textEditor->composeWordAtCursorEnabled();
}

void SceneController::setComposeWordAtCursorEnabled(bool enabled)
{
    m_textEditor->setComposeWordAtCursorEnabled(enabled);
}

// The other overloads end here, where an empty optional means that the caller gave no style or no
// width. The style is taken by value and moved on; the width is a plain number and is copied.
void SceneController::createRootDocument(std::optional<scene::ParagraphStyle> initalParagraphFormat,
                                         std::optional<qreal> textWidth)
{
    m_textEditor->createRootDocument(std::move(initalParagraphFormat), textWidth);
}

void SceneController::createRootDocument(const scene::ParagraphStyle &initalParagraphStyle)
{
    // Without a width the second argument is std::nullopt, not 0, so the editor can tell a missing
    // width from a width of zero.
    createRootDocument(std::optional<scene::ParagraphStyle>(initalParagraphStyle), std::nullopt);
}

void SceneController::createRootDocument(scene::ParagraphStyle::Type initalParagraphStyle)
{
    createRootDocument(scene::ParagraphStyle(initalParagraphStyle));
}

void SceneController::createRootDocument(const scene::ParagraphStyle &initalParagraphStyle,
                                         double textWidth)
{
    // Both arguments are wrapped explicitly to choose the overload that takes two optionals.
    // Passed as they are, a ParagraphStyle and a double would match this very overload best, and
    // it would call itself without end.
    createRootDocument(std::optional<scene::ParagraphStyle>(initalParagraphStyle),
                       std::optional<qreal>(textWidth));
}

void SceneController::createRootDocument()
{
    createRootDocument(std::optional<scene::ParagraphStyle>(), std::nullopt);
}

void SceneController::clearRootDocument()
{
    m_textEditor->clearRootDocument();
}

void SceneController::focusRootDocument(const QPointF &cursorPosition)
{
    m_textEditor->focusRootDocument(cursorPosition);
}

void SceneController::focusRootDocument()
{
    // Two NaN coordinates stand for "no position given". A point such as (0, 0) could be a real
    // place in the scene. NaN compares unequal even to itself, so this marker has to be tested
    // with qIsNaN, not by comparing points.
    focusRootDocument(QPointF(qQNaN(), qQNaN()));
}

void SceneController::clearSelectedText()
{
    m_textEditor->clearSelectedText();
}

void SceneController::selectText(SceneParticipant::SelectionMode mode)
{
    m_textEditor->selectText(mode);
}

void SceneController::selectTextRange(int start, int end)
{
    m_textEditor->selectTextRange(start, end);
}

void SceneController::selectTextRange(const QPointF &startPosition, int end)
{
    m_textEditor->selectTextRange(startPosition, end);
}

void SceneController::setCursorIndex(int index, MoveMode mode)
{
    // The editor takes a bool: true for KeepAnchor, which leaves the anchor where it is so that
    // the selection stretches to the new index; any other mode gives false.
    m_textEditor->setCursorIndex(index, mode == KeepAnchor);
}

void SceneController::setCursorPosition(const QPointF &position, MoveMode mode,
                                        AllowOverscroll overscroll)
{
    // The cast carries over the bare number, so both AllowOverscroll enums must give the same
    // values to the same meanings. Reordering one of them alone would still compile and change the
    // behaviour.
    m_textEditor->setCursorPosition(position, mode == KeepAnchor,
                                    static_cast<SceneTextItem::AllowOverscroll>(overscroll));
}

void SceneController::moveCursor(MoveOperation operation, MoveMode mode)
{
    // Empty flags leave the cursor's visibility unstated; see moveCursorHelper.
    moveCursorHelper(operation,
                     mode == KeepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor, {});
}

void SceneController::moveCursorHelper(SceneTextItem::MoveOperation operation,
                                       QTextCursor::MoveMode mode, KeyActionFlags flags)
{
    // Three outcomes: true shows the cursor, false hides it, and an empty optional passes on no
    // wish at all. With both flags set, showing wins because it is tested first.
    std::optional<bool> showCursor;
    if (flags.testFlag(KeyAction_ShowCursor))
        showCursor = true;
    else if (flags.testFlag(KeyAction_HideCursor))
        showCursor = false;
    m_textEditor->moveCursor(operation, mode, showCursor);
}

void SceneController::setCursorVisible(bool visible, bool updateScene)
{
    m_textEditor->setCursorVisible(visible, updateScene);
}

void SceneController::deleteText(SceneTextItem::MoveOperation start,
                                 SceneTextItem::MoveOperation end)
{
    m_textEditor->deleteText(start, end);
}

void SceneController::replaceText(const QString &text, int replacementStart, int replacementLength,
                                  int relativeCursorPos, SceneParticipant::ReplaceFlags flags)
{
    m_textEditor->replaceText(text, replacementStart, replacementLength, relativeCursorPos, flags);
}

void SceneController::replaceText(const QString &text, int replacementStart, int replacementLength)
{
    // The relative cursor position is the length of the new text, 3 for "abc". size() counts
    // UTF-16 units, so a character outside the basic plane counts as two.
    replaceText(text, replacementStart, replacementLength, static_cast<int>(text.size()), {});
}

void SceneController::replaceText(const QString &text)
{
    // Start 0 with length 0 names an empty range, so no existing text is marked for replacement.
    replaceText(text, 0, 0);
}

void SceneController::replaceComposeText(const QString &text, int relativeCursorPos,
                                         SceneParticipant::ComposeState state)
{
    m_textEditor->replaceComposeText(text, relativeCursorPos, state);
}

void SceneController::replaceComposeText(const QString &text, int relativeCursorPos)
{
    replaceComposeText(text, relativeCursorPos, SceneParticipant::ContinueComposingText);
}

void SceneController::setComposeRange(int start, int length)
{
    m_textEditor->setComposeRange(start, length);
}

// Underlines the whole preedit text with a single format range and puts the cursor at its end:
// "abc" gives start 0, length 3 and cursor 3. Callers with their own formats use the overload
// below.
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
    m_textEditor->setPreeditText(text, formats, cursor);
}
