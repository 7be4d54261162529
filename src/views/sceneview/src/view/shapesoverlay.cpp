/*
 * Replaces a recognised hand-drawn stroke with a clean shape that follows the pen. updateImage()
 * takes the stroke and what was recognised from a gesture map, builds either a straight line or an
 * outlined shape, and renders it into an image that paint() draws. The last shape is remembered so
 * that the next update can erase it and reset() can repaint its area. Separately, saveStroke()
 * writes the stroke from the stored gesture data to a numbered file.
 */
#include "sceneview/shapesoverlay.h"

#include "shared/log.h"

#include "scene/pagefile/linefile.h"
#include "scene/render/strokerenderer.h"

#include <QDir>
#include <QLineF>
#include <QMetaEnum>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

Q_LOGGING_CATEGORY(lcShapesOverlay, "qz.shapesoverlay", QtInfoMsg)

namespace {

// A missing key yields an invalid variant, which cannot be converted, so the caller gets the
// fallback: 0, an empty path or an empty rectangle, for instance.
template<typename T>
T gestureValue(const QVariantMap &map, const char *key, T fallback = T())
{
    const QVariant value = map.value(QString::fromLatin1(key));
    return value.canConvert<T>() ? value.value<T>() : fallback;
}

double shapeDistance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF pointOf(const LinePoint &point)
{
    return QPointF(point.x, point.y);
}

} // namespace

void ShapesOverlay::setGestureData(const QVariantMap &data)
{
    // The test for shared data comes first because it is cheap; the maps are compared entry by
    // entry only when it fails.
    if (data.isSharedWith(m_gestureData) || data == m_gestureData)
        return;
    m_gestureData = data;
    Q_EMIT gestureDataChanged();
}

// Moves the stroke's points onto the line from its first point to the pen and leaves their other
// values as they were. The stroke must not be empty; updateImage() passes at least three points.
Line ShapesOverlay::straightLine(const Line &stroke, QPointF pen, double viewScale)
{
    QPointF a = pointOf(stroke.points.first());
    QPointF b = pen;
    const double length = shapeDistance(a, b);
    // A degenerate view transform has no scale; the snap is then measured in scene units.
    const double scale = viewScale > 0 && std::isfinite(viewScale) ? viewScale : 1.0;
    // With length 300 and scale 2 this is min(10, 100) / 2 = 5, so a pen 4 units above the start
    // gives a level line. A stroke of length 12 at scale 1 snaps below 4 units.
    const double tolerance = std::min(10.0, length / 3) / scale;
    a = QPointF(std::round(a.x()), std::round(a.y()));
    b = QPointF(std::round(b.x()), std::round(b.y()));
    if (std::abs(b.x() - a.x()) < tolerance)
        b.setX(a.x());
    if (std::abs(b.y() - a.y()) < tolerance)
        b.setY(a.y());

    // along[k] is the length of the stroke from its first point to point k. Points at 0, 30 and
    // 100 get the fractions 0, 0.3 and 1 below, so the spacing of the pen samples survives the
    // straightening.
    std::vector<double> along(static_cast<std::size_t>(stroke.points.size()), 0.0);
    for (qsizetype k = 1; k < stroke.points.size(); ++k)
        along[static_cast<std::size_t>(k)] = along[static_cast<std::size_t>(k - 1)]
            + shapeDistance(pointOf(stroke.points[k - 1]), pointOf(stroke.points[k]));
    const double total = along.back();
    const qsizetype last = stroke.points.size() - 1;

    Line line = stroke;
    for (qsizetype k = 0; k < line.points.size(); ++k) {
        // A stroke whose points all coincide has no length to measure along: its points are
        // spread evenly instead.
        const double fraction = total > 0 ? along[static_cast<std::size_t>(k)] / total
                                          : static_cast<double>(k) / static_cast<double>(last);
        const QPointF p = a + (b - a) * fraction;
        line.points[k].x = static_cast<float>(p.x());
        line.points[k].y = static_cast<float>(p.y());
    }
    line.invalidateBoundingRect();
    return line;
}

// Brings the angle into one full turn, then snaps it to a multiple of 45 degrees if it is less
// than 2 degrees away. For example, -46 degrees becomes 314 and snaps to 315, while 50 stays 50.
// An angle of 359 degrees snaps to the full turn, not to 0, which rotates the same way.
double ShapesOverlay::snappedTurn(double radians)
{
    constexpr double fullTurn = 2 * std::numbers::pi;
    constexpr double step = std::numbers::pi / 4;
    constexpr double window = 2 * std::numbers::pi / 180;
    double reduced = std::fmod(radians, fullTurn);
    if (reduced < 0)
        reduced += fullTurn;
    const double nearest = std::round(reduced / step) * step;
    return std::abs(reduced - nearest) < window ? nearest : reduced;
}

// Builds a new stroke along the recognised outline, turned and scaled about the centre of the
// bounds to follow the pen. Its points borrow their pen values from the nearest points of the
// drawn stroke. Without an outline the stroke comes back unchanged.
Line ShapesOverlay::outlinedShape(const Line &stroke, QPointF pen, const QPainterPath &path,
                                  const QRectF &bounds, double rotation)
{
    if (path.isEmpty())
        return stroke;
    Line line;
    line.setTool(stroke.tool());
    line.color = stroke.color;
    line.argbCode = stroke.argbCode;
    line.setThicknessScale(stroke.thicknessScale());
    line.startingLength = 0;

    const QPointF centre = bounds.center();
    const QPointF last = pointOf(stroke.points.last());
    // If the stroke ended 50 units from the centre and the pen is now 100 away, the shape doubles
    // in size. The lower limit of 1 avoids a division by zero when the stroke ended at the centre.
    const double stretch = shapeDistance(centre, pen) / std::max(shapeDistance(centre, last), 1.0);
    // angleTo() measures counter-clockwise from the pen to the stroke's end, which equals the
    // clockwise turn from the end to the pen. With the end to the right of the centre and the pen
    // straight below it, this gives 90 degrees, and rotating by +90 with y pointing down carries
    // the one onto the other.
    const double drag = QLineF(centre, pen).angleTo(QLineF(centre, last)) * std::numbers::pi / 180;
    const double turn = snappedTurn(rotation + drag);
    // These calls take effect on a point from the last to the first: the centre moves to the
    // origin, the point is scaled and turned there, and then it is moved back.
    QTransform shaped;
    shaped.translate(centre.x(), centre.y());
    shaped.rotateRadians(turn, Qt::ZAxis);
    shaped.scale(stretch, stretch);
    shaped.translate(-centre.x(), -centre.y());
    // The outline as it lay when recognised, without the drag. Stroke points are matched against
    // this one, since the stroke itself has not moved with the pen.
    QTransform recognised;
    recognised.translate(centre.x(), centre.y());
    recognised.rotateRadians(rotation, Qt::ZAxis);
    recognised.translate(-centre.x(), -centre.y());

    // Points at most 20 units apart along the outline.
    const QPolygonF polygon = path.toFillPolygon();
    std::vector<QPointF> resampled;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF from = polygon[i];
        // The modulo joins the last point to the first. If the polygon is already closed, that
        // edge has length 0 and gets no points in between.
        const QPointF to = polygon[(i + 1) % polygon.size()];
        resampled.push_back(from);
        const double edge = shapeDistance(from, to);
        if (edge > 20) {
            // An edge of 50 gives n = 3, so two points are added, at one third and two thirds,
            // about 16.7 apart.
            const int n = static_cast<int>(std::ceil(edge / 20));
            for (int j = 1; j < n; ++j)
                resampled.push_back(from + (to - from) * (static_cast<double>(j) / n));
        }
    }

    // The stroke's last stretch that is no longer than the outline.
    const double outlineLength = path.length();
    // Where the stroke is longer than the outline, as when it goes round more than once, its
    // earlier part is left out of the matching. With an outline of 400 and a stroke of 650, about
    // the first 250 units are ignored.
    qsizetype tailStart = stroke.points.size() - 1;
    double walked = 0;
    for (qsizetype i = stroke.points.size() - 1; i > 0; --i) {
        walked += shapeDistance(pointOf(stroke.points[i]), pointOf(stroke.points[i - 1]));
        if (walked > outlineLength)
            break;
        tailStart = i - 1;
    }

    for (const QPointF &point : resampled) {
        const QPointF match = recognised.map(point);
        qsizetype nearest = stroke.points.size() - 1;
        double best = shapeDistance(pointOf(stroke.points[nearest]), match);
        for (qsizetype i = nearest - 1; i >= tailStart; --i) {
            const double d = shapeDistance(pointOf(stroke.points[i]), match);
            // The search runs backwards with a strict comparison, so of two equally near points
            // the later one wins.
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        // The copy carries over the values other than the position, which is replaced by the
        // point's place in the dragged shape.
        LinePoint placed = stroke.points[nearest];
        const QPointF at = shaped.map(point);
        placed.x = static_cast<float>(at.x());
        placed.y = static_cast<float>(at.y());
        line.addPoint(placed);
    }
    return line;
}

// Here end is a view position, transform leads from scene to view and invTransform leads back. Bad
// input leaves the last shape as it was.
void ShapesOverlay::updateImage(QVariantMap map, QPointF end, QTransform transform,
                                QTransform invTransform)
{
    if (map.isEmpty()) {
        LOG_WARNING(lcShapesOverlay, "Invalid input data");
        return;
    }
    const Line stroke = gestureValue<Line>(map, "line");
    if (stroke.points.size() <= 2) {
        LOG_WARNING(lcShapesOverlay, "Insufficient points in line");
        return;
    }
    const QRectF bounds = gestureValue<QRectF>(map, "bounds");
    // A new image is made only when the item's size has changed. Otherwise the old content stays
    // and just the affected area is redrawn.
    if (m_image.size() != size().toSize()) {
        m_image = QImage(size().toSize(), QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
    }
    // A uniform scale of 2 has the determinant 4, hence 2 here. A negative determinant gives NaN,
    // which straightLine() replaces with 1.
    const double viewScale = std::sqrt(transform.determinant());
    QPointF pen = invTransform.map(end);
    // A pen at exactly (0, 0) in the scene counts as no position. The stroke's own end is used, so
    // an outlined shape is not dragged round.
    if (pen.x() == 0 && pen.y() == 0)
        pen = pointOf(stroke.points.last());
    const int type = gestureValue<int>(map, "type");
    if (type == sceneview::ShapeGeometry::Unknown) {
        LOG_WARNING(lcShapesOverlay, "Invalid shape type {}",
                    static_cast<sceneview::ShapeGeometry::Type>(type));
        return;
    }
    const Line shape = type == sceneview::ShapeGeometry::Line
        ? straightLine(stroke, pen, viewScale)
        : outlinedShape(stroke, pen, gestureValue<QPainterPath>(map, "path"), bounds,
                        gestureValue<double>(map, "rotation"));

    // Covers the previous shape as well as the new one; without the union, parts of the old shape
    // would stay in the image.
    const QRect area
        = transform.mapRect(m_lastLine.boundingRect().united(shape.boundingRect())).toAlignedRect();
    if (!m_image.isNull()) {
        StrokeRenderer renderer(m_image, transform, m_image.rect());
        renderer.fillRect(area, Qt::transparent);
        renderer.drawLine(shape, 1);
    }
    update(area);
    m_lastLine = shape;
}

// The shape's bounds tell what to repaint. paint() skips a null image, so the shape disappears
// there.
void ShapesOverlay::reset(QTransform transform)
{
    update(transform.mapRect(m_lastLine.boundingRect()).toAlignedRect());
    m_image = QImage();
}

void ShapesOverlay::saveStroke(QString folderPath)
{
    const Line stroke = gestureValue<Line>(m_gestureData, "line");
    const int type = gestureValue<int>(m_gestureData, "type");
    const char *key = QMetaEnum::fromType<sceneview::ShapeGeometry::Type>().valueToKey(type);
    const QString typeName = key ? QString::fromLatin1(key) : QString::number(type);
    QDir folder(folderPath);
    // Making the path "." creates the folder itself along with missing parents.
    if (!folder.exists() && !folder.mkpath(QStringLiteral("."))) {
        LOG_WARNING(lcShapesOverlay, "Failed to create directory");
        return;
    }
    // One more than the highest number in use, so gaps are not filled: with files 0 and 7 the next
    // is 8.
    int next = 0;
    const QStringList names
        = folder.entryList({typeName + QStringLiteral("*.line")}, QDir::Files, QDir::NoSort);
    for (const QString &name : names) {
        bool ok = false;
        // The 5 is the length of ".line". With the type name "Line", "Line12.line" leaves "12" and
        // next becomes 13. Names with something other than a number in between are skipped.
        const int number = name.mid(typeName.size(), name.size() - typeName.size() - 5).toInt(&ok);
        if (ok)
            next = std::max(next, number + 1);
    }
    // The folder and the name are joined with a separator, whether or not the folder path
    // ends in one: the number was looked for inside the folder.
    const QString path
        = folder.filePath(typeName + QString::number(next) + QStringLiteral(".line"));
    if (!linefile::saveToFile(stroke, path))
        LOG_WARNING(lcShapesOverlay, "Failed to save line data");
}

void ShapesOverlay::paint(QPainter *painter)
{
    painter->save();
    // Darken keeps the darker value of each colour channel, so writing under a highlighter stays
    // visible.
    if (m_lastLine.isHighlighter())
        painter->setCompositionMode(QPainter::CompositionMode_Darken);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (!m_image.isNull())
        painter->drawImage(QPointF(0, 0), m_image);
    painter->restore();
}
