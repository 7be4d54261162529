/*
 * Checks how coverage is blended into pixels, first by single kernels and then by the walks over
 * whole buffers. The kernel tests use values worked out by hand, zero coverage and repeated passes
 * with a visited mask. The walk tests build random coverage twice, once in a sparse buffer and
 * once in a flat array, and compare composeCoverage() and composeCoverageVisited() with a simple
 * loop over the flat one. The last two tests cover targets and buffers that the entry points
 * refuse.
 */
#include "test-images.h"

#include "strokev2/compose.h"
#include "strokev2/noise.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qzgfx::pixie;
using stroketest::TestImage;
using strokev2::ComposeBlend;
using strokev2::CoverageBuffer;

// The target only borrows the image's memory, so the image must outlive it. Depth follows from the
// pixel type, 32 or 16; fields not set here keep their defaults, and a test that needs others
// changes them afterwards.
template<typename P>
StrokeTarget targetOf(TestImage<P> &image)
{
    StrokeTarget t;
    t.bits = image.bytes();
    t.width = image.width;
    t.height = image.height;
    t.depth = static_cast<int>(sizeof(P) * 8);
    t.bytesPerLine = static_cast<int>(image.bytesPerLine());
    return t;
}

// One pixel of one kernel, composed at image position (x, y) of a 256 x 4 image.
struct KernelCase
{
    const char *name;
    // Holds one instantiation of composeOne, or composeOnPage, so that a single table can cover
    // different pixel types, blends and dithering.
    std::function<std::uint32_t(std::uint32_t dest, argb32pm_t colour, std::uint8_t c, int x,
                                int y)>
        compose;
    std::uint32_t dest;
    argb32pm_t colour;
    std::uint8_t coverage;
    int x, y;
    std::uint32_t expected;
};

template<typename P, ComposeBlend Blend, bool Dither>
std::uint32_t composeOne(std::uint32_t dest, argb32pm_t colour, std::uint8_t c, int x, int y)
{
    // The image is filled with the destination value, and only the pixel at (x, y) is composed.
    // The position therefore matters for nothing but the dither.
    TestImage<P> image(256, 4, static_cast<P>(dest));
    // The address of c serves as a mask of one cell; with a single row the mask stride of 32 is
    // never stepped over.
    strokev2::composeBlock<P, Blend, Dither>(image.data(), image.stride, colour, x, y, 1, 1, &c, 32,
                                             true);
    return image.at(x, y);
}

// The same, on a page whose pixel (0, 0) is image pixel (203, 0).
std::uint32_t composeOnPage(std::uint32_t dest, argb32pm_t colour, std::uint8_t c, int x, int y)
{
    TestImage<unsigned> image(256, 4, dest);
    // With the offset (203, 0), image pixel 203 is dithered as page pixel 0. Its lattice value is
    // then 10 and not 0, so full coverage becomes 250 instead of 240.
    strokev2::composeBlock<unsigned, ComposeBlend::Plus, true>(image.data(), image.stride, colour,
                                                               x, y, 1, 1, &c, 32, true, 203, 0);
    return image.at(x, y);
}

TEST(ComposeKernelTest, HandComputedPixels)
{
    // The expected pixels below rest on these two lattice values, so a change of the hash stops
    // the test here instead of failing row by row.
    ASSERT_EQ(latticeHash(0, 0), 10u);
    ASSERT_EQ(latticeHash(203, 0), 0u);
    // Plus adds channel by channel: 0x10 + 0x80 = 0x90, and 0xF0 + 0x80 is held at 0xFF. In the
    // 16-bit row coverage 250 scales 0x80 to 125, which leaves 15, 31 and 15 in the 5, 6 and 5
    // bits, or 0x7BEF. On a transparent pixel, coverage 128 about halves each channel: 0x30
    // becomes 0x18 and 0xE0 becomes 0x70.
    const std::vector<KernelCase> rows = {
        // 255 & (10 | 0xF0) = 250.
        {"dithered full coverage", composeOne<unsigned, ComposeBlend::Plus, true>, 0xFF000000,
         0xFFFFFFFF, 255, 0, 0, 0xFFFAFAFA},
        // 15 & (0 | 0xF0) = 0: nothing is composed.
        {"dither masks low coverage away", composeOne<unsigned, ComposeBlend::Plus, true>,
         0xFF000000, 0xFFFFFFFF, 15, 203, 0, 0xFF000000},
        {"the dither is the page's", composeOnPage, 0xFF000000, 0xFFFFFFFF, 255, 203, 0,
         0xFFFAFAFA},
        {"plain plus with half white", composeOne<unsigned, ComposeBlend::Plus, false>, 0xFF102030,
         0x80808080, 255, 0, 0, 0xFF90A0B0},
        {"plain plus saturates", composeOne<unsigned, ComposeBlend::Plus, false>, 0xF0F0F0F0,
         0x80808080, 255, 0, 0, 0xFFFFFFFF},
        {"16-bit plus, dithered", composeOne<unsigned short, ComposeBlend::Plus, true>, 0x0000,
         0x80808080, 255, 0, 0, 0x7BEF},
        {"shading on white becomes the colour", composeOne<unsigned, ComposeBlend::Shading, false>,
         0xFFFFFFFF, 0xFF304AE0, 255, 0, 0, 0xFF304AE0},
        {"shading on black stays black", composeOne<unsigned, ComposeBlend::Shading, false>,
         0xFF000000, 0xFF304AE0, 255, 0, 0, 0xFF000000},
        {"shading on transparent takes the scaled colour",
         composeOne<unsigned, ComposeBlend::Shading, false>, 0x00000000, 0xFF304AE0, 128, 0, 0,
         0x80182570},
        {"16-bit shading on white", composeOne<unsigned short, ComposeBlend::Shading, true>, 0xFFFF,
         0xFF304AE0, 255, 203, 0,
         argb32_to_rgb565(blend_shading_coverage(0xFFFFFFFF, 0xFF304AE0, 240, true))},
    };
    for (const KernelCase &row : rows) {
        // Names the row in a failure, as all rows share one check.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.compose(row.dest, row.colour, row.coverage, row.x, row.y), row.expected)
            << std::hex << "expected 0x" << row.expected;
    }
}

// Zero coverage leaves every pixel as it was, in all ten kernels.
TEST(ComposeKernelTest, ZeroCoverageChangesNothing)
{
    // A fixed seed, so a failure can be repeated.
    std::mt19937 rng(3);
    TestImage<unsigned int> image32(8, 8, 0);
    TestImage<unsigned short> image16(8, 8, 0);
    for (auto &p : image32.pixels)
        p = rng() | 0xFF000000u;
    for (auto &p : image16.pixels)
        p = static_cast<unsigned short>(rng());
    const auto before32 = image32.pixels;
    const auto before16 = image16.pixels;
    // Eight mask rows, each 32 cells apart, although only the first eight cells of a row are used.
    const std::uint8_t zero[32 * 8] = {};
    CoverageBuffer visited(8, 8);
    // Both blends are called directly with both colours, grey or not; the choice that
    // composeCoverage() makes from the colour plays no part here.
    for (argb32pm_t colour : {0xFFFFFFFFu, 0xFF304AE0u}) {
        using strokev2::composeBlock;
        using strokev2::composeBlockVisited;
        unsigned *p32 = image32.data();
        unsigned short *p16 = image16.data();
        const auto s32 = image32.stride, s16 = image16.stride;
        composeBlock<unsigned short, ComposeBlend::Plus, true>(p16, s16, colour, 0, 0, 8, 8, zero,
                                                               32, true);
        composeBlock<unsigned short, ComposeBlend::Shading, true>(p16, s16, colour, 0, 0, 8, 8,
                                                                  zero, 32, true);
        composeBlock<unsigned, ComposeBlend::Plus, true>(p32, s32, colour, 0, 0, 8, 8, zero, 32,
                                                         true);
        composeBlock<unsigned, ComposeBlend::Plus, false>(p32, s32, colour, 0, 0, 8, 8, zero, 32,
                                                          true);
        composeBlock<unsigned, ComposeBlend::Shading, true>(p32, s32, colour, 0, 0, 8, 8, zero, 32,
                                                            true);
        composeBlock<unsigned, ComposeBlend::Shading, false>(p32, s32, colour, 0, 0, 8, 8, zero, 32,
                                                             true);
        composeBlockVisited<unsigned short, ComposeBlend::Plus>(p16, s16, colour, 0, 0, 8, 8, zero,
                                                                32, visited, true);
        composeBlockVisited<unsigned short, ComposeBlend::Shading>(p16, s16, colour, 0, 0, 8, 8,
                                                                   zero, 32, visited, true);
        composeBlockVisited<unsigned, ComposeBlend::Plus>(p32, s32, colour, 0, 0, 8, 8, zero, 32,
                                                          visited, true);
        composeBlockVisited<unsigned, ComposeBlend::Shading>(p32, s32, colour, 0, 0, 8, 8, zero, 32,
                                                             visited, true);
    }
    EXPECT_EQ(image32.pixels, before32);
    EXPECT_EQ(image16.pixels, before16);
    // Marking a pixel would have made a tile, so a count of 0 shows that no mark was even
    // attempted.
    EXPECT_EQ(visited.tileCount(), 0) << "zero coverage must not mark pixels visited";
}

TEST(ComposeKernelTest, VisitedMaskComposesAPixelOnlyTheFirstTime)
{
    // The grey runs the plus kernel, the blue the shading kernel; both must treat the mask alike.
    for (argb32pm_t colour : {0x80808080u, 0xFF304AE0u}) {
        SCOPED_TRACE(colour == 0x80808080u ? "plus" : "shading");
        TestImage<unsigned int> image(4, 1, 0xFFC0C0C0);
        CoverageBuffer visited(4, 1);
        // Pixels 0 and 2 are covered in the first pass, pixel 1 joins in the second, and pixel 3
        // is never covered.
        std::uint8_t coverage[4] = {100, 0, 100, 0};
        // Captures by reference, so the second call sees the changed coverage and the marks left
        // by the first.
        auto compose = [&] {
            if (isGrey(colour))
                strokev2::composeBlockVisited<unsigned, ComposeBlend::Plus>(
                    image.data(), image.stride, colour, 0, 0, 4, 1, coverage, 32, visited, true);
            else
                strokev2::composeBlockVisited<unsigned, ComposeBlend::Shading>(
                    image.data(), image.stride, colour, 0, 0, 4, 1, coverage, 32, visited, true);
        };
        compose();
        const std::uint32_t once = image.at(0, 0);
        EXPECT_NE(once, 0xFFC0C0C0u);
        EXPECT_EQ(image.at(1, 0), 0xFFC0C0C0u);
        // Raised from 100 to 200, so a second blend of pixel 0 would have a stronger mask to work
        // with; the mark from the first pass must win even so.
        coverage[0] = 200;
        coverage[1] = 200;
        compose();
        EXPECT_EQ(image.at(0, 0), once) << "composed twice";
        EXPECT_EQ(image.at(2, 0), once);
        EXPECT_NE(image.at(1, 0), 0xFFC0C0C0u) << "a pixel reached later is composed then";
    }
}

// The tile walks against a plain loop over every pixel of the image: the coverage the
// buffer holds (0 where it has no tile), dithered where the walk dithers, and the blend the
// colour calls for.
template<typename P>
void checkWalksAgainstPlainLoop(unsigned seed, bool shadingDither)
{
    constexpr int kWidth = 70, kHeight = 45;
    std::mt19937 rng(seed);
    TestImage<P> image(kWidth, kHeight, 0);
    // 32-bit pixels are made opaque; any 16-bit value is a valid pixel.
    for (auto &p : image.pixels)
        p = static_cast<P>(sizeof(P) == 4 ? (rng() | 0xFF000000u) : rng());
    CoverageBuffer coverage(kWidth, kHeight);
    std::vector<unsigned> dense(kWidth * kHeight, 0);
    // With 600 draws on 70 * 30 cells some are hit twice. Both copies then keep the later value,
    // which may be 0, so a tile can also hold cells that were written but are empty.
    for (int n = 0; n < 600; ++n) {
        // Rows 30 to 44 never receive coverage, which leaves an area that both walks must not
        // change.
        const unsigned x = rng() % kWidth, y = rng() % 30, c = rng() % 256;
        *coverage.cell(x, y) = static_cast<unsigned char>(c);
        dense[y * kWidth + x] = c;
    }
    // About half the seeds use the grey and thus the plus blend; the others take a random opaque
    // colour.
    const argb32pm_t colour
        = (rng() % 2) ? 0x80808080u : argb(255, rng() % 256, rng() % 256, rng() % 256);
    // Read from the same function as in the code under test, so the comparison holds whichever way
    // the environment sets it.
    const bool weighting = shadingLuminanceWeighting();
    // 16-bit targets are dithered whatever the flag says, as in composeCoverageBlend().
    const bool dither = sizeof(P) == 2 || shadingDither;

    // Each walk works on a copy of its own, and the untouched image supplies the destination
    // pixels for the expected values.
    TestImage<P> deferred = image;
    StrokeTarget target = targetOf(deferred);
    target.shadingDither = shadingDither;
    strokev2::composeCoverage(target, coverage, colour);

    TestImage<P> live = image;
    CoverageBuffer visited(kWidth, kHeight);
    // The dither flag is not set for this target, because the visited walk does not look at it.
    strokev2::composeCoverageVisited(targetOf(live), coverage, visited, colour);

    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const argb32pm_t d = strokev2::PixelFormat<P>::load(image.at(x, y));
            const unsigned plain = dense[y * kWidth + x];
            auto blend = [&](unsigned c) {
                return isGrey(colour) ? blend_plus_coverage(d, colour, c)
                                      : blend_shading_coverage(d, colour, c, weighting);
            };
            // The low four bits are thinned out by the lattice and the high four always kept:
            // coverage 0x37 with a lattice value of 10 becomes 0x37 & 0xFA = 0x32.
            const unsigned c = dither ? plain & (latticeHash(x, y) | 0xF0u) : plain;
            // The check includes uncovered pixels, where blending with 0 and storing again must
            // give back the very value that was loaded.
            ASSERT_EQ(deferred.at(x, y), strokev2::PixelFormat<P>::store(blend(c)))
                << "seed " << seed << " at " << x << ", " << y;
            // The live walk uses the plain coverage even on 16-bit targets, so its result may
            // differ from the deferred one at the same pixel.
            const P expectedLive
                = plain ? strokev2::PixelFormat<P>::store(blend(plain)) : image.at(x, y);
            ASSERT_EQ(live.at(x, y), expectedLive) << "seed " << seed << " at " << x << ", " << y;
            // A mark is exactly 1, and cells written with coverage 0 must stay unmarked.
            ASSERT_EQ(*visited.cell(x, y), plain ? 1 : 0) << "seed " << seed;
        }
    // The pad beyond each row is not the image's: the walks never touch it.
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth; x < kWidth + TestImage<P>::kPad; ++x) {
            // Compared through the raw pixel array, with the stride as row step, because these
            // columns lie outside the image's width.
            ASSERT_EQ(deferred.pixels[y * deferred.stride + x], image.pixels[y * image.stride + x]);
            ASSERT_EQ(live.pixels[y * live.stride + x], image.pixels[y * image.stride + x]);
        }
}

TEST(ComposeWalkTest, MatchesAPlainLoopOnRandomCoverage)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        checkWalksAgainstPlainLoop<unsigned int>(seed, true);
        checkWalksAgainstPlainLoop<unsigned int>(seed, false);
        // One run is enough for 16 bits, where the flag makes no difference.
        checkWalksAgainstPlainLoop<unsigned short>(seed, false);
        // A failed ASSERT leaves only the helper, not this test; without the check the remaining
        // seeds would run on and bury the first failure.
        if (HasFatalFailure())
            return;
    }
}

TEST(ComposeWalkTest, TargetsOfOtherDepthsAreLeftAlone)
{
    TestImage<unsigned int> image(40, 8, 0xFFFFFFFF);
    StrokeTarget target = targetOf(image);
    // Only the description is changed; the memory still holds 32-bit pixels, so a walk that ran by
    // mistake would show up as a changed image and not as a crash.
    target.depth = 24;
    CoverageBuffer coverage(40, 8);
    *coverage.cell(3, 3) = 255;
    const auto before = image.pixels;
    // Black at full coverage on white would be plain to see at (3, 3) if the depth check let it
    // through.
    strokev2::composeCoverage(target, coverage, 0xFF000000);
    CoverageBuffer visited(40, 8);
    strokev2::composeCoverageVisited(target, coverage, visited, 0xFF000000);
    EXPECT_EQ(image.pixels, before);
}

TEST(ComposeWalkDeathTest, VisitedMaskMustBeItsOwnBuffer)
{
    // The statement runs in a child process, so the buffers are made inside it. The pattern needs
    // to match only part of the assertion's message.
    EXPECT_DEATH(
        {
            TestImage<unsigned int> image(8, 8, 0);
            CoverageBuffer coverage(8, 8);
            strokev2::composeCoverageVisited(targetOf(image), coverage, coverage, 0xFF000000);
        },
        "buffer of its own");
}

} // namespace
