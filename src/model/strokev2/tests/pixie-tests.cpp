/*
 * Checks the arithmetic on packed premultiplied pixels: the 565 conversions, the division by 255
 * and the blends. Small input ranges are walked in full, while the blends get hand-worked rows and
 * then seeded random colours held to general rules. Those tests pass the shading weighting
 * explicitly, so they do not depend on the environment; the process-wide switch is tested in child
 * processes.
 */
#include "strokev2/pixie.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qzgfx::pixie;

TEST(PixieConversionTest, ChannelsWidenByBitReplicationAndNarrowByTruncation)
{
    struct Row
    {
        const char *name;
        rgb565_t packed;
        argb32pm_t wide;
    };
    // Five bits widen as v << 3 | v >> 2, six as v << 2 | v >> 4. In the mixed row red 16 becomes
    // 128 | 4 = 0x84 and green 32 becomes 128 | 2 = 0x82. The original bits stay on top, so
    // truncation gives the packed pixel back.
    const std::vector<Row> rows = {
        {"red", 0xF800, 0xFFFF0000},   {"green", 0x07E0, 0xFF00FF00},
        {"blue", 0x001F, 0xFF0000FF},  {"white", 0xFFFF, 0xFFFFFFFF},
        {"black", 0x0000, 0xFF000000}, {"low bits", 0x0821, 0xFF080408},
        {"mixed", 0x8410, 0xFF848284},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rgb565_to_argb32(row.packed), row.wide);
        EXPECT_EQ(argb32_to_rgb565(row.wide), row.packed);
    }
    // Alpha is ignored and the low bits are dropped, not rounded.
    EXPECT_EQ(argb32_to_rgb565(0x80804020), 0x8204);
    // Red and blue 7 >> 3 give 0, where rounding would give 1; green 0xFB >> 2 is 62, which
    // shifted up by 5 is 0x07C0.
    EXPECT_EQ(argb32_to_rgb565(0xFF07FB07), 0x07C0);
}

TEST(PixieConversionTest, EveryRgb565PixelSurvivesTheRoundTrip)
{
    // The counter is wider than the pixel: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (unsigned p = 0; p <= 0xFFFF; ++p) {
        const auto packed = static_cast<rgb565_t>(p);
        ASSERT_EQ(argb32_to_rgb565(rgb565_to_argb32(packed)), packed) << "pixel " << p;
        ASSERT_EQ(alpha(rgb565_to_argb32(packed)), 255u);
    }
}

TEST(PixieDiv255Test, IsAnExactFloorOverItsWholeRangeAndMatchesTheFastForms)
{
    // 65790 is 258 * 255, the first x where the multiply by 257 fails: 65791 * 257 is one short of
    // 258 << 16 and gives 257. The largest product of two bytes, 65025, lies below it.
    for (unsigned x = 0; x < 65790; ++x) {
        ASSERT_EQ(div255(x), x / 255) << "x " << x;
        ASSERT_EQ(((x + 1) * 257) >> 16, x / 255) << "x " << x;
        ASSERT_EQ(static_cast<unsigned>((static_cast<std::uint64_t>(x) * 0x80808081ull) >> 39),
                  x / 255)
            << "x " << x;
    }
}

TEST(PixieBlendTest, HandComputedResults)
{
    struct Row
    {
        const char *name;
        argb32pm_t result;
        argb32pm_t expected;
    };
    // Half red on white keeps 255 - 128 = 127 of the white, hence 0x7F in green and blue. Weighted
    // shading scales the source by how light the destination is: black on grey 128 leaves 128 *
    // 127 / 255 = 63, or 0x3F, and on black nothing changes. On a transparent destination coverage
    // alone scales the source: 0xFF * 128 / 255 = 0x80.
    const std::vector<Row> rows = {
        {"srcover opaque source", blend_srcover(0x80402010, 0xFF304AE0), 0xFF304AE0},
        {"srcover transparent source", blend_srcover(0x80402010, 0), 0x80402010},
        {"srcover half red on white", blend_srcover(0xFFFFFFFF, 0x80800000), 0xFFFF7F7F},
        {"darken half red on white", blend_darken(0xFFFFFFFF, 0x80800000), 0xFFFF7F7F},
        {"darken yellow on dark grey", blend_darken(0xFF202020, 0xFFFFFF00), 0xFF202000},
        {"darken onto transparent", blend_darken(0, 0x80402010), 0x80402010},
        {"srcover coverage 0", blend_srcover_coverage(0xFF123456, 0xFF304AE0, 0), 0xFF123456},
        {"srcover coverage full opaque", blend_srcover_coverage(0xFF123456, 0xFF304AE0, 255),
         0xFF304AE0},
        {"srcover coverage half", blend_srcover_coverage(0xFFFFFFFF, 0xFFFF0000, 128), 0xFFFF7F7F},
        {"darken coverage 0", blend_darken_coverage(0xFF123456, 0xFF000000, 0), 0xFF123456},
        {"plus", blend_plus_coverage(0x40102030, 0x80808080, 255), 0xC090A0B0},
        {"plus saturates per channel", blend_plus_coverage(0xFF10F030, 0x80808080, 255),
         0xFF90FFB0},
        {"plus coverage 0", blend_plus_coverage(0x40102030, 0x80808080, 0), 0x40102030},
        {"plus transparent source", blend_plus_coverage(0x40102030, 0, 255), 0x40102030},
        {"multiply on white", blend_multiply_coverage(0xFFFFFFFF, 0xFF304AE0, 255), 0xFF304AE0},
        {"multiply on black", blend_multiply_coverage(0xFF000000, 0xFF304AE0, 255), 0xFF000000},
        {"multiply coverage 0", blend_multiply_coverage(0xFF808080, 0xFF304AE0, 0), 0xFF808080},
        {"shading weighted on grey", blend_shading_coverage(0xFF808080, 0xFF000000, 255, true),
         0xFF3F3F3F},
        {"shading unweighted on grey", blend_shading_coverage(0xFF808080, 0xFF000000, 255, false),
         0xFF000000},
        {"shading weighted on black", blend_shading_coverage(0xFF000000, 0xFF304AE0, 255, true),
         0xFF000000},
        {"shading on white", blend_shading_coverage(0xFFFFFFFF, 0xFF304AE0, 255, true), 0xFF304AE0},
        {"shading on transparent skips the weighting",
         blend_shading_coverage(0, 0xFF304AE0, 128, true), 0x80182570},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, row.expected)
            << std::hex << "got 0x" << row.result << " expected 0x" << row.expected;
    }
}

// Drawing each channel from 0 to alpha makes the colour premultiplied by construction; with alpha
// 0 the channels are 0.
argb32pm_t randomPremultiplied(std::mt19937 &rng)
{
    const unsigned a = rng() % 256;
    auto channel = [&] { return a == 0 ? 0u : static_cast<unsigned>(rng() % (a + 1)); };
    // Declarators are evaluated left to right, so a seed gives the same colour everywhere; calls
    // placed directly in argb's argument list would have no fixed order.
    const unsigned r = channel(), g = channel(), b = channel();
    return argb(a, r, g, b);
}

bool isPremultiplied(argb32pm_t c)
{
    return red(c) <= alpha(c) && green(c) <= alpha(c) && blue(c) <= alpha(c);
}

TEST(PixieBlendTest, BlendsKeepPremultipliedColoursAndDarkenNeverLightens)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 5000; ++i) {
            const argb32pm_t d = randomPremultiplied(rng);
            const argb32pm_t s = randomPremultiplied(rng);
            const unsigned t = rng() % 256;
            const argb32pm_t results[] = {
                blend_srcover(d, s),
                blend_darken(d, s),
                blend_srcover_coverage(d, s, t),
                blend_darken_coverage(d, s, t),
                blend_plus_coverage(d, s, t),
                blend_multiply_coverage(d, s, t),
                blend_shading_coverage(d, s, t, true),
                blend_shading_coverage(d, s, t, false),
            };
            for (argb32pm_t r : results)
                ASSERT_TRUE(isPremultiplied(r))
                    << "seed " << seed << std::hex << " d 0x" << d << " s 0x" << s << " t " << t;

            // The darkening rule needs an opaque destination: on a transparent one blend_darken
            // returns the source, which raises the channels. Raising alpha to 255 keeps the colour
            // premultiplied.
            const argb32pm_t opaque = d | 0xFF000000u;
            const argb32pm_t darker = blend_darken(opaque, s);
            ASSERT_LE(red(darker), red(opaque)) << "seed " << seed;
            ASSERT_LE(green(darker), green(opaque)) << "seed " << seed;
            ASSERT_LE(blue(darker), blue(opaque)) << "seed " << seed;
            ASSERT_EQ(blend_srcover(d, s | 0xFF000000u), s | 0xFF000000u) << "seed " << seed;
        }
    }
}

// The process-wide switch is read once, so each setting is checked in a fresh process.
TEST(PixieShadingSwitchDeathTest, EnvironmentVariableTurnsTheLuminanceWeightingOff)
{
    // The variable has to be set before the first blend that consults the switch. The child
    // reports through its exit code, and its environment ends with it.
    EXPECT_EXIT(
        {
            qputenv("SHADING_NORMAL_BLEND", "1");
            const bool weighted = blend_shading_coverage(0xFF808080, 0xFF000000, 255) != 0xFF000000;
            std::exit(weighted || shadingLuminanceWeighting() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    // The blend must come before the second qputenv: it makes the process read the switch, and
    // without it the later 1 would be the first value seen.
    EXPECT_EXIT(
        {
            qputenv("SHADING_NORMAL_BLEND", "");
            const bool weighted = blend_shading_coverage(0xFF808080, 0xFF000000, 255) == 0xFF3F3F3F;
            // Later changes are not seen: the answer holds for the life of the process.
            qputenv("SHADING_NORMAL_BLEND", "1");
            std::exit(weighted && shadingLuminanceWeighting() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
