/*
 * Thins a stroke by repeatedly splitting it at the point farthest from the chord between two kept
 * ends, as in the Ramer-Douglas-Peucker method. A span also splits when pressure, width or speed
 * inside it strays too far from the value at its start, so a straight stroke can still keep inner
 * points. The point limit is met by running this pass twice, the second time on the output of the
 * first, and cutting the tail if that was not enough.
 */
#include "scene/items/line.h"

#include "scene/items/linetools.h"

#include "pestd/assert.h"

#include <QtMath>

#include <cmath>
#include <utility>
#include <vector>

namespace {

bool simplifyUsesPressure(Line::Tool tool)
{
    const LineToolRow *row = lineTool(tool);
    return row && row->simplifiesPressure;
}

// A missing tolerance, or a tool that does not use the attribute, means the attribute never causes
// a split. A tolerance of 0 that is present does apply: then the smallest difference splits.
struct SimplifyTolerance
{
    bool applies = false;
    float value = 0;

    SimplifyTolerance(std::optional<double> tolerance, bool toolUsesIt)
        : applies(tolerance.has_value() && toolUsesIt),
          value(static_cast<float>(tolerance.value_or(0)))
    { }

    bool exceeded(float difference) const { return applies && difference > value; }
};

} // namespace

// Measures to the endless line through a and b, not to the segment, by Pythagoras: for p (3, 4), a
// (10, 0), b (0, 0) the part along the line is 3, so h is 25 - 9 = 16 and the result 4. When the
// ends nearly coincide there is no usable direction, and the distance to b is returned.
float Line::perpendicularDistance(QPointF p, QPointF a, QPointF b)
{
    if (qFuzzyCompare(static_cast<float>(a.x()), static_cast<float>(b.x()))
        && qFuzzyCompare(static_cast<float>(a.y()), static_cast<float>(b.y())))
        return static_cast<float>(std::hypot(p.x() - b.x(), p.y() - b.y()));
    const QPointF chord = a - b;
    const double length = std::hypot(chord.x(), chord.y());
    if (length == 0)
        return 0;
    const QPointF v = p - b;
    const QPointF unit = chord / length;
    const double along = v.x() * unit.x() + v.y() * unit.y();
    const double h = v.x() * v.x() + v.y() * v.y() - along * along;
    // Rounding can leave h slightly below zero for a point on the line, and its square root would
    // be NaN.
    return h < 0 ? 0.0f : static_cast<float>(std::sqrt(h));
}

Line Line::simplify(double tolerance, std::optional<double> pressureTolerance,
                    std::optional<double> widthTolerance,
                    std::optional<double> speedTolerance) const
{
    // The copy keeps the cached bounds: they contain the bounds of any subset of the points.
    Line result = *this;
    const qsizetype count = points.size();
    if (count < 2)
        return result;

    const SimplifyTolerance pressure(pressureTolerance, simplifyUsesPressure(m_tool));
    const SimplifyTolerance width(widthTolerance, true);
    const SimplifyTolerance speed(speedTolerance, isSpeedSensitiveTool(m_tool));
    const float distanceTolerance = static_cast<float>(tolerance);

    std::vector<bool> keep(static_cast<std::size_t>(count), false);
    // An explicit stack in place of recursion, so a long stroke cannot exhaust the call stack.
    std::vector<std::pair<int, int>> pending;
    pending.emplace_back(0, static_cast<int>(count - 1));
    keep.front() = true;
    keep.back() = true;
    qsizetype kept = 2;

    while (!pending.empty()) {
        const auto [first, last] = pending.back();
        pending.pop_back();
        // A pair without points between its ends never splits.
        if (last - first < 2)
            continue;
        const LinePoint &start = points[first];
        const LinePoint &end = points[last];
        const QPointF a(start.x, start.y);
        const QPointF b(end.x, end.y);
        float farthest = -1;
        // Not `first`: a split must make progress even when every distance is NaN (points
        // at infinity), which never counts as farther.
        int farthestIndex = first + 1;
        float pressureDifference = 0;
        float widthDifference = 0;
        float speedDifference = 0;
        for (int i = first + 1; i < last; ++i) {
            const LinePoint &point = points[i];
            const float distance = perpendicularDistance(QPointF(point.x, point.y), a, b);
            if (distance > farthest) {
                farthest = distance;
                farthestIndex = i;
            }
            // Compared as fractions of full pressure: with a tolerance of 0.1, a difference of 26
            // steps splits and one of 25 does not.
            pressureDifference = std::max(pressureDifference,
                                          std::abs(start.press / 255.0f - point.press / 255.0f));
            widthDifference
                = std::max(widthDifference, std::abs(start.widthValue() - point.widthValue()));
            speedDifference
                = std::max(speedDifference, std::abs(start.speedValue() - point.speedValue()));
        }
        const bool split = farthest > distanceTolerance || width.exceeded(widthDifference)
            || pressure.exceeded(pressureDifference) || speed.exceeded(speedDifference);
        if (!split)
            continue;
        // The chord's farthest point splits even when an attribute caused the split.
        pending.emplace_back(first, farthestIndex);
        pending.emplace_back(farthestIndex, last);
        // The index lies strictly between the ends of its span, and spans share only ends, so no
        // point is marked twice and the count stays exact.
        keep[static_cast<std::size_t>(farthestIndex)] = true;
        ++kept;
    }

    result.points.clear();
    result.points.reserve(kept);
    for (qsizetype i = 0; i < count; ++i) {
        if (keep[static_cast<std::size_t>(i)])
            result.points.append(points[i]);
    }
    return result;
}

SimplifiedLine Line::simplifyToLimit(int maxPoints) const
{
    PESTD_ASSERT(maxPoints >= 0, "a point limit of {}", maxPoints);
    Line first = simplify(0.2, 0.1, 2.0 / 3.0, 2.0);
    if (first.points.size() < maxPoints)
        return {std::move(first), false};
    Line second = first.simplify(1.0, 0.1, 0.5, 1.0);
    if (second.points.size() < maxPoints)
        return {std::move(second), false};
    // At least maxPoints points remain here, so this only ever shortens; the flag true tells the
    // caller that the limit was enforced this way.
    second.points.resize(maxPoints);
    return {std::move(second), true};
}
