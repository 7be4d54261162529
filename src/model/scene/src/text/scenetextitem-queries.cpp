// The text's geometry on the page, which its geometry answers: its box, the places of its
// paragraphs, lines, characters and cursor, and the position under a point; and the line
// pieces of a range.

#include "scene/text/scenetextitem.h"
#include "text/scenetextitem-iterators.h"
#include "text/scenetextitem-parts.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include <algorithm>

QRectF SceneTextItem::paintedRect() const
{
    return m_parts->geometry.paintedRect();
}

QRectF SceneTextItem::blockRect(int position) const
{
    return m_parts->geometry.blockRect(position);
}

std::pair<int, int> SceneTextItem::defaultFocusPosition()
{
    return m_parts->geometry.defaultFocusPosition();
}

QRectF SceneTextItem::positionRect(int position, int mode)
{
    return m_parts->geometry.positionRect(position, mode);
}

int SceneTextItem::positionForPoint(const QPointF &point)
{
    return m_parts->geometry.positionForPoint(point);
}

int SceneTextItem::positionAt(double x, double y, AllowOverscroll mode)
{
    return m_parts->geometry.positionAt(x, y, mode);
}

QList<Glyph> SceneTextItem::extractGlyphs(int position, int length)
{
    return m_parts->geometry.extractGlyphs(position, length);
}

std::pair<QList<Glyph>, int> SceneTextItem::glyphsInRect(const QRectF &rect)
{
    return m_parts->geometry.glyphsInRect(rect);
}

TextLineRectIterator::TextLineRectIterator(const QTextDocument *document, QPointF origin, int from,
                                           int start, int end)
    : m_document(document), m_origin(origin), m_start(start), m_end(end)
{
    const int first = std::max(from, start);
    // Past the end every later line would count as a piece.
    if (first > end)
        return;
    m_block = document->findBlock(first);
    if (m_block.isValid())
        m_line = m_block.layout()->lineForTextPosition(first - m_block.position());
}

TextLineRectIterator::LineRect TextLineRectIterator::next()
{
    const int b = m_block.position();
    const int s = m_line.textStart();
    const int n = m_line.textLength();
    const int c = std::max(s, m_start - b);
    const int d = std::min(s + n, m_end - b);
    const int g = std::max(s, d);
    // cursorToX counts from the layout's left, the line's offset (its indent) included; so
    // both edges do, also where the piece begins or ends with the line.
    const double left = c > 0 ? m_line.cursorToX(c) : m_line.x();
    const double right = g < s + n ? m_line.cursorToX(g) : m_line.x() + m_line.naturalTextWidth();
    const QPointF blockTopLeft = m_document->documentLayout()->blockBoundingRect(m_block).topLeft();
    LineRect piece;
    piece.rect = QRectF(left, m_line.y(), right - left, m_line.height())
                     .translated(m_origin + blockTopLeft);
    piece.position = c + b;
    advance(g + b);
    return piece;
}

void TextLineRectIterator::advance(int pieceEnd)
{
    if (pieceEnd == m_end) {
        m_line = QTextLine();
        return;
    }
    const QTextLayout *layout = m_block.layout();
    if (m_line.lineNumber() + 1 < layout->lineCount()) {
        m_line = layout->lineAt(m_line.lineNumber() + 1);
        return;
    }
    m_block = m_block.next();
    m_line = m_block.isValid() && m_block.layout()->lineCount() > 0 ? m_block.layout()->lineAt(0)
                                                                    : QTextLine();
}
