#pragma once

// Turns a hand-drawn stroke that was recognised as a shape into a clean stroke of that shape
// while the pen keeps moving: the shape is stretched and turned about its centre towards
// the pen and painted into a cached image over the page. The last shape stroke can be read
// back, and the raw stroke saved as a numbered sample file per shape type.

#include "scene/items/line.h"

#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QTransform>
#include <QVariantMap>

namespace sceneview::ShapeGeometry {
Q_NAMESPACE
enum Type { Unknown = 0, Line = 1, Triangle = 2, Rectangle = 3, Ellipse = 4, Quad = 5 };
Q_ENUM_NS(Type)
} // namespace sceneview::ShapeGeometry

class ShapesOverlay : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(
        QVariantMap gestureData READ gestureData WRITE setGestureData NOTIFY gestureDataChanged)

public:
    explicit ShapesOverlay(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) { }

    QVariantMap gestureData() const { return m_gestureData; }
    void setGestureData(const QVariantMap &data);

    // end is the pen in view coordinates; transform maps the scene into the view.
    Q_INVOKABLE void updateImage(QVariantMap map, QPointF end, QTransform transform,
                                 QTransform invTransform);
    Q_INVOKABLE ::Line lastLine() const { return m_lastLine; }
    Q_INVOKABLE void reset(QTransform transform);
    // The raw stroke of the gesture data, as <type name><next number>.line in the folder.
    Q_INVOKABLE void saveStroke(QString folderPath);

    void paint(QPainter *painter) override;

    const QImage &image() const { return m_image; }

    // The shapes, exposed for their tests. viewScale is view pixels per scene unit.
    static ::Line straightLine(const ::Line &stroke, QPointF pen, double viewScale);
    static ::Line outlinedShape(const ::Line &stroke, QPointF pen, const QPainterPath &path,
                                const QRectF &bounds, double rotation);
    // The turn in radians, reduced into [0, 2π), snapped to a multiple of 45 degrees within
    // 2 degrees of it.
    static double snappedTurn(double radians);

Q_SIGNALS:
    void gestureDataChanged();

private:
    QImage m_image;
    ::Line m_lastLine;
    QVariantMap m_gestureData;
};
