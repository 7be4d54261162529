#pragma once

// The geometry of one stroke: a polyline with a width per point becomes triangles with
// varyings at their corners. Each segment is a quad of two triangles whose ends have the two
// points' widths, consecutive segments meet in a join, the two ends get caps, and every
// triangle is clipped to the target before it reaches the rasterizer.
//
// Side +1 is the A edge, on the left of the direction of travel in image coordinates (y
// down: for a stroke running +x, A lies above). The context keeps the first segment and the
// first point for the start cap, drawn as soon as that segment exists (the pipelines call
// drawStartCap after every point), and the last ones for the end cap or for the closing join
// of a stroke that ends exactly on its first point.
//
// Points come in page pixels (the target's transform without its whole-pixel translation),
// so that the triangles of a stroke are the same whatever tile it is drawn into; the
// rasterizer writes only the target pixels of the clip, which it finds through the offset.

#include "strokev2/raster.h"
#include "strokev2/varyings.h"

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Quill {

// A point of the stroke as the context remembers it: position, full width, running length
// and the varyings of its two edge vertices.
template<class V>
struct StrokePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float length = 0.0f;
    V plus {};
    V minus {};
};

// A segment's two long edges: A from a0 to a1 and B from b0 to b1.
struct SegmentEdges
{
    Vertex a0, a1, b0, b1;
};

struct Edge
{
    Vertex start, end;
};

enum : std::uint8_t { JoinBevel = 0, JoinRound = 1 };
enum : std::uint8_t { CapNone = 0, CapSquare = 1, CapRound = 2 };

namespace detail {

// Whether the turn from (from - c) to (to - c) is certainly below the round join's threshold
// of pi / 10, before the join measures the angle itself (angleOf below). The float
// differences are the ones the join sees; their products are exact in double and each sum is
// rounded once, so the test sees the true angle between them to about 1e-16, and a margin of
// 1e-4 radians covers by far the error of the join's measure. Turns near the threshold, and
// vectors too small or large for the products, are left to that measure. From the turn's
// dot and cross products, or from the corners and the point.
inline bool isClearlySmallTurn(double dot, double cross)
{
    // tan(pi / 10 - 1e-4).
    constexpr double kTan = 0.32480914254;
    return dot > 0.0 && std::fabs(cross) < kTan * dot;
}

inline bool isClearlySmallTurn(Vertex from, Vertex to, Vertex c)
{
    const double ux = from.x - c.x, uy = from.y - c.y;
    const double vx = to.x - c.x, vy = to.y - c.y;
    return isClearlySmallTurn(ux * vx + uy * vy, ux * vy - uy * vx);
}

// atan(t) for |t| <= tan(pi / 8), to about 1e-8: the odd series, whose next term is below
// that there.
inline double atanNearZero(double t)
{
    const double t2 = t * t;
    const double s = -1.0 / 3
        + t2
            * (1.0 / 5
               + t2
                   * (-1.0 / 7
                      + t2 * (1.0 / 9 + t2 * (-1.0 / 11 + t2 * (1.0 / 13 - t2 * (1.0 / 15))))));
    return t + t * t2 * s;
}

// atan2(y, x) in [-pi, pi] without a call to the maths library, which the joins of a page of
// handwriting called often enough to show; 0 where both are 0, NaN for NaN.
inline double angleOf(double y, double x)
{
    constexpr double kPi = 3.141592653589793;
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double hi = std::max(ax, ay), lo = std::min(ax, ay);
    if (hi == 0.0)
        return 0.0;
    // The angle of (hi, lo) in [0, pi / 4], brought nearer zero above tan(pi / 8): there
    // atan(lo / hi) = pi / 4 + atan((lo - hi) / (lo + hi)), one division either way.
    const bool far = lo > 0.41421356237309503 * hi;
    const double t = far ? (lo - hi) / (lo + hi) : lo / hi;
    double a = (far ? kPi / 4 : 0.0) + atanNearZero(t);
    if (ay > ax)
        a = kPi / 2 - a;
    if (x < 0.0)
        a = kPi - a;
    return y < 0.0 ? -a : a;
}

// sin and cos of |a| <= pi / 2, to about 1e-9, by their series to a^13 and a^14, nested:
// sin a = a (1 - a^2 / (2 3) (1 - a^2 / (4 5) (...))), cos a = 1 - a^2 / (1 2) (1 - ...),
// with the divisions' reciprocals folded into constants.
inline void sinCos(double a, double &s, double &c)
{
    const double a2 = a * a;
    s = 1.0;
    c = 1.0;
    for (int k = 12; k >= 2; k -= 2) {
        s = 1.0 - a2 * s * (1.0 / ((k + 0.0) * (k + 1)));
        c = 1.0 - a2 * c * (1.0 / ((k + 1.0) * (k + 2)));
    }
    s *= a;
    c = 1.0 - a2 * c * 0.5;
}

} // namespace detail

// Raster is the triangle sink: an IRasterizer<V> for the pipelines, or a concrete
// strokev2::Rasterizer<Fill> for contexts bound to one fill.
template<class V, class Raster = strokev2::IRasterizer<V>>
class StrokeContext
{
public:
    enum State : std::uint8_t { Empty = 0, Started = 1, Drawing = 2 };

    // 0 bevel, 1 round, anything else no joins.
    std::uint8_t joinStyle = JoinBevel;
    // 0 none, 1 square, 2 round.
    std::uint8_t capStyle = CapNone;
    // The width the next point added gets, in target pixels; a reset keeps it.
    float width = 1.0f;
    // Not owned.
    Raster *rasterizer = nullptr;
    // Not owned; without one every varying is zero.
    strokev2::IVaryingsGenerator<V> *generator = nullptr;
    // Triangles emitted since the last reset, whether or not they meet the clip; the joins of
    // segments that lie wholly outside the clip are not made, and not counted.
    std::int32_t triangleCount = 0;
    // Running length in target pixels; drivers may preset it so that textures continue
    // across strokes.
    float length = 0.0f;
    // Whether a stroke whose rasterizer fills outlines is gathered into one outline and
    // filled at its finish instead of piece by piece: each pixel once, none of a join's
    // pixels drawn again over its segments. Nothing of the stroke shows before its finish, so
    // it is for strokes fed whole; decided at each stroke's first point.
    bool outlines = false;

    // The target pixels that may be written: the rectangle while the region is empty,
    // otherwise each rectangle of the region in turn; and the target pixel of page pixel
    // (0, 0).
    void setClip(const QRect &rect, const QRegion &region = {}, QPoint offset = {})
    {
        m_clipRect = rect;
        m_clipRegion = region;
        m_hasRegion = !region.isEmpty();
        m_offset = offset;
        m_scissor = scissor(rect);
    }
    const QRect &clipRect() const { return m_clipRect; }
    const QRegion &clipRegion() const { return m_clipRegion; }
    QPoint offset() const { return m_offset; }

    State state() const { return m_state; }
    bool startCapDrawn() const { return m_startCapDrawn; }
    bool endCapDrawn() const { return m_endCapDrawn; }

    // Starts a new piece at the point without resetting: a finished piece gets its caps
    // first. Length, triangle count and cap flags carry on, so caps drawn once are not drawn
    // again for later pieces until the context is finished.
    void moveTo(float x, float y)
    {
        if (m_state == Drawing) {
            drawStartCap();
            drawEndCap();
            closePiece();
        }
        if (m_state == Empty)
            m_outlining = kMayOutline && outlines && rasterizer && rasterizer->fillsOutlines();
        m_last = makePoint(x, y, width);
        m_lastJoinStyle = joinStyle;
        m_lastCapStyle = capStyle;
        m_first = m_last;
        m_state = Started;
    }

    void lineTo(float x, float y)
    {
        if (m_state == Empty) {
            moveTo(x, y);
            return;
        }
        // A repeated point would make a zero-length segment without a direction.
        if (x == m_last.x && y == m_last.y)
            return;
        const float dx = x - m_last.x;
        const float dy = y - m_last.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        const float ux = dx / len;
        const float uy = dy / len;
        const float nx = uy;
        const float ny = -ux;
        const float h0 = m_last.width / 2.0f;
        const float h1 = width / 2.0f;
        SegmentEdges seg;
        seg.a0 = {m_last.x + h0 * nx, m_last.y + h0 * ny};
        seg.b0 = {m_last.x - h0 * nx, m_last.y - h0 * ny};
        seg.a1 = {x + h1 * nx, y + h1 * ny};
        seg.b1 = {x - h1 * nx, y - h1 * ny};

        // A segment of a stroke that only passes by the clip is left with its join: the
        // geometry of the joins costs more than that of the segments.
        const bool outside = segmentOutside(seg, m_last);
        if (outlining()) {
            outlineSegment(seg, outside, len);
        } else if (m_state == Drawing && !outside) {
            drawJoin(m_last, m_lastEdges, seg, joinStyle);
        }

        length += len;
        const V vPlus = generate(length, h1, 1.0f);
        const V vMinus = generate(length, h1, -1.0f);
        if (outside || outlining()) {
            triangleCount += 2;
        } else {
            emitPair({{seg.a0, seg.a1, seg.b0, seg.b1}},
                     {m_last.plus, vPlus, m_last.minus, vMinus});
        }

        if (m_state == Started)
            m_firstEdges = seg;
        m_lastEdges = seg;
        m_last = {x, y, width, length, vPlus, vMinus};
        m_lastJoinStyle = joinStyle;
        m_lastCapStyle = capStyle;
        m_state = Drawing;
    }

    // The join at `at` between the previous segment's end corners (a1, b1) and the next
    // segment's start corners (a0, b0), with the radius and varyings of `at`.
    void drawJoin(const StrokePoint<V> &at, const SegmentEdges &previous, const SegmentEdges &next,
                  std::uint8_t style)
    {
        if (outlining()) {
            // A piece of the stroke's outline, as the closing join of a stroke is.
            outlineJoin(at, previous, next, style, false, false);
            return;
        }
        fan(at, previous, next, style, nullptr, [&](Vertex e0, Vertex e1, Vertex f0, Vertex f1) {
            wedge(e0, e1, f0, f1, at.plus, at.minus);
        });
    }

    // What a join's fan tells of its turn before its first step: the cross product of the
    // corners' radii, a value of the turn's sign, and the number of steps.
    struct FanTurn
    {
        double cross = 0.0;
        double sign = 0.0;
        int steps = 0;
    };

    // A join's steps: step(e0, e1, f0, f1) for each, e turning from the previous segment's
    // A corner to the next one's and f the B corners opposite; the number of steps, 0 for no
    // join. A bevel is one step, and so are turns too small for a fan. `turn`, where given,
    // is set before the first step.
    template<class Step>
    int fan(const StrokePoint<V> &at, const SegmentEdges &previous, const SegmentEdges &next,
            std::uint8_t style, FanTurn *turn, Step &&step)
    {
        if (style != JoinBevel && style != JoinRound)
            return 0;
        const Vertex c {at.x, at.y};
        // The turn from the old outer corner to the new one, about the point.
        const double ux = previous.a1.x - c.x, uy = previous.a1.y - c.y;
        const double vx = next.a0.x - c.x, vy = next.a0.y - c.y;
        const double dot = ux * vx + uy * vy, cross = ux * vy - uy * vx;
        if (turn)
            *turn = {cross, cross, 1};
        auto bevel = [&]() {
            step(previous.a1, next.a0, previous.b1, next.b0);
            return 1;
        };
        if (style == JoinBevel)
            return bevel();
        const float r = at.width / 2.0f;
        // Most turns of handwriting are small: those well below the threshold are known to
        // be bevels before the angle is measured.
        if (detail::isClearlySmallTurn(dot, cross))
            return bevel();
        // Nor does a pen this narrow turn far enough for a second step: the fan has one step
        // while r |theta| <= pi, which a turn well within pi / r is known to keep before it
        // is measured.
        if (r > 0.0f && isClearlyOneStep(r, dot, cross))
            return bevel();
        // The fan of two steps that a pen a few pixels wide gives most turns past that: its
        // middle corner is on the bisector of the two radii, found without the angle.
        if (r > 0.0f && isClearlyTwoSteps(r, dot, cross)) {
            const double sign = cross != 0.0 ? cross : 1.0;
            if (turn) {
                turn->sign = sign;
                turn->steps = 2;
            }
            const double sx = ux + vx, sy = uy + vy;
            const double s2 = sx * sx + sy * sy;
            double mx = 0.0, my = 0.0;
            if (s2 > 0.0) {
                const double k = std::sqrt((ux * ux + uy * uy) / s2);
                mx = sx * k;
                my = sy * k;
            } else {
                // Straight back: a quarter turn the way the angle's sign would take it.
                mx = -uy;
                my = ux;
            }
            const auto fx = static_cast<float>(mx), fy = static_cast<float>(my);
            const Vertex e {c.x + fx, c.y + fy};
            const Vertex f {c.x - fx, c.y - fy};
            step(previous.a1, e, previous.b1, f);
            step(e, next.a0, f, next.b0);
            return 2;
        }
        const auto theta = static_cast<float>(detail::angleOf(cross, dot));
        if (turn)
            turn->sign = theta;
        // Small turns gain nothing from a fan.
        if (std::fabs(theta) < 0.3141592653589793)
            return bevel();
        const double steps = std::ceil(static_cast<double>(std::fabs(r * theta)) / M_PI);
        // Also false for NaN, which a degenerate width could give.
        if (!(steps >= 1.0))
            return 0;
        const int n = steps > 30.0 ? 30 : static_cast<int>(steps);
        if (turn)
            turn->steps = n;
        // The old corner turned about the point a step at a time, a rotation rather than a
        // sine and cosine for each; the last step lands on the next segment's own corners, so
        // that no sliver opens between the fan and the segment.
        double sn = 0.0, cs = 1.0;
        if (n > 1)
            detail::sinCos(static_cast<double>(theta) / n, sn, cs);
        double dx = ux, dy = uy;
        Vertex e = previous.a1;
        Vertex f = previous.b1;
        for (int k = 1; k < n; ++k) {
            const double rx = dx * cs - dy * sn;
            dy = dx * sn + dy * cs;
            dx = rx;
            const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
            const Vertex ek {c.x + fx, c.y + fy};
            const Vertex fk {c.x - fx, c.y - fy};
            step(e, ek, f, fk);
            e = ek;
            f = fk;
        }
        step(e, next.a0, f, next.b0);
        return n;
    }

    // One cap beyond the end points of edges a and b, at point `at`.
    void drawCap(Edge a, Edge b, const StrokePoint<V> &at, bool atEnd, std::uint8_t style)
    {
        Vertex pa[kMaxCap + 1], pb[kMaxCap + 1];
        const int n = capCorners(a, b, at, atEnd, style, pa, pb);
        const V &va = at.plus;
        const V &vb = at.minus;
        for (int k = 1; k <= n; ++k)
            emitPair({{pa[k - 1], pa[k], pb[k - 1], pb[k]}}, {va, va, vb, vb});
    }

    // Whether the turn of dot and cross products is below pi / r by a margin of 1e-4 radians,
    // which covers by far the error of the join's measure and of r |theta| in floats: its
    // cosine above that of the limit, dot / |u||v| with |u|^2 |v|^2 = dot^2 + cross^2. The
    // cosine is taken again only when the radius changes, which along a stroke is seldom.
    bool isClearlyOneStep(float r, double dot, double cross)
    {
        measureSteps(r);
        return m_oneStepAlways || isCosAbove(m_oneStepCos, dot, cross);
    }

    // Whether the fan has two steps, pi / r < |theta| <= 2 pi / r, by the same margin, for a
    // pen narrower than 10 pixels: its turns past pi / r are also past the bevel's pi / 10.
    bool isClearlyTwoSteps(float r, double dot, double cross)
    {
        measureSteps(r);
        return m_twoStepsMay && !isCosAbove(m_pastOneStepCos, dot, cross)
            && (m_twoStepsAlways || isCosAbove(m_twoStepsCos, dot, cross));
    }

    // The cosines of the step limits for radius r, taken again only when it changes.
    void measureSteps(float r)
    {
        if (r == m_oneStepRadius)
            return;
        const double limit = M_PI / static_cast<double>(r);
        m_oneStepRadius = r;
        // Every turn is within pi.
        m_oneStepAlways = limit - 1e-4 >= M_PI;
        m_oneStepCos = std::cos(limit - 1e-4);
        m_pastOneStepCos = std::cos(limit + 1e-4);
        // Past pi / r only where that lies within pi.
        m_twoStepsMay = r < 9.9f && limit + 1e-4 < M_PI;
        m_twoStepsAlways = 2.0 * limit - 1e-4 >= M_PI;
        m_twoStepsCos = std::cos(2.0 * limit - 1e-4);
    }

    // Whether the cosine of the turn, dot / |u||v| with |u|^2 |v|^2 = dot^2 + cross^2, is
    // above c, for c the cosine of an angle within pi.
    static bool isCosAbove(double c, double dot, double cross)
    {
        const double bound = c * c * (dot * dot + cross * cross);
        if (c >= 0.0)
            return dot > 0.0 && dot * dot > bound;
        return dot >= 0.0 || dot * dot < bound;
    }

    // A cap's corners: pa[0] to pa[n] from the end corner of edge a (of b, for a start cap)
    // towards the tip, pb[k] those from the other edge; n steps, 0 for no cap.
    static constexpr int kMaxCap = 15;
    int capCorners(Edge a, Edge b, const StrokePoint<V> &at, bool atEnd, std::uint8_t style,
                   Vertex *pa, Vertex *pb) const
    {
        const float w = at.width;
        if (!(w > 0.0f) || style == CapNone)
            return 0;
        if (!atEnd) {
            // Build the start cap beyond the start: each edge reversed, and the two swapped.
            // The varyings keep their sides, as the original strokes were drawn.
            const Edge ra {b.end, b.start};
            const Edge rb {a.end, a.start};
            a = ra;
            b = rb;
        }
        pa[0] = a.end;
        pb[0] = b.end;
        if (style == CapRound) {
            const float r = w / 2.0f;
            const Vertex c {at.x, at.y};
            const float p = static_cast<float>(static_cast<double>(r) * M_PI);
            const double divisions = std::ceil(std::fabs(static_cast<double>(p) / M_PI));
            // At least two divisions: with one, the single step of pi from each edge lands on
            // the other edge and the cap folds onto the end edge, so a stroke under two pixels
            // wide lost both caps, and a tap's dot, which is little but its caps, vanished.
            const int m
                = divisions > 30.0 ? 30 : (divisions < 2.0 ? 2 : static_cast<int>(divisions));
            const int n = m / 2 > 1 ? m / 2 : 1;
            // The radius to the end corner, turned by k pi / m towards the tip from either
            // side (a turn by pi - k pi / m from the end corner), by a rotation a step.
            double ux = a.end.x - c.x, uy = a.end.y - c.y;
            const double length = std::sqrt(ux * ux + uy * uy);
            if (!(length > 0.0))
                return 0;
            ux *= r / length;
            uy *= r / length;
            double sd = 0.0, cd = 1.0;
            detail::sinCos(M_PI / m, sd, cd);
            double ck = 1.0, sk = 0.0;
            // The fan walks from both edges towards the tip; every vertex keeps the varying
            // of the side it started from.
            for (int k = 1; k <= n; ++k) {
                const double rc = ck * cd - sk * sd;
                sk = ck * sd + sk * cd;
                ck = rc;
                pa[k] = {c.x + static_cast<float>(ux * ck - uy * sk),
                         c.y + static_cast<float>(ux * sk + uy * ck)};
                pb[k] = {c.x + static_cast<float>(-ux * ck - uy * sk),
                         c.y + static_cast<float>(ux * sk - uy * ck)};
            }
            return n;
        }
        if (style == CapSquare) {
            // Half the current width, not the cap point's: what strokes have always used.
            const float h = width / 2.0f;
            pa[1] = extend(a, h);
            pb[1] = extend(b, h);
            return 1;
        }
        return 0;
    }

    void drawStartCap()
    {
        if (m_startCapDrawn || m_state != Drawing)
            return;
        const Edge a {m_firstEdges.a0, m_firstEdges.a1}, b {m_firstEdges.b0, m_firstEdges.b1};
        if (outlining())
            outlineCap(a, b, m_first, false, m_lastCapStyle, m_startOwed);
        else
            drawCap(a, b, m_first, false, m_lastCapStyle);
        m_startCapDrawn = true;
    }

    void drawEndCap()
    {
        if (m_endCapDrawn || m_state != Drawing)
            return;
        const Edge a {m_lastEdges.a0, m_lastEdges.a1}, b {m_lastEdges.b0, m_lastEdges.b1};
        if (outlining())
            outlineCap(a, b, m_last, true, m_lastCapStyle, m_endOwed);
        else
            drawCap(a, b, m_last, true, m_lastCapStyle);
        m_endCapDrawn = true;
    }

    // Draws what the stroke still owes (caps, or the closing join of a stroke that ends
    // exactly on its first point) and resets. A stroke of one point draws nothing.
    void finish()
    {
        if (m_state == Drawing) {
            if (m_last.x == m_first.x && m_last.y == m_first.y) {
                lineTo(m_first.x, m_first.y);
                if (outlining()) {
                    outlineJoin(m_last, m_lastEdges, m_firstEdges, m_lastJoinStyle, m_endOwed,
                                m_startOwed);
                    m_endOwed = m_startOwed = false;
                } else {
                    drawJoin(m_last, m_lastEdges, m_firstEdges, m_lastJoinStyle);
                }
            } else {
                drawStartCap();
                drawEndCap();
            }
            closePiece();
        }
        fillOutline();
        reset();
    }

    // Forgets the stroke; styles, width, raster target, clip, offset and generator stay.
    void reset()
    {
        m_state = Empty;
        triangleCount = 0;
        length = 0.0f;
        m_last = {};
        m_first = {};
        m_lastEdges = {};
        m_firstEdges = {};
        m_lastJoinStyle = joinStyle;
        m_lastCapStyle = capStyle;
        m_startCapDrawn = false;
        m_endCapDrawn = false;
        m_outline.clear();
        m_outlining = false;
        m_startOwed = false;
        m_endOwed = false;
    }

private:
    // Only fills without varyings fill outlines: the contexts of the others keep no code for
    // them in their walks.
    static constexpr bool kMayOutline = std::is_same_v<V, VaryingNoop>;
    bool outlining() const
    {
        if constexpr (kMayOutline)
            return m_outlining;
        else
            return false;
    }

    // The outline is the sum of the pieces' outlines, each turning the way a segment's quad
    // a0 a1 b1 b0 does. A segment gives its long edges at once and owes its end edges (b0 to
    // a0 at its start, a1 to b1 at its end) to what follows: a cap or join may take them into
    // its own outline, where the edges they have in common cancel, and anything else leaves
    // them as they are.
    void outlineSegment(const SegmentEdges &seg, bool outside, float length)
    {
        const bool drawn = !outside && isFinite(TrianglePair {{seg.a0, seg.a1, seg.b0, seg.b1}});
        // A segment between points of negative width turns the other way: it is a piece of
        // its own, and owes nothing.
        const bool owing = drawn && m_last.width >= 0.0f && width >= 0.0f;
        if (m_state == Drawing) {
            if (drawn) {
                // The join lies within its segments where both reach as far as its radius,
                // or for a one-step join as far as its corners reach, without narrowing.
                const JoinReach reach {m_lastLength, length, m_lastStartWidth >= m_last.width,
                                       width >= m_last.width};
                outlineJoin(m_last, m_lastEdges, seg, joinStyle, m_endOwed, owing, reach);
            } else if (m_endOwed) {
                m_outline.add(m_lastEdges.a1, m_lastEdges.b1);
            }
        } else if (owing) {
            // The piece's first segment: its start is the start cap's, but for the pieces
            // after the first, which have none.
            if (m_startCapDrawn)
                m_outline.add(seg.b0, seg.a0);
            else
                m_startOwed = true;
        }
        m_endOwed = owing;
        m_lastLength = length;
        m_lastStartWidth = m_last.width;
        if (owing) {
            m_outline.add(seg.a0, seg.a1, seg.b1, seg.b0);
        } else if (drawn) {
            outlinePair({{seg.a0, seg.a1, seg.b0, seg.b1}});
        }
    }

    struct JoinReach
    {
        float previousLength = 0.0f;
        float nextLength = 0.0f;
        // Whether each segment is at least as wide as the join's point all along.
        bool previousWidthHolds = false;
        bool nextWidthHolds = false;
    };

    // The join's outline, with the end edges owed by the previous segment (u to u' through
    // the point) and by the next (v' to v) where those are owed. A join whose quads lie within
    // its segments but for the outer side of its turn gives only that side's arc, and on the
    // inner side the corners through the point, where the owed edges' halves cancel: the
    // fewest edges. Any other join gives its steps' quads as they always were, each turned
    // the segments' way, and leaves the owed edges whole: those quads reach past a segment
    // that is short or narrows, and their pixels there are the stroke's.
    void outlineJoin(const StrokePoint<V> &at, const SegmentEdges &previous,
                     const SegmentEdges &next, std::uint8_t style, bool previousOwed, bool nextOwed,
                     const JoinReach &reach = {})
    {
        const Vertex c {at.x, at.y};
        FanTurn turn;
        bool within = false;
        bool decided = false;
        // Whether each segment holds the half of its step's quad that lies on its side of
        // its end edge, and the edge is owed: then the quad and that edge give the same
        // pixels as the quad's two sides beyond the edge.
        bool closesPrevious = false, closesNext = false;
        bool closedPrevious = false, closedNext = false;
        int k = 0;
        const float h = at.width / 2.0f;
        int n = 0;
        if (isFinite(TrianglePair {{previous.a1, previous.b1, next.a0, next.b0}})
            && isFinite(&c, 1)) {
            n = fan(at, previous, next, style, &turn,
                    [&](Vertex e0, Vertex e1, Vertex f0, Vertex f1) {
                        if (!decided) {
                            decided = true;
                            // A bevel's corners reach h |sin theta| = |cross| / h along
                            // either segment, a fan's as far as its radius: the lengths are
                            // measured times h, without a division.
                            const auto hd = static_cast<double>(h);
                            const double need
                                = (turn.steps == 1 ? std::fabs(turn.cross) : hd * hd) * 1.001;
                            const bool previousHolds = reach.previousWidthHolds && h > 0.0f
                                && static_cast<double>(reach.previousLength) * hd >= need;
                            const bool nextHolds = reach.nextWidthHolds && h > 0.0f
                                && static_cast<double>(reach.nextLength) * hd >= need;
                            within = previousHolds && nextHolds;
                            closesPrevious = previousHolds && previousOwed;
                            closesNext = nextHolds && nextOwed;
                        }
                        const bool first = k == 0, last = k == turn.steps - 1;
                        ++k;
                        if (!within) {
                            // The wedge's quad, turned round as wedge turns it. Its corners
                            // mirrored about the point run opposite ways: then the quad is
                            // e0 e1 f0 f1, a rectangle in the circle that turns as the join
                            // does. Anything else is left to the pair's tests.
                            const float dot
                                = (e1.x - e0.x) * (f1.x - f0.x) + (e1.y - e0.y) * (f1.y - f0.y);
                            if (dot < 0.0f && turn.sign != 0.0) {
                                // The first step's quad has the previous segment's end edge
                                // e0 -> f0 for a diagonal, and with that edge it is the way
                                // round its outer corner plus the triangle between the edge
                                // and its inner corner, which lies behind the edge within
                                // the segment: that triangle is left out. Likewise the last
                                // step's with the next segment's start edge f1 -> e1.
                                const bool outer = turn.sign > 0.0;
                                if (first && closesPrevious) {
                                    const Vertex way[3] = {e0, outer ? e1 : f1, f0};
                                    m_outline.addChain(way, 3);
                                    closedPrevious = true;
                                    return;
                                }
                                if (last && closesNext) {
                                    const Vertex way[3] = {f1, outer ? e0 : f0, e1};
                                    m_outline.addChain(way, 3);
                                    closedNext = true;
                                    return;
                                }
                                const Vertex q[5] = {e0, e1, f0, f1, e0};
                                const Vertex r[5] = {e0, f1, f0, e1, e0};
                                m_outline.addChain(outer ? q : r, 5);
                                return;
                            }
                            if (dot < 0.0f)
                                std::swap(f0, f1);
                            outlinePair({{e0, e1, f0, f1}});
                        } else if (turn.sign >= 0.0) {
                            m_outline.add(e0, e1);
                        } else {
                            m_outline.add(f1, f0);
                        }
                    });
        }
        triangleCount += 2 * n;
        if (n == 0 || !within) {
            if (previousOwed && !closedPrevious)
                m_outline.add(previous.a1, previous.b1);
            if (nextOwed && !closedNext)
                m_outline.add(next.b0, next.a0);
        } else if (previousOwed && nextOwed) {
            // Both end edges owed: the inner side closes on the chord between the inner
            // corners, b0' -> b1 (a1 -> a0' with the B side outside), for the corners through
            // the point. The triangle the two ways enclose has the point and one corner on
            // each segment's end edge and its third corner inside that segment, which the
            // lengths and widths above hold: it lies within both segments, which cover it
            // twice, so taking it once out or in leaves every pixel in the stroke.
            if (turn.sign >= 0.0)
                m_outline.add(next.b0, previous.b1);
            else
                m_outline.add(previous.a1, next.a0);
        } else if (turn.sign >= 0.0) {
            // The A side outside: v -> c -> u on the inside, which the owed halves c -> u' and
            // v' -> c replace.
            m_outline.add(c, previousOwed ? previous.b1 : previous.a1);
            m_outline.add(nextOwed ? next.b0 : next.a0, c);
        } else {
            // The B side outside, walked backwards from v' to u': u' -> c -> v', or u -> c
            // and c -> v in their place.
            m_outline.add(previousOwed ? previous.a1 : previous.b1, c);
            m_outline.add(c, nextOwed ? next.a0 : next.b0);
        }
    }

    // The pair's outline as a piece of its own, as the rasterizer draws the pair: a convex
    // quad p0 p1 p3 p2 turned the segments' way, or else its two triangles each so; nothing of
    // no area, nor anything not finite.
    void outlinePair(const TrianglePair &pair)
    {
        if (!isFinite(pair))
            return;
        const Vertex q[4] = {pair.p[0], pair.p[1], pair.p[3], pair.p[2]};
        bool left = true, right = true;
        for (int i = 0; i < 4; ++i) {
            const Vertex &a = q[i], &b = q[(i + 1) & 3], &c = q[(i + 2) & 3];
            const float turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
            left = left && turn >= 0.0f;
            right = right && turn <= 0.0f;
        }
        if (left != right) {
            for (int i = 0; i < 4; ++i) {
                if (left)
                    m_outline.add(q[i], q[(i + 1) & 3]);
                else
                    m_outline.add(q[(i + 1) & 3], q[i]);
            }
            return;
        }
        outlineTriangle(pair.p[0], pair.p[1], pair.p[2]);
        outlineTriangle(pair.p[2], pair.p[1], pair.p[3]);
    }

    void outlineTriangle(Vertex a, Vertex b, Vertex c)
    {
        const float turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (turn > 0.0f) {
            m_outline.add(a, b);
            m_outline.add(b, c);
            m_outline.add(c, a);
        } else if (turn < 0.0f) {
            m_outline.add(b, a);
            m_outline.add(c, b);
            m_outline.add(a, c);
        }
    }

    // A cap's outline from one end corner round the tip to the other, with the end edge it
    // closes on unless the segment owes that edge, which the cap then takes.
    void outlineCap(Edge a, Edge b, const StrokePoint<V> &at, bool atEnd, std::uint8_t style,
                    bool &owed)
    {
        Vertex pa[kMaxCap + 1], pb[kMaxCap + 1];
        const int n = capCorners(a, b, at, atEnd, style, pa, pb);
        triangleCount += 2 * n;
        if (n > 0 && isFinite(pa, n + 1) && isFinite(pb, n + 1)) {
            Vertex chain[2 * kMaxCap + 2];
            for (int k = 0; k <= n; ++k) {
                chain[k] = pa[k];
                chain[2 * n + 1 - k] = pb[k];
            }
            m_outline.addChain(chain, 2 * n + 2);
            if (!owed)
                m_outline.add(pb[0], pa[0]);
        } else if (owed) {
            m_outline.add(atEnd ? a.end : b.start, atEnd ? b.end : a.start);
        }
        owed = false;
    }

    // What the piece still owes at its ends, as edges of their own.
    void closePiece()
    {
        if (!outlining())
            return;
        if (m_startOwed)
            m_outline.add(m_firstEdges.b0, m_firstEdges.a0);
        if (m_endOwed)
            m_outline.add(m_lastEdges.a1, m_lastEdges.b1);
        m_startOwed = m_endOwed = false;
    }

    void fillOutline()
    {
        if (!outlining() || m_outline.empty())
            return;
        if (!m_hasRegion) {
            rasterizer->fillOutline(m_outline, m_scissor);
        } else {
            for (const QRect &r : m_clipRegion)
                rasterizer->fillOutline(m_outline, scissor(r));
        }
        m_outline.clear();
    }

    static bool isFinite(const Vertex *p, int count)
    {
        float zero = 0.0f;
        for (int i = 0; i < count; ++i)
            zero += (p[i].x - p[i].x) + (p[i].y - p[i].y);
        return zero == 0.0f;
    }

    V generate(float L, float h, float s)
    {
        // An empty varying tells nothing: no call for it, two a point.
        if (std::is_empty_v<V> || !generator)
            return V {};
        return generator->generate(L, h, s);
    }

    StrokePoint<V> makePoint(float x, float y, float w)
    {
        const float h = w / 2.0f;
        return {x, y, w, length, generate(length, h, 1.0f), generate(length, h, -1.0f)};
    }

    static Vertex extend(const Edge &e, float h)
    {
        const float dx = e.end.x - e.start.x;
        const float dy = e.end.y - e.start.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        return {e.end.x + h * (dx / len), e.end.y + h * (dy / len)};
    }

    // The quad between the pairs (p0, p1) and (q0, q1); q is turned round first when the two
    // pairs run in opposite directions, so that the quad does not cross itself.
    void wedge(Vertex p0, Vertex p1, Vertex q0, Vertex q1, const V &a, const V &b)
    {
        const float dot = (p1.x - p0.x) * (q1.x - q0.x) + (p1.y - p0.y) * (q1.y - q0.y);
        if (dot < 0.0f)
            std::swap(q0, q1);
        emitPair({{p0, p1, q0, q1}}, {a, a, b, b});
    }

    // Triangles (p[0], p[1], p[2]) and (p[2], p[1], p[3]) with the varyings of their
    // corners, in that order: the rasterizer takes the pair at once, through each rectangle
    // of a region in turn, when every corner is finite, so that a region's pixels are the
    // rectangle's.
    void emitPair(const TrianglePair &pair, const V (&v)[4])
    {
        if (!rasterizer || !isFinite(pair)) {
            emitTriangle(pair.p[0], pair.p[1], pair.p[2], v[0], v[1], v[2]);
            emitTriangle(pair.p[2], pair.p[1], pair.p[3], v[2], v[1], v[3]);
            return;
        }
        triangleCount += 2;
        if (!m_hasRegion) {
            rasterizer->drawPair(pair, v, m_scissor);
            return;
        }
        for (const QRect &r : m_clipRegion)
            rasterizer->drawPair(pair, v, scissor(r));
    }

    void emitTriangle(Vertex a, Vertex b, Vertex c, const V &va, const V &vb, const V &vc)
    {
        ++triangleCount;
        const Triangle t {{a, b, c}};
        if (!rasterizer || !isFinite(t))
            return;
        if (!m_hasRegion) {
            // The rasterizer leaves the triangles outside the scissor itself: after the
            // segments outside it were left whole, few remain, and a test here would cost
            // every triangle inside.
            rasterizer->drawTriangle(t, va, vb, vc, m_scissor);
            return;
        }
        for (const QRect &r : m_clipRegion)
            rasterizer->drawTriangle(t, va, vb, vc, scissor(r));
    }

    // Whether the segment's quad and the join before it lie wholly outside the scissor, a
    // pixel to spare: the rasterizer would draw none of their triangles. Every vertex of the
    // join lies within its radius of the join point. False for NaN.
    bool segmentOutside(const SegmentEdges &seg, const StrokePoint<V> &joinPoint) const
    {
        const float reach = joinPoint.width * 0.5f * 1.001f + 1.0f;
        const float minX = std::min(std::min(seg.a0.x, seg.a1.x), std::min(seg.b0.x, seg.b1.x));
        const float maxX = std::max(std::max(seg.a0.x, seg.a1.x), std::max(seg.b0.x, seg.b1.x));
        const float minY = std::min(std::min(seg.a0.y, seg.a1.y), std::min(seg.b0.y, seg.b1.y));
        const float maxY = std::max(std::max(seg.a0.y, seg.a1.y), std::max(seg.b0.y, seg.b1.y));
        const Scissor &s = m_scissor;
        return std::max(maxX, joinPoint.x + reach) + 1.0f < static_cast<float>(s.left)
            || std::min(minX, joinPoint.x - reach) - 1.0f > static_cast<float>(s.right)
            || std::max(maxY, joinPoint.y + reach) + 1.0f < static_cast<float>(s.top)
            || std::min(minY, joinPoint.y - reach) - 1.0f > static_cast<float>(s.bottom);
    }

    Scissor scissor(const QRect &r) const
    {
        return Scissor::ofTarget(r.x(), r.y(), r.x() + r.width(), r.y() + r.height(), m_offset.x(),
                                 m_offset.y());
    }

    // A vertex that is not finite carries no drawable area; such triangles are dropped. v - v
    // is 0 for every finite v and NaN for infinities and NaN, and a sum of zeros is 0.
    static bool isFinite(const TrianglePair &q)
    {
        const Vertex *p = q.p;
        const float zero = ((p[0].x - p[0].x) + (p[1].x - p[1].x))
            + ((p[2].x - p[2].x) + (p[3].x - p[3].x)) + ((p[0].y - p[0].y) + (p[1].y - p[1].y))
            + ((p[2].y - p[2].y) + (p[3].y - p[3].y));
        return zero == 0.0f;
    }
    static bool isFinite(const Triangle &t)
    {
        const Vertex *p = t.v;
        const float zero = ((p[0].x - p[0].x) + (p[1].x - p[1].x) + (p[2].x - p[2].x))
            + ((p[0].y - p[0].y) + (p[1].y - p[1].y) + (p[2].y - p[2].y));
        return zero == 0.0f;
    }

    QRect m_clipRect;
    QRegion m_clipRegion;
    bool m_hasRegion = false;
    QPoint m_offset;
    Scissor m_scissor;
    State m_state = Empty;
    StrokePoint<V> m_last;
    SegmentEdges m_lastEdges;
    std::uint8_t m_lastJoinStyle = JoinBevel;
    std::uint8_t m_lastCapStyle = CapNone;
    StrokePoint<V> m_first;
    SegmentEdges m_firstEdges;
    bool m_startCapDrawn = false;
    bool m_endCapDrawn = false;
    bool m_outlining = false;
    // The radius measureSteps last saw, and what it holds of it.
    float m_oneStepRadius = -1.0f;
    bool m_oneStepAlways = false;
    bool m_twoStepsMay = false;
    bool m_twoStepsAlways = false;
    double m_oneStepCos = 1.0;
    double m_pastOneStepCos = 1.0;
    double m_twoStepsCos = 1.0;
    // Whether the piece's first segment still owes its start edge, and its last its end edge.
    bool m_startOwed = false;
    bool m_endOwed = false;
    // The last segment's length and the width it started with.
    float m_lastLength = 0.0f;
    float m_lastStartWidth = 0.0f;
    Outline m_outline;
};

} // namespace Quill
