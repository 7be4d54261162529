// The text properties, read from the text cursor's mirror.

#include "sceneview/scenecontroller.h"

#include "textcursormirror.h"

QVariant SceneController::textDocumentId() const
{
    // This getter and those below answer from the mirror on the GUI thread and never wait for the
    // worker, so a job that is still queued does not show in them yet.
    return m_textCursor->textDocumentId();
}

const SceneParticipant::TextCursorState &SceneController::textCursorState() const
{
    // The reference shows the mirror's current state, which later updates change. Copy it if you
    // need the same values after control has returned to the event loop.
    return m_textCursor->state();
}

bool SceneController::hasPreliminaryLineBreaks() const
{
    // Two pending newlines and one give the same answer; only zero means none.
    return m_textCursor->state().pendingNewlines > 0;
}

QPointF SceneController::textCursorPosition() const
{
    return m_textCursor->state().cursorPoint;
}

QPointF SceneController::textCursorAnchorPosition() const
{
    return m_textCursor->state().anchorPoint;
}

int SceneController::textCursorIndex() const
{
    return m_textCursor->state().cursorIndex;
}

bool SceneController::isTextCursorOnLastLine() const
{
    return m_textCursor->state().onLastLine;
}

bool SceneController::isTextCursorNewline() const
{
    return m_textCursor->state().enterInProgress;
}

bool SceneController::isTextCursorVisible() const
{
    return m_textCursor->state().cursorVisible;
}

scene::ParagraphStyle SceneController::textParagraphStyle() const
{
    return m_textCursor->state().paragraphStyle;
}

scene::CharacterStyle::Types SceneController::textStyles() const
{
    // These are the state's characterStyles, while textSelectionStyles reads selectionStyles; the
    // two are separate fields and may differ.
    return m_textCursor->state().characterStyles;
}

scene::CharacterStyle::Types SceneController::textSelectionStyles() const
{
    return m_textCursor->state().selectionStyles;
}

QRectF SceneController::textParagraphBounds() const
{
    // The rectangle returned is the state's cursorRect.
    return m_textCursor->state().cursorRect;
}

QRectF SceneController::textSelectionBounds() const
{
    return m_textCursor->state().selectionBounds;
}

bool SceneController::hasTextSelection() const
{
    return m_textCursor->state().hasSelection;
}

int SceneController::textLineHeight() const
{
    return m_textCursor->state().cursorLineHeight;
}

int SceneController::textCursorAnchorIndex() const
{
    return m_textCursor->state().anchorIndex;
}

int SceneController::textAnchorLineHeight() const
{
    return m_textCursor->state().anchorLineHeight;
}
