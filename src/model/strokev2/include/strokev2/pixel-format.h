#pragma once

// What differs between the 16-bit and the 32-bit instance of a fill: how a pixel is read into
// a blend and how a blend result is stored. A 16-bit pixel enters every blend as opaque ARGB32
// and leaves it truncated to RGB565, losing the blend's alpha.

#include "strokev2/pixie.h"

#include <cmath>

namespace strokev2 {

template<typename P>
struct PixelFormat;

template<>
struct PixelFormat<unsigned int>
{
    static constexpr qzgfx::pixie::argb32pm_t load(unsigned int p) { return p; }
    static constexpr unsigned int store(qzgfx::pixie::argb32pm_t c) { return c; }
};

template<>
struct PixelFormat<unsigned short>
{
    static constexpr qzgfx::pixie::argb32pm_t load(unsigned short p)
    {
        return qzgfx::pixie::rgb565_to_argb32(p);
    }
    static constexpr unsigned short store(qzgfx::pixie::argb32pm_t c)
    {
        return qzgfx::pixie::argb32_to_rgb565(c);
    }
};

using BlendFn = qzgfx::pixie::argb32pm_t (*)(qzgfx::pixie::argb32pm_t, qzgfx::pixie::argb32pm_t);
using BlendCoverageFn
    = qzgfx::pixie::argb32pm_t (*)(qzgfx::pixie::argb32pm_t, qzgfx::pixie::argb32pm_t, unsigned);

// A float coverage value truncated toward zero, low eight bits kept. NaN, which only a
// degenerate triangle can produce, counts as no coverage instead of reaching an undefined
// conversion.
inline unsigned coverageByte(float v)
{
    if (!(std::fabs(v) < 2147483520.0f))
        return 0;
    return static_cast<unsigned>(static_cast<int>(v)) & 0xFFu;
}

// The edge ramp of the antialiased fills: how far a pixel at signed distance `delta` from the
// centre line lies into the feather of a stroke of half width w. 0 up to `feather` inside
// the nominal edge, 1 beyond it, linear in between.
inline float edgeRamp(float w, float delta, float feather)
{
    const float inner = w - feather;
    const float d = std::fabs(delta);
    if (inner > d)
        return 0.0f;
    if (d > w)
        return 1.0f;
    return (d - inner) / (w - inner);
}

// The 8-bit coverage of the edge ramp, from the (half width, signed distance) varyings.
inline unsigned edgeCoverage(float w, float delta, float feather)
{
    return coverageByte((1.0f - edgeRamp(w, delta, feather)) * 255.0f);
}

// S(v; a, b): 0 below a, 1 above b, (3 - 2t) t^2 between, with t = (v - a) / (b - a).
inline float smoothStep(float v, float a, float b)
{
    if (v < a)
        return 0.0f;
    if (v > b)
        return 1.0f;
    const float t = (v - a) / (b - a);
    return (3.0f - 2.0f * t) * (t * t);
}

} // namespace strokev2
