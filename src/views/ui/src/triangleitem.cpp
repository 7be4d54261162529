/*
 * Paints a filled triangle whose shape follows a set of edges. The setters store a value and
 * signal only on a real change, each signal schedules a repaint, and paint() fills the path that
 * trianglePath() derives from the current size.
 */
#include "ui/triangleitem.h"

#include <QPainter>

TriangleItem::TriangleItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &TriangleItem::colorChanged, this, [this] { update(); });
    connect(this, &TriangleItem::edgeChanged, this, [this] { update(); });
}

void TriangleItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
}

void TriangleItem::setEdge(Qt::Edges edge)
{
    if (edge == m_edge)
        return;
    m_edge = edge;
    Q_EMIT edgeChanged();
}

QPainterPath TriangleItem::trianglePath() const
{
    const double w = width();
    const double h = height();
    const QPointF c(w / 2, h / 2);
    // An edge set without a case below, such as all four edges, leaves the polygon empty, so
    // paint() fills nothing.
    QPolygonF points;
    // One edge joins that side to the centre: TopEdge on a 10 x 20 item gives (5, 10), (0, 0),
    // (10, 0). Two adjacent edges give the half at their corner.
    if (m_edge == Qt::TopEdge)
        points = {c, {0, 0}, {w, 0}};
    else if (m_edge == Qt::LeftEdge)
        points = {c, {0, 0}, {0, h}};
    else if (m_edge == Qt::RightEdge)
        points = {c, {w, 0}, {w, h}};
    else if (m_edge == Qt::BottomEdge)
        points = {c, {0, h}, {w, h}};
    else if (m_edge == (Qt::TopEdge | Qt::LeftEdge))
        points = {{0, 0}, {w, 0}, {0, h}};
    else if (m_edge == (Qt::TopEdge | Qt::RightEdge))
        points = {{0, 0}, {w, 0}, {w, h}};
    else if (m_edge == (Qt::LeftEdge | Qt::BottomEdge))
        points = {{0, h}, {w, h}, {0, 0}};
    else if (m_edge == (Qt::RightEdge | Qt::BottomEdge))
        points = {{0, h}, {w, h}, {w, 0}};
    QPainterPath path;
    if (!points.isEmpty()) {
        path.addPolygon(points);
        path.closeSubpath();
    }
    return path;
}

void TriangleItem::paint(QPainter *painter)
{
    const QPainterPath path = trianglePath();
    painter->save();
    if (!antialiasing())
        painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillPath(path, m_color);
    painter->restore();
}
