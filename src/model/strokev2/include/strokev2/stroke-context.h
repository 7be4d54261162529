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
#include "strokev2/stroke-pieces.h"
#include "strokev2/turn-measures.h"
#include "strokev2/varyings.h"

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Quill {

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
            std::uint8_t style, FanTurn *turn, Step &&step);

    // One cap beyond the end points of edges a and b, at point `at`.
    void drawCap(Edge a, Edge b, const StrokePoint<V> &at, bool atEnd, std::uint8_t style);

    // Whether the turn of dot and cross products is below pi / r by a margin of 1e-4 radians,
    // which covers by far the error of the join's measure and of r |theta| in floats: its
    // cosine above that of the limit, dot / |u||v| with |u|^2 |v|^2 = dot^2 + cross^2. The
    // cosine is taken again only when the radius changes, which along a stroke is seldom.
    bool isClearlyOneStep(float r, double dot, double cross);

    // Whether the fan has two steps, pi / r < |theta| <= 2 pi / r, by the same margin, for a
    // pen narrower than 10 pixels: its turns past pi / r are also past the bevel's pi / 10.
    bool isClearlyTwoSteps(float r, double dot, double cross);

    // The cosines of the step limits for radius r, taken again only when it changes.
    void measureSteps(float r);

    // Whether the cosine of the turn, dot / |u||v| with |u|^2 |v|^2 = dot^2 + cross^2, is
    // above c, for c the cosine of an angle within pi.
    static bool isCosAbove(double c, double dot, double cross);

    // A cap's corners: pa[0] to pa[n] from the end corner of edge a (of b, for a start cap)
    // towards the tip, pb[k] those from the other edge; n steps, 0 for no cap.
    static constexpr int kMaxCap = 15;
    int capCorners(Edge a, Edge b, const StrokePoint<V> &at, bool atEnd, std::uint8_t style,
                   Vertex *pa, Vertex *pb) const;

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
    void outlineSegment(const SegmentEdges &seg, bool outside, float length);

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
                     const JoinReach &reach = {});

    // The pair's outline as a piece of its own, as the rasterizer draws the pair: a convex
    // quad p0 p1 p3 p2 turned the segments' way, or else its two triangles each so; nothing of
    // no area, nor anything not finite.
    void outlinePair(const TrianglePair &pair);

    void outlineTriangle(Vertex a, Vertex b, Vertex c);

    // A cap's outline from one end corner round the tip to the other, with the end edge it
    // closes on unless the segment owes that edge, which the cap then takes.
    void outlineCap(Edge a, Edge b, const StrokePoint<V> &at, bool atEnd, std::uint8_t style,
                    bool &owed);

    // What the piece still owes at its ends, as edges of their own.
    void closePiece();

    void fillOutline();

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

// The definitions of the context's joins, caps and outline, each a concern of its own.
#include "strokev2/stroke-context-caps.h"
#include "strokev2/stroke-context-joins.h"
#include "strokev2/stroke-context-outline.h"
