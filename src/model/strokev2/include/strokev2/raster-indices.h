#pragma once

// The index arithmetic the walks share: the anchors they restart from, pixel indices of
// coordinates, the rows of a triangle's corners, and the corners sorted by height. Each is
// written so that a walk's pixels and values do not depend on where the scissor lies.

#include "strokev2/raster-geometry.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

namespace Quill {

namespace detail {

// Every kAnchor page rows and columns the walks restart from values computed directly, so
// that a walk beginning outside the scissor takes at most that many steps before it, and a
// pixel's values still do not depend on where the scissor lies.
constexpr int kAnchor = 1024;

[[gnu::always_inline]] inline int anchorAtOrBefore(int i)
{
    return i & ~(kAnchor - 1);
}

[[gnu::always_inline]] inline bool isAnchor(int i)
{
    return (i & (kAnchor - 1)) == 0;
}

// floor(v) as an index, saturated far beyond any image; callers keep NaN away. Truncation
// and a correction rather than std::floor, which without SSE4.1 is a call per row.
template<bool Saturate = true>
[[gnu::always_inline]] inline int floorIndex(float v)
{
    if constexpr (Saturate) {
        constexpr float limit = static_cast<float>(kIndexLimit);
        v = v < -limit ? -limit : v;
        v = v > limit ? limit : v;
    }
    const int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}

// floorIndex of both values at once, as a run needs for its two ends: one packed conversion
// each way instead of two, and the same saturation, so the same indices to the bit (a NaN
// lane stays NaN through the clamp and converts as a scalar conversion does).
template<bool Saturate = true>
[[gnu::always_inline]] inline void floorIndices(float a, float b, int &fa, int &fb)
{
#if defined(__SSE2__)
    __m128 v = _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
    if constexpr (Saturate) {
        constexpr float limit = static_cast<float>(kIndexLimit);
        // (x > y ? x : y) and (x < y ? x : y) with the limit first: NaN is kept.
        v = _mm_max_ps(_mm_set1_ps(-limit), v);
        v = _mm_min_ps(_mm_set1_ps(limit), v);
    }
    const __m128i i = _mm_cvttps_epi32(v);
    // The lanes where truncation went up: -1 there.
    const __m128i up = _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(i)));
    const __m128i f = _mm_add_epi32(i, up);
    fa = _mm_cvtsi128_si32(f);
    fb = _mm_cvtsi128_si32(_mm_shuffle_epi32(f, 1));
#else
    fa = floorIndex<Saturate>(a);
    fb = floorIndex<Saturate>(b);
#endif
}

// For the three vertices of a triangle at once, the first row whose centre lies below y:
// at or below y with CentreAtYTaken (j + (y - j <= 0.5 ? 0 : 1) for j = floorIndex(y)),
// strictly below otherwise (< instead of <=). The row before is the last centre above y, or
// at or above it: what the walks call each part's last row.
template<bool Saturate, bool CentreAtYTaken>
[[gnu::always_inline]] inline void firstRows(float y0, float y1, float y2, int &r0, int &r1,
                                             int &r2)
{
#if defined(__SSE2__)
    const __m128 y = _mm_setr_ps(y0, y1, y2, 0.0f);
    __m128 v = y;
    if constexpr (Saturate) {
        constexpr float limit = static_cast<float>(kIndexLimit);
        v = _mm_max_ps(_mm_set1_ps(-limit), v);
        v = _mm_min_ps(_mm_set1_ps(limit), v);
    }
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128i j = _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(t))));
    // From y itself, not its clamped value: beyond the limit the row is the one after.
    const __m128 d = _mm_sub_ps(y, _mm_cvtepi32_ps(j));
    const __m128 half = _mm_set1_ps(0.5f);
    // -1 in the lanes whose row is j itself.
    const __m128i same
        = _mm_castps_si128(CentreAtYTaken ? _mm_cmple_ps(d, half) : _mm_cmplt_ps(d, half));
    const __m128i r = _mm_add_epi32(_mm_add_epi32(j, _mm_set1_epi32(1)), same);
    r0 = _mm_cvtsi128_si32(r);
    r1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(r, 1));
    r2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(r, 2));
#else
    auto row = [](float y) {
        const int j = floorIndex<Saturate>(y);
        const float d = y - static_cast<float>(j);
        return j + ((CentreAtYTaken ? d <= 0.5f : d < 0.5f) ? 0 : 1);
    };
    r0 = row(y0);
    r1 = row(y1);
    r2 = row(y2);
#endif
}

// firstRows<true, true> of four values at once, into r[0] to r[3].
[[gnu::always_inline]] inline void firstRows4(float y0, float y1, float y2, float y3, int *r)
{
#if defined(__SSE2__)
    const __m128 y = _mm_setr_ps(y0, y1, y2, y3);
    constexpr float limit = static_cast<float>(kIndexLimit);
    __m128 v = _mm_max_ps(_mm_set1_ps(-limit), y);
    v = _mm_min_ps(_mm_set1_ps(limit), v);
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128i j = _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(t))));
    const __m128 d = _mm_sub_ps(y, _mm_cvtepi32_ps(j));
    const __m128i same = _mm_castps_si128(_mm_cmple_ps(d, _mm_set1_ps(0.5f)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(r),
                     _mm_add_epi32(_mm_add_epi32(j, _mm_set1_epi32(1)), same));
#else
    int unused = 0;
    firstRows<true, true>(y0, y1, y2, r[0], r[1], r[2]);
    firstRows<true, true>(y3, y3, y3, r[3], unused, unused);
#endif
}

template<class V>
[[gnu::always_inline]] inline void sortByY(Vertex *p, V *v)
{
    if (p[0].y > p[1].y) {
        std::swap(p[0], p[1]);
        std::swap(v[0], v[1]);
    }
    if (p[0].y > p[2].y) {
        std::swap(p[0], p[2]);
        std::swap(v[0], v[2]);
    }
    if (p[1].y > p[2].y) {
        std::swap(p[1], p[2]);
        std::swap(v[1], v[2]);
    }
}

} // namespace detail

} // namespace Quill
