#pragma once

// Small images and recording fills for the rasterizer tests. Images carry a row stride wider
// than their width, so a fill that confuses the two, or writes past a row, shows in the pad.

#include "strokev2/raster.h"
#include "strokev2/varyings.h"

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace stroketest {

// Lets a rasterizer write anywhere, with page and target pixels alike.
inline constexpr Quill::Scissor kNoScissor {-(1 << 20), -(1 << 20), 1 << 20, 1 << 20, 0, 0};

template<typename P>
struct TestImage
{
    static constexpr int kPad = 3;

    int width;
    int height;
    std::int64_t stride;
    std::vector<P> pixels;

    TestImage(int w, int h, P value)
        : width(w),
          height(h),
          stride(w + kPad),
          pixels(static_cast<std::size_t>((w + kPad) * h), value)
    { }

    P *data() { return pixels.data(); }
    unsigned char *bytes() { return reinterpret_cast<unsigned char *>(pixels.data()); }
    std::int64_t bytesPerLine() const { return stride * static_cast<std::int64_t>(sizeof(P)); }
    P &at(int x, int y) { return pixels[static_cast<std::size_t>(y * stride + x)]; }
    P at(int x, int y) const { return pixels[static_cast<std::size_t>(y * stride + x)]; }
};

using Pixel = std::pair<int, int>;

// Records which pixels a rasterizer hands to its fill, and how often.
struct CountingFill
{
    using Varying = Quill::VaryingNoop;
    std::map<Pixel, int> *hits = nullptr;

    void fillSpan(int x, int y, int count)
    {
        for (int i = 0; i < count; ++i)
            ++(*hits)[{x + i, y}];
    }
};

template<class V>
struct Span
{
    int x, y, count;
    V v, dv;
};

template<class V>
struct RecordingFill
{
    using Varying = V;
    std::vector<Span<V>> *spans = nullptr;

    void fillSpan(int x, int y, int count, V v, const V &dv)
    {
        spans->push_back({x, y, count, v, dv});
    }
};

template<class V>
struct RecordedTriangle
{
    Quill::Triangle t;
    V v[3];
    Quill::Scissor scissor;
};

// Stands in for a rasterizer behind a stroke context.
template<class V>
class RecordingRasterizer final : public strokev2::IRasterizer<V>
{
public:
    std::vector<RecordedTriangle<V>> triangles;

    void drawTriangle(const Quill::Triangle &t, const V &va, const V &vb, const V &vc,
                      const Quill::Scissor &scissor) override
    {
        triangles.push_back({t, {va, vb, vc}, scissor});
    }
};

inline std::set<Pixel> pixelsOf(const std::map<Pixel, int> &hits)
{
    std::set<Pixel> out;
    for (const auto &[p, n] : hits)
        out.insert(p);
    return out;
}

} // namespace stroketest
