#pragma once

// The outline a stroke context gathers of a whole stroke whose fill takes outlines: each
// piece's edges, the end edges they owe one another, and the outline filled at the end.

#include "strokev2/stroke-context.h"

#include <cmath>
#include <cstdint>

namespace Quill {

template<class V, class Raster>
inline void StrokeContext<V, Raster>::outlineSegment(const SegmentEdges &seg, bool outside,
                                                     float length)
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

template<class V, class Raster>
inline void
StrokeContext<V, Raster>::outlineJoin(const StrokePoint<V> &at, const SegmentEdges &previous,
                                      const SegmentEdges &next, std::uint8_t style,
                                      bool previousOwed, bool nextOwed, const JoinReach &reach)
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
    if (isFinite(TrianglePair {{previous.a1, previous.b1, next.a0, next.b0}}) && isFinite(&c, 1)) {
        n = fan(at, previous, next, style, &turn, [&](Vertex e0, Vertex e1, Vertex f0, Vertex f1) {
            if (!decided) {
                decided = true;
                // A bevel's corners reach h |sin theta| = |cross| / h along
                // either segment, a fan's as far as its radius: the lengths are
                // measured times h, without a division.
                const auto hd = static_cast<double>(h);
                const double need = (turn.steps == 1 ? std::fabs(turn.cross) : hd * hd) * 1.001;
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
                const float dot = (e1.x - e0.x) * (f1.x - f0.x) + (e1.y - e0.y) * (f1.y - f0.y);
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

template<class V, class Raster>
inline void StrokeContext<V, Raster>::outlinePair(const TrianglePair &pair)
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

template<class V, class Raster>
inline void StrokeContext<V, Raster>::outlineTriangle(Vertex a, Vertex b, Vertex c)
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

template<class V, class Raster>
inline void StrokeContext<V, Raster>::outlineCap(Edge a, Edge b, const StrokePoint<V> &at,
                                                 bool atEnd, std::uint8_t style, bool &owed)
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

template<class V, class Raster>
inline void StrokeContext<V, Raster>::closePiece()
{
    if (!outlining())
        return;
    if (m_startOwed)
        m_outline.add(m_firstEdges.b0, m_firstEdges.a0);
    if (m_endOwed)
        m_outline.add(m_lastEdges.a1, m_lastEdges.b1);
    m_startOwed = m_endOwed = false;
}

template<class V, class Raster>
inline void StrokeContext<V, Raster>::fillOutline()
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

} // namespace Quill
