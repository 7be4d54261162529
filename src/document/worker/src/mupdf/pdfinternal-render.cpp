#include "mupdf/pdfinternal-devices.h"
#include "mupdf/pdfinternal-filters.h"
#include "mupdf/pdfinternal.h"

#include "mupdf/mupdf-engine.h"
#include "mupdf/pagerun-budget.h"
#include "pdfbase/image-buffer-pool.h"

#include <QList>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace PdfInternal {
namespace {

// Fills the whole image with one byte: 0xFF gives opaque white in QImage::Format_RGB32, 0
// transparent in QImage::Format_ARGB32_Premultiplied (their lines have no padding). The C
// library's memset writes a page-sized image several times faster than QImage::fill, which
// took a quarter of a text page's render.
void fillImageBytes(QImage &image, unsigned char value)
{
    std::memset(image.bits(), value, static_cast<std::size_t>(image.sizeInBytes()));
}

void fillImageWhite(QImage &image)
{
    fillImageBytes(image, 0xFF);
}

// The working state of one render.
class RenderContext
{
public:
    RenderContext(QImage &image, PageHandle page, QSizeF scaledPageSize, QPointF offset,
                  FilterType filter, const QRectF &pageBounds, const std::atomic<bool> *interrupt)
        : m_image(image),
          m_imageRect(image.rect()),
          m_page(page),
          m_scaledPageSize(scaledPageSize),
          m_offset(offset),
          m_filter(filter),
          m_pageBounds(pageBounds),
          m_interrupt(interrupt)
    { }

    bool classify();
    // Each draws over a white image; false when the engine failed.
    bool drawPlain();
    bool drawDarkened();
    bool drawTextLayer();
    bool fullPage();
    const GraphicsAnalysis &analyse();

    bool hasTextOverGraphics() const { return !m_textOverGraphicsRects.isEmpty(); }
    bool hasText() const { return !m_textRects.isEmpty(); }
    bool hasGraphics() const { return !m_graphicsRegion.isEmpty(); }
    void enhanceImages(const QImage *layer) const;
    void fillWhite() { fillImageWhite(m_image); }
    void enhanceText() const { PdfInternal::enhanceText(m_image, m_textRects); }
    const QImage &textLayer() const { return m_textLayer; }
    // Where the last drawing of the image left images out.
    const QList<QRectF> &leftOut() const { return m_leftOut; }

private:
    QTransform drawTransform() const;
    QTransform objectTransform() const;
    QRect objectRect(const QRectF &drawBounds, const QTransform &toObjectSpace) const;
    bool drawInto(QImage &target, const DrawFilter *filter);

    QImage &m_image;
    const QRect m_imageRect;
    const PageHandle m_page;
    const QSizeF m_scaledPageSize;
    const QPointF m_offset;
    const FilterType m_filter;
    // The page as displayed, in points (the engine's page space, y down).
    const QRectF m_pageBounds;
    const std::atomic<bool> *const m_interrupt;

    // Text numbers: the dark, near-grey texts drawn black, and every dark text (what the text
    // layer keeps).
    std::vector<int> m_textToDarken;
    std::vector<int> m_darkTexts;
    QList<QRect> m_textRects;
    QList<QRect> m_textOverGraphicsRects;
    QList<QRect> m_imageRects;
    QRegion m_graphicsRegion;
    QImage m_textLayer;
    std::optional<GraphicsAnalysis> m_analysis;
    QList<QRectF> m_leftOut;
};

// The page fitted into the scaled page size, keeping its proportions, and placed at the
// rounded offset.
QTransform RenderContext::drawTransform() const
{
    const double pw = m_pageBounds.width();
    const double ph = m_pageBounds.height();
    const double tw = m_scaledPageSize.width();
    const double th = m_scaledPageSize.height();
    const double s = tw / th > pw / ph ? th / ph : tw / pw;
    const QPoint start(qRound(-m_offset.x()), qRound(-m_offset.y()));
    const QPoint size(qRound(pw * s - m_offset.x()) - start.x(),
                      qRound(ph * s - m_offset.y()) - start.y());
    QTransform transform = QTransform::fromTranslate(start.x(), start.y());
    transform.scale(size.x() / pw, size.y() / ph);
    transform.translate(-m_pageBounds.left(), -m_pageBounds.top());
    return transform;
}

// Where the filter looks for objects: the page stretched over the whole scaled page size at
// the offset cut to whole pixels, not fitted like the drawing.
QTransform RenderContext::objectTransform() const
{
    const int startX = static_cast<int>(-m_offset.x());
    const int startY = static_cast<int>(-m_offset.y());
    const int width = static_cast<int>(m_scaledPageSize.width());
    const int height = static_cast<int>(m_scaledPageSize.height());
    QTransform transform = QTransform::fromTranslate(startX, startY);
    transform.scale(width / m_pageBounds.width(), height / m_pageBounds.height());
    transform.translate(-m_pageBounds.left(), -m_pageBounds.top());
    return transform;
}

// Inclusive of its far edges, inside the image. Only the part over the image counts, so the
// rectangle is cut to a frame just around the image before it is rounded: an object of a
// damaged file can lie as far away as a float reaches.
QRect RenderContext::objectRect(const QRectF &drawBounds, const QTransform &toObjectSpace) const
{
    const QRectF mapped = toObjectSpace.mapRect(drawBounds);
    if (std::isnan(mapped.left()) || std::isnan(mapped.top()) || std::isnan(mapped.right())
        || std::isnan(mapped.bottom()))
        return QRect();
    const auto pixel
        = [](double value, int size) { return qRound(std::clamp(value, -2.0, size + 2.0)); };
    const int x1 = pixel(mapped.left(), m_imageRect.width());
    const int y1 = pixel(mapped.top(), m_imageRect.height());
    const int x2 = pixel(mapped.right(), m_imageRect.width());
    const int y2 = pixel(mapped.bottom(), m_imageRect.height());
    return QRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1).intersected(m_imageRect);
}

bool RenderContext::classify()
{
    std::vector<PageObject> objects;
    const QTransform draw = drawTransform();
    if (!recordPageObjects(m_page, draw, objects))
        return false;
    const QTransform toObjectSpace = draw.inverted() * objectTransform();

    // Everything but text first, so that a text can be told to lie over graphics.
    for (const PageObject &object : objects) {
        const QRect rect = objectRect(object.bounds, toObjectSpace);
        switch (object.kind) {
        case PageObject::Text:
            break;
        case PageObject::Path:
            if (object.red != 255 || object.green != 255 || object.blue != 255)
                m_graphicsRegion += rect;
            break;
        case PageObject::Image:
        case PageObject::Shading:
            m_imageRects.append(rect);
            m_graphicsRegion += rect;
            break;
        }
    }
    for (const PageObject &object : objects) {
        if (object.kind != PageObject::Text)
            continue;
        const QRect rect = objectRect(object.bounds, toObjectSpace);
        const int r = object.red;
        const int g = object.green;
        const int b = object.blue;
        if (r + g + b >= 382) {
            // Light text is drawn like graphics.
            m_graphicsRegion += rect;
            continue;
        }
        if (std::abs(r - g) + std::abs(g - b) + std::abs(r - b) < 64)
            m_textToDarken.push_back(object.textIndex);
        m_darkTexts.push_back(object.textIndex);
        m_textRects.append(rect);
        if (m_graphicsRegion.intersects(rect))
            m_textOverGraphicsRects.append(rect);
    }
    return true;
}

bool RenderContext::drawInto(QImage &target, const DrawFilter *filter)
{
    QList<QRectF> *leftOut = &target == &m_image ? &m_leftOut : nullptr;
    return drawPage(m_page, target, drawTransform(), filter, m_interrupt, leftOut);
}

bool RenderContext::drawPlain()
{
    fillImageWhite(m_image);
    return drawInto(m_image, nullptr);
}

bool RenderContext::drawDarkened()
{
    fillImageWhite(m_image);
    const DrawFilter filter {&m_textToDarken, nullptr};
    return drawInto(m_image, &filter);
}

// The dark text and the annotations alone, on transparent.
bool RenderContext::drawTextLayer()
{
    m_textLayer
        = ImageBufferPool::renders().image(m_image.size(), QImage::Format_ARGB32_Premultiplied);
    if (m_textLayer.isNull())
        return false;
    fillImageBytes(m_textLayer, 0);
    const DrawFilter filter {&m_textToDarken, &m_darkTexts};
    return drawInto(m_textLayer, &filter);
}

const GraphicsAnalysis &RenderContext::analyse()
{
    if (!m_analysis) {
        QRegion area = m_graphicsRegion;
        for (const QRect &rect : std::as_const(m_textRects))
            area -= rect;
        m_analysis = analyseGraphics(m_image, area);
    }
    return *m_analysis;
}

void RenderContext::enhanceImages(const QImage *layer) const
{
    QRegion area;
    for (const QRect &rect : m_imageRects)
        area += rect;
    PdfInternal::enhanceImages(m_image, area, layer);
}

bool RenderContext::fullPage()
{
    if (!drawDarkened())
        return false;
    const GraphicsAnalysis &analysis = analyse();
    if (m_filter == FullPage || (m_imageRects.size() == 1 && !analysis.photoLike))
        enhanceScan(m_image, analysis.mean);
    else
        enhanceImages(nullptr);
    return true;
}

bool renderFiltered(RenderContext &context, FilterType filter)
{
    if (!context.classify())
        return false;
    if (filter == FullPage)
        return context.fullPage();
    if (context.hasTextOverGraphics()) {
        if (!context.drawDarkened() || !context.drawTextLayer())
            return false;
        if (context.analyse().photoLike)
            context.enhanceImages(&context.textLayer());
        return true;
    }
    if (!context.hasText()) {
        if (context.hasGraphics())
            return context.fullPage();
        // Nothing drawn by the page's content: a blank page, annotations or not.
        context.fillWhite();
        return true;
    }
    if (!context.drawDarkened())
        return false;
    if (context.hasGraphics() && context.analyse().photoLike)
        context.enhanceImages(nullptr);
    context.enhanceText();
    return true;
}

QRectF displayedBounds(PageHandle page)
{
    fz_rect bounds {};
    if (!pdfengine::guarded([&](fz_context *ctx) { bounds = pdf_bound_page(ctx, page); }))
        return QRectF();
    return QRectF(QPointF(bounds.x0, bounds.y0), QPointF(bounds.x1, bounds.y1));
}

} // namespace

bool renderSizeAllowed(QSize imageSize, QSizeF scaledPageSize, QPointF offset)
{
    if (imageSize.width() < 1 || imageSize.height() < 1 || imageSize.width() > MaxImageSide
        || imageSize.height() > MaxImageSide
        || qint64(imageSize.width()) * imageSize.height() > MaxImagePixels)
        return false;
    const auto finiteWithin = [](double value, double low) {
        return std::isfinite(value) && value >= low && value <= MaxScaledPageSide;
    };
    return finiteWithin(scaledPageSize.width(), 1) && finiteWithin(scaledPageSize.height(), 1)
        && finiteWithin(std::abs(offset.x()), 0) && finiteWithin(std::abs(offset.y()), 0);
}

int render(QImage &image, PageHandle page, QSizeF scaledPageSize, QPointF offset, FilterType filter,
           const std::atomic<bool> *interrupt, QList<QRectF> *leftOutImages)
{
    if (leftOutImages)
        leftOutImages->clear();
    if (image.format() != QImage::Format_RGB32)
        return 3;
    if (!renderSizeAllowed(image.size(), scaledPageSize, offset))
        return 4;
    const QRectF bounds = displayedBounds(page);
    if (!(bounds.width() > 0 && bounds.height() > 0)) {
        fillImageWhite(image);
        return 0;
    }
    RenderContext context(image, page, scaledPageSize, offset, filter, bounds, interrupt);
    const bool drawn = filter == Off ? context.drawPlain() : renderFiltered(context, filter);
    if (drawn) {
        if (leftOutImages)
            *leftOutImages = context.leftOut();
        return 0;
    }
    return pdfengine::lastPageRunExceeded() ? 6 : 5;
}

} // namespace PdfInternal
