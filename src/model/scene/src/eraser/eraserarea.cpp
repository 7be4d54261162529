/*
 * Turns the eraser's stroke into a polygon and answers where it lies. The constructor sorts the
 * polygon's edges into horizontal bands, each with its horizontal extent, so that later queries
 * look only at edges near the given heights. Point tests count windings within one band, while
 * line splitting asks for the bands a segment may touch and intersects it with their edges. After
 * construction the queries only read this data.
 */
#include "eraser/eraserarea.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace scene::eraser {

namespace {

constexpr float kMinExtent = 1e-5f;

} // namespace

// Returns the position of the meeting point along the first segment, from 0 to 1. For (0, 0) to
// (4, 0) against (1, -1) to (1, 1), den is 8, t is 0.25 and u is 0.5. Both ends count as part of a
// segment; parallel segments give no value.
std::optional<float> segmentIntersection(Vertex p1, Vertex p2, Vertex q1, Vertex q2)
{
    const float den = (q1.x - q2.x) * (p2.y - p1.y) - (q1.y - q2.y) * (p2.x - p1.x);
    if (std::fabs(den) < 1e-5f)
        return std::nullopt;
    const float t = ((p1.x - q1.x) * (q1.y - q2.y) - (p1.y - q1.y) * (q1.x - q2.x)) / den;
    if (t < 0 || t > 1)
        return std::nullopt;
    const float u = ((p1.y - q1.y) * (p2.x - p1.x) - (p1.x - q1.x) * (p2.y - p1.y)) / den;
    if (u < 0 || u > 1)
        return std::nullopt;
    return t;
}

EraserArea::EraserArea(const Line &line)
{
    if (line.points.isEmpty())
        return;
    QPainterPath path;
    path.moveTo(line.points.front().x, line.points.front().y);
    for (qsizetype i = 1; i < line.points.size(); ++i)
        path.lineTo(line.points[i].x, line.points[i].y);

    QPolygonF fill;
    // An eraser stroke covers its width, taken from the first point for the whole path. With other
    // tools the path itself bounds the area.
    if (line.tool() == Line::Eraser) {
        QPainterPathStroker stroker;
        stroker.setWidth(line.points.front().widthValue());
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        fill = stroker.createStroke(path).toFillPolygon();
    } else {
        fill = path.toFillPolygon();
    }
    if (fill.isEmpty())
        return;

    m_polygon.reserve(static_cast<std::size_t>(fill.size()));
    float minX = 3.4028235e38f, minY = 3.4028235e38f;
    float maxX = -3.4028235e38f, maxY = -3.4028235e38f;
    for (const QPointF &point : fill) {
        const Vertex v {static_cast<float>(point.x()), static_cast<float>(point.y())};
        m_polygon.push_back(v);
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    // A perfectly flat polygon still gets a tiny extent, because a rectangle without width or
    // height would intersect nothing.
    m_bounds
        = QRectF(minX, minY, std::max(maxX - minX, kMinExtent), std::max(maxY - minY, kMinExtent));

    // The same number serves as band height and band count. A height of 90 gives 10 bands of 10,
    // which is always enough, as the rounded-up root squared is at least the height.
    m_bandHeight = std::max(1, static_cast<int>(std::ceil(std::sqrt(m_bounds.height()))));
    m_bands.resize(static_cast<std::size_t>(m_bandHeight));
    for (std::size_t k = 0; k + 1 < m_polygon.size(); ++k) {
        const Vertex &a = m_polygon[k];
        const Vertex &b = m_polygon[k + 1];
        // Only an edge on the bounds' bottom line lies in no band; it belongs to the last.
        const auto range = bandRange(std::min(a.y, b.y), std::max(a.y, b.y))
                               .value_or(std::pair(m_bandHeight - 1, m_bandHeight - 1));
        for (int band = range.first; band <= range.second; ++band) {
            Band &target = m_bands[static_cast<std::size_t>(band)];
            target.edges.push_back(static_cast<std::uint32_t>(k));
            target.minX = std::min(target.minX, std::min(a.x, b.x));
            target.maxX = std::max(target.maxX, std::max(a.x, b.x));
        }
    }
    for (Band &band : m_bands)
        std::sort(band.edges.begin(), band.edges.end());
}

std::optional<int> EraserArea::bandOf(double y) const
{
    if (m_bands.empty() || y < m_bounds.top() || y >= m_bounds.bottom())
        return std::nullopt;
    // Whole units are divided by the band height: 37.9 below the top with height 10 is band 3. The
    // bottom line itself lies outside.
    const int band = static_cast<int>(y - m_bounds.top()) / m_bandHeight;
    return std::min(band, m_bandHeight - 1);
}

std::optional<std::pair<int, int>> EraserArea::bandRange(double a, double b) const
{
    if (m_bands.empty())
        return std::nullopt;
    const std::optional<int> bandA = bandOf(a);
    const std::optional<int> bandB = bandOf(b);
    const int last = m_bandHeight - 1;
    if (bandA && bandB)
        return std::pair(std::min(*bandA, *bandB), std::max(*bandA, *bandB));
    // One end lies outside, so the range runs to the band on that side. With top 0 and band height
    // 10, the values -5 and 23 give bands 0 to 2.
    if (bandA || bandB) {
        const int inside = bandA ? *bandA : *bandB;
        const double other = bandA ? b : a;
        if (other < m_bounds.top())
            return std::pair(0, inside);
        return std::pair(inside, last);
    }
    const bool aAbove = a < m_bounds.top();
    const bool bAbove = b < m_bounds.top();
    // Ends on opposite sides span every band; ends on the same side touch none.
    if (aAbove != bAbove)
        return std::pair(0, last);
    return std::nullopt;
}

std::optional<std::pair<int, int>> EraserArea::overlappingBands(double left, double top,
                                                                double right, double bottom) const
{
    const auto range = bandRange(top, bottom);
    if (!range)
        return std::nullopt;
    const auto apart = [&](int index) {
        const Band &band = m_bands[static_cast<std::size_t>(index)];
        return left > band.maxX || right < band.minX;
    };
    // Only the outer bands are dropped when they lie apart horizontally. Bands in between stay
    // even if they are apart, so the result may include too many bands but never misses one.
    int first = range->first;
    while (first <= range->second && apart(first))
        ++first;
    if (first > range->second)
        return std::nullopt;
    int last = range->second;
    while (last > first && apart(last))
        --last;
    return std::pair(first, last);
}

bool EraserArea::contains(float x, float y) const
{
    if (!(m_bounds.top() <= y && y < m_bounds.bottom() && m_bounds.left() <= x
          && x < m_bounds.right()))
        return false;
    const std::optional<int> band = bandOf(y);
    if (!band)
        return false;
    const Vertex point {x, y};
    // The ray ends just left of the bounds, so it passes every edge to the left of the point.
    const Vertex farLeft {static_cast<float>(m_bounds.left()) - 1e-5f, y};
    int winding = 0;
    for (const std::uint32_t edge : m_bands[static_cast<std::size_t>(*band)].edges) {
        const Vertex &p = m_polygon[edge];
        const Vertex &q = m_polygon[edge + 1];
        // The lower y limit counts and the upper one doesn't, so a corner shared by two edges that
        // continue in the same vertical direction is counted once.
        if (std::min(p.y, q.y) > y || y >= std::max(p.y, q.y) || std::min(p.x, q.x) >= x
            || std::fabs(p.y - q.y) < 1e-5f)
            continue;
        if (segmentIntersection(point, farLeft, p, q))
            winding += q.y > p.y ? 1 : -1;
    }
    // Where the outline overlaps itself in the same direction, the winding reaches 2 and the point
    // still counts as inside.
    return winding != 0;
}

} // namespace scene::eraser
