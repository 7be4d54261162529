/*
 * Maps positions in a text document to places on the page and points on the page back to
 * positions, including the pending lines that a cursor may stand on below the text. lineGeometry
 * finds the line and baseline of a position; positionAt goes the other way and measures its
 * candidates with cursorPoint. Both finish the lazy document layout first, because lines can be
 * looked up only once they are laid out. Positions beyond the text end stand for pending lines,
 * and defaultFocusPosition splits such a number into a text position and a line count.
 */
#include "text/textgeometry.h"

#include "text/pendinglines.h"
#include "text/scenetextitem-iterators.h"
#include "text/scenetextitem-log.h"
#include "text/textcomposition.h"
#include "text/textcursor.h"
#include "text/textplacement.h"

#include "scene/text/textformats.h"

#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using scene::ParagraphStyle;

TextGeometry::TextGeometry(QTextDocument &document, const TextFormats &formats,
                           const PendingLines &pendingLines, const TextCursor &cursor,
                           const TextComposition &composition, const TextPlacement &placement,
                           PageBounds pageBounds)
    : m_document(document),
      m_formats(formats),
      m_pendingLines(pendingLines),
      m_cursor(cursor),
      m_composition(composition),
      m_placement(placement),
      m_pageBounds(std::move(pageBounds))
{ }

QRectF TextGeometry::boundingRect() const
{
    return QRectF(m_placement.textOrigin(),
                  QSizeF(m_document.textWidth(), m_document.size().height()));
}

QRectF TextGeometry::paintedRect() const
{
    QRectF rect = boundingRect();
    // Pending lines are not in the document, so its height lacks them: two lines of height 50 add
    // 100 at the bottom.
    rect.setHeight(rect.height() + m_cursor.pendingLines() * m_pendingLines.lineHeight());
    return rect;
}

// The result is in the document's own coordinates; unlike in boundingRect, the text origin is not
// added.
std::optional<QRectF> TextGeometry::cursorArea(int index, int pendingNewlines)
{
    const QTextBlock block = m_document.findBlock(index);
    if (!block.isValid())
        return std::nullopt;
    (void)m_document.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    const int relative = index - block.position();
    const QTextLine line = layout->lineForTextPosition(relative);
    QRectF area;
    if (pendingNewlines > 0) {
        // Both branches pad alike: the area starts 2 to the left of the cursor and 2 above the
        // line, is 5 wide and 4 taller than the line.
        const double left = m_document.documentMargin() - 2
            + m_formats.blockFormat(ParagraphStyle::paragraph()).leftMargin();
        const double firstTop = line.isValid()
            ? m_pendingLines.firstLineTop(block, line)
            : m_formats.lineHeight(ParagraphStyle::title()) + m_document.documentMargin();
        // Pending lines count from 1, so the first lies at firstTop and the third two line heights
        // below it.
        area = QRectF(left, (pendingNewlines - 1) * m_pendingLines.lineHeight() - 2 + firstTop, 5,
                      m_pendingLines.lineHeight() + 4);
    } else {
        if (!line.isValid())
            return std::nullopt;
        const QPointF origin = layout->position();
        area = QRectF(origin.x() - 2 + line.cursorToX(relative), origin.y() + line.y() - 2, 5,
                      line.height() + 4);
    }
    return area;
}

bool TextGeometry::cursorAtEnd() const
{
    // characterCount includes the final block separator: "abc" counts 4, and the last place for
    // the cursor is 3.
    return m_cursor.pendingLines() > 0 || m_cursor.index() == m_document.characterCount() - 1;
}

bool TextGeometry::cursorOnLastLine() const
{
    if (m_cursor.pendingLines() > 0)
        return true;
    // A scratch cursor tries the move, so the real one stays put. Down goes by laid-out lines,
    // which makes each line of a wrapped paragraph count. An index of -1 is tried as 0.
    QTextCursor cursor(&m_document);
    cursor.setPosition(std::max(0, m_cursor.index()));
    const int before = cursor.position();
    cursor.movePosition(QTextCursor::Down);
    return cursor.position() == before;
}

bool TextGeometry::canAddPendingLine() const
{
    const std::optional<QRectF> page = m_pageBounds();
    if (!page)
        return false;
    // With a line height of 50, a text bottom of 900 and a page bottom of 1000, the test below is
    // (n + 1) * 50 + 900 < 1100. It holds for n = 0, 1 and 2, so a third line may be added but not
    // a fourth.
    const double textBottom = boundingRect().bottom();
    const double pageBottom = page->bottom();
    // The two lines of slack apply only while the text ends above the page bottom; a text that
    // reaches it gets no pending line at all.
    if (pageBottom <= textBottom)
        return false;
    // The last pending line may reach up to two lines past the page bottom.
    return (m_cursor.pendingLines() + 1) * m_pendingLines.lineHeight() + textBottom
        < pageBottom + 2 * m_pendingLines.lineHeight();
}

void TextGeometry::ensureDocumentLayout(QTextDocument *document)
{
    // The layout works lazily; asking for the last block's rectangle finishes it.
    (void)document->documentLayout()->blockBoundingRect(document->lastBlock());
}

void TextGeometry::ensureCursorLine()
{
    // An empty document has a characterCount of 1, so a document with a character or a second
    // block leaves here.
    if (m_document.characterCount() >= 2 || !m_cursor.isVisible() || m_cursor.index() < 0)
        return;
    const QTextBlock block = m_document.findBlock(m_cursor.index());
    if (!block.isValid())
        return;
    QTextLayout *layout = block.layout();
    if (layout->lineCount() != 0)
        return;
    // beginLayout discards the lines a layout has, hence the lineCount check before it. The line
    // made by hand gives the lookups in cursorArea and lineGeometry something to find in an empty
    // block.
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
}

// Mode 1 asks about the cursor: it applies the composition's cursor offset and lets pending lines
// take precedence over the text. Other modes ask about the text position alone. The returned point
// lies on the baseline, in page coordinates.
TextGeometry::LineGeometry TextGeometry::lineGeometry(int position, int mode)
{
    ensureDocumentLayout(&m_document);
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid())
        return {m_pendingLines.descent(), m_pendingLines.ascent(), m_placement.textOrigin()};
    const QTextLayout *layout = block.layout();
    int relative = position - block.position();
    const bool cursorMode = mode == 1;
    if (cursorMode) {
        relative = std::max(0, relative + m_composition.preeditCursorOffset());
    } else if (layout->preeditAreaPosition() >= 0 && relative >= layout->preeditAreaPosition()) {
        // Layout positions count the preedit text, document positions do not. With 3 preedit
        // characters at 5, position 6 becomes 9 in the layout, while position 4 stays 4.
        relative += static_cast<int>(layout->preeditAreaText().size());
    }
    const QTextLine line = layout->lineForTextPosition(relative);

    LineGeometry geometry;
    double x = 0;
    double top = 0;
    const int pendingLines = m_cursor.pendingLines();
    if (cursorMode && pendingLines > 0) {
        geometry.ascent = m_pendingLines.ascent();
        geometry.descent = m_pendingLines.descent();
        const QTextBlockFormat plain = m_formats.blockFormat(ParagraphStyle::paragraph());
        x = m_document.documentMargin() + plain.leftMargin();
        const double firstTop = line.isValid() ? m_pendingLines.firstLineTop(block, line)
                                               : m_formats.lineHeight(ParagraphStyle::title())
                + m_formats.blockFormat(ParagraphStyle::title()).topMargin();
        top = (pendingLines - 1) * m_pendingLines.lineHeight() + plain.topMargin() + firstTop;
    } else if (line.isValid()) {
        geometry.ascent = line.ascent();
        geometry.descent = line.descent();
        top = line.y() + layout->position().y();
        x = layout->position().x() + line.cursorToX(relative);
    } else {
        // A block that has no line yet: its place, with the metrics of a plain line.
        geometry.ascent = m_pendingLines.ascent();
        geometry.descent = m_pendingLines.descent();
        x = layout->position().x();
        top = layout->position().y();
    }
    // top is the upper edge of the line, and adding the ascent moves to the baseline; positionRect
    // subtracts it again.
    geometry.point = m_placement.textOrigin() + QPointF(x, top + geometry.ascent);
    return geometry;
}

QPointF TextGeometry::cursorPoint(int position, int mode)
{
    return lineGeometry(position, mode).point;
}

// In the overscroll modes a result of characterCount() + n stands for pending line n + 1. For
// "abc", with a count of 4, a point on the first pending line gives 4 and one on the second gives
// 5.
int TextGeometry::positionAt(double x, double y, Overscroll mode)
{
    ensureDocumentLayout(&m_document);
    const double top = m_placement.position().y();
    const double layoutY = y - top;
    const double lineHeight = m_pendingLines.lineHeight();
    const QTextBlock lastBlock = m_document.lastBlock();
    QAbstractTextDocumentLayout *layout = m_document.documentLayout();

    double effectiveY = layoutY;
    std::optional<double> limit;
    if (mode == Overscroll::OverscrollAllowed) {
        // Below the text only as far as the page reaches, and a line further.
        const std::optional<QRectF> page = m_pageBounds();
        if (page && m_document.size().height() < page->bottom() - top) {
            // With top at 100, a page bottom of 1000 and a line height of 50, a layout y of 1200
            // is cut to 950. If the text reaches the page bottom, limit stays empty and the point
            // resolves within the text.
            effectiveY = std::min(page->bottom() - top + lineHeight, layoutY);
            limit = layout->blockBoundingRect(lastBlock).bottom();
        }
    } else if (mode == Overscroll::OverscrollAlwaysAllowed) {
        limit = layout->blockBoundingRect(lastBlock).bottom();
    }

    if (limit && effectiveY > *limit) {
        const QTextLayout *lastLayout = lastBlock.layout();
        if (lastLayout->lineCount() > 0) {
            const double firstPending = m_pendingLines.firstLineTop(
                lastBlock, lastLayout->lineAt(lastLayout->lineCount() - 1));
            // A point in the gap between the text and the first pending line gives a negative
            // difference and goes on to the hit test.
            if (effectiveY - firstPending >= 0) {
                return m_document.characterCount()
                    + static_cast<int>(std::floor((effectiveY - firstPending) / lineHeight));
            }
        } else {
            // With no line to measure from, the document margin and the title's line height set
            // the start. The result is 0 above it and counts from 1 below, as the other branch
            // does for an empty text.
            const double v = effectiveY - m_document.documentMargin()
                + m_formats.lineHeight(ParagraphStyle::title());
            return v >= 0 ? static_cast<int>(std::floor(v / lineHeight)) + 1 : 0;
        }
    }

    // The hit test picks a line by its extent; the candidates half a line above and below
    // catch a point in the gap between two lines, and the nearest cursor wins.
    const double layoutX = x - m_placement.textOrigin().x();
    std::vector<double> candidates {effectiveY};
    if (effectiveY - lineHeight / 2 > 0)
        candidates.push_back(effectiveY - lineHeight / 2);
    if (effectiveY + lineHeight / 2 < m_document.size().height())
        candidates.push_back(effectiveY + lineHeight / 2);
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const double candidateY : candidates) {
        const int hit = layout->hitTest(QPointF(layoutX, candidateY), Qt::FuzzyHit);
        // Mode 0 matters here: in mode 1 a cursor on a pending line would draw the measured points
        // down to that line.
        const QPointF point = cursorPoint(hit, 0);
        const double distance = std::hypot(point.x() - x, point.y() - y);
        // The comparison is strict, so on a tie the earlier candidate wins, and the first one is
        // the point itself.
        if (distance < bestDistance) {
            best = hit;
            bestDistance = distance;
        }
    }
    return best;
}

QRectF TextGeometry::blockRect(int position) const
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
    // The block's own margins widen the rectangle: 100 to 140 with a top margin of 24 and no
    // bottom margin becomes 76 to 140.
    rect.setTop(rect.top() - format.topMargin());
    rect.setBottom(rect.bottom() + format.bottomMargin());
    // In page coordinates like every other rectangle of the text: a layout narrower than
    // the requested width stands centred in it.
    return rect.translated(m_placement.textOrigin());
}

std::pair<int, int> TextGeometry::defaultFocusPosition()
{
    // Without a page the text's own box stands in for it.
    const QRectF page = m_pageBounds().value_or(boundingRect());
    const int p = positionAt(page.left(), page.bottom() + 2 * m_pendingLines.lineHeight(),
                             Overscroll::OverscrollAllowed);
    // For "abc" a result of 6 gives 6 - 4 + 1 = 3 pending lines and the text position 3, its end.
    // A result inside the text comes out as 0 or less and means no pending line.
    const int pending = std::max(0, p - m_document.characterCount() + 1);
    return {p - pending, pending};
}

QRectF TextGeometry::positionRect(int position, int mode)
{
    // A cursor on a pending line gets a rectangle of zero width and the height of that line;
    // otherwise the result covers the whole block, not just the position.
    if (mode == 1 && m_cursor.pendingLines() > 0) {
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
    // An invalid rectangle still has to yield a place: a point 4 right of and 4 below the text
    // origin, without size.
    if (!rect.isValid())
        return QRectF(m_placement.textOrigin() + QPointF(4, 4), QSizeF());
    return rect.translated(m_placement.textOrigin());
}

// The result is the start of a block, not the character under the point.
int TextGeometry::positionForPoint(const QPointF &point)
{
    const int position
        = std::max(0, positionAt(point.x(), point.y(), Overscroll::OverscrollNotAllowed));
    QTextBlock block = m_document.findBlock(position);
    if (!block.isValid())
        return 0;
    // A block of length 1 holds only its separator.
    if (block.length() > 1)
        return block.position();
    // A run of empty blocks answers with its first one. After "hello", with empty blocks at 6, 7
    // and 8, a point on the one at 8 gives 6.
    while (block.previous().isValid() && block.previous().length() == 1)
        block = block.previous();
    return block.position();
}

QList<Glyph> TextGeometry::extractGlyphs(int position, int length)
{
    ensureDocumentLayout(&m_document);
    QElapsedTimer timer;
    timer.start();
    // The final separator is left out: "hello" counts 6, so from position 1 there are 4
    // characters. A position past the end makes this negative, which ends in the empty list below.
    const int remaining = m_document.characterCount() - position - 1;
    if (length < 0 || length > remaining)
        length = remaining;
    QList<Glyph> glyphs;
    if (position < 0 || length <= 0)
        return glyphs;
    TextGlyphIterator iterator(&m_document, position, length, m_placement.textOrigin());
    while (iterator.hasNext()) {
        const std::optional<Glyph> glyph = iterator.next();
        // An inline image is no character to highlight or find.
        if (glyph && glyph->character != QChar::ObjectReplacementCharacter)
            glyphs.append(*glyph);
    }
    LOG_DEBUG(lcSceneTextItem, "extracted glyphs in {}ms",
              static_cast<double>(timer.nsecsElapsed()) / 1e6);
    return glyphs;
}

std::pair<QList<Glyph>, int> TextGeometry::glyphsInRect(const QRectF &rect)
{
    // Whole lines: from the start of the line at the top to the end of the one at the
    // bottom, however narrow the rectangle.
    const QRectF text = boundingRect();
    const double left = std::min(text.left(), rect.left());
    const double right = std::max(text.right(), rect.right());
    // Overscroll is off so that a rectangle reaching below the text ends at a text position, not
    // at a pending line number beyond the document.
    const int first = positionAt(left, rect.top(), Overscroll::OverscrollNotAllowed);
    const int last = positionAt(right, rect.bottom(), Overscroll::OverscrollNotAllowed);
    // A negative length would mean everything to the end of the text.
    return {extractGlyphs(first, std::max(0, last - first)), first};
}
