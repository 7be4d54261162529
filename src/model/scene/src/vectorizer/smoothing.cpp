/*
 * Merges the staircase corners of a traced chain through a sliding window of three points and the
 * steps around them, then thins the result. smoothChain drives it: a start rule, a step rule while
 * points remain unread, and for open chains an end rule that empties the window. The share
 * functions place a merged corner by the lengths of the runs beside it. In eighths of a pixel, 8
 * is a whole pixel and 4 is half of one.
 */
#include "vectorizer/smoothing.h"

#include <cstdlib>

namespace scene::vectorizer {

namespace {

std::int64_t halfOf(std::int64_t v)
{
    // Truncates toward zero, so 7 gives 3 and -7 gives -3; a right shift would give -4 and halve
    // mirrored steps differently.
    return v / 2;
}

std::int64_t directionSign(std::int64_t v)
{
    return (v > 0) - (v < 0);
}

bool isDiagonalStep(std::int64_t dx, std::int64_t dy)
{
    return std::llabs(dx) == std::llabs(dy);
}

bool isFullAxisStep(std::int64_t dx, std::int64_t dy)
{
    return (std::llabs(dx) == 8 && dy == 0) || (dx == 0 && std::llabs(dy) == 8);
}

bool isHalfAxisStep(std::int64_t dx, std::int64_t dy)
{
    return (dx == 0 && std::llabs(dy) == 4) || (std::llabs(dx) == 4 && dy == 0);
}

// The three points read but not yet written, and the steps into, between and out of them.
// The steps shift with the window and are not recomputed when a window point is moved.
class Smoother
{
public:
    // Needs at least four points, and keeps a reference to them, so the vector must outlive the
    // smoother.
    Smoother(const std::vector<TracePoint> &points) : m_in(points)
    {
        m_out.reserve(points.size());
        m_out.push_back(points[0]);
        p1 = points[1];
        p2 = points[2];
        p3 = points[3];
        dx0 = p1.x - points[0].x;
        dy0 = p1.y - points[0].y;
        dx1 = p2.x - p1.x;
        dy1 = p2.y - p1.y;
        dx2 = p3.x - p2.x;
        dy2 = p3.y - p2.y;
    }

    bool canRead() const { return m_read < m_in.size(); }

    // Drops p1 unless it was written first. There is no bounds check: stepRule runs after
    // canRead(), and startRule relies on smoothChain turning away chains of fewer than five
    // points.
    void shift()
    {
        const TracePoint next = m_in[m_read++];
        p1 = p2;
        p2 = p3;
        dx0 = dx1;
        dy0 = dy1;
        dx1 = dx2;
        dy1 = dy2;
        dx2 = next.x - p3.x;
        dy2 = next.y - p3.y;
        p3 = next;
    }
    void write(TracePoint point) { m_out.push_back(point); }
    void writeAndShift()
    {
        write(p1);
        shift();
    }
    // The corners P1 and P2 become one point.
    void replaceWithOffset(std::int64_t ox, std::int64_t oy)
    {
        const TracePoint old = p1;
        shift();
        // After the shift p1 is the old p2, so overwriting it merges the pair. The steps still
        // hold their original values, so later rules go on matching grid steps.
        p1 = {old.x + ox, old.y + oy};
    }

    void startRule()
    {
        if ((dx0 == 4 && dy0 == 0) || (dx0 == 0 && dy0 == 4)
            || (std::llabs(dx0) == 8 && std::llabs(dy0) == 8 && (dx1 == 0 || dy1 == 0))) {
            shift();
        } else if (isDiagonalStep(dx0, dy0) && isFullAxisStep(dx1, dy1)) {
            // From (0, 0), steps (4, 4) and (8, 0) turn the points (4, 4) and (12, 4) into the
            // single point (8, 4).
            replaceWithOffset(halfOf(dx1), halfOf(dy1));
        }
    }

    // Every branch shifts exactly once, and that is what ends the loop in smoothChain.
    void stepRule()
    {
        if (!isDiagonalStep(dx1, dy1)) {
            writeAndShift();
            return;
        }
        const std::int64_t length = std::llabs(dx1);
        if (length > 8) {
            const bool horizontal
                = std::llabs(dx0) == 8 && dy0 == 0 && std::llabs(dx2) == 8 && dy2 == 0;
            const bool vertical
                = dx0 == 0 && std::llabs(dy0) == 8 && dx2 == 0 && std::llabs(dy2) == 8;
            if (horizontal || vertical)
                replaceWithOffset(halfOf(dx1), halfOf(dy1));
            else
                writeAndShift();
            return;
        }
        if (length == 4) {
            if (dx0 == dx1 && dy0 == -dy1) {
                // With steps (4, -4) and (4, 4) and p1 at (4, 0), the tip is written at (0, 0).
                write({p1.x - dx0, p1.y});
                shift();
                return;
            }
            if (dx0 == -dx1 && dy0 == dy1) {
                p1.y -= dy0;
                writeAndShift();
                return;
            }
        }
        // Past this test both neighbouring steps run along an axis, as the share calculations
        // below expect.
        if ((dx0 != 0 && dy0 != 0) || (dx2 != 0 && dy2 != 0)) {
            writeAndShift();
            return;
        }
        const std::int64_t hx = halfOf(dx1);
        const std::int64_t hy = halfOf(dy1);
        // Between two horizontal runs, steps (24, 0), (8, 8), (8, 0) give splitShare(8, 28, 12) =
        // 5, so the merged point lies (4, 5) from p1.
        if (dy0 == 0 && dy2 == 0)
            replaceWithOffset(hx, splitShare(dy1, dx0 + hx, dx2 + hx));
        else if (dx0 == 0 && dx2 == 0)
            replaceWithOffset(splitShare(dx1, dy0 + hy, dy2 + hy), hy);
        else
            replaceWithOffset(interpolateShare(dx1, dy0 + hy, dy2 + hy),
                              interpolateShare(dy1, dx0 + hx, dx2 + hx));
    }

    // Handles the three points still in the window. A merged corner is stored in p2 and p1 is left
    // unwritten; p3 is written unmoved because the end of an open chain must stay put.
    void endRule()
    {
        const std::int64_t hx = halfOf(dx1);
        const std::int64_t hy = halfOf(dy1);
        if (!isDiagonalStep(dx1, dy1)) {
            write(p1);
        } else if (std::llabs(dx1) > 8) {
            if ((std::llabs(dx0) == 8 && std::llabs(dx2) == 8)
                || (std::llabs(dy0) == 8 && std::llabs(dy2) == 8))
                p2 = {p1.x + splitShare(dx1, dy0 + hy, dy2 + hy), p1.y + hy};
            else
                write(p1);
        } else if ((dx0 != 0 && dy0 != 0) || (dx2 != 0 && dy2 != 0)) {
            write(p1);
        } else if (dy0 == 0 && dy2 == 0) {
            p2 = {p1.x + hx, p1.y + splitShare(dy1, dx0 + hx, dx2 + hx)};
        } else if (dx0 == 0 && dx2 == 0) {
            p2 = {p1.x + splitShare(dx1, dy0 + hy, dy2 + hy), p1.y + hy};
        } else {
            p2 = {p1.x + interpolateShare(dx1, dy0 + hy, dy2 + hy),
                  p1.y + interpolateShare(dy1, dx0 + hx, dx2 + hx)};
        }

        const bool dropLast = isHalfAxisStep(dx2, dy2)
            || (std::llabs(dx2) == 8 && std::llabs(dy2) == 8 && (dx1 == 0 || dy1 == 0));
        if (!dropLast) {
            if (isDiagonalStep(dx2, dy2) && isFullAxisStep(dx1, dy1))
                write({p2.x - hx, p2.y - hy});
            else
                write(p2);
        }
        write(p3);
    }

    std::vector<TracePoint> &output() { return m_out; }

private:
    const std::vector<TracePoint> &m_in;
    std::vector<TracePoint> m_out;
    std::size_t m_read = 4;

    TracePoint p1, p2, p3;
    std::int64_t dx0, dy0, dx1, dy1, dx2, dy2;
};

// A direction scaled so that its larger component is the tolerance.
TracePoint normalised(std::int64_t dx, std::int64_t dy, std::int64_t t)
{
    const std::int64_t ax = std::llabs(dx);
    const std::int64_t ay = std::llabs(dy);
    if (dx == 0 && dy == 0)
        return {0, 0};
    if (ay < ax)
        return {directionSign(dx) * t, t * dy / dx};
    if (ax < ay)
        return {t * dx / dy, directionSign(dy) * t};
    return {directionSign(dx) * t, directionSign(dy) * t};
}

} // namespace

// Divides v in proportion to |b| and |c|: 8 with 28 and 12 gives 5, with 12 and 28 gives 3. For
// unequal sizes the smaller side gets the remainder, so both shares add up to v despite
// truncation. The sum cannot be 0, since b == c has already returned.
std::int64_t splitShare(std::int64_t v, std::int64_t b, std::int64_t c)
{
    if (b == c)
        return halfOf(v);
    const std::int64_t ab = std::llabs(b);
    const std::int64_t ac = std::llabs(c);
    const std::int64_t d = v * std::max(ab, ac) / (ab + ac);
    return ab >= ac ? d : v - d;
}

// Places the merged point where a horizontal run turns into a vertical one. For steps (24, 0), (8,
// 8), (0, 24), x gets 4 + 8 * 24 / 128 = 5 and y gets 8 - 5 = 3, which leans from the middle of
// the diagonal toward the square corner (8, 0). The cap of 64 limits the added part to half of v,
// so long runs reach that corner but do not pass it.
std::int64_t interpolateShare(std::int64_t v, std::int64_t b, std::int64_t c)
{
    if (b == c)
        return halfOf(v);
    const std::int64_t ab = std::llabs(b);
    const std::int64_t ac = std::llabs(c);
    const std::int64_t av = std::llabs(v);
    const std::int64_t t = halfOf(v) + (v * std::min<std::int64_t>(ab + ac - av, 64)) / 128;
    if (ac >= ab)
        return t;
    return t > 0 ? av - t : -(av + t);
}

std::size_t simplifyChain(std::vector<TracePoint> &points, std::size_t count,
                          std::int64_t tolerance)
{
    if (count <= 2)
        return count;
    std::size_t kept = 1;
    TracePoint last = points[0];
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const TracePoint q = points[i];
        const TracePoint next = points[i + 1];
        // Measured from the last kept point, so a slow turn adds up over dropped points until it
        // shows.
        const std::int64_t rx = q.x - last.x, ry = q.y - last.y;
        const std::int64_t sx = next.x - q.x, sy = next.y - q.y;
        bool drop;
        if (tolerance == 0) {
            // Scaling to 0 would make all directions equal and drop every inner point, so whole
            // steps are compared instead.
            drop = rx == sx && ry == sy;
        } else {
            const TracePoint r = normalised(rx, ry, tolerance);
            const TracePoint s = normalised(sx, sy, tolerance);
            // At tolerance 16, steps (32, 16) and (32, 15) become (16, 8) and (16, 7), and the
            // point is dropped.
            drop = std::llabs(r.x - s.x) < 2 && std::llabs(r.y - s.y) < 2;
        }
        if (!drop) {
            points[kept++] = q;
            last = q;
        }
    }
    points[kept++] = points[count - 1];
    return kept;
}

void smoothChain(Chain &chain, std::int64_t tolerance)
{
    if (chain.size() < 5)
        return;
    std::vector<TracePoint> points(chain.begin(), chain.end());
    const bool closed = points.front() == points.back();
    if (closed) {
        // The window then runs across the closing corner.
        points.push_back(points[1]);
        points.push_back(points[2]);
        points.push_back(points[3]);
    }
    Smoother smoother(points);
    smoother.startRule();
    while (smoother.canRead())
        smoother.stepRule();
    if (!closed)
        smoother.endRule();
    std::vector<TracePoint> &out = smoother.output();
    out.resize(simplifyChain(out, out.size(), tolerance));
    // The first point was written before its neighbours were examined. Copying the last one over
    // it closes the chain again.
    if (closed)
        out.front() = out.back();
    Chain result;
    for (const TracePoint &p : out)
        result.pushBack(p);
    chain = std::move(result);
}

} // namespace scene::vectorizer
