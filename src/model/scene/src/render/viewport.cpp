#include "scene/render/viewport.h"

#include "render/renderer-log.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace scene::renderer {

namespace {

// Halves away from zero, saturated to the 32-bit range: a focal point far off the page must
// not overflow into a wrapped pixel position.
double roundToViewPixel(double value)
{
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return std::clamp(std::round(value), lowest, highest);
}

// QRectF::toRect with the same saturation, in 64 bits so that edge sums cannot overflow:
// the size is rounded after taking up half of the origin's rounding, as Qt does.
struct ViewPixelRect
{
    std::int64_t left;
    std::int64_t top;
    std::int64_t width;
    std::int64_t height;
};

ViewPixelRect toViewPixelRect(const QRectF &rect)
{
    const double left = roundToViewPixel(rect.x());
    const double top = roundToViewPixel(rect.y());
    const double width = roundToViewPixel(rect.width() + (rect.x() - left) / 2);
    const double height = roundToViewPixel(rect.height() + (rect.y() - top) / 2);
    return {static_cast<std::int64_t>(left), static_cast<std::int64_t>(top),
            static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)};
}

// How far to move the content along one axis (positive: right or down) to bring the span
// [start, start + length) inside [margin, extent - farMargin).
std::int64_t scrollDistance(std::int64_t start, std::int64_t length, std::int64_t margin,
                            std::int64_t extent, std::int64_t farMargin)
{
    const std::int64_t before = margin - start;
    const std::int64_t after = (extent - farMargin) - (start + length);
    if (before > 0 && after > 0)
        return std::min(before, after);
    if (before <= 0 && after < 0)
        return std::max(before, after);
    return 0;
}

// The focal coordinate along one axis that brings the visible span back inside the
// bounds; a span larger than the bounds, or out on both sides, is centred on them.
double clampedFocalCoordinate(double focal, double visibleStart, double visibleLength,
                              double boundsStart, double boundsLength)
{
    const double outBefore = boundsStart - visibleStart;
    const double outAfter = (visibleStart + visibleLength) - (boundsStart + boundsLength);
    if ((outBefore > 0 && outAfter > 0) || visibleLength > boundsLength)
        return boundsStart + boundsLength / 2;
    if (outBefore > 0)
        return focal + outBefore;
    if (outAfter > 0)
        return focal - outAfter;
    return focal;
}

} // namespace

Viewport::Viewport() : Viewport(QSize(), QPointF(0, 0), 1.0) { }

Viewport::Viewport(QSize size, QPointF focalPoint, double scale) : m_size(size)
{
    setFocalPoint(focalPoint, scale);
}

QPointF Viewport::viewOrigin() const
{
    return QPointF(
        roundToViewPixel(m_scale * (m_focalPoint.x() - m_size.width() * 0.5 / m_scale)),
        roundToViewPixel(m_scale * (m_focalPoint.y() - m_size.height() * 0.5 / m_scale)));
}

QRectF Viewport::sceneRect() const
{
    const QPointF origin = viewOrigin();
    return QRectF(origin.x() / m_scale, origin.y() / m_scale, m_size.width() / m_scale,
                  m_size.height() / m_scale);
}

QTransform Viewport::transform() const
{
    // The whole pixels themselves rather than the scene rectangle times the scale, which
    // may miss them by rounding: painters place text by the translation's fraction.
    const QPointF origin = viewOrigin();
    return QTransform(m_scale, 0, 0, m_scale, -origin.x(), -origin.y());
}

QTransform Viewport::inverseTransform() const
{
    const QRectF rect = sceneRect();
    return QTransform(1.0 / m_scale, 0, 0, 1.0 / m_scale, rect.x(), rect.y());
}

QPointF Viewport::mapToView(const QPointF &scenePoint) const
{
    return transform().map(scenePoint);
}

QRectF Viewport::mapRectToView(const QRectF &sceneRect) const
{
    return transform().mapRect(sceneRect);
}

QPointF Viewport::mapFromView(const QPointF &viewPoint) const
{
    return inverseTransform().map(viewPoint);
}

QRectF Viewport::mapRectFromView(const QRectF &viewRect) const
{
    return inverseTransform().mapRect(viewRect);
}

void Viewport::setFocalPoint(QPointF focalPoint, double scale)
{
    // Also catches 0, negative scales and minus infinity; NaN fails it and is refused below.
    if (scale < 0.000001) {
        LOG_WARNING(lcRenderer, "Invalid scale factor: {:f}", scale);
        scale = 1.0;
    }
    if (!std::isfinite(scale)) {
        LOG_WARNING(lcRenderer, "'scale' is not a valid number, ignoring: {:f}", scale);
        return;
    }
    if (!std::isfinite(focalPoint.x()) || !std::isfinite(focalPoint.y())) {
        LOG_WARNING(lcRenderer, "'focalPoint' is not a valid point, ignoring: [{:f}, {:f}]",
                    focalPoint.x(), focalPoint.y());
        return;
    }

    focalPoint = QPointF(roundToViewPixel(focalPoint.x() * scale) / scale,
                         roundToViewPixel(focalPoint.y() * scale) / scale);
    if (focalPoint == m_focalPoint && scale == m_scale)
        return;
    m_focalPoint = focalPoint;
    m_scale = scale;

    const QRectF &bounds = m_sceneBoundingRect;
    if (bounds.isEmpty())
        return;
    // The bounds win over the snapping: the clamped point is left as it is, and the scene
    // rectangle still starts on a whole pixel.
    const QRectF visible = mapRectFromView(QRectF(QPointF(0, 0), QSizeF(m_size)));
    m_focalPoint.setX(clampedFocalCoordinate(m_focalPoint.x(), visible.left(), visible.width(),
                                             bounds.left(), bounds.width()));
    m_focalPoint.setY(clampedFocalCoordinate(m_focalPoint.y(), visible.top(), visible.height(),
                                             bounds.top(), bounds.height()));

    LOG_DEBUG(lcRenderer, "focal point [{:.2f}, {:.2f}] @ {:.3f}x", m_focalPoint.x(),
              m_focalPoint.y(), m_scale);
}

void Viewport::moveBy(QPointF offset)
{
    if (offset.x() == 0 && offset.y() == 0)
        return;
    setFocalPoint(m_focalPoint - offset / m_scale, m_scale);
}

void Viewport::zoomOnPoint(QPointF viewPoint, double factor)
{
    if (qFuzzyCompare(factor, 1.0))
        return;
    const double newScale = m_scale * factor;
    const QPointF scenePoint = mapFromView(viewPoint);
    const double x
        = (m_size.width() * 0.5 - (viewPoint.x() - scenePoint.x() * newScale)) / newScale;
    const double y
        = (m_size.height() * 0.5 - (viewPoint.y() - scenePoint.y() * newScale)) / newScale;
    setFocalPoint(QPointF(x, y), newScale);
}

void Viewport::scrollToMakeRectangleVisible(const QRectF &sceneRect, int left, int top, int right,
                                            int bottom)
{
    const QRectF viewRect = mapRectToView(sceneRect);
    // A rectangle with a NaN or infinite coordinate has no place to scroll to.
    if (!std::isfinite(viewRect.x()) || !std::isfinite(viewRect.y())
        || !std::isfinite(viewRect.width()) || !std::isfinite(viewRect.height()))
        return;
    const ViewPixelRect rect = toViewPixelRect(viewRect);
    const std::int64_t dx = scrollDistance(rect.left, rect.width, left, m_size.width(), right);
    const std::int64_t dy = scrollDistance(rect.top, rect.height, top, m_size.height(), bottom);
    if (dx == 0 && dy == 0)
        return;
    setFocalPoint(m_focalPoint
                      - QPointF(static_cast<double>(dx), static_cast<double>(dy)) / m_scale,
                  m_scale);
}

void Viewport::scrollToMakePositionVisible(QPointF scenePoint, int left, int top, int right,
                                           int bottom)
{
    scrollToMakeRectangleVisible(QRectF(scenePoint, QSizeF(0, 0)), left, top, right, bottom);
}

} // namespace scene::renderer
