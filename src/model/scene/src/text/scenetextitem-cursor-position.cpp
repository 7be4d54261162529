// The text position under a page point, including the pending lines below the text end.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>
#include <limits>

using scene::ParagraphStyle;

int SceneTextItem::positionAt(double x, double y, AllowOverscroll mode)
{
    ensureDocumentLayout(&m_document);
    const double top = position().y();
    const double layoutY = y - top;
    const double lineHeight = pendingLineHeight();
    const QTextBlock lastBlock = m_document.lastBlock();
    QAbstractTextDocumentLayout *layout = m_document.documentLayout();

    double effectiveY = layoutY;
    std::optional<double> limit;
    if (mode == OverscrollAllowed) {
        // Below the text only as far as the page reaches, and a line further.
        const std::optional<QRectF> page = sceneBounds();
        if (page && m_document.size().height() < page->bottom() - top) {
            effectiveY = std::min(page->bottom() - top + lineHeight, layoutY);
            limit = layout->blockBoundingRect(lastBlock).bottom();
        }
    } else if (mode == OverscrollAlwaysAllowed) {
        limit = layout->blockBoundingRect(lastBlock).bottom();
    }

    if (limit && effectiveY > *limit) {
        const QTextLayout *lastLayout = lastBlock.layout();
        if (lastLayout->lineCount() > 0) {
            const double firstPending
                = pendingLineTop(lastBlock, lastLayout->lineAt(lastLayout->lineCount() - 1));
            if (effectiveY - firstPending >= 0) {
                return m_document.characterCount()
                    + static_cast<int>(std::floor((effectiveY - firstPending) / lineHeight));
            }
        } else {
            const double v = effectiveY - m_document.documentMargin()
                + m_formats.lineHeight(ParagraphStyle::title());
            return v >= 0 ? static_cast<int>(std::floor(v / lineHeight)) + 1 : 0;
        }
    }

    // The hit test picks a line by its extent; the candidates half a line above and below
    // catch a point in the gap between two lines, and the nearest cursor wins.
    const double layoutX = x - textOrigin().x();
    std::vector<double> candidates {effectiveY};
    if (effectiveY - lineHeight / 2 > 0)
        candidates.push_back(effectiveY - lineHeight / 2);
    if (effectiveY + lineHeight / 2 < m_document.size().height())
        candidates.push_back(effectiveY + lineHeight / 2);
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const double candidateY : candidates) {
        const int hit = layout->hitTest(QPointF(layoutX, candidateY), Qt::FuzzyHit);
        const QPointF point = cursorPoint(hit, 0);
        const double distance = std::hypot(point.x() - x, point.y() - y);
        if (distance < bestDistance) {
            best = hit;
            bestDistance = distance;
        }
    }
    return best;
}
