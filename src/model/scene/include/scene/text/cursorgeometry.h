#pragma once

// Facts about one position of a text item's layout document, taken once before an edit or a
// cursor move: where the cursor is drawn, the line and block that hold it, and how large the
// document is. Comparing such a record with the layout after the change gives the area to
// repaint. The record refers to the document without owning it and lives only as long as
// the operation that made it.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTextBlock>

class QTextDocument;

struct CursorGeometry
{
    // preeditCursorOffset: the cursor's offset inside the preedit text shown at the position,
    // 0 where no preedit text matters.
    CursorGeometry(QTextDocument *document, int position, int preeditCursorOffset);

    // The area, in layout coordinates, that a change ending at position needs repainted:
    // delta is the inserted length, minus the removed length, or 0 when only the cursor,
    // selection or composition moved. A position outside the document gives the whole
    // document.
    QRectF changeArea(int position, int delta) const;

    QTextDocument *document;
    // Layout coordinates.
    QPointF cursorPoint;
    // Null only when the position has no block.
    QRectF blockRect;
    QRectF lineRect;
    int blockNumber = 0;
    int lineCount = 0;
    int lineTextLength = 0;
    int preeditCursorOffset = 0;
    QSizeF documentSize;
};

// The position inside the block's layout text: the layout text holds the preedit text at the
// preedit position, and the cursor stands inside it by the preedit cursor offset.
int layoutPosition(const QTextBlock &block, int position, int preeditCursorOffset);
