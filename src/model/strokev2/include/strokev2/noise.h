#pragma once

// The one table of the rasterizer: a fixed permutation of 0..255 behind the value noise of the
// textured fills and the dither of coverage composition. Noise is tied to image or stroke
// coordinates only, so a stroke redrawn over another tile gets the same grain.

#include <array>
#include <cmath>
#include <cstdint>

namespace qzgfx::pixie {

// The permutation stored twice in a row, so that an index up to 510 needs no wrap.
extern const std::array<std::uint8_t, 512> kNoisePermutation;

// 0..255 for integer lattice coordinates; repeats every 256 units in both directions.
inline unsigned latticeHash(int i, int j)
{
    return kNoisePermutation[kNoisePermutation[static_cast<unsigned>(j) & 255]
                             + (static_cast<unsigned>(i) & 255)];
}

namespace detail {

// The lattice cell of one coordinate: x0 is x truncated toward zero, minus one for negative
// x (so a negative integer lands one cell lower, with the full weight on its upper corner),
// and f the distance from x0 in 1/255 steps. Coordinates past the int range, and NaN, are
// folded onto cell 0 instead of reaching an undefined conversion; only the low eight bits of
// x0 matter to the hash, and such magnitudes have no fraction left in f32.
inline void latticeCell(float x, int &x0, int &f)
{
    if (!(std::fabs(x) < 2147483520.0f)) {
        x0 = 0;
        f = 0;
        return;
    }
    // Without a branch: the distance across a stroke is negative on one of its sides, so a
    // branch here would be mispredicted for about every other pixel.
    x0 = static_cast<int>(x) - static_cast<int>(x < 0);
    f = static_cast<int>((x - static_cast<float>(x0)) * 255.0f);
}

} // namespace detail

// The largest value of valueNoise: 65025 * 255 >> 16.
constexpr unsigned kValueNoiseMax = 253;

// Bilinear value noise on the unit lattice, 0..253. Linear in both directions, no smoothing
// curve.
inline unsigned valueNoise(float x, float y)
{
    int x0, y0, fx, fy;
    detail::latticeCell(x, x0, fx);
    detail::latticeCell(y, y0, fy);
    const int top = fx * static_cast<int>(latticeHash(x0 + 1, y0))
        + (255 - fx) * static_cast<int>(latticeHash(x0, y0));
    const int bottom = fx * static_cast<int>(latticeHash(x0 + 1, y0 + 1))
        + (255 - fx) * static_cast<int>(latticeHash(x0, y0 + 1));
    return static_cast<unsigned>((top * (255 - fy) + bottom * fy) >> 16);
}

} // namespace qzgfx::pixie
