/*
 * Sets up a renderer over a caller's image, holds the settings that the drawing code reads, and
 * finishes open strokes when it is destroyed. The constructors describe the image as a
 * StrokeTarget with its clip, and Impl keeps a copy that the pipelines point to. Stroke code and
 * fills write straight into the pixels, while other drawing goes through one QPainter created on
 * first use; setters update both where both hold the value. The image is not owned and has to
 * outlive the renderer, since the destructor can still draw into it.
 */
#include "scene/render/strokerenderer.h"

#include "render/strokerenderer-impl.h"

#include "shared/log.h"
#include "strokev2/brush-textures.h"
#include "strokev2/log.h"

#include <QDebug>

#include <cmath>

namespace {

using strokev2::strokeLog;

StrokeTarget strokeTargetOf(QImage &image, const QTransform &transform)
{
    StrokeTarget target;
    // The square root of the area factor: stretching by 2 and 8 gives a determinant of 16 and a
    // scale of 4. Rotation does not change it, and fabs keeps a mirrored transform from giving a
    // negative root.
    target.scale = static_cast<float>(std::sqrt(std::fabs(transform.determinant())));
    target.placePage(transform);
    target.image = &image;
    // bits() detaches the image: from here on the renderer owns the pixels it writes.
    target.bits = image.isNull() ? nullptr : image.bits();
    target.width = image.width();
    target.height = image.height();
    target.depth = image.depth();
    target.bytesPerLine = static_cast<std::int32_t>(image.bytesPerLine());
    return target;
}

void logNewRenderer(const char *title, const StrokeTarget &target, const QRegion *region)
{
    if (!strokeLog().isDebugEnabled())
        return;
    QString text;
    {
        // The inner block destroys the stream, which flushes it, before text is read below.
        QDebug stream(&text);
        stream << title << " depth:" << target.depth << " clip:";
        if (region)
            stream << *region;
        else
            stream << target.clipRect;
        stream << " xform:" << target.transform;
    }
    // The debug stream leaves the blank it would put before a next piece.
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    LOG_DEBUG(strokeLog, "{}", text);
}

void warnUndrawableDepth(const StrokeTarget &target)
{
    // A null image has no bits and is passed over without a warning.
    if (target.bits && target.depth != 16 && target.depth != 32)
        LOG_WARNING(strokeLog, "strokes are not drawn into an image of depth {}", target.depth);
}

} // namespace

StrokeRenderer::StrokeRenderer(QImage &target, const QTransform &transform, QRect clip)
{
    StrokeTarget t = strokeTargetOf(target, transform);
    // clipRegion stays empty here, and elsewhere an empty region means that clipRect alone is the
    // clip.
    t.clipRect = clip.intersected(target.rect());
    d = std::make_unique<Impl>(t);
    logNewRenderer("New StrokeRenderer,", d->target, nullptr);
    warnUndrawableDepth(d->target);
}

StrokeRenderer::StrokeRenderer(QImage &target, const QTransform &transform, const QRegion &clip)
{
    StrokeTarget t = strokeTargetOf(target, transform);
    t.clipRegion = clip.intersected(target.rect());
    // The bounding rectangle serves the code that needs a single rectangle; both are already
    // limited to the image.
    t.clipRect = t.clipRegion.boundingRect();
    d = std::make_unique<Impl>(t);
    logNewRenderer("New StrokeRenderer", d->target, &d->target.clipRegion);
    warnUndrawableDepth(d->target);
}

// Defined here, where Impl is a complete type, as the unique_ptr needs for deleting it.
StrokeRenderer::~StrokeRenderer() = default;

// The pipelines get the address of the member, not of the argument, which is a local of the
// constructor. Changes made to the target by the setters are therefore visible through it, and
// Impl must stay at one address.
StrokeRenderer::Impl::Impl(const StrokeTarget &strokeTarget)
    : target(strokeTarget), pipelines(&target)
{ }

StrokeRenderer::Impl::~Impl()
{
    cleanup();
}

void StrokeRenderer::Impl::cleanup()
{
    flushPipeline();
    // The live strokes of the first-generation tools owe their end caps; the eraser's reads
    // the background, which is dropped only afterwards.
    if (paintbrushContext)
        paintbrushContext->context.finish();
    if (markerContext)
        markerContext->context.finish();
    if (eraserContext)
        eraserContext->context.finish();
    background = QImage();
    // Ends painting on the image while the image still exists.
    painter.reset();
}

bool StrokeRenderer::Impl::drawable() const
{
    return target.bits && (target.depth == 16 || target.depth == 32);
}

// Creates the painter once and returns the same one from then on, even if begin() failed: it is
// not tried again, so callers check isActive() before relying on it. The renderer keeps ownership.
QPainter *StrokeRenderer::Impl::ensurePainter()
{
    if (painter)
        return painter.get();
    painter = std::make_unique<QPainter>();
    // A null image has no paint engine: the painter stays inactive and drops what it is given.
    if (target.image->isNull() || !painter->begin(target.image))
        return painter.get();
    painter->setRenderHint(QPainter::Antialiasing, target.antialiasing);
    // The clip is in target pixels: set before the transform.
    if (!target.clipRegion.isEmpty())
        painter->setClipRegion(target.clipRegion);
    else if (target.clipRect != target.image->rect())
        painter->setClipRect(target.clipRect);
    painter->setTransform(target.transform);
    return painter.get();
}

// Stores the colour without blending, so a translucent one replaces what was there. It does no
// bounds check: rect has to lie inside the image and target.bits must not be null, which
// fillRect() ensures before calling.
void StrokeRenderer::Impl::fillRect_Quill(QRect rect, QColor colour)
{
    QImage &image = *target.image;
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied
        && format != QImage::Format_RGB16) {
        LOG_WARNING(strokeLog, "fillRect_Quill() called with unsupported image format={}",
                    static_cast<int>(format));
        return;
    }
    if (rect == image.rect()) {
        image.fill(colour);
        return;
    }
    // The value QImage::fill stores for the format, so that a part of the image filled here
    // matches a whole image filled there, translucent colours included.
    const QRgb argb = colour.rgba();
    if (format == QImage::Format_RGB16) {
        // Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha: 0xFFFF8040 becomes
        // 0xF800 | 0x0400 | 0x0008 = 0xFC08.
        const auto value = static_cast<quint16>(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0)
                                                | ((argb >> 3) & 0x001F));
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            std::fill_n(reinterpret_cast<quint16 *>(target.bits + y * target.bytesPerLine)
                            + rect.x(),
                        rect.width(), value);
        return;
    }
    // RGB32 gets its unused top byte set to 0xFF; the premultiplied format scales the channels by
    // alpha, so 0x80FF0000 becomes 0x80800000.
    const quint32 value
        = format == QImage::Format_RGB32 ? (argb | 0xFF000000u) : qPremultiply(argb);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::fill_n(reinterpret_cast<quint32 *>(target.bits + y * target.bytesPerLine) + rect.x(),
                    rect.width(), value);
}

const strokev2::BrushTextures &StrokeRenderer::Impl::brushTextures() const
{
    return textures ? *textures : strokev2::brushTextures();
}

void StrokeRenderer::fillRect(QRect rect, QColor colour)
{
    const QRect area = rect.intersected(d->target.clipRect).intersected(d->target.image->rect());
    if (area.isEmpty() || !d->target.bits)
        return;
    d->fillRect_Quill(area, colour);
}

void StrokeRenderer::captureBackground()
{
    // A deep copy is needed: a plain assignment would share the buffer, and strokes written
    // through target.bits would then change the background too.
    if (!d->target.image->isNull())
        d->background = d->target.image->copy();
}

QPainter *StrokeRenderer::painter()
{
    return d->ensurePainter();
}

// A painter created later takes the flag from the target, but one already active has to be told. A
// pipeline selected earlier keeps the rasterizer chosen for the old value.
void StrokeRenderer::setAntialiasing(bool on)
{
    d->target.antialiasing = on;
    if (d->painter && d->painter->isActive())
        d->painter->setRenderHint(QPainter::Antialiasing, on);
}

bool StrokeRenderer::antialiasing() const
{
    return d->target.antialiasing;
}

void StrokeRenderer::setShadingDither(bool on)
{
    d->target.shadingDither = on;
}

bool StrokeRenderer::shadingDither() const
{
    return d->target.shadingDither;
}

// Read when the masked eraser's pipeline is selected, so it has to be set before that.
void StrokeRenderer::setEraserMarking(bool on)
{
    d->target.eraserMarking = on;
}

void StrokeRenderer::setPalette(const Palette &palette)
{
    d->palette = palette;
}

const StrokeRenderer::Palette &StrokeRenderer::palette() const
{
    return d->palette;
}

void StrokeRenderer::setTransform(const QTransform &transform)
{
    d->target.setTransform(transform);
    // The clip was set in target pixels and stays where it is.
    if (d->painter && d->painter->isActive())
        d->painter->setTransform(transform);
}

const QTransform &StrokeRenderer::transform() const
{
    return d->target.transform;
}

float StrokeRenderer::scale() const
{
    return d->target.scale;
}

QImage *StrokeRenderer::targetImage() const
{
    return d->target.image;
}

void StrokeRenderer::textureBrush()
{
    strokev2::brushTextures();
}

// Keeps the bare pointer, so the textures have to outlive their use here; null goes back to the
// shared set.
void StrokeRenderer::setBrushTextures(const strokev2::BrushTextures *textures)
{
    d->textures = textures;
}

int StrokeRenderer::pipelineSetups() const
{
    return d->pipelineSetups;
}
