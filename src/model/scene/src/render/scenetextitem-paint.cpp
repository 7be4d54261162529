// Drawing the page text for a render target, through the cells of the page.

#include "scene/text/scenetextitem.h"
#include "text/scenetextitem-parts.h"

#include "scene/render/scenerendercontext.h"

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
    if (context == nullptr) {
        m_parts->painter.paint(painter, nullptr);
        return;
    }
    const TextPainter::Target target {
        context->sceneRect,
        within.isNull() ? context->sceneRect : context->sceneRect.intersected(within),
        context->drawTextSelection, context->colorTheme == SceneRenderContext::LightTheme};
    m_parts->painter.paint(painter, &target);
}
