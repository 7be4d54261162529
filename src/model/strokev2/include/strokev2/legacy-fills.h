#pragma once

// The two fixed fills of the first-generation painter strokes. Unlike the pipeline fills they
// choose between 16 and 32 bits per pixel at run time from the stored depth; any other depth
// writes nothing.

#include "strokev2/varyings.h"

#include <cstdint>

namespace strokev2 {

// Restores the background under an eraser stroke: the background image's pixel at the same
// position when one is set (same depth as the target), else the erase value of the depth.
struct FillEraserSolid
{
    using Varying = Quill::VaryingNoop;

    unsigned char *pixels = nullptr;
    std::int64_t bytesPerLine = 0;
    int depth = 32;
    std::uint32_t erase32 = 0x00000000u;
    std::uint16_t erase16 = 0xFFFF;
    const unsigned char *background = nullptr;
    std::int64_t backgroundBytesPerLine = 0;

    void fillSpan(int x, int y, int count)
    {
        if (depth == 32)
            span<std::uint32_t>(x, y, count, erase32);
        else if (depth == 16)
            span<std::uint16_t>(x, y, count, erase16);
    }

private:
    template<typename P>
    void span(int x, int y, int count, P erase)
    {
        P *row = reinterpret_cast<P *>(pixels + y * bytesPerLine) + x;
        if (background) {
            const P *from
                = reinterpret_cast<const P *>(background + y * backgroundBytesPerLine) + x;
            for (int i = 0; i < count; ++i)
                row[i] = from[i];
        } else {
            for (int i = 0; i < count; ++i)
                row[i] = erase;
        }
    }
};

// Stores the colour of the target's depth, except, while textureMask is set, where the 64 x 64
// texture (tiled over the page) is non-zero.
struct FillTextureMask
{
    using Varying = Quill::VaryingNoop;
    static constexpr int kTextureSize = 64;

    unsigned char *pixels = nullptr;
    std::int64_t bytesPerLine = 0;
    int depth = 32;
    std::uint32_t colour32 = 0xFF000000u;
    std::uint16_t colour16 = 0x0000;
    const unsigned char *texture = nullptr;
    bool textureMask = true;
    // The image pixel of page pixel (0, 0).
    int offsetX = 0;
    int offsetY = 0;

    void fillSpan(int x, int y, int count)
    {
        if (depth == 32)
            span<std::uint32_t>(x, y, count, colour32);
        else if (depth == 16)
            span<std::uint16_t>(x, y, count, colour16);
    }

private:
    template<typename P>
    void span(int x, int y, int count, P colour)
    {
        P *row = reinterpret_cast<P *>(pixels + y * bytesPerLine);
        const unsigned char *textureRow = (textureMask && texture)
            ? texture + ((y - offsetY) & (kTextureSize - 1)) * kTextureSize
            : nullptr;
        for (int px = x; px < x + count; ++px) {
            if (textureRow && textureRow[(px - offsetX) & (kTextureSize - 1)] != 0)
                continue;
            row[px] = colour;
        }
    }
};

} // namespace strokev2
