/*
 * Holds one stroke and shows it over a scene by way of a cached image as large as the item.
 * Setting a stroke drops the cached image and schedules a repaint of the stroke's view rectangle;
 * the next paint renders it again through the tile manager's transform, and later paints reuse
 * that image. The stroke can also be closed into an area that reaches to a given y.
 */
#include "sceneview/selectgestureoverlay.h"

#include "scene/render/strokerenderer.h"

#include <QPainter>

#include <algorithm>

void SelectGestureOverlay::setTileManager(SceneTileManager *tileManager)
{
    if (tileManager == m_tileManager.data())
        return;
    m_tileManager = tileManager;
    Q_EMIT tileManagerChanged();
}

void SelectGestureOverlay::clearLine()
{
    m_line = Line();
    m_image = QImage();
}

void SelectGestureOverlay::setLine(Line line)
{
    m_line = std::move(line);
    refreshImage();
}

// Uses the tile manager without testing it, so the callers here test it first. Aligning rounds
// outwards, which keeps partly covered pixels inside the rectangle.
QRect SelectGestureOverlay::lineViewRect() const
{
    return m_tileManager->sceneToView(m_line.boundingRect()).toAlignedRect();
}

void SelectGestureOverlay::refreshImage()
{
    if (!m_tileManager)
        return;
    m_image = QImage();
    update(lineViewRect());
}

// Closes the stroke with four corners. For a stroke from (10, 5) to (90, 7) with left 0, right 100
// and yExtent 200 they are (100, 7), (100, 200), (0, 200) and (0, 5). An empty stroke gives an
// empty line.
Line SelectGestureOverlay::getArea(double left, double right, double yExtent) const
{
    Line area = m_line;
    QList<LinePoint> points = m_line.points;
    if (points.isEmpty())
        return Line();
    points.reserve(points.size() + 4);
    // The corners start on the right, so a stroke drawn from right to left is turned round first;
    // otherwise the outline would cross itself.
    if (points.first().x > points.last().x)
        std::reverse(points.begin(), points.end());
    const float pressure = points.last().press / 255.0f;
    const float firstY = points.first().y;
    const float lastY = points.last().y;
    const auto closingPoint = [pressure](double x, double y) {
        LinePoint point;
        point.x = static_cast<float>(x);
        point.y = static_cast<float>(y);
        point.setSpeed(pressure);
        point.width = 0;
        point.dir = 0;
        point.press = 0;
        return point;
    };
    points.append(closingPoint(right, lastY));
    points.append(closingPoint(right, yExtent));
    points.append(closingPoint(left, yExtent));
    points.append(closingPoint(left, firstY));
    area.points = points;
    // The copied stroke's bounds do not cover the added corners.
    area.invalidateBoundingRect();
    return area;
}

QPointF SelectGestureOverlay::getInitialPosition() const
{
    if (m_line.points.isEmpty())
        return QPointF(0, 0);
    const LinePoint last = m_line.points.last();
    return QPointF(last.x, last.y);
}

void SelectGestureOverlay::paint(QPainter *painter)
{
    if (!m_tileManager || m_line.points.isEmpty())
        return;
    if (m_image.isNull()) {
        m_image = QImage(size().toSize(), QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        const QRect dirty = lineViewRect();
        StrokeRenderer renderer(m_image, m_tileManager->sceneToViewTransform(), m_image.rect());
        renderer.fillRect(dirty, Qt::transparent);
        renderer.drawLine(m_line, 1);
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawImage(QPointF(0, 0), m_image);
    painter->restore();
}
