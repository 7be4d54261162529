#include "scene/items/line.h"

#include "scene/items/linetools.h"

#include "items/scene-log.h"

#include "shared/log.h"

#include <QDataStream>
#include <QDebug>
#include <QRegion>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kLinePi = 3.1415927f;
constexpr float kLineTwoPi = 6.2831855f;

// The rounded number as a 32-bit integer, as the point format defines its fields: a value
// that does not fit (or NaN) becomes the integer the processor's conversion gives for it,
// whose low bits are all zero, instead of undefined behaviour.
std::int32_t lineFieldBits(float value)
{
    const float rounded = std::round(value);
    if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

// QPointF::toPoint rounding, kept inside the int range for positions read from files.
QPoint lineRoundedPoint(const LinePoint &point)
{
    const auto roundClamped = [](float value) {
        if (std::isnan(value))
            return std::numeric_limits<int>::min();
        const double rounded = std::round(static_cast<double>(value));
        return static_cast<int>(std::clamp(rounded, double(std::numeric_limits<int>::min()),
                                           double(std::numeric_limits<int>::max())));
    };
    return QPoint(roundClamped(point.x), roundClamped(point.y));
}

// QRectF::toAlignedRect for bounds of points read from files, which may lie anywhere: the
// edges stay within ±2^30 so that neither the conversion nor QRect's own arithmetic
// overflows. No page reaches that far.
QRect lineAlignedRect(const QRectF &rect)
{
    const auto edge = [](double value) {
        constexpr double limit = 1 << 30;
        return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -limit, limit));
    };
    QRect aligned;
    aligned.setCoords(edge(std::floor(rect.left())), edge(std::floor(rect.top())),
                      edge(std::ceil(rect.right())) - 1, edge(std::ceil(rect.bottom())) - 1);
    return aligned;
}

struct PointsExtent
{
    QRectF positions;
    float widestPoint = 0;
};

// The rectangle of the positions, its differences taken in single precision as the points
// are stored, and the widest point.
PointsExtent pointsExtent(const QList<LinePoint> &points)
{
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = -std::numeric_limits<float>::max();
    float maxY = -std::numeric_limits<float>::max();
    float widest = 0;
    for (const LinePoint &point : points) {
        // Copies: the packed fields are not aligned for the references std::min takes.
        const float x = point.x;
        const float y = point.y;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        widest = std::max(widest, point.widthValue());
    }
    const float width = maxX - minX;
    const float height = maxY - minY;
    return {QRectF(minX, minY, width, height), widest};
}

// How far the ink of a point of that width can reach from its position: half the width
// around it. The first highlighter's square caps go on along the end segment's edges for
// half a width: the corner of that square lies half a width times the square root of two
// away, and where the segment's two widths differ its edges lean, up to a whole width away.
// The extra unit holds the widening of antialiased strokes and rounding; the tool's own
// margin stays what it was for points no wider than the tool draws.
double inkReach(Line::Tool tool, float widest)
{
    return (tool == Line::Highlighter ? widest : widest * 0.5) + 1.0;
}

[[maybe_unused]] const bool lineMetaTypesRegistered = [] {
    qRegisterMetaType<Line>();
    qRegisterMetaType<Line::Tool>();
    qRegisterMetaType<Line::Color>();
    qRegisterMetaType<Line::RenderType>();
    return true;
}();

} // namespace

quint16 LinePoint::quarterUnits(float value)
{
    return static_cast<quint16>(lineFieldBits(value * 4.0f));
}

quint8 LinePoint::directionUnits(float radians)
{
    return static_cast<quint8>(lineFieldBits(radians * 255.0f / kLineTwoPi));
}

quint8 LinePoint::unitFraction(float value)
{
    return static_cast<quint8>(lineFieldBits(value * 255.0f));
}

float LinePoint::directionValue() const
{
    return dir * 2.0f * kLinePi / 255.0f;
}

bool LinePoint::operator==(const LinePoint &other) const
{
    return qFuzzyCompare(x, other.x) && qFuzzyCompare(y, other.y) && speed == other.speed
        && width == other.width && dir == other.dir && press == other.press;
}

QDataStream &operator<<(QDataStream &stream, const LinePoint &point)
{
    return stream << point.x << point.y << point.speedValue() << point.widthValue()
                  << point.directionValue() << point.pressureValue();
}

QDataStream &operator>>(QDataStream &stream, LinePoint &point)
{
    float x = 0, y = 0, speed = 0, width = 0, direction = 0, pressure = 0;
    stream >> x >> y >> speed >> width >> direction >> pressure;
    point.x = x;
    point.y = y;
    point.setSpeed(speed);
    point.setWidth(width);
    point.setDirection(direction);
    point.setPressure(pressure);
    return stream;
}

void Line::setTool(Tool tool)
{
    m_tool = tool;
    invalidateBoundingRect();
}

void Line::setThicknessScale(double scale)
{
    m_thicknessScale = scale;
    invalidateBoundingRect();
}

float Line::lineLength() const
{
    float length = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const float dx = points[i].x - points[i - 1].x;
        const float dy = points[i].y - points[i - 1].y;
        length += std::sqrt(dx * dx + dy * dy);
    }
    return length;
}

bool Line::isDrawingTool() const
{
    if (!lineTool(m_tool)) {
        QString text;
        QDebug(&text).nospace() << "Unknown tool " << m_tool;
        LOG_WARNING(lcScene, "{}", text);
        return false;
    }
    return isDrawingTool(m_tool);
}

bool Line::isMonochrome() const
{
    if (m_tool == Eraser)
        return false;
    if (color == Black || color == White)
        return true;
    return color == ArgbCode && (argbCode == 0xff000000 || argbCode == 0xffffffff);
}

bool Line::isPressureSensitive() const
{
    const LineToolRow *traits = lineTool(m_tool);
    return traits && traits->pressureSensitive;
}

float Line::maxStrokeWidth(float scale) const
{
    float factor = 1;
    if (m_tool == Eraser || m_tool == MaskedEraser) {
        // The eraser's factor itself grows with the thickness, so erasers grow with its
        // square; the factor is narrowed only after the product.
        factor = static_cast<float>(m_thicknessScale * 10.0);
    } else if (const LineToolRow *traits = lineTool(m_tool)) {
        factor = traits->widthFactor;
    }
    return static_cast<float>(m_thicknessScale) * factor * scale + 2.0f;
}

QRectF Line::boundingRect() const
{
    if (points.isEmpty())
        return QRectF();
    return m_cachedBoundingRect.get([this] {
        const PointsExtent extent = pointsExtent(points);
        const double margin
            = std::max(maxStrokeWidth(1) * 0.5, inkReach(m_tool, extent.widestPoint));
        return extent.positions.adjusted(-margin, -margin, margin, margin);
    });
}

QRectF Line::pointsBoundingRect() const
{
    if (points.isEmpty())
        return QRectF();
    return pointsExtent(points).positions;
}

QRectF Line::segmentRect(QPointF a, QPointF b, float scale) const
{
    if (m_tool == ClearPage)
        return QRectF();
    const double margin = maxStrokeWidth(scale) * 0.5;
    return QRectF(QPointF(std::min(a.x(), b.x()) - margin, std::min(a.y(), b.y()) - margin),
                  QPointF(std::max(a.x(), b.x()) + margin, std::max(a.y(), b.y()) + margin));
}

QPolygonF Line::toPolygon(double scale) const
{
    QPolygonF polygon;
    polygon.reserve(points.size());
    for (const LinePoint &point : points)
        polygon.append(QPointF(point.x * scale, point.y * scale));
    return polygon;
}

bool Line::intersectsRegion(const QRegion &region) const
{
    return std::any_of(points.cbegin(), points.cend(), [&region](const LinePoint &point) {
        return region.contains(lineRoundedPoint(point));
    });
}

bool Line::isInRegion(const QRegion &region) const
{
    if (!region.boundingRect().intersects(lineAlignedRect(boundingRect())))
        return false;
    return std::all_of(points.cbegin(), points.cend(), [&region](const LinePoint &point) {
        return region.contains(lineRoundedPoint(point));
    });
}

bool Line::isDrawingTool(Tool tool)
{
    const LineToolRow *traits = lineTool(tool);
    return traits && traits->drawing;
}

bool Line::isPencilTool(Tool tool)
{
    return tool == Pencil || tool == SharpPencil || tool == SharpPencilv2 || tool == Pencilv2;
}

bool Line::isSpeedSensitiveTool(Tool tool)
{
    const LineToolRow *traits = lineTool(tool);
    return traits && traits->speedSensitive;
}

Line::Tool Line::toV2Tool(Tool tool)
{
    const LineToolRow *traits = lineTool(tool);
    return traits ? traits->v2Tool : tool;
}

void Line::addPoint(const LinePoint &point)
{
    points.append(point);
    invalidateBoundingRect();
}

void Line::appendPoint(const LinePoint &point)
{
    addPoint(point);
    fixStartPoints();
}

void Line::fixStartPoints()
{
    if (points.size() <= 2 || points[0].widthValue() != 0.0f)
        return;
    const LinePoint third = points[2];
    for (qsizetype i = 0; i < 2; ++i) {
        LinePoint &point = points[i];
        point.speed = third.speed;
        point.width = third.width;
        point.dir = third.dir;
        point.press = third.press;
    }
}

void Line::transform(const QTransform &transform)
{
    if (transform.type() == QTransform::TxNone)
        return;
    double widthScale = 1;
    if (transform.type() >= QTransform::TxScale) {
        widthScale = std::sqrt(std::abs(transform.determinant()));
        m_thicknessScale *= widthScale;
    }
    for (LinePoint &point : points) {
        double x = 0, y = 0;
        transform.map(point.x, point.y, &x, &y);
        point.x = static_cast<float>(x);
        point.y = static_cast<float>(y);
        // A large scale saturates instead of wrapping round to a hairline.
        const double width = std::round(point.widthValue() * widthScale * 4.0);
        point.width = width >= 0
            ? static_cast<quint16>(std::min(width, double(std::numeric_limits<quint16>::max())))
            : 0;
    }
    invalidateBoundingRect();
}

void Line::translate(float dx, float dy)
{
    for (LinePoint &point : points) {
        point.x += dx;
        point.y += dy;
    }
    invalidateBoundingRect();
}

bool Line::operator==(const Line &other) const
{
    if (m_tool != other.m_tool || color != other.color || points.size() != other.points.size()
        || argbCode != other.argbCode || !qFuzzyCompare(m_thicknessScale, other.m_thicknessScale))
        return false;
    if (points.constData() == other.points.constData())
        return true;
    return std::equal(points.cbegin(), points.cend(), other.points.cbegin());
}
