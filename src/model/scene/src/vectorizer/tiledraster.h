#pragma once

// The vectorizer's sparse raster: tiles of 1024 x 1024 pixels made of 16 x 16 blocks of
// 64 x 64, where a tile or block whose pixels all have one value is stored as that value.
// Every per-pixel step walks a rectangle tile by tile and block by block and sees each block
// through a span, so that uniform paper costs one value instead of 4096 pixels.
//
// Regions are clipped to the raster's tiles (tilesAcross * 1024 by tilesDown * 1024), not
// to its width and height.

#include "vectorizer/storagepool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <variant>
#include <vector>

namespace scene::vectorizer {

inline constexpr std::uint64_t kTileShift = 10;
inline constexpr std::uint64_t kTileSize = 1024;
inline constexpr std::uint64_t kBlockShift = 6;
inline constexpr std::uint64_t kBlockSize = 64;
inline constexpr std::uint64_t kBlocksPerSide = 16;
inline constexpr std::size_t kBlocksPerTile = 256;
inline constexpr std::size_t kPixelsPerBlock = 4096;

enum CompactionFlag : std::uint32_t {
    CompactBlocks = 1,
    CompactTiles = 2,
};
inline constexpr std::uint32_t kCompactAll = CompactBlocks | CompactTiles;

// x, y, width and height in the target's pixels; (sourceX, sourceY) is the point of the
// source (an image, another raster, a border array) that matches (x, y). Walks hand kernels
// tile- or block-local regions whose source point moved by as much as x and y did.
struct RasterRegion
{
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t sourceX = 0;
    std::uint64_t sourceY = 0;

    bool coversWhole(std::uint64_t size) const { return width == size && height == size; }
};

// One block as a kernel sees it: count 1 for a uniform value, 4096 for stored pixels.
// Element i is read at min(i, count - 1).
template<typename T>
struct BlockSpan
{
    T *data = nullptr;
    std::uint16_t count = 1;

    bool isUniform() const { return count == 1; }
    T &operator[](std::size_t i) const { return data[count == 1 ? 0 : i]; }
};

template<typename T>
using RasterBlock = std::variant<T, PoolHandle<T>>;
template<typename T>
using RasterTile = std::variant<T, PoolHandle<RasterBlock<T>>>;

// Calls f(index, cellLocalRegion) for every cell of size 1 << shift that region touches in
// a grid of across x down cells, row by row.
template<typename F>
void walkCells(const RasterRegion &region, std::uint64_t shift, std::uint64_t across,
               std::uint64_t down, F &&f)
{
    const std::uint64_t size = std::uint64_t(1) << shift;
    if (region.width == 0 || region.height == 0)
        return;
    const std::uint64_t rowEnd = std::min((region.y + region.height + size - 1) >> shift, down);
    const std::uint64_t columnEnd = std::min((region.x + region.width + size - 1) >> shift, across);
    for (std::uint64_t row = region.y >> shift; row < rowEnd; ++row) {
        const std::uint64_t rowStart = std::max(row << shift, region.y);
        const std::uint64_t rowStop = std::min(region.y + region.height, (row << shift) + size);
        if (rowStart >= rowStop)
            continue;
        for (std::uint64_t column = region.x >> shift; column < columnEnd; ++column) {
            const std::uint64_t columnStart = std::max(column << shift, region.x);
            const std::uint64_t columnStop
                = std::min(region.x + region.width, (column << shift) + size);
            if (columnStart >= columnStop)
                continue;
            const RasterRegion local {columnStart - (column << shift),
                                      rowStart - (row << shift),
                                      columnStop - columnStart,
                                      rowStop - rowStart,
                                      region.sourceX + (columnStart - region.x),
                                      region.sourceY + (rowStart - region.y)};
            f(static_cast<std::size_t>(row * across + column), local);
        }
    }
}

template<typename T>
class TiledRaster
{
public:
    using Block = RasterBlock<T>;
    using Tile = RasterTile<T>;
    using BlockPool = StoragePool<T>;
    using TablePool = StoragePool<Block>;

    // With pools of its own.
    TiledRaster(std::uint64_t width, std::uint64_t height)
        : m_ownedBlocks(std::make_unique<BlockPool>(kPixelsPerBlock)),
          m_ownedTables(std::make_unique<TablePool>(kBlocksPerTile)),
          m_tables(m_ownedTables.get()),
          m_blocks(m_ownedBlocks.get())
    {
        setSize(width, height);
    }
    // With pools shared among rasters of one pixel type; they must outlive the raster.
    TiledRaster(std::uint64_t width, std::uint64_t height, TablePool &tables, BlockPool &blocks)
        : m_tables(&tables), m_blocks(&blocks)
    {
        setSize(width, height);
    }
    ~TiledRaster() { m_tiles.clear(); }
    TiledRaster(const TiledRaster &) = delete;
    TiledRaster &operator=(const TiledRaster &) = delete;

    std::uint64_t width() const { return m_width; }
    std::uint64_t height() const { return m_height; }
    std::uint64_t tilesAcross() const { return m_across; }
    std::uint64_t tilesDown() const { return m_down; }
    BlockPool &blockPool() const { return *m_blocks; }
    TablePool &tablePool() const { return *m_tables; }
    Tile &tile(std::size_t index) { return m_tiles[index]; }
    const Tile &tile(std::size_t index) const { return m_tiles[index]; }

    // 0 outside the tiles.
    T pixel(std::uint64_t x, std::uint64_t y) const
    {
        if (x >= m_across * kTileSize || y >= m_down * kTileSize)
            return T(0);
        const Tile &t = m_tiles[(y >> kTileShift) * m_across + (x >> kTileShift)];
        const std::size_t block
            = ((y >> kBlockShift) & 15) * kBlocksPerSide + ((x >> kBlockShift) & 15);
        return span(t, block)[(y & 63) * kBlockSize + (x & 63)];
    }

    // The tile-level walk: f(tileIndex, tileLocalRegion).
    template<typename F>
    void forEachTile(const RasterRegion &region, F &&f) const
    {
        walkCells(region, kTileShift, m_across, m_down, f);
    }
    // The block-level walk inside one tile: f(blockIndex, blockLocalRegion).
    template<typename F>
    static void forEachBlock(const RasterRegion &tileLocal, F &&f)
    {
        walkCells(tileLocal, kBlockShift, kBlocksPerSide, kBlocksPerSide, f);
    }

    static bool isUniform(const Tile &tile) { return std::holds_alternative<T>(tile); }
    static bool isUniform(const Block &block) { return std::holds_alternative<T>(block); }

    static bool isBlockUniform(const Tile &tile, std::size_t blockIndex)
    {
        return isUniform(tile) || isUniform(std::get<1>(tile).data()[blockIndex]);
    }

    // A uniform tile's value stands for all its blocks; the block is not created.
    static BlockSpan<T> span(const Tile &tile, std::size_t blockIndex)
    {
        if (const T *value = std::get_if<T>(&tile))
            return {const_cast<T *>(value), 1};
        return span(std::get<1>(tile).data()[blockIndex]);
    }
    static BlockSpan<T> span(const Block &block)
    {
        if (const T *value = std::get_if<T>(&block))
            return {const_cast<T *>(value), 1};
        return {std::get<1>(block).data(), static_cast<std::uint16_t>(kPixelsPerBlock)};
    }
    static Block &blockOf(Tile &tile, std::size_t blockIndex)
    {
        return std::get<1>(tile).data()[blockIndex];
    }

    static void setUniform(Tile &tile, T value) { tile = value; }
    static void setUniform(Block &block, T value) { block = value; }

    void acquireTile(Tile &tile, bool initialise) const
    {
        const T *value = std::get_if<T>(&tile);
        if (value == nullptr)
            return;
        const T uniform = *value;
        PoolHandle<Block> handle = m_tables->acquire();
        if (initialise) {
            // A recycled table may still refer to block storage: setting its records
            // uniform releases it.
            Block *blocks = handle.data();
            for (std::size_t i = 0; i < kBlocksPerTile; ++i)
                blocks[i] = uniform;
        }
        tile = std::move(handle);
    }

    void acquireBlock(Block &block, bool initialise) const
    {
        const T *value = std::get_if<T>(&block);
        if (value == nullptr)
            return;
        const T uniform = *value;
        PoolHandle<T> handle = m_blocks->acquire();
        if (initialise)
            std::fill_n(handle.data(), kPixelsPerBlock, uniform);
        block = std::move(handle);
    }

    static void compactBlock(Block &block, std::uint32_t flags)
    {
        if (!(flags & CompactBlocks) || isUniform(block))
            return;
        const T *pixels = std::get<1>(block).data();
        const T first = pixels[0];
        for (std::size_t i = 1; i < kPixelsPerBlock; ++i) {
            if (pixels[i] != first)
                return;
        }
        block = first;
    }

    static void compactTile(Tile &tile, std::uint32_t flags)
    {
        if (!(flags & CompactTiles) || isUniform(tile))
            return;
        const Block *blocks = std::get<1>(tile).data();
        const T *first = std::get_if<T>(&blocks[0]);
        if (first == nullptr)
            return;
        const T value = *first;
        for (std::size_t i = 1; i < kBlocksPerTile; ++i) {
            const T *v = std::get_if<T>(&blocks[i]);
            if (v == nullptr || *v != value)
                return;
        }
        tile = value;
    }

    void fill(const RasterRegion &region, T value)
    {
        forEachTile(region, [&](std::size_t index, const RasterRegion &local) {
            Tile &t = m_tiles[index];
            if (local.coversWhole(kTileSize)) {
                t = value;
                return;
            }
            if (const T *uniform = std::get_if<T>(&t); uniform != nullptr && *uniform == value)
                return;
            acquireTile(t, true);
            forEachBlock(local, [&](std::size_t blockIndex, const RasterRegion &blockLocal) {
                Block &b = blockOf(t, blockIndex);
                if (blockLocal.coversWhole(kBlockSize)) {
                    b = value;
                    return;
                }
                acquireBlock(b, true);
                T *pixels = std::get<1>(b).data();
                for (std::uint64_t row = 0; row < blockLocal.height; ++row)
                    std::fill_n(pixels + (blockLocal.y + row) * kBlockSize + blockLocal.x,
                                blockLocal.width, value);
                compactBlock(b, CompactBlocks);
            });
            compactTile(t, kCompactAll);
        });
    }

private:
    void setSize(std::uint64_t width, std::uint64_t height)
    {
        m_width = width;
        m_height = height;
        m_across = (width + kTileSize - 1) >> kTileShift;
        m_down = (height + kTileSize - 1) >> kTileShift;
        m_tiles.resize(static_cast<std::size_t>(m_across * m_down));
        for (Tile &t : m_tiles)
            t = T(0);
    }

    // Declared in this order so that the owned table pool goes before the owned block pool.
    std::unique_ptr<BlockPool> m_ownedBlocks;
    std::unique_ptr<TablePool> m_ownedTables;
    TablePool *m_tables;
    BlockPool *m_blocks;
    std::vector<Tile> m_tiles;
    std::uint64_t m_width = 0;
    std::uint64_t m_height = 0;
    std::uint64_t m_across = 0;
    std::uint64_t m_down = 0;
};

using ColorRaster = TiledRaster<std::uint32_t>;
using MaskRaster = TiledRaster<std::uint8_t>;

// Copies 32-bit image rows over region (sourceX, sourceY: the image pixel of region's
// first pixel), then collapses equal blocks and tiles as flags ask.
void copyRows(ColorRaster &raster, const RasterRegion &region, const std::uint8_t *bits,
              std::int64_t bytesPerLine, std::uint32_t flags);

} // namespace scene::vectorizer
