/*
 * Draws a text from the bottom up: the paragraphs with any selection colours, then the cursor,
 * then the list markers. The painter stays shifted by the text origin throughout, so drawing
 * happens in layout coordinates, while targets arrive in page coordinates and are converted where
 * needed. The painter's state is saved first and restored last, so the shift does not reach the
 * caller.
 */
#include "text/textpainter.h"

#include "text/pendinglines.h"
#include "text/textcomposition.h"
#include "text/textcursor.h"
#include "text/textgeometry.h"
#include "text/textlistmarkers.h"
#include "text/textplacement.h"
#include "text/textselection.h"

#include "scene/text/cursorgeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

TextPainter::TextPainter(QTextDocument &document, TextGeometry &geometry,
                         const TextPlacement &placement, const TextSelection &selection,
                         const TextCursor &cursor, const TextComposition &composition,
                         const PendingLines &pendingLines, TextListMarkers &listMarkers)
    : m_document(document),
      m_geometry(geometry),
      m_placement(placement),
      m_selection(selection),
      m_cursor(cursor),
      m_composition(composition),
      m_pendingLines(pendingLines),
      m_listMarkers(listMarkers)
{ }

void TextPainter::paint(QPainter *painter, const Target *target)
{
    TextGeometry::ensureDocumentLayout(&m_document);
    // The column is centred in the width asked for: at x 100, with 400 asked for and a column 300
    // wide, the origin is at x 100 + 50 = 150.
    const QPointF origin = m_placement.textOrigin();
    painter->save();
    painter->translate(origin);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    QAbstractTextDocumentLayout::PaintContext paintContext;
    paintContext.cursorPosition = -1;
    paintContext.palette.setColor(QPalette::Text, Qt::black);
    QAbstractTextDocumentLayout *layout = m_document.documentLayout();

    // The clip is given in page coordinates, the layout draws in its own: with the origin at x
    // 150, a clip starting at 200 becomes one starting at 50.
    if (target != nullptr)
        paintContext.clip = target->clip.translated(-origin);
    if (target != nullptr && target->selectionAndCursor) {
        if (const std::optional<std::pair<int, int>> range = m_selection.range()) {
            // The ends may be stored in reverse order. minmax returns references into range, which
            // lives until the end of this if.
            const auto [start, end] = std::minmax(range->first, range->second);
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(&m_document);
            selection.cursor.setPosition(start);
            selection.cursor.setPosition(end, QTextCursor::KeepAnchor);
            if (target->lightTheme) {
                selection.format.setBackground(QColor(53, 167, 255, 102));
                selection.format.setForeground(Qt::black);
            } else {
                selection.format.setBackground(Qt::black);
                selection.format.setForeground(Qt::white);
            }
            paintContext.selections.append(selection);
        }
        layout->draw(painter, paintContext);
        paintCursor(painter);
    } else {
        layout->draw(painter, paintContext);
    }
    paintListMarkers(painter, target);
    painter->restore();
}

void TextPainter::paintCursor(QPainter *painter)
{
    const int index = m_cursor.index();
    if (index < 0 || !m_cursor.isVisible())
        return;
    const QTextBlock block = m_document.findBlock(index);
    if (!block.isValid())
        return;
    if (m_cursor.pendingLines() > 0) {
        const TextGeometry::LineGeometry geometry = m_geometry.lineGeometry(index, 1);
        // Taking off the origin and the ascent turns a baseline point on the page into the line's
        // top in the layout: y 300 with origin 100 and ascent 30 gives 170.
        const QPointF top = geometry.point - m_placement.textOrigin() - QPointF(0, geometry.ascent);
        m_pendingLines.drawCursor(painter, top);
        return;
    }
    // drawCursor counts characters within the block, not the document, so the index is converted
    // first, allowing for the preedit offset.
    block.layout()->drawCursor(
        painter, QPointF(), layoutPosition(block, index, m_composition.preeditCursorOffset()), 2);
}

void TextPainter::paintListMarkers(QPainter *painter, const Target *target)
{
    int first = 0;
    // The count includes the final paragraph separator, so an empty document gives the range 0 to
    // 0.
    int last = m_document.characterCount() - 1;
    if (target != nullptr) {
        // Only the paragraphs that reach into the target, a pending line's height around it.
        const QRectF &area = target->sceneRect;
        const double margin = m_pendingLines.lineHeight();
        first = m_geometry.positionAt(area.left(), area.top() - margin,
                                      TextGeometry::Overscroll::OverscrollNotAllowed);
        if (first < 0)
            return;
        last = m_geometry.positionAt(area.left(), area.bottom() + margin,
                                     TextGeometry::Overscroll::OverscrollNotAllowed);
    }
    if (last < 0)
        return;
    m_listMarkers.paint(painter, first, last);
}
