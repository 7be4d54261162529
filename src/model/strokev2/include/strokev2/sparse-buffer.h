#pragma once

// Per-pixel side data of the stroke being drawn (coverage, visited marks, the pixels as they
// were before the stroke), kept in tiles created on first touch so that memory follows the
// area a stroke covers, not the image. Tiles form one list in (y, x) order, for the walks
// over what a stroke touched; lookups try the tile used last, then an index of the area's
// tile cells (one pointer per tile cell), so a lookup costs a constant step whatever the
// order of access. Released tiles are kept for the next stroke, up to PoolSize of them.

#include <pestd/assert.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace strokev2 {

template<typename T, unsigned TileWidth, unsigned TileHeight, unsigned PoolSize>
class SparseBuffer
{
    static_assert((TileWidth & (TileWidth - 1)) == 0 && (TileHeight & (TileHeight - 1)) == 0,
                  "tile sizes are powers of two");

public:
    static constexpr unsigned kTileWidth = TileWidth;
    static constexpr unsigned kTileHeight = TileHeight;
    static constexpr unsigned kPoolSize = PoolSize;

    struct Tile
    {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        Tile *next = nullptr;
        Tile *prev = nullptr;
        // Row by row, TileWidth cells a row; only the visible part (clipped to the buffer's
        // area) is ever initialised, read or written.
        T cells[TileWidth * TileHeight];
    };

    SparseBuffer(int width, int height) : m_width(width), m_height(height)
    {
        PESTD_ASSERT(width >= 0 && height >= 0, "sparse buffer of {} x {}", width, height);
    }
    SparseBuffer(const SparseBuffer &) = delete;
    SparseBuffer &operator=(const SparseBuffer &) = delete;

    virtual ~SparseBuffer()
    {
        freeChain(m_head);
        freeChain(m_freeList);
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The cell of pixel (x, y), creating and initialising its tile when missing. The address
    // stays valid until clear().
    T *cell(std::uint32_t x, std::uint32_t y)
    {
        // The check is spelt out so that the fast path, taken per span of every triangle,
        // builds no message arguments.
        if (x >= static_cast<std::uint32_t>(m_width) || y >= static_cast<std::uint32_t>(m_height))
            [[unlikely]]
            failOutside(x, y);
        const std::uint32_t tx = x & ~(TileWidth - 1);
        const std::uint32_t ty = y & ~(TileHeight - 1);
        Tile *tile = m_cursor;
        if (!tile || tile->x != tx || tile->y != ty)
            tile = findOrCreate(tx, ty);
        return &tile->cells[(y - ty) * TileWidth + (x - tx)];
    }

    // How many cells from column x on share x's tile: they lie side by side, so a span may
    // step through them from one cell() address.
    static int runInTile(std::uint32_t x)
    {
        return static_cast<int>(TileWidth - (x & (TileWidth - 1)));
    }

    // Raises the cell to c when it is below; answers whether it did.
    bool raise(std::uint32_t x, std::uint32_t y, T c)
    {
        T *p = cell(x, y);
        if (*p >= c)
            return false;
        *p = c;
        return true;
    }

    // Releases every tile: onto the pool while it holds fewer than PoolSize, freed otherwise.
    void clear()
    {
        Tile *tile = m_head;
        while (tile) {
            Tile *next = tile->next;
            m_index[indexOf(tile->x, tile->y)] = nullptr;
            if (m_freeCount < static_cast<int>(PoolSize)) {
                tile->next = m_freeList;
                m_freeList = tile;
                ++m_freeCount;
            } else {
                delete tile;
            }
            tile = next;
        }
        m_head = nullptr;
        m_cursor = nullptr;
    }

    // The tile list, for walks over what a stroke touched.
    const Tile *firstTile() const { return m_head; }
    int freeCount() const { return m_freeCount; }
    int tileCount() const
    {
        int n = 0;
        for (const Tile *t = m_head; t; t = t->next)
            ++n;
        return n;
    }
    // The visible part of a tile at origin (x, y).
    int visibleColumns(std::uint32_t x) const { return visible(m_width, x, TileWidth); }
    int visibleRows(std::uint32_t y) const { return visible(m_height, y, TileHeight); }

protected:
    // Fills the w x h visible cells of a new tile whose top-left pixel is (x, y); rows of
    // the tile are `stride` cells apart.
    virtual void initTile(T *cells, std::uint32_t x, std::uint32_t y, int w, int h, int stride) = 0;

private:
    static int visible(int size, std::uint32_t origin, unsigned tile)
    {
        const int rest = size - static_cast<int>(origin);
        return rest < static_cast<int>(tile) ? rest : static_cast<int>(tile);
    }

    static bool before(const Tile *t, std::uint32_t x, std::uint32_t y)
    {
        return t->y < y || (t->y == y && t->x < x);
    }

    static void freeChain(Tile *tile)
    {
        while (tile) {
            Tile *next = tile->next;
            delete tile;
            tile = next;
        }
    }

    // Where the tile at (x, y) is found without a walk: the spans of a stroke's triangles go
    // back and forth between neighbouring tiles, which lie far apart in the list when the
    // stroke is taller than a tile.
    std::size_t indexOf(std::uint32_t x, std::uint32_t y) const
    {
        return static_cast<std::size_t>(y / TileHeight) * m_indexColumns + x / TileWidth;
    }

    [[noreturn, gnu::cold, gnu::noinline]] void failOutside(std::uint32_t x, std::uint32_t y) const
    {
        pestd::fail_assertion(
            PESTD_HERE, fmt::format("cell ({}, {}) outside {} x {}", x, y, m_width, m_height));
    }

    [[gnu::noinline]] Tile *findOrCreate(std::uint32_t x, std::uint32_t y)
    {
        if (m_index.empty()) {
            m_indexColumns = (static_cast<std::size_t>(m_width) + TileWidth - 1) / TileWidth;
            m_index.assign(
                m_indexColumns
                    * ((static_cast<std::size_t>(m_height) + TileHeight - 1) / TileHeight),
                nullptr);
        }
        Tile *&indexed = m_index[indexOf(x, y)];
        if (indexed) {
            m_cursor = indexed;
            return indexed;
        }
        Tile *tile = nullptr;
        if (!m_head) {
            tile = createTile(x, y);
            m_head = tile;
        } else if (before(m_cursor, x, y)) {
            Tile *at = m_cursor;
            while (at->next && before(at->next, x, y))
                at = at->next;
            if (at->next && at->next->x == x && at->next->y == y) {
                tile = at->next;
            } else {
                tile = createTile(x, y);
                tile->prev = at;
                tile->next = at->next;
                if (at->next)
                    at->next->prev = tile;
                at->next = tile;
            }
        } else {
            // The cursor comes after (x, y): walk back past every tile that does too.
            Tile *at = m_cursor;
            while (at && !before(at, x, y) && !(at->x == x && at->y == y))
                at = at->prev;
            if (at && at->x == x && at->y == y) {
                tile = at;
            } else {
                tile = createTile(x, y);
                Tile *after = at ? at->next : m_head;
                tile->prev = at;
                tile->next = after;
                after->prev = tile;
                if (at)
                    at->next = tile;
                else
                    m_head = tile;
            }
        }
        m_cursor = tile;
        indexed = tile;
        return tile;
    }

    Tile *createTile(std::uint32_t x, std::uint32_t y)
    {
        Tile *tile;
        if (m_freeList) {
            tile = m_freeList;
            m_freeList = tile->next;
            --m_freeCount;
        } else {
            tile = new Tile;
        }
        tile->x = x;
        tile->y = y;
        tile->next = nullptr;
        tile->prev = nullptr;
        initTile(tile->cells, x, y, visibleColumns(x), visibleRows(y), static_cast<int>(TileWidth));
        return tile;
    }

    Tile *m_head = nullptr;
    Tile *m_cursor = nullptr;
    int m_width;
    int m_height;
    Tile *m_freeList = nullptr;
    int m_freeCount = 0;
    // The live tile of each tile cell of the area, made at the first lookup.
    std::vector<Tile *> m_index;
    std::size_t m_indexColumns = 0;
};

// 8-bit coverage or visited marks of the current stroke; a new tile reads as 0.
class CoverageBuffer final : public SparseBuffer<unsigned char, 32, 32, 32>
{
public:
    using SparseBuffer::SparseBuffer;

protected:
    void initTile(unsigned char *cells, std::uint32_t x, std::uint32_t y, int w, int h,
                  int stride) override;
};

// The target's pixels as they were before the stroke, as opaque-or-premultiplied ARGB32:
// 32-bit pixels copied, RGB565 widened by bit replication. Targets of any other depth load
// transparent black (no caller draws into them; the fills must not read stray memory).
class FramebufferLoader final : public SparseBuffer<unsigned int, 32, 32, 32>
{
public:
    FramebufferLoader(int width, int height, unsigned char *bits, int depth, int bytesPerLine);

    const unsigned int *pixels32() const { return m_pixels32; }
    const unsigned short *pixels16() const { return m_pixels16; }
    int bytesPerLine() const { return m_bytesPerLine; }

protected:
    void initTile(unsigned int *cells, std::uint32_t x, std::uint32_t y, int w, int h,
                  int stride) override;

private:
    const unsigned int *m_pixels32 = nullptr;
    const unsigned short *m_pixels16 = nullptr;
    int m_bytesPerLine = 0;
};

} // namespace strokev2
