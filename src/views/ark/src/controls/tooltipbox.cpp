/*
 * Builds and paints the tooltip's shape. outline() reserves a strip for the notch on one side,
 * lists the corners clockwise from the top left, and has tooltipAddCorner() turn each into a line
 * end or a tangent arc. paint() asks for a fresh outline each time, so the setters only need to
 * store, signal and call update().
 */
#include "ark/controls/tooltipbox.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ark::controls {

namespace {

// Exact comparison: a NaN always counts as a change.
bool tooltipSetReal(double &stored, double value)
{
    if (stored == value)
        return false;
    stored = value;
    return true;
}

struct TooltipCorner
{
    // The notch's two base corners are sharp; its tip and the body's corners are rounded.
    QPointF point;
    bool rounded;
};

// Adds the corner at `c`, rounded with radius r tangent to both edges when asked.
void tooltipAddCorner(QPainterPath &path, bool first, const QPointF &p, const TooltipCorner &c,
                      const QPointF &n, double r)
{
    if (!c.rounded || r == 0) {
        if (first)
            path.moveTo(c.point);
        else
            path.lineTo(c.point);
        return;
    }
    QLineF toPrevious(c.point, p);
    QLineF toNext(c.point, n);
    // angleTo() measures counter-clockwise from 0 to 360. Swapping the lines when it exceeds 180
    // gives the inner angle, so that adding half of it to the first line's angle points along the
    // bisector.
    double a = toPrevious.angleTo(toNext);
    if (a > 180) {
        std::swap(toPrevious, toNext);
        a = 360 - a;
    }
    const double b = a / 2;
    // Distance from corner to arc centre. For a right angle and r = 8, b is 45 and d about 11.3; t
    // below is then 8, the distance from the corner to each tangent point.
    const double d = r / std::sin(b * M_PI / 180);
    QLineF toCentre = toPrevious;
    // An edge of zero length or a straight corner gives no finite centre: the first line's
    // far end stands in for it.
    if (std::isfinite(b) && std::isfinite(d)) {
        toCentre.setAngle(toPrevious.angle() + b);
        toCentre.setLength(d);
    }
    const QPointF centre = toCentre.p2();
    const double t = std::sqrt(d * d - r * r);
    QLineF towardsPrevious(c.point, p);
    towardsPrevious.setLength(t);
    QLineF towardsNext(c.point, n);
    towardsNext.setLength(t);
    const QPointF t1 = towardsPrevious.p2();
    const QPointF t2 = towardsNext.p2();
    if (first)
        path.moveTo(t1);
    else
        path.lineTo(t1);
    const QLineF start(centre, t1);
    // Takes the short way round: 270 becomes -90, which arcTo() draws clockwise.
    double sweep = start.angleTo(QLineF(centre, t2));
    if (sweep > 180)
        sweep -= 360;
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), start.angle(), sweep);
}

} // namespace

TooltipBoxBorder::TooltipBoxBorder(QObject *parent) : QObject(parent) { }

void TooltipBoxBorder::setWidth(double width)
{
    if (!tooltipSetReal(m_width, width))
        return;
    Q_EMIT widthChanged();
    Q_EMIT changed();
}

void TooltipBoxBorder::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    Q_EMIT changed();
}

TooltipBox::TooltipBox(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_border(new TooltipBoxBorder(this))
{
    // The border's changes do not pass through the box's setters, so they need their own route to
    // a repaint.
    connect(m_border, &TooltipBoxBorder::changed, this, [this] { update(); });
    connect(this, &TooltipBox::antialiasingChanged, this,
            [this] { setAntialiasing(m_antialiasing); });
    // Passes on the initial value too, as the connection above only covers later changes.
    setAntialiasing(m_antialiasing);
}

// Generates the four setters for real numbers, which differ only in name, member and signal.
#define QZ_TOOLTIP_SETTER(name, member, signal)                                                    \
    void TooltipBox::name(double value)                                                            \
    {                                                                                              \
        if (!tooltipSetReal(member, value))                                                        \
            return;                                                                                \
        Q_EMIT signal();                                                                           \
        update();                                                                                  \
    }
QZ_TOOLTIP_SETTER(setRadius, m_radius, radiusChanged)
QZ_TOOLTIP_SETTER(setNotchOffset, m_notchOffset, notchOffsetChanged)
QZ_TOOLTIP_SETTER(setNotchLongSide, m_notchLongSide, notchLongSideChanged)
QZ_TOOLTIP_SETTER(setNotchShortSide, m_notchShortSide, notchShortSideChanged)
#undef QZ_TOOLTIP_SETTER

void TooltipBox::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void TooltipBox::setPosition(Qt::Edge value)
{
    if (value == m_position)
        return;
    m_position = value;
    Q_EMIT positionChanged();
    update();
}

void TooltipBox::setBoxAntialiasing(bool value)
{
    if (value == m_antialiasing)
        return;
    m_antialiasing = value;
    Q_EMIT antialiasingChanged();
    update();
}

QPainterPath TooltipBox::outline() const
{
    const double w = width();
    const double h = height();
    if (w < 10 || h < 10)
        return {};
    const double bw = m_border->width();
    // The pen is centred on the path, so half its width is kept free on each side. An item of 100
    // by 50 with a border of 2 gives a rectangle of 98 by 48 at (1, 1).
    const QRectF outer(bw / 2, bw / 2, w - bw, h - bw);
    // Limited to half of each side so that opposite arcs cannot overlap, and to the notch's depth.
    const double r = std::min({m_radius, m_notchShortSide, outer.width() / 2, outer.height() / 2});
    QRectF body = outer;
    switch (m_position) {
    case Qt::TopEdge:
        body.setTop(body.top() + m_notchShortSide);
        break;
    case Qt::LeftEdge:
        body.setLeft(body.left() + m_notchShortSide);
        break;
    case Qt::BottomEdge:
        body.setBottom(body.bottom() - m_notchShortSide);
        break;
    default:
        body.setRight(body.right() - m_notchShortSide);
        break;
    }
    const bool horizontal = m_position == Qt::TopEdge || m_position == Qt::BottomEdge;
    const double side = horizontal ? body.width() : body.height();
    const double n = m_notchLongSide;
    // Start of the notch along its edge. With side 100, n 32 and offset 0 it is 34, so the notch
    // spans 34 to 66; offset 60 would give 94 and is clamped to 68. The max() keeps the upper
    // bound from falling below 0 when the notch is longer than the edge.
    const double o = std::clamp(side / 2 + m_notchOffset - n / 2, 0.0, std::max(side - n, 0.0));
    // Pulls the tip inwards in proportion to the border, by about 0.7 for a width of 2.
    const double m = bw * std::sqrt(2.0) / 4;

    std::vector<TooltipCorner> points;
    points.push_back({body.topLeft(), true});
    // The notch's three corners go in right after the body corner where its edge begins; otherwise
    // the outline would cross itself.
    if (m_position == Qt::TopEdge) {
        points.push_back({{body.left() + o, body.top()}, false});
        points.push_back({{body.left() + o + n / 2, outer.top() + m}, true});
        points.push_back({{body.left() + o + n, body.top()}, false});
    }
    points.push_back({body.topRight(), true});
    if (m_position == Qt::RightEdge) {
        points.push_back({{body.right(), body.top() + o}, false});
        points.push_back({{outer.right() - m, body.top() + o + n / 2}, true});
        points.push_back({{body.right(), body.top() + o + n}, false});
    }
    points.push_back({body.bottomRight(), true});
    if (m_position == Qt::BottomEdge) {
        // Going clockwise, this edge runs right to left, so o is counted from the right end; the
        // left edge likewise counts from the bottom.
        points.push_back({{body.right() - o, body.bottom()}, false});
        points.push_back({{body.right() - o - n / 2, outer.bottom() - m}, true});
        points.push_back({{body.right() - o - n, body.bottom()}, false});
    }
    points.push_back({body.bottomLeft(), true});
    if (m_position == Qt::LeftEdge) {
        points.push_back({{body.left(), body.bottom() - o}, false});
        points.push_back({{outer.left() + m, body.bottom() - o - n / 2}, true});
        points.push_back({{body.left(), body.bottom() - o - n}, false});
    }

    QPainterPath path;
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i) {
        // Neighbours wrap around the list. Adding count first keeps the unsigned index from going
        // below zero at i = 0.
        const QPointF &previous = points[(i + count - 1) % count].point;
        const QPointF &next = points[(i + 1) % count].point;
        tooltipAddCorner(path, i == 0, previous, points[i], next, r);
    }
    path.closeSubpath();
    return path;
}

void TooltipBox::paint(QPainter *painter)
{
    const QPainterPath path = outline();
    if (path.isEmpty())
        return;
    const double bw = m_border->width();
    // A QPen of width 0 still draws a thin line, so having no border takes NoPen.
    if (bw != 0)
        painter->setPen(
            QPen(QBrush(m_border->color()), bw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    else
        painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPath(path);
}

} // namespace ark::controls
