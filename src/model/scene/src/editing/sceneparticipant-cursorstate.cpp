/*
 * Collects what listeners need to know about the text cursor into one state and announces it when
 * it differs from the last one. updateCursorState reads geometry, styles and surrounding text from
 * the item, then compares through operator==. The comparison therefore decides whether a change is
 * stored and signalled.
 */
#include "scene/editing/sceneparticipant.h"

#include "scene/text/scenetextitem.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

// A field added to the state needs a term here if a change in that field alone must reach
// listeners.
bool SceneParticipant::TextCursorState::operator==(const TextCursorState &other) const
{
    // Qt compares points and rectangles fuzzily.
    return cursorPoint == other.cursorPoint && anchorPoint == other.anchorPoint
        && cursorRect == other.cursorRect && selectionBounds == other.selectionBounds
        && textDocumentId == other.textDocumentId && cursorIndex == other.cursorIndex
        && anchorIndex == other.anchorIndex && onLastLine == other.onLastLine
        && enterInProgress == other.enterInProgress && hasSelection == other.hasSelection
        && cursorVisible == other.cursorVisible && paragraphStyle == other.paragraphStyle
        && characterStyles == other.characterStyles && selectionStyles == other.selectionStyles
        && cursorLineHeight == other.cursorLineHeight && anchorLineHeight == other.anchorLineHeight
        && surroundingText == other.surroundingText
        && surroundingCursorOffset == other.surroundingCursorOffset
        && surroundingAnchorOffset == other.surroundingAnchorOffset
        && linkTarget == other.linkTarget;
}

namespace {

// An image paragraph is as tall as its line; text lines are as tall as their font.
int participantLineHeight(SceneTextItem &item, int index,
                          const SceneTextItem::LineGeometry &geometry)
{
    const scene::ParagraphStyle style = item.paragraphStyleAt(index);
    // Rounded up, so an ascent of 120.2 and a descent of 0.5 give 121.
    if (style.isImageBlock())
        return static_cast<int>(std::ceil(geometry.ascent + geometry.descent));
    return item.fontPixelSize(style);
}

} // namespace

void SceneParticipant::updateCursorState(SceneTextItem *item)
{
    // Without an item the state stays at its defaults and still goes through the comparison, so
    // losing the text is announced once.
    TextCursorState state;
    if (item) {
        const SceneTextItem::LineGeometry cursor = item->lineGeometry(m_cursorIndex, 1);
        const SceneTextItem::LineGeometry anchor = item->lineGeometry(m_anchorIndex, 0);
        state.cursorPoint = cursor.point;
        state.cursorAscent = cursor.ascent;
        state.cursorDescent = cursor.descent;
        state.anchorPoint = anchor.point;
        state.anchorAscent = anchor.ascent;
        state.anchorDescent = anchor.descent;
        state.textDocumentId = item->id;
        state.cursorIndex = m_cursorIndex;
        state.anchorIndex = m_anchorIndex;
        state.composeStart = item->composeStart();
        state.composeLength = item->composeLength();
        state.pendingNewlines = item->pendingNewlines();
        state.onLastLine = item->cursorOnLastLine();
        state.enterInProgress = m_enterInProgress;
        state.hasSelection = hasSelection();
        state.cursorVisible = m_cursorVisible;
        state.paragraphStyle = item->paragraphStyleAt(m_cursorIndex);
        state.characterStyles = item->characterStyleAt(m_cursorIndex);
        state.linkTarget = item->linkAt(m_cursorIndex);
        state.cursorRect = item->positionRect(m_cursorIndex, 1);
        state.cursorLineHeight = participantLineHeight(*item, m_cursorIndex, cursor);
        state.anchorLineHeight = participantLineHeight(*item, m_anchorIndex, anchor);

        if (state.hasSelection) {
            const int start = selectionStart();
            state.selectionStyles = item->stylesInRange(start, selectionEnd() - start).first;
            const QPointF &c = state.cursorPoint;
            const QPointF &a = state.anchorPoint;
            // Ends on different lines make the box take the item's full width. With the cursor at
            // y 100, a line height of 30 and the anchor at y 160, the top is 70 and the height 90.
            if (c.y() != a.y()) {
                const bool cursorUpper = c.y() < a.y();
                const double upperHeight = cursorUpper
                    ? state.cursorLineHeight
                    : item->fontPixelSize(item->paragraphStyleAt(m_anchorIndex));
                const double top = std::min(c.y(), a.y()) - upperHeight;
                const QRectF box = item->boundingRect();
                state.selectionBounds
                    = QRectF(box.x(), top, box.width(), std::max(c.y(), a.y()) - top);
            } else {
                // On one line the box spans the two x values and reaches one line height up from
                // y; min and max allow for a selection made backwards.
                state.selectionBounds
                    = QRectF(QPointF(std::min(c.x(), a.x()), c.y() - state.cursorLineHeight),
                             QPointF(std::max(c.x(), a.x()), c.y()));
            }
        }

        const int pending = item->pendingNewlines();
        // Pending newlines stand in for the real surroundings: two of them give a text of two
        // breaks with both offsets at 2, its end.
        if (pending > 0) {
            state.surroundingText = QString(pending, QLatin1Char('\n'));
            state.surroundingTextStart = m_cursorIndex;
            state.surroundingCursorOffset = pending;
            state.surroundingAnchorOffset = pending;
        } else {
            QTextCursor around(item->layoutDocument());
            const int length = item->length();
            // The window ends with the paragraph that holds the selection's end. It starts a step
            // before the paragraph of the selection's start, if another paragraph precedes it. The
            // clamps matter because QTextCursor does not move to a position outside the document.
            around.setPosition(std::clamp(selectionStart(), 0, length));
            around.movePosition(QTextCursor::StartOfBlock);
            around.movePosition(QTextCursor::PreviousWord);
            around.setPosition(std::clamp(selectionEnd(), 0, length), QTextCursor::KeepAnchor);
            around.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            // Qt separates selected paragraphs with U+2029; the swap is one character for one, so
            // offsets still hold.
            state.surroundingText
                = around.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            state.surroundingTextStart = around.selectionStart();
            // Offsets count from the window's start: with a start of 40, a cursor at 52 gives 12.
            state.surroundingCursorOffset = m_cursorIndex - state.surroundingTextStart;
            state.surroundingAnchorOffset = m_anchorIndex - state.surroundingTextStart;
        }
    }
    if (state != m_state) {
        // Stored before the signal, so a slot that reads the state back sees the new one.
        m_state = state;
        Q_EMIT textCursorStateChanged(m_state);
    }
}
