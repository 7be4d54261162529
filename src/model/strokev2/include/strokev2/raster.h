#pragma once

// Triangle scan conversion. A rasterizer finds the pixels whose centres lie in a triangle,
// row by row, and hands each row's run to its fill's fillSpan. Pixel (i, j) covers
// [i, i + 1) x [j, j + 1) with its centre at (i + 0.5, j + 0.5).
//
// The two traversals differ only where a vertex or an edge passes exactly through pixel
// centres. MonoRaster takes the centres c with y0 <= c < y2 and, in a row, left < centre <=
// right; LerpRaster takes y0 < c <= y2 and interpolates the fill's varyings as well. The walks
// are additions only.
//
// Triangles come in page pixels, which do not depend on the tile being drawn, and are never
// cut: a scissor says which target pixels may be written and where the page pixels lie in
// the target. Every pixel therefore gets the same decision and the same varyings whatever
// the tile, which is what lets a stroke drawn across tiles, or again into a segment of
// another origin, give the pixels it gave before.

#include "strokev2/lerp-raster.h"
#include "strokev2/mono-raster.h"
#include "strokev2/outline.h"
#include "strokev2/raster-geometry.h"
#include "strokev2/varyings.h"

#include <type_traits>

namespace strokev2 {

template<class V>
class IRasterizer
{
public:
    virtual ~IRasterizer() = default;
    virtual void drawTriangle(const Quill::Triangle &t, const V &va, const V &vb, const V &vc,
                              const Quill::Scissor &scissor)
        = 0;
    // The pair's first triangle, then its second; every corner finite.
    virtual void drawPair(const Quill::TrianglePair &pair, const V (&v)[4],
                          const Quill::Scissor &scissor)
    {
        drawTriangle(pair.first(), v[0], v[1], v[2], scissor);
        drawTriangle(pair.second(), v[2], v[1], v[3], scissor);
    }
    // Whether the fill gives a pixel that several pieces of a stroke cover what one gives, so
    // that the stroke may be gathered into one outline and filled once.
    virtual bool fillsOutlines() const { return false; }
    virtual void fillOutline(const Quill::Outline &, const Quill::Scissor &) { }
};

// Fills that declare kFillsUnion: what one covering gives a pixel, many give.
template<class Fill>
concept UnionFill = Fill::kFillsUnion;

namespace detail {

template<class Fill>
using RasterBase = std::conditional_t<std::is_same_v<typename Fill::Varying, Quill::VaryingNoop>,
                                      Quill::MonoRaster<Fill>, Quill::LerpRaster<Fill>>;

} // namespace detail

// One fill behind the rasterizer interface. Fills declare `Varying`: VaryingNoop fills are
// walked by MonoRaster, the others by LerpRaster. The class is final, so a stroke context
// that holds a Rasterizer<Fill> directly calls it without a virtual dispatch.
template<class Fill>
class Rasterizer final : public IRasterizer<typename Fill::Varying>, public detail::RasterBase<Fill>
{
public:
    using V = typename Fill::Varying;

    void drawTriangle(const Quill::Triangle &t, const V &va, const V &vb, const V &vc,
                      const Quill::Scissor &scissor) override
    {
        if constexpr (std::is_same_v<V, Quill::VaryingNoop>)
            Quill::MonoRaster<Fill>::drawTriangle(t, scissor);
        else
            Quill::LerpRaster<Fill>::drawTriangle(t, va, vb, vc, scissor);
    }

    void drawPair(const Quill::TrianglePair &pair, const V (&v)[4],
                  const Quill::Scissor &scissor) override
    {
        if constexpr (std::is_same_v<V, Quill::VaryingNoop>)
            Quill::MonoRaster<Fill>::drawPair(pair, scissor);
        else
            Quill::LerpRaster<Fill>::drawPair(pair, v, scissor);
    }

    bool fillsOutlines() const override
    {
        if constexpr (std::is_same_v<V, Quill::VaryingNoop>)
            return UnionFill<Fill>;
        else
            return false;
    }

    void fillOutline(const Quill::Outline &outline, const Quill::Scissor &scissor) override
    {
        if constexpr (std::is_same_v<V, Quill::VaryingNoop> && UnionFill<Fill>)
            Quill::MonoRaster<Fill>::fillOutline(outline, scissor);
    }
};

} // namespace strokev2
