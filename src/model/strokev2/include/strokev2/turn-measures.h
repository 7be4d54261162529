#pragma once

// How far a join turns, measured without the maths library: the joins of a page of
// handwriting called it often enough to show.

#include "strokev2/raster-geometry.h"

#include <algorithm>
#include <cmath>

namespace Quill {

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

} // namespace Quill
