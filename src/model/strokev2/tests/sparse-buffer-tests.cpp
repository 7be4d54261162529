/*
 * Checks the sparse tile buffer behind the stroke mask and the stroke-start copy. Asking for a
 * cell creates its 32 x 32 tile on first use, links it into a list ordered by row and then column,
 * and has initTile fill it in. Clearing empties the list but keeps some tiles for reuse, so the
 * tests look for stale cells after it as well as for broken order. A recording subclass, the
 * framebuffer loader and a dense array supply the expected contents.
 */
#include "test-images.h"

#include "strokev2/pixie.h"
#include "strokev2/sparse-buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using strokev2::CoverageBuffer;
using strokev2::FramebufferLoader;
using TileOrigin = std::pair<unsigned, unsigned>;

// Walks the list forwards and checks each back link on the way. The check is an EXPECT because
// gtest's ASSERT macros return without a value, which a function returning a vector does not
// allow.
template<class Buffer>
std::vector<TileOrigin> tileOrigins(const Buffer &buffer)
{
    std::vector<TileOrigin> out;
    const typename Buffer::Tile *previous = nullptr;
    for (auto *t = buffer.firstTile(); t; t = t->next) {
        EXPECT_EQ(t->prev, previous) << "broken back link at " << t->x << ", " << t->y;
        previous = t;
        out.emplace_back(t->x, t->y);
    }
    return out;
}

// Records what each new tile is asked to initialise.
class RecordingBuffer final : public strokev2::SparseBuffer<unsigned char, 32, 32, 32>
{
public:
    using SparseBuffer::SparseBuffer;
    std::vector<std::tuple<unsigned, unsigned, int, int, int>> inits;

protected:
    // The width and height given are the part of the tile inside the area, while rows stay a whole
    // stride apart. The fill value 7 shows that cell returns what was written here.
    void initTile(unsigned char *cells, std::uint32_t x, std::uint32_t y, int w, int h,
                  int stride) override
    {
        inits.emplace_back(x, y, w, h, stride);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                cells[row * stride + col] = 7;
    }
};

TEST(SparseBufferTest, EdgeTilesAreCutToTheArea)
{
    RecordingBuffer buffer(100, 50);
    EXPECT_EQ(*buffer.cell(99, 49), 7);
    ASSERT_EQ(buffer.inits.size(), 1u);
    // Cell (99, 49) falls in the tile at (96, 32). Of that tile, 100 - 96 = 4 columns and 50 - 32
    // = 18 rows lie inside the area, yet the stride is still 32.
    EXPECT_EQ(buffer.inits[0], std::make_tuple(96u, 32u, 4, 18, 32));
    EXPECT_EQ(buffer.visibleColumns(96), 4);
    EXPECT_EQ(buffer.visibleRows(32), 18);
    EXPECT_EQ(buffer.visibleColumns(64), 32);
    buffer.cell(5, 5);
    EXPECT_EQ(buffer.inits.back(), std::make_tuple(0u, 0u, 32, 32, 32));
}

TEST(SparseBufferTest, TilesStayInRowThenColumnOrder)
{
    CoverageBuffer buffer(200, 200);
    *buffer.cell(5, 5) = 1;
    *buffer.cell(40, 3) = 2;
    *buffer.cell(10, 70) = 3;
    EXPECT_EQ(tileOrigins(buffer), (std::vector<TileOrigin> {{0, 0}, {32, 0}, {0, 64}}));
    // Backwards from the cursor, into the middle and in front of the head.
    *buffer.cell(33, 40) = 4;
    *buffer.cell(150, 0) = 5;
    *buffer.cell(64, 0) = 6;
    // The new cells fall in tiles (32, 32), (128, 0) and (64, 0). Sorting by y before x puts the
    // last two ahead of everything in the lower rows.
    EXPECT_EQ(tileOrigins(buffer),
              (std::vector<TileOrigin> {{0, 0}, {32, 0}, {64, 0}, {128, 0}, {32, 32}, {0, 64}}));
    // Linking tiles in between must not disturb the cells of those already there.
    EXPECT_EQ(*buffer.cell(5, 5), 1);
    EXPECT_EQ(*buffer.cell(40, 3), 2);
    EXPECT_EQ(*buffer.cell(10, 70), 3);
    EXPECT_EQ(*buffer.cell(33, 40), 4);
    EXPECT_EQ(buffer.tileCount(), 6);

    CoverageBuffer fromTheEnd(200, 200);
    *fromTheEnd.cell(40, 40) = 1;
    *fromTheEnd.cell(1, 1) = 2;
    EXPECT_EQ(tileOrigins(fromTheEnd), (std::vector<TileOrigin> {{0, 0}, {32, 32}}));
}

TEST(SparseBufferTest, ClearKeepsAtMost32TilesForReuseAndReusedTilesStartClean)
{
    // Eight by five tiles make 40, eight more than clear may keep.
    CoverageBuffer buffer(32 * 8, 32 * 5);
    for (unsigned ty = 0; ty < 5; ++ty)
        for (unsigned tx = 0; tx < 8; ++tx)
            *buffer.cell(tx * 32 + 1, ty * 32 + 1) = 200;
    ASSERT_EQ(buffer.tileCount(), 40);
    buffer.clear();
    EXPECT_EQ(buffer.tileCount(), 0);
    EXPECT_EQ(buffer.firstTile(), nullptr);
    EXPECT_EQ(buffer.freeCount(), 32);

    // Reads the same offset within the tile that held 200 before, so stale contents show whichever
    // recycled tile is handed out.
    for (unsigned n = 0; n < 32; ++n) {
        const unsigned x = (n % 8) * 32 + 1, y = (n / 8) * 32 + 1;
        EXPECT_EQ(*buffer.cell(x, y), 0) << "a recycled tile kept old coverage";
    }
    EXPECT_EQ(buffer.freeCount(), 0);
    // The 33rd tile finds no free one left and has to be newly made.
    buffer.cell(1, 32 * 4 + 1);
    EXPECT_EQ(buffer.freeCount(), 0);
    EXPECT_EQ(buffer.tileCount(), 33);
}

TEST(SparseBufferTest, FramebufferLoaderCopiesThePixelsUnderTheTile)
{
    stroketest::TestImage<unsigned short> image16(40, 40, 0);
    stroketest::TestImage<unsigned int> image32(40, 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Each pixel gets its own value, so a copy from the wrong place shows. The largest is
            // 39 x 1601 + 39 x 37 = 63882, which still fits 16 bits.
            image16.at(x, y) = static_cast<unsigned short>(x * 1601 + y * 37);
            image32.at(x, y) = 0x80000000u | static_cast<unsigned>(x << 8 | y);
        }
    FramebufferLoader loader16(40, 40, image16.bytes(), 16,
                               static_cast<int>(image16.bytesPerLine()));
    FramebufferLoader loader32(40, 40, image32.bytes(), 32,
                               static_cast<int>(image32.bytesPerLine()));
    EXPECT_EQ(loader16.pixels32(), nullptr);
    EXPECT_EQ(loader32.pixels16(), nullptr);
    // The coordinates sit on both sides of the tile border at 32 and reach into the edge tiles, of
    // which only 8 columns or rows are inside the image.
    for (unsigned y : {0u, 17u, 31u, 32u, 39u})
        for (unsigned x : {0u, 5u, 31u, 33u, 39u}) {
            EXPECT_EQ(*loader16.cell(x, y), qzgfx::pixie::rgb565_to_argb32(image16.at(x, y)))
                << x << ", " << y;
            // A 16-bit pixel has no alpha, so it must come out opaque; the 32-bit image keeps its
            // alpha of 0x80.
            EXPECT_EQ(*loader16.cell(x, y) >> 24, 0xFFu);
            EXPECT_EQ(*loader32.cell(x, y), image32.at(x, y)) << x << ", " << y;
        }

    // A target of another depth has nothing the loader could widen; it reads transparent.
    FramebufferLoader loader24(40, 40, image32.bytes(), 24,
                               static_cast<int>(image32.bytesPerLine()));
    EXPECT_EQ(loader24.pixels32(), nullptr);
    EXPECT_EQ(loader24.pixels16(), nullptr);
    EXPECT_EQ(*loader24.cell(3, 3), 0u);
}

// Random writes and raises, checked against a dense array, with the list invariants.
TEST(SparseBufferTest, AgreesWithADenseArrayUnderRandomAccess)
{
    // Neither side is a multiple of 32: the last tile column shows 150 - 128 = 22 cells and the
    // last tile row a single one.
    constexpr int kWidth = 150, kHeight = 97;
    for (unsigned seed = 1; seed <= 25; ++seed) {
        std::mt19937 rng(seed);
        CoverageBuffer buffer(kWidth, kHeight);
        std::vector<unsigned char> dense(kWidth * kHeight, 0);
        // The 5 x 4 tiles all fit on the free list, so the second and third rounds run on recycled
        // tiles.
        for (int round = 0; round < 3; ++round) {
            for (int n = 0; n < 3000; ++n) {
                // Mostly short runs along a row, as scan conversion does, with jumps.
                const unsigned x = rng() % kWidth, y = rng() % kHeight;
                const auto value = static_cast<unsigned char>(rng() % 256);
                if (rng() % 2) {
                    *buffer.cell(x, y) = value;
                    dense[y * kWidth + x] = value;
                } else {
                    const bool raised = buffer.raise(x, y, value);
                    unsigned char &d = dense[y * kWidth + x];
                    // An equal value does not count as a raise.
                    ASSERT_EQ(raised, d < value) << "seed " << seed;
                    if (d < value)
                        d = value;
                }
            }
            // Reading every cell also creates the tiles no write reached, so unwritten cells are
            // checked for 0 and the order check below sees the whole grid.
            for (unsigned y = 0; y < kHeight; ++y)
                for (unsigned x = 0; x < kWidth; ++x)
                    ASSERT_EQ(*buffer.cell(x, y), dense[y * kWidth + x])
                        << "seed " << seed << " at " << x << ", " << y;
            const auto origins = tileOrigins(buffer);
            // Origins are stored as x, y, so the pairs are swapped to compare rows first. Strictly
            // less also rules out two tiles at one origin.
            for (std::size_t i = 1; i < origins.size(); ++i)
                ASSERT_LT(std::make_pair(origins[i - 1].second, origins[i - 1].first),
                          std::make_pair(origins[i].second, origins[i].first))
                    << "seed " << seed;
            buffer.clear();
            std::fill(dense.begin(), dense.end(), 0);
        }
    }
}

TEST(SparseBufferDeathTest, CellOutsideTheAreaIsAProgrammingError)
{
    // Column 10 is the first one outside, though a 32-wide tile would have room for it: the limit
    // is the area, not the tile.
    EXPECT_DEATH(
        {
            CoverageBuffer buffer(10, 10);
            buffer.cell(10, 0);
        },
        "outside 10 x 10");
}

} // namespace
