#pragma once

// Which part of a page scene a view shows and how large: the view's size in pixels, the
// scene point at its centre (the focal point), the scale in view pixels per scene unit, and
// a bounding rectangle the view may not leave. Maps between scene and view coordinates and
// carries out the view operations a user triggers.
//
// Every change of focal point or scale goes through setFocalPoint, which refuses
// non-finite input, snaps the focal point to whole view pixels and keeps the view inside
// the bounds. The scene rectangle starts on a whole pixel, so tiles rendered for the view
// line up with the screen's pixel grid.

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

namespace scene::renderer {

class Viewport
{
public:
    // An invalid size, focal point (0, 0), scale 1, no bounds.
    Viewport();
    Viewport(QSize size, QPointF focalPoint, double scale);

    QSize size() const { return m_size; }
    // Changes the scene rectangle and the transforms at once.
    void setSize(QSize size) { m_size = size; }
    QRectF sceneBoundingRect() const { return m_sceneBoundingRect; }
    // An empty rectangle disables clamping; a new one takes effect at the next
    // setFocalPoint.
    void setSceneBoundingRect(const QRectF &rect) { m_sceneBoundingRect = rect; }
    QPointF focalPoint() const { return m_focalPoint; }
    double scale() const { return m_scale; }

    // The part of the scene the view shows; its top-left lies on the pixel grid.
    QRectF sceneRect() const;
    // Scene to view: the scale and a translation by whole pixels.
    QTransform transform() const;
    // View to scene.
    QTransform inverseTransform() const;

    QPointF mapToView(const QPointF &scenePoint) const;
    QRectF mapRectToView(const QRectF &sceneRect) const;
    QPointF mapFromView(const QPointF &viewPoint) const;
    QRectF mapRectFromView(const QRectF &viewRect) const;

    // A scale below 0.000001 becomes 1; a non-finite scale or focal point changes nothing.
    // Each refusal logs a warning.
    void setFocalPoint(QPointF focalPoint, double scale);
    // Moves the content by the offset in view pixels: positive is right and down.
    void moveBy(QPointF offset);
    // Multiplies the scale, keeping the scene point under the view point where it is.
    void zoomOnPoint(QPointF viewPoint, double factor);
    // Scrolls the least that brings the rectangle inside the view less the margins (view
    // pixels). Along an axis where it cannot fit, the edge that was inside stops at its
    // margin; with both edges outside, that axis does not scroll.
    void scrollToMakeRectangleVisible(const QRectF &sceneRect, int left, int top, int right,
                                      int bottom);
    void scrollToMakePositionVisible(QPointF scenePoint, int left, int top, int right, int bottom);

private:
    // The view's top-left in whole pixels of the scene scaled.
    QPointF viewOrigin() const;

    QSize m_size;
    QPointF m_focalPoint;
    double m_scale = 1.0;
    QRectF m_sceneBoundingRect;
};

} // namespace scene::renderer
