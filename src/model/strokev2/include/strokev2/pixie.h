#pragma once

// Pixel words of the two target formats and the blends the fills apply to them. Everything
// here is integer arithmetic and bit-exact: the same stroke is drawn again over every tile it
// crosses, and neighbouring tiles must agree to the last bit.
//
// Colours reaching a blend are premultiplied (no colour channel above alpha). Under that
// invariant no channel result passes 255, so the channels are assembled with plain ORs.

#include <cstdint>

namespace qzgfx::pixie {

// Bits 24-31 alpha, 16-23 red, 8-15 green, 0-7 blue; colour channels premultiplied.
using argb32pm_t = std::uint32_t;
// Bits 11-15 red, 5-10 green, 0-4 blue; always opaque.
using rgb565_t = std::uint16_t;

constexpr unsigned alpha(argb32pm_t c)
{
    return c >> 24;
}
constexpr unsigned red(argb32pm_t c)
{
    return (c >> 16) & 0xFF;
}
constexpr unsigned green(argb32pm_t c)
{
    return (c >> 8) & 0xFF;
}
constexpr unsigned blue(argb32pm_t c)
{
    return c & 0xFF;
}
constexpr argb32pm_t argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Widening replicates the top bits into the low ones, so 0x1F becomes 0xFF and white stays
// white through a round trip.
constexpr argb32pm_t rgb565_to_argb32(rgb565_t p)
{
    const unsigned r5 = (p >> 11) & 0x1F;
    const unsigned g6 = (p >> 5) & 0x3F;
    const unsigned b5 = p & 0x1F;
    return argb(255, (r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2));
}

// Plain truncation, no rounding and no dither; alpha is dropped whatever it is.
constexpr rgb565_t argb32_to_rgb565(argb32pm_t c)
{
    return static_cast<rgb565_t>(((red(c) >> 3) << 11) | ((green(c) >> 2) << 5) | (blue(c) >> 3));
}

// floor(x / 255) for 0 <= x < 65790, which covers every product and sum in the blends.
constexpr unsigned div255(unsigned x)
{
    return (x + ((x + 257) >> 8)) >> 8;
}

// True when all four bytes are equal: premultiplied white at any opacity.
constexpr bool isGrey(argb32pm_t c)
{
    return alpha(c) == red(c) && alpha(c) == green(c) && alpha(c) == blue(c);
}

// Each of the four channels times t / 255, floored; the result stays premultiplied.
constexpr argb32pm_t scale(argb32pm_t s, unsigned t)
{
    return argb(div255(alpha(s) * t), div255(red(s) * t), div255(green(s) * t),
                div255(blue(s) * t));
}

constexpr argb32pm_t blend_srcover(argb32pm_t d, argb32pm_t s)
{
    const unsigned sa = alpha(s);
    if (sa == 255)
        return s;
    const unsigned ia = 255 - sa;
    return argb(sa + div255(alpha(d) * ia), red(s) + div255(red(d) * ia),
                green(s) + div255(green(d) * ia), blue(s) + div255(blue(d) * ia));
}

namespace detail {

constexpr unsigned darkenChannel(unsigned sc, unsigned dc, unsigned sa, unsigned da)
{
    const unsigned a = sc * da;
    const unsigned b = dc * sa;
    return div255((a < b ? a : b) + sc * (255 - da) + dc * (255 - sa));
}

constexpr unsigned multiplyChannel(unsigned sc, unsigned dc, unsigned sa, unsigned da)
{
    return div255(sc * (255 - da) + dc * (255 - sa) + sc * dc);
}

} // namespace detail

// Separable "darken", premultiplied, with source-over alpha. No shortcut for an opaque
// source: on an opaque destination the source can only darken.
constexpr argb32pm_t blend_darken(argb32pm_t d, argb32pm_t s)
{
    const unsigned sa = alpha(s);
    const unsigned da = alpha(d);
    return argb(sa + da - div255(sa * da), detail::darkenChannel(red(s), red(d), sa, da),
                detail::darkenChannel(green(s), green(d), sa, da),
                detail::darkenChannel(blue(s), blue(d), sa, da));
}

constexpr argb32pm_t blend_srcover_coverage(argb32pm_t d, argb32pm_t s, unsigned t)
{
    if (alpha(s) == 255 && t == 255)
        return s;
    return blend_srcover(d, scale(s, t));
}

constexpr argb32pm_t blend_darken_coverage(argb32pm_t d, argb32pm_t s, unsigned t)
{
    return blend_darken(d, scale(s, t));
}

// Saturating add of the scaled source, alpha included.
constexpr argb32pm_t blend_plus_coverage(argb32pm_t d, argb32pm_t s, unsigned t)
{
    if (t == 0 || alpha(s) == 0)
        return d;
    auto add = [t](unsigned dc, unsigned sc) {
        const unsigned v = dc + div255(sc * t);
        return v > 255 ? 255u : v;
    };
    return argb(add(alpha(d), alpha(s)), add(red(d), red(s)), add(green(d), green(s)),
                add(blue(d), blue(s)));
}

// Separable "multiply", premultiplied.
constexpr argb32pm_t blend_multiply_coverage(argb32pm_t d, argb32pm_t s, unsigned t)
{
    if (t == 0 || alpha(s) == 0)
        return d;
    const argb32pm_t sc = scale(s, t);
    const unsigned sa = alpha(sc);
    const unsigned da = alpha(d);
    return argb(sa + da - div255(da * sa), detail::multiplyChannel(red(sc), red(d), sa, da),
                detail::multiplyChannel(green(sc), green(d), sa, da),
                detail::multiplyChannel(blue(sc), blue(d), sa, da));
}

// Multiply whose coverage is first weighted by the straight luminance of the destination
// when `weighting` is on, so that a shading stroke deposits less ink on dark paper and none
// on black. A transparent destination has no luminance and is not weighted.
constexpr argb32pm_t blend_shading_coverage(argb32pm_t d, argb32pm_t s, unsigned t, bool weighting)
{
    const unsigned da = alpha(d);
    if (weighting && da > 0) {
        const unsigned luminance = (76 * red(d) + 150 * green(d) + 29 * blue(d)) / da;
        t = div255(t * luminance);
    }
    return blend_multiply_coverage(d, s, t);
}

// Whether the shading blend weights by luminance: on unless SHADING_NORMAL_BLEND is set to
// a non-empty value. Read once per process, on first use, from whichever thread gets there.
bool shadingLuminanceWeighting();

inline argb32pm_t blend_shading_coverage(argb32pm_t d, argb32pm_t s, unsigned t)
{
    return blend_shading_coverage(d, s, t, shadingLuminanceWeighting());
}

} // namespace qzgfx::pixie
