// Drawing the page text: the laid-out paragraphs, the selection, the cursor and the markers
// of list paragraphs.

#include "scene/text/scenetextitem.h"

#include "scene/render/scenerendercontext.h"

#include "text/pendinglines.h"
#include "text/textcursor.h"
#include "text/textlistmarkers.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>

using scene::ParagraphStyle;

void SceneTextItem::paint(SceneRenderContext &context)
{
    // Through cells of the page, so that a glyph at a tile's border is drawn as it is drawn
    // anywhere else. The margin holds what glyphs and the cursor reach beyond the text box.
    constexpr double kOverhang = 64;
    context.strokeRenderer().paintInPageCells(
        paintedRect().adjusted(-kOverhang, -kOverhang, kOverhang, kOverhang),
        [&](QPainter &painter, const QRectF &cell) { paintText(&painter, &context, cell); });
}

void SceneTextItem::paintText(QPainter *painter, const SceneRenderContext *context,
                              const QRectF &within)
{
    ensureDocumentLayout(&m_document);
    const QPointF origin = textOrigin();
    painter->save();
    painter->translate(origin);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // The layout draws no cursor of its own: the item's cursor may stand on pending lines
    // or inside preedit text, which the layout knows nothing of.
    QAbstractTextDocumentLayout::PaintContext paintContext;
    paintContext.cursorPosition = -1;
    paintContext.palette.setColor(QPalette::Text, Qt::black);
    QAbstractTextDocumentLayout *layout = m_document.documentLayout();

    if (context != nullptr) {
        const QRectF clip
            = within.isNull() ? context->sceneRect : context->sceneRect.intersected(within);
        paintContext.clip = clip.translated(-origin);
    }
    if (context != nullptr && context->drawTextSelection) {
        if (const std::optional<std::pair<int, int>> range = selection()) {
            const auto [start, end] = std::minmax(range->first, range->second);
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(&m_document);
            selection.cursor.setPosition(start);
            selection.cursor.setPosition(end, QTextCursor::KeepAnchor);
            if (context->colorTheme == SceneRenderContext::LightTheme) {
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
    paintListMarkers(painter, context);
    painter->restore();
}

void SceneTextItem::paintCursor(QPainter *painter)
{
    const int index = m_cursor->index();
    if (index < 0 || !m_cursor->isVisible())
        return;
    const QTextBlock block = m_document.findBlock(index);
    if (!block.isValid())
        return;
    if (m_cursor->pendingLines() > 0) {
        const LineGeometry geometry = lineGeometry(index, 1);
        const QPointF top = geometry.point - textOrigin() - QPointF(0, geometry.ascent);
        m_pendingLines->drawCursor(painter, top);
        return;
    }
    block.layout()->drawCursor(painter, QPointF(),
                               layoutPosition(block, index, preeditCursorOffset()), 2);
}

void SceneTextItem::paintListMarkers(QPainter *painter, const SceneRenderContext *context)
{
    int first = 0;
    int last = m_document.characterCount() - 1;
    if (context != nullptr) {
        // Only the paragraphs that reach into the target, a pending line's height around it.
        const QRectF target = context->sceneRect;
        first = positionAt(target.left(), target.top() - pendingLineHeight(), OverscrollNotAllowed);
        if (first < 0)
            return;
        last = positionAt(target.left(), target.bottom() + pendingLineHeight(),
                          OverscrollNotAllowed);
    }
    if (last < 0)
        return;

    m_listMarkers->paint(painter, first, last);
}
