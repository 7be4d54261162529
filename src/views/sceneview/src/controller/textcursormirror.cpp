/*
 * Keeps one text cursor record, which apply replaces whole and the guess methods edit in place
 * between reports. apply compares the old record with the new one field by field, emits a signal
 * for each difference, and then gathers the affected input method queries into one notification.
 * The guesses touch only the surrounding text and its offsets and notify the input method alone. A
 * later report that confirms a guess therefore finds those fields equal and raises no query for
 * them again.
 */
#include "sceneview/textcursormirror.h"

#include "texthelpers.h"

#include <algorithm>

namespace {

// The tolerance is relative, so rounding noise in large coordinates does not count as a move,
// while 0 matches only 0.
bool sameCursorPoint(const QPointF &a, const QPointF &b)
{
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y());
}

} // namespace

QVariant TextCursorMirror::textDocumentId() const
{
    const crdt::Id id = m_state.textDocumentId;
    // A counter of 0 marks the absent document, the same test as in hasTextDocument.
    if (id.counter() == 0)
        return {};
    return QVariant::fromValue(id);
}

void TextCursorMirror::apply(const SceneParticipant::TextCursorState &state)
{
    // The whole record is in place before the first signal, so a slot reading any other property
    // gets its new value too, not a mixture.
    const SceneParticipant::TextCursorState old = std::exchange(m_state, state);
    const auto &now = m_state;

    if (old.textDocumentId != now.textDocumentId)
        Q_EMIT textDocumentIdChanged();
    if (old.cursorPoint != now.cursorPoint)
        Q_EMIT textCursorPositionChanged();
    if (old.anchorPoint != now.anchorPoint)
        Q_EMIT textCursorAnchorPositionChanged();
    if (old.anchorIndex != now.anchorIndex)
        Q_EMIT textCursorAnchorIndexChanged();
    if (old.cursorIndex != now.cursorIndex)
        Q_EMIT textCursorIndexChanged();
    if (old.onLastLine != now.onLastLine)
        Q_EMIT textCursorOnLastLineChanged();
    if (old.enterInProgress != now.enterInProgress)
        Q_EMIT textCursorNewlineChanged();
    if (old.cursorVisible != now.cursorVisible)
        Q_EMIT textCursorVisibleChanged();
    if (!(old.paragraphStyle == now.paragraphStyle))
        Q_EMIT textParagraphStyleChanged();
    if (old.characterStyles != now.characterStyles)
        Q_EMIT textStylesChanged();
    if (old.selectionStyles != now.selectionStyles)
        Q_EMIT textSelectionStylesChanged();
    if (old.cursorRect != now.cursorRect)
        Q_EMIT textParagraphBoundsChanged();
    if (old.selectionBounds != now.selectionBounds)
        Q_EMIT textSelectionBoundsChanged();
    if (old.hasSelection != now.hasSelection)
        Q_EMIT hasTextSelectionChanged();
    // The property is a yes or no: going from 1 to 3 pending newlines is silent, from 0 to 1 is
    // not.
    if ((old.pendingNewlines > 0) != (now.pendingNewlines > 0))
        Q_EMIT hasPreliminaryLineBreaksChanged();
    if (old.cursorLineHeight != now.cursorLineHeight)
        Q_EMIT textLineHeightChanged();
    if (old.anchorLineHeight != now.anchorLineHeight)
        Q_EMIT textAnchorLineHeightChanged();

    Qt::InputMethodQueries queries;
    if (!sameCursorPoint(old.cursorPoint, now.cursorPoint)
        || old.cursorLineHeight != now.cursorLineHeight)
        queries |= Qt::ImCursorRectangle;
    if (old.surroundingText != now.surroundingText)
        queries |= Qt::ImSurroundingText | Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor;
    if (old.surroundingCursorOffset != now.surroundingCursorOffset)
        queries |= Qt::ImCursorPosition | Qt::ImAbsolutePosition | Qt::ImTextBeforeCursor
            | Qt::ImTextAfterCursor;
    if (old.surroundingAnchorOffset != now.surroundingAnchorOffset)
        queries |= Qt::ImAnchorPosition;
    // The offsets count from the start of the surrounding text, so the absolute position moves
    // with that start even when they stay: offset 5 goes from 105 to 145 when the start goes from
    // 100 to 140.
    if (old.surroundingTextStart != now.surroundingTextStart)
        queries |= Qt::ImAbsolutePosition;
    // Equal offsets mean an empty selection. If it was empty before and still is, a plain cursor
    // move leaves the selection query out.
    const bool selectedBefore = old.surroundingCursorOffset != old.surroundingAnchorOffset;
    const bool selectedAfter = now.surroundingCursorOffset != now.surroundingAnchorOffset;
    if ((queries & (Qt::ImCursorPosition | Qt::ImSurroundingText | Qt::ImAnchorPosition))
        && (selectedBefore || selectedAfter))
        queries |= Qt::ImCurrentSelection;
    if (!queries)
        return;
    Q_EMIT inputMethodUpdateNeeded(queries);
    // A change of the cursor rectangle or of the text alone moves no position and ends with the
    // signal above.
    if (queries & (Qt::ImCursorPosition | Qt::ImAnchorPosition | Qt::ImAbsolutePosition))
        Q_EMIT textCursorStateChanged();
}

void TextCursorMirror::guessKeyStroke(const QString &text, int key)
{
    // The helper edits m_state itself; an empty answer means the key changed nothing, such as a
    // backspace at the start of the surrounding text.
    const Qt::InputMethodQueries queries
        = scenetext::keyStrokeInSurroundingText(m_state, text, key);
    if (queries)
        Q_EMIT inputMethodUpdateNeeded(queries);
}

void TextCursorMirror::guessReplacement(const QString &text, int replacementStart,
                                        int replacementLength, int relativeCursorPos)
{
    const Qt::InputMethodQueries queries = scenetext::replaceInSurroundingText(
        m_state, text, replacementStart, replacementLength, relativeCursorPos);
    if (queries)
        Q_EMIT inputMethodUpdateNeeded(queries);
}

void TextCursorMirror::guessSelection(int start, int end)
{
    auto &im = m_state;
    const int imStart = im.surroundingTextStart;
    const int imEnd = imStart + static_cast<int>(im.surroundingText.size());
    // A range wholly outside the surrounding text is not guessed. One that touches its edge is:
    // with the text starting at 100, the range 90 to 100 becomes an empty selection at offset 0.
    if (std::max(start, end) < imStart || std::min(start, end) > imEnd)
        return;
    const int length = static_cast<int>(im.surroundingText.size());
    // Page positions become offsets, cut to the known text. With 20 characters from 100 on, 105 to
    // 130 gives anchor 5 and cursor 20; a backwards range keeps its cursor before its anchor.
    const int anchor = std::clamp(start - imStart, 0, length);
    const int cursor = std::clamp(end - imStart, 0, length);
    if (anchor == im.surroundingAnchorOffset && cursor == im.surroundingCursorOffset)
        return;
    im.surroundingAnchorOffset = anchor;
    im.surroundingCursorOffset = cursor;
    Q_EMIT inputMethodUpdateNeeded(Qt::ImCursorPosition | Qt::ImCurrentSelection
                                   | Qt::ImAbsolutePosition | Qt::ImTextBeforeCursor
                                   | Qt::ImTextAfterCursor);
}
