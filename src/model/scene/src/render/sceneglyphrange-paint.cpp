/*
 * Paints a text highlight as filled rectangles blended over what the target already holds. The
 * colour comes from the palette lookup shared with strokes, and on request the pixels beneath each
 * rectangle are first reduced to black and white. The text must therefore be in the image before
 * this runs.
 */
#include "scene/text/sceneglyphrange.h"

#include "scene/render/scenerendercontext.h"
#include "scene/render/strokecolor.h"

#include <QPainter>

#include <cstring>

namespace {

// Formats whose pixels are 32 bits, blue, green, red, alpha in memory order.
bool isClampableFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

// Grey anti-aliased text under a highlight would darken it unevenly: grey pixels become
// black or white first, so the highlight shows on crisp text.
void clampGreyPixels(QImage &image, const QRect &area)
{
    if (!isClampableFormat(image.format()))
        return;
    // Clipping to the image keeps scanLine() and the row index in bounds; with no overlap the
    // rectangle is empty and the loops do not run.
    const QRect pixels = area.intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t blue = pixel & 0xFF;
            const std::uint32_t green = (pixel >> 8) & 0xFF;
            const std::uint32_t red = (pixel >> 16) & 0xFF;
            // Only pixels with three equal channels change: grey 120 turns black, grey 200 white,
            // while coloured pixels stay as they are.
            if (red == green && green == blue)
                row[x] = blue < 160 ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
}

} // namespace

void SceneGlyphRangeItem::paint(SceneRenderContext &context)
{
    if (!context.hasStrokeRenderer())
        return;
    QPainter *painter = context.painter();
    if (painter == nullptr)
        return;
    const QPainter::CompositionMode mode = painter->compositionMode();
    const QBrush brush = painter->brush();
    const QPen pen = painter->pen();
    // Darken keeps the lower value of each channel, so black text stays black and white paper
    // takes the highlight colour.
    painter->setCompositionMode(QPainter::CompositionMode_Darken);
    painter->setPen(Qt::NoPen);
    const std::uint32_t fill
        = strokeColor(context.strokeRenderer().palette(), ::Line::Highlighterv2, color, colorCode);
    painter->setBrush(QColor::fromRgba(fill));
    for (const QRectF &rect : rects) {
        // Clamping has to precede drawRect(), which would tint the grey pixels and hide them from
        // the equal-channel test.
        if (context.textClampToBackground)
            clampGreyPixels(*context.strokeRenderer().targetImage(),
                            context.transform.mapRect(rect).toAlignedRect());
        painter->drawRect(rect);
    }
    painter->setCompositionMode(mode);
    painter->setBrush(brush);
    painter->setPen(pen);
}
