#pragma once

// Colour arithmetic on 8-bit ARGB channels (alpha in the top byte).

#include <algorithm>
#include <cstdint>

namespace scene::vectorizer {

// x / 255 rounded, for 0 <= x <= 255 * 255.
constexpr std::uint32_t div255(std::uint32_t x)
{
    return (x + ((x + 257) >> 8)) >> 8;
}

constexpr std::uint32_t greyLevel(std::uint32_t argb)
{
    return (11 * ((argb >> 16) & 0xFF) + 16 * ((argb >> 8) & 0xFF) + 5 * (argb & 0xFF)) >> 5;
}

// Red, green and blue become the grey level; alpha stays.
constexpr std::uint32_t toGrey(std::uint32_t argb)
{
    const std::uint32_t g = greyLevel(argb);
    return (argb & 0xFF000000u) | (g << 16) | (g << 8) | g;
}

// The separable darken of two premultiplied colours.
constexpr std::uint32_t darken(std::uint32_t s, std::uint32_t d)
{
    const std::uint32_t sa = s >> 24;
    const std::uint32_t da = d >> 24;
    std::uint32_t result = (sa + da - div255(sa * da)) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 0xFF;
        const std::uint32_t dc = (d >> shift) & 0xFF;
        const std::uint32_t c
            = div255(std::min(sc * da, dc * sa) + sc * (255 - da) + dc * (255 - sa));
        result |= c << shift;
    }
    return result;
}

} // namespace scene::vectorizer
