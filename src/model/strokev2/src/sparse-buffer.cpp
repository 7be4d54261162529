/*
 * Supplies the first contents of sparse buffer tiles: zeros for coverage, the target's own pixels
 * for the framebuffer loader. A loaded tile keeps what the target held when the tile was made,
 * whatever is drawn there later.
 */
#include "strokev2/sparse-buffer.h"

#include "strokev2/pixie.h"

#include <cstring>

namespace strokev2 {

void CoverageBuffer::initTile(unsigned char *cells, std::uint32_t, std::uint32_t, int w, int h,
                              int stride)
{
    for (int row = 0; row < h; ++row)
        std::memset(cells + row * stride, 0, static_cast<std::size_t>(w));
}

// The bits are not copied here, so they must stay valid while tiles can still be made. With a
// depth other than 32 or 16 both pointers stay null.
FramebufferLoader::FramebufferLoader(int width, int height, unsigned char *bits, int depth,
                                     int bytesPerLine)
    : SparseBuffer(width, height), m_bytesPerLine(bytesPerLine)
{
    if (depth == 32)
        m_pixels32 = reinterpret_cast<const unsigned int *>(bits);
    else if (depth == 16)
        m_pixels16 = reinterpret_cast<const unsigned short *>(bits);
}

void FramebufferLoader::initTile(unsigned int *cells, std::uint32_t x, std::uint32_t y, int w,
                                 int h, int stride)
{
    for (int row = 0; row < h; ++row) {
        unsigned int *out = cells + row * stride;
        // Counted in bytes, since rows may be padded: row 3 of a tile at y = 32, with 400 bytes
        // per line, starts at 35 * 400 = 14000.
        const std::size_t line = static_cast<std::size_t>(y + row) * m_bytesPerLine;
        if (m_pixels32) {
            const auto *in = reinterpret_cast<const unsigned int *>(
                                 reinterpret_cast<const unsigned char *>(m_pixels32) + line)
                + x;
            std::memcpy(out, in, static_cast<std::size_t>(w) * sizeof(unsigned int));
        } else if (m_pixels16) {
            const auto *in = reinterpret_cast<const unsigned short *>(
                                 reinterpret_cast<const unsigned char *>(m_pixels16) + line)
                + x;
            // Widened here so that readers of a tile find 32-bit pixels at either depth.
            for (int col = 0; col < w; ++col)
                out[col] = qzgfx::pixie::rgb565_to_argb32(in[col]);
        } else {
            std::memset(out, 0, static_cast<std::size_t>(w) * sizeof(unsigned int));
        }
    }
}

} // namespace strokev2
