/*
 * Works out which part of a laid-out text document must be repainted after an edit or a cursor
 * move. A CursorGeometry is built before the change and keeps the cursor, line, block and document
 * size of that moment. After the change, changeArea lays out the same document again, compares it
 * with those kept values and returns the smallest area it can prove sufficient. The document is
 * held by pointer, so it must outlive the object. Both steps turn document positions into layout
 * positions through layoutPosition.
 */
#include "scene/text/cursorgeometry.h"

#include "text/scenetextitem-log.h"

#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

// The layout's text contains the preedit text, the document's does not, so positions past it
// shift. With a block at 10, three preedit characters at 5 and a cursor offset of 2, position 13
// gives 3, position 15 gives 5 + 2 = 7, and position 16 gives 6 + 3 = 9.
int layoutPosition(const QTextBlock &block, int position, int preeditCursorOffset)
{
    int relative = position - block.position();
    if (!block.isValid())
        return relative;
    const QTextLayout *layout = block.layout();
    const int preedit = layout->preeditAreaPosition();
    if (preedit < 0)
        return relative;
    // At the preedit itself the cursor stands inside the composed text, so the offset counts here
    // and not the preedit's whole length.
    if (relative == preedit)
        return std::max(0, relative + preeditCursorOffset);
    if (relative > preedit)
        relative += static_cast<int>(layout->preeditAreaText().size());
    return relative;
}

CursorGeometry::CursorGeometry(QTextDocument *document, int position, int preeditCursorOffset)
    : document(document), preeditCursorOffset(preeditCursorOffset), documentSize(document->size())
{
    const QTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return;
    // Taking the block's rectangle lays the document out down to the block.
    blockRect = document->documentLayout()->blockBoundingRect(block);
    lineCount = block.layout()->lineCount();
    blockNumber = block.blockNumber();
    const int relative = layoutPosition(block, position, preeditCursorOffset);
    const QTextLine line = block.layout()->lineForTextPosition(relative);
    if (!line.isValid())
        return;
    cursorPoint = QPointF(line.cursorToX(relative) + blockRect.left(), line.y() + blockRect.top());
    lineRect = line.rect().translated(blockRect.topLeft());
    lineTextLength = line.textLength();
}

QRectF CursorGeometry::changeArea(int position, int delta) const
{
    const QSizeF size = document->size();
    const QTextBlock block = document->findBlock(position);
    if (!block.isValid()) {
        LOG_DEBUG(lcSceneTextItem, "invalid block when calculating update: {}", position);
        return QRectF(QPointF(0, 0), size);
    }
    // Taking the block's rectangle lays the document out down to the block.
    const QRectF newBlockRect = document->documentLayout()->blockBoundingRect(block);
    const int relative = layoutPosition(block, position, preeditCursorOffset);
    const QTextLayout *layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(relative);

    // Stays the old cursor's top when no line is found at the new position.
    double top = cursorPoint.y();
    if (line.isValid()) {
        const QPointF newCursor(newBlockRect.left() + line.cursorToX(relative),
                                newBlockRect.top() + line.y());
        const QRectF newLineRect = line.rect().translated(newBlockRect.topLeft());

        // No text changed: only the cursor moved.
        if (delta == 0) {
            // QRectF compares fuzzily.
            if (newLineRect == lineRect) {
                const double h = line.height() / 5;
                const QRectF before(cursorPoint, QSizeF(1, lineRect.height()));
                const QRectF after(newCursor, QSizeF(1, line.height()));
                return before.united(after).adjusted(-h, 0, h, 0);
            }
            QRectF area = newLineRect.united(lineRect);
            const int first = std::min(blockNumber, block.blockNumber());
            const int last = std::max(blockNumber, block.blockNumber());
            // The first and last blocks are left out since their affected lines are already in the
            // area.
            for (int n = first + 1; n < last; ++n)
                area |= document->documentLayout()->blockBoundingRect(
                    document->findBlockByNumber(n));
            return area;
        }

        // The block kept its lines, place and size, so nothing below it moved and the area can
        // stay within it.
        if (layout->lineCount() == lineCount && newBlockRect == blockRect
            && block.blockNumber() == blockNumber) {
            // A block's length counts its paragraph separator, hence the - 1: "hello" has length 6
            // and ends at 5.
            const int blockEnd
                = static_cast<int>(layout->preeditAreaText().size()) + block.length() - 1;
            if (relative == blockEnd && newCursor.y() == cursorPoint.y()) {
                const double h = line.height() / 5;
                const double x0 = std::min(cursorPoint.x(), newCursor.x());
                const double x1 = std::max(cursorPoint.x(), newCursor.x());
                return QRectF(x0 - h, newBlockRect.top() + line.y(), x1 - x0 + 2 * h,
                              line.height());
            }
            // The line took up the whole change, so no word wrapped to or from another line: 12
            // characters and a delta of 1 must give 13.
            if (lineTextLength + delta == line.textLength()) {
                // Only this line changed: from the leftmost cursor to the line's end.
                const double x0 = std::min(cursorPoint.x(), newCursor.x());
                return QRectF(x0, newLineRect.top(), line.width() + newLineRect.left() - x0,
                              line.height());
            }
            // Text moved between the block's lines, so the whole block is repainted across the
            // document's width.
            return QRectF(0, newBlockRect.top(), size.width(), newBlockRect.height());
        }
        top = std::min(cursorPoint.y(), newLineRect.top());
    }
    // Everything from the change down to the bottom of the longer of the two documents.
    return QRectF(0, top, size.width(), std::max(size.height(), documentSize.height()) - top);
}
