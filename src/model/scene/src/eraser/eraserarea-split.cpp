// Cutting a stroke where its centre line crosses the eraser's outline. Positions along the
// line are point indices (2.25 lies a quarter of the way from point 2 to point 3). Each
// kept part is shortened at its cuts by a share of the stroke's half width that grows as
// the crossing gets more slanted, so the thick stroke does not stick out into the erased
// part.

#include "eraser/eraserarea.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scene::eraser {

namespace {

// Tolerance in point indices. It decides when a position counts as lying on a stored point and
// when two crossings count as one.
constexpr float kEpsilon = 1e-5f;

// A cut on the line, and at the same time the start of the interval that runs to the next entry.
// The list begins and ends with the line's own ends, whose trim is 0. The last entry starts no
// interval, so its erased flag is not read.
struct Crossing
{
    float position = 0;
    // Along the stroke, counted from the line's startingLength.
    float length = 0;
    // Length to take off a kept interval that starts or ends here.
    float trim = 0;
    // The interval from this crossing to the next goes.
    bool erased = true;
};

bool nearWhole(float position)
{
    return std::fabs(position - std::round(position)) < kEpsilon;
}

Vertex shifted(const LinePoint &point, float dx, float dy)
{
    return {point.x + dx, point.y + dy};
}

// Every band list is sorted: take the smallest head each time, advancing every list whose
// head equals it.
std::vector<std::uint32_t> mergedEdges(const std::vector<EraserArea::Band> &bands, int first,
                                       int last)
{
    // An edge that spans several bands is listed in each of them. Merging returns it once, so its
    // crossing isn't recorded twice: lists 1, 4 and 4, 6 give 1, 4, 6.
    std::vector<std::uint32_t> merged;
    std::vector<std::size_t> heads(static_cast<std::size_t>(last - first + 1), 0);
    for (;;) {
        bool any = false;
        std::uint32_t smallest = 0;
        for (int band = first; band <= last; ++band) {
            const auto &edges = bands[static_cast<std::size_t>(band)].edges;
            const std::size_t head = heads[static_cast<std::size_t>(band - first)];
            if (head < edges.size() && (!any || edges[head] < smallest)) {
                smallest = edges[head];
                any = true;
            }
        }
        if (!any)
            return merged;
        merged.push_back(smallest);
        for (int band = first; band <= last; ++band) {
            const auto &edges = bands[static_cast<std::size_t>(band)].edges;
            std::size_t &head = heads[static_cast<std::size_t>(band - first)];
            if (head < edges.size() && edges[head] == smallest)
                ++head;
        }
    }
}

// Builds a point between two stored ones. Position 2.25 takes 0.75 of point 2 and 0.25 of point 3,
// so stored widths 8 and 12 give 9. A whole position returns that point's own values, as both
// indices are then equal.
LinePoint interpolated(const Line &line, float position)
{
    const auto a = static_cast<qsizetype>(std::floor(position));
    const auto b = std::min(static_cast<qsizetype>(std::ceil(position)), line.points.size() - 1);
    const LinePoint &pa = line.points[a];
    const LinePoint &pb = line.points[b];
    const float u = position - static_cast<float>(a);
    const float v = 1.0f - u;
    constexpr float turn = 2.0f * std::numbers::pi_v<float>;
    LinePoint point;
    point.x = v * pa.x + u * pb.x;
    point.y = v * pa.y + u * pb.y;
    point.speed
        = static_cast<quint16>(std::round((v * pa.speed / 4.0f + u * pb.speed / 4.0f) * 4.0f));
    point.width
        = static_cast<quint16>(std::round((v * pa.width / 4.0f + u * pb.width / 4.0f) * 4.0f));
    // Straight between the two stored angles: no wrap-around.
    point.dir = static_cast<quint8>(
        std::round((v * pa.dir * turn / 255.0f + u * pb.dir * turn / 255.0f) * 255.0f / turn));
    point.press
        = static_cast<quint8>(std::round((v * pa.press / 255.0f + u * pb.press / 255.0f) * 255.0f));
    return point;
}

// Which intervals go: one sample point each, which the eraser's outline holds or not.
template<typename Contains>
void markErasedIntervals(std::vector<Crossing> &crossings, const QList<LinePoint> &points, float dx,
                         float dy, const Contains &contains)
{
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        const float a = crossings[i].position;
        const float b = crossings[i + 1].position;
        // Crossings that coincide, as when the line runs through a corner of the outline, enclose
        // nothing worth keeping. A line of a single point has both ends at position 0 and is
        // therefore marked as erased here as well.
        if (b - a < kEpsilon) {
            crossings[i].erased = true;
            continue;
        }
        Vertex sample;
        // Different ceilings mean that a stored point lies in the interval: from 1.3 to 3.6 it is
        // point 2. One sample is enough, because the outline isn't crossed between two
        // neighbouring crossings.
        if (std::ceil(a) != std::ceil(b)) {
            sample = shifted(points[static_cast<qsizetype>(std::ceil(a))], dx, dy);
        } else {
            // Both ends lie inside the same segment, so the middle is sampled: 1.2 and 1.8 give u
            // = 0.5 between points 1 and 2. Here a is never whole, since its ceiling would then
            // differ from that of b.
            const auto from = static_cast<qsizetype>(std::floor(a));
            const auto to = static_cast<qsizetype>(std::ceil(a));
            const float u = (a + b) / 2 - std::floor(a);
            sample = {(1 - u) * points[from].x + u * points[to].x + dx,
                      (1 - u) * points[from].y + u * points[to].y + dy};
        }
        crossings[i].erased = contains(sample.x, sample.y);
    }
}

// Two kept intervals never share a crossing: the line is cut there too, so a line that
// only touches the outline gets a gap.
void cutBetweenKeptIntervals(std::vector<Crossing> &crossings)
{
    for (std::size_t j = 0; j + 2 < crossings.size(); ++j) {
        if (!crossings[j].erased && !crossings[j + 1].erased) {
            // The copy forms an erased interval of zero length. Kept intervals 0 to 2.5 and 2.5 to
            // 5 become 0 to 2.5, an erased 2.5 to 2.5, and 2.5 to 5. Both copies carry the trim,
            // so the later trimming opens the gap on both sides.
            Crossing copy = crossings[j + 1];
            copy.erased = true;
            crossings.insert(crossings.begin() + static_cast<std::ptrdiff_t>(j + 1), copy);
            // Skips the inserted copy, so that the next round starts at the second kept interval
            // and compares it with the one after it.
            ++j;
        }
    }
}

// Shortens each kept interval at its ends by their trims, measured along the segments'
// lengths; an interval that its trims use up goes.
void trimKeptIntervals(std::vector<Crossing> &crossings, const std::vector<float> &segments)
{
    // Segment k runs from point k to point k + 1. The last point starts no segment and gets length
    // 0.
    const auto segmentLength = [&segments](int index) {
        return index >= 0 && index < static_cast<int>(segments.size())
            ? segments[static_cast<std::size_t>(index)]
            : 0.0f;
    };
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        Crossing &start = crossings[i];
        const Crossing &end = crossings[i + 1];
        if (start.erased)
            continue;
        // Trims of 2 and 3 on an interval of length 4 leave nothing. An exact fit gets past this
        // test and is caught by the comparison of both ends further down.
        if (start.trim + end.trim > end.length - start.length) {
            start.erased = true;
            continue;
        }
        float e = start.position;
        // Walks forward from the start, using up the trim segment by segment. From 1.5 with a trim
        // of 3 and segments 1 and 2 of lengths 4 and 10, the rest of segment 1 takes 2, and the
        // remaining 1 leads to 2.1.
        for (float d = start.trim; d > 0 && e < end.position;) {
            const auto k = static_cast<int>(std::floor(e));
            const float g = segmentLength(k);
            if (e - static_cast<float>(k) < kEpsilon) {
                // The strict comparison also keeps zero-length segments out of the division: they
                // are stepped over without using up any trim.
                if (d < g) {
                    e = static_cast<float>(k) + d / g;
                    break;
                }
                d -= g;
                e += 1;
            } else {
                const float rest = (1 - (e - static_cast<float>(k))) * g;
                if (d < rest) {
                    e += d / g;
                    break;
                }
                d -= rest;
                e = std::ceil(e);
            }
        }
        float c = end.position;
        // The same walk backwards from the end, stopping at the new start. From position 3 with a
        // trim of 2 and a length of 8 for segment 2, it ends at 2.75.
        for (float d = end.trim; d > 0 && c > e;) {
            const auto k = static_cast<int>(std::floor(c));
            if (c - static_cast<float>(k) < kEpsilon) {
                if (k < 1)
                    break;
                // On a stored point, the segment to use is the one before it, so the position
                // steps back first. If the trim ends within that segment, the step is undone and
                // the share is subtracted from the old position.
                c -= 1;
                const float g = segmentLength(static_cast<int>(std::floor(c)));
                if (d >= g) {
                    d -= g;
                } else {
                    c = c + 1 - d / g;
                    break;
                }
            } else {
                const float g = segmentLength(k);
                const float here = (c - static_cast<float>(k)) * g;
                if (d < here) {
                    c -= d / g;
                    break;
                }
                d -= here;
                c = static_cast<float>(k);
            }
        }
        if (!(e < c)) {
            start.erased = true;
            continue;
        }
        // Moving both entries can't disturb another kept interval, because the previous step
        // guarantees that the interval after a kept one is erased. The length moves along with the
        // start, as it becomes the section's starting length.
        start.position = e;
        crossings[i + 1].position = c;
        start.length += start.trim;
    }
}

// The kept intervals as lines of their own; none where the line was nowhere crossed and
// stays as it is.
std::optional<std::vector<Line>> keptSections(const Line &line,
                                              const std::vector<Crossing> &crossings)
{
    const QList<LinePoint> &points = line.points;
    std::vector<Line> sections;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        if (crossings[i].erased)
            continue;
        const float s = crossings[i].position;
        const float e = crossings[i + 1].position;
        const bool wholeStart = nearWhole(s);
        // Two entries mean that only the line's ends are present. If that single interval is
        // erased instead, the loop skips it and the result is an empty list, so the whole line
        // goes.
        const bool wholeEnd = nearWhole(e);
        // Nowhere crossed and outside: the line stays as it is.
        if (wholeStart && wholeEnd && crossings.size() == 2)
            return std::nullopt;
        QList<LinePoint> kept;
        // The cut ends are interpolated and the stored points between them are copied: 1.3 to 3.6
        // gives a new point at 1.3, points 2 and 3, and a new point at 3.6.
        if (!wholeStart)
            kept.append(interpolated(line, s));
        for (auto k = static_cast<qsizetype>(std::ceil(s));
             k <= static_cast<qsizetype>(std::floor(e)); ++k)
            kept.append(points[k]);
        if (!wholeEnd)
            kept.append(interpolated(line, e));
        // A single point makes no stroke, so such a remainder is dropped.
        if (kept.size() < 2)
            continue;
        // Copying the whole line keeps its tool and other properties. The bounding box must be
        // invalidated after the points are replaced, since it was computed for the full line.
        Line section = line;
        section.points = std::move(kept);
        section.invalidateBoundingRect();
        section.startingLength = crossings[i].length;
        sections.push_back(std::move(section));
    }
    return sections;
}

} // namespace

// Gives no value if the line stays as it is, otherwise the parts to keep, possibly none. The
// offset applies to the comparison only; the returned points stay in the line's own coordinates.
std::optional<std::vector<Line>> EraserArea::splitLine(const Line &line, float dx, float dy) const
{
    const QRectF lineBounds = line.boundingRect().translated(dx, dy);
    if (!lineBounds.intersects(m_bounds)
        || !overlappingBands(lineBounds.left(), lineBounds.top(), lineBounds.right(),
                             lineBounds.bottom()))
        return std::nullopt;

    const QList<LinePoint> &points = line.points;
    const auto count = static_cast<int>(points.size());
    const bool highlighter = Line::isHighlighterTool(line.tool());
    const float minFactor = highlighter ? 0.0f : 0.7f;
    const float maxFactor = highlighter ? 1.5f : 2.0f;

    std::vector<Crossing> crossings;
    crossings.push_back({0, line.startingLength, 0, true});
    std::vector<float> segments;
    segments.reserve(static_cast<std::size_t>(std::max(count - 1, 0)));
    float length = line.startingLength;
    for (int s = 1; s < count; ++s) {
        const LinePoint &pointA = points[s - 1];
        const LinePoint &pointB = points[s];
        const Vertex a = shifted(pointA, dx, dy);
        const Vertex b = shifted(pointB, dx, dy);
        const float segment = std::hypot(b.x - a.x, b.y - a.y);
        // Stored before the loop can skip to the next segment, because the trimming looks lengths
        // up by segment index. The running length must likewise include segments that lie clear of
        // the eraser.
        segments.push_back(segment);
        const float startLength = length;
        length += segment;

        const float minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
        const float minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
        const auto range = overlappingBands(minX, minY, maxX, maxY);
        if (!range)
            continue;
        std::vector<std::uint32_t> merged;
        // A single band's list is used in place; merging is needed only where a segment reaches
        // several bands.
        if (range->first != range->second)
            merged = mergedEdges(m_bands, range->first, range->second);
        const std::vector<std::uint32_t> &edges = range->first == range->second
            ? m_bands[static_cast<std::size_t>(range->first)].edges
            : merged;
        for (const std::uint32_t edge : edges) {
            const Vertex &p = m_polygon[edge];
            const Vertex &q = m_polygon[edge + 1];
            if (!(std::min(p.y, q.y) <= maxY && std::max(p.y, q.y) > minY
                  && std::min(p.x, q.x) <= maxX && std::max(p.x, q.x) >= minX))
                continue;
            // Segments or edges of zero length yield no intersection, so the divisions by their
            // lengths below are never reached with 0.
            const std::optional<float> t = segmentIntersection(a, b, p, q);
            if (!t)
                continue;
            const float halfWidth
                = ((1 - *t) * pointA.width / 4.0f + *t * pointB.width / 4.0f) * 0.5f;
            const float edgeLength = std::hypot(q.x - p.x, q.y - p.y);
            const float cosine = std::fabs((q.x - p.x) / edgeLength * (b.x - a.x) / segment
                                           + (q.y - p.y) / edgeLength * (b.y - a.y) / segment);
            // The cosine is 0 for a square crossing and nears 1 as stroke and edge become
            // parallel. With stored widths of 16 the half width is 2: a pen is trimmed by 1.4 at a
            // square crossing and by 2.7 at 60 degrees, a highlighter by 0 and 1.5.
            const float factor = (1 - cosine) * minFactor + cosine * maxFactor;
            crossings.push_back({static_cast<float>(s - 1) + *t, *t * segment + startLength,
                                 factor * halfWidth, true});
        }
    }
    crossings.push_back({static_cast<float>(std::max(count - 1, 0)), length, 0, true});
    // Edges are tested in outline order, not in order along the stroke, so the crossings of a
    // segment may arrive unsorted. The stable sort keeps the line's own ends outermost if a
    // crossing falls on the same position.
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const Crossing &x, const Crossing &y) { return x.position < y.position; });

    // The order matters: marking needs sorted, untrimmed positions, cutting needs the marks, and
    // trimming relies on no two kept intervals being neighbours.
    markErasedIntervals(crossings, points, dx, dy,
                        [this](float x, float y) { return contains(x, y); });
    cutBetweenKeptIntervals(crossings);
    trimKeptIntervals(crossings, segments);
    return keptSections(line, crossings);
}

} // namespace scene::eraser
