// Paragraph geometry in page coordinates, the paragraph under a point, the cursor's place
// when the text is focused without a point, and the texts of list numbers.

#include "scene/text/scenetextitem.h"
#include "text/scenetextitem-iterators.h"

#include "text/scenetextitem-log.h"
#include "text/textcursor.h"

#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <utility>

QRectF SceneTextItem::paintedRect() const
{
    QRectF rect = boundingRect();
    rect.setHeight(rect.height() + pendingNewlines() * pendingLineHeight());
    return rect;
}

QRectF SceneTextItem::blockRect(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid()) {
        LOG_WARNING(lcSceneTextItem, "invalid index {}", position);
        return {};
    }
    const QAbstractTextDocumentLayout *layout = m_document.documentLayout();
    if (layout == nullptr) {
        LOG_WARNING(lcSceneTextItem, "invalid block layout at index {}", position);
        return {};
    }
    QRectF rect = layout->blockBoundingRect(block);
    const QTextBlockFormat format = block.blockFormat();
    rect.setTop(rect.top() - format.topMargin());
    rect.setBottom(rect.bottom() + format.bottomMargin());
    // In page coordinates like every other rectangle of the text: a layout narrower than
    // the requested width stands centred in it.
    return rect.translated(textOrigin());
}

std::pair<int, int> SceneTextItem::defaultFocusPosition()
{
    // Without a page the text's own box stands in for it.
    const QRectF page = sceneBounds().value_or(boundingRect());
    const int p
        = positionAt(page.left(), page.bottom() + 2 * pendingLineHeight(), OverscrollAllowed);
    const int pending = std::max(0, p - m_document.characterCount() + 1);
    return {p - pending, pending};
}

QRectF SceneTextItem::positionRect(int position, int mode)
{
    if (mode == 1 && m_cursor->pendingLines() > 0) {
        const LineGeometry geometry = lineGeometry(position, mode);
        return QRectF(geometry.point.x(), geometry.point.y() - geometry.ascent, 0,
                      std::ceil(geometry.ascent + geometry.descent));
    }
    ensureDocumentLayout(&m_document);
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid()) {
        LOG_WARNING(lcSceneTextItem, "block index '{}' was invalid.", position);
        return {};
    }
    const QRectF rect = m_document.documentLayout()->blockBoundingRect(block);
    if (!rect.isValid())
        return QRectF(textOrigin() + QPointF(4, 4), QSizeF());
    return rect.translated(textOrigin());
}

int SceneTextItem::positionForPoint(const QPointF &point)
{
    const int position = std::max(0, positionAt(point.x(), point.y(), OverscrollNotAllowed));
    QTextBlock block = m_document.findBlock(position);
    if (!block.isValid())
        return 0;
    // A block of length 1 holds only its separator.
    if (block.length() > 1)
        return block.position();
    while (block.previous().isValid() && block.previous().length() == 1)
        block = block.previous();
    return block.position();
}

TextLineRectIterator::TextLineRectIterator(const SceneTextItem &item, int from, int start, int end)
    : m_item(item), m_start(start), m_end(end)
{
    const QTextDocument *document = item.layoutDocument();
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
    const QPointF blockTopLeft
        = m_item.layoutDocument()->documentLayout()->blockBoundingRect(m_block).topLeft();
    LineRect piece;
    piece.rect = QRectF(left, m_line.y(), right - left, m_line.height())
                     .translated(m_item.textOrigin() + blockTopLeft);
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
