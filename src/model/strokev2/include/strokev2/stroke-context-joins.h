#pragma once

// A stroke context's joins: the steps of a join's fan, and the measures of its turn that
// tell how many steps it takes before its angle is measured.

#include "strokev2/stroke-context.h"

#include <cmath>
#include <cstdint>

namespace Quill {

template<class V, class Raster>
template<class Step>
inline int StrokeContext<V, Raster>::fan(const StrokePoint<V> &at, const SegmentEdges &previous,
                                         const SegmentEdges &next, std::uint8_t style,
                                         FanTurn *turn, Step &&step)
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

template<class V, class Raster>
inline bool StrokeContext<V, Raster>::isClearlyOneStep(float r, double dot, double cross)
{
    measureSteps(r);
    return m_oneStepAlways || isCosAbove(m_oneStepCos, dot, cross);
}

template<class V, class Raster>
inline bool StrokeContext<V, Raster>::isClearlyTwoSteps(float r, double dot, double cross)
{
    measureSteps(r);
    return m_twoStepsMay && !isCosAbove(m_pastOneStepCos, dot, cross)
        && (m_twoStepsAlways || isCosAbove(m_twoStepsCos, dot, cross));
}

template<class V, class Raster>
inline void StrokeContext<V, Raster>::measureSteps(float r)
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

template<class V, class Raster>
inline bool StrokeContext<V, Raster>::isCosAbove(double c, double dot, double cross)
{
    const double bound = c * c * (dot * dot + cross * cross);
    if (c >= 0.0)
        return dot > 0.0 && dot * dot > bound;
    return dot >= 0.0 || dot * dot < bound;
}

} // namespace Quill
