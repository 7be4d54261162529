/*
 * Checks the hash lattice and the value noise from the table upwards: the permutation against a
 * fixed copy, the hash against that copy, then the noise against hand-worked numbers and against
 * the hash. A failure in an early test can therefore explain failures in the later ones. The
 * random cases use fixed seeds, so a failing case comes back on the next run.
 */
#include "strokev2/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace qzgfx::pixie;

// The permutation behind every noise and dither pattern; drawn strokes are compared with
// what was drawn before, so it must never change.
constexpr int kExpectedPermutation[256] = {
    23,  125, 161, 52,  103, 117, 70,  37,  247, 101, 203, 169, 124, 126, 44,  123, 152, 238, 145,
    45,  171, 114, 253, 10,  192, 136, 4,   157, 249, 30,  35,  72,  175, 63,  77,  90,  181, 16,
    96,  111, 133, 104, 75,  162, 93,  56,  66,  240, 8,   50,  84,  229, 49,  210, 173, 239, 141,
    1,   87,  18,  2,   198, 143, 57,  225, 160, 58,  217, 168, 206, 245, 204, 199, 6,   73,  60,
    20,  230, 211, 233, 94,  200, 88,  9,   74,  155, 33,  15,  219, 130, 226, 202, 83,  236, 42,
    172, 165, 218, 55,  222, 46,  107, 98,  154, 109, 67,  196, 178, 127, 158, 13,  243, 65,  79,
    166, 248, 25,  224, 115, 80,  68,  51,  184, 128, 232, 208, 151, 122, 26,  212, 105, 43,  179,
    213, 235, 148, 146, 89,  14,  195, 28,  78,  112, 76,  250, 47,  24,  251, 140, 108, 186, 190,
    228, 170, 183, 139, 39,  188, 244, 246, 132, 48,  119, 144, 180, 138, 134, 193, 82,  182, 120,
    121, 86,  220, 209, 3,   91,  241, 149, 85,  205, 150, 113, 216, 31,  100, 41,  164, 177, 214,
    153, 231, 38,  71,  185, 174, 97,  201, 29,  95,  7,   92,  54,  254, 191, 118, 34,  221, 131,
    11,  163, 99,  234, 81,  227, 147, 156, 176, 17,  142, 69,  12,  110, 62,  27,  255, 0,   194,
    59,  116, 242, 252, 19,  21,  187, 53,  207, 129, 64,  135, 61,  40,  167, 237, 102, 223, 106,
    159, 197, 189, 215, 137, 36,  32,  22,  5,
};

// The second copy lets the sum of two bytes, at most 255 + 255 = 510, index the table without
// wrapping first.
TEST(NoisePermutationTest, HoldsTheFixedTableTwice)
{
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(kNoisePermutation[i], kExpectedPermutation[i]) << "index " << i;
        EXPECT_EQ(kNoisePermutation[i + 256], kExpectedPermutation[i]) << "index " << i + 256;
    }
}

TEST(NoiseLatticeTest, HashesThroughThePermutationAndWrapsEvery256)
{
    // The row is looked up first: entry 0 is 23, and entry 23 is 10. For (203, 0) the second
    // lookup is entry 23 + 203 = 226, which is 0.
    EXPECT_EQ(latticeHash(0, 0), 10u);
    EXPECT_EQ(latticeHash(1, 0), 192u);
    EXPECT_EQ(latticeHash(0, 1), 208u);
    EXPECT_EQ(latticeHash(203, 0), 0u);
    std::mt19937 rng(7);
    for (int n = 0; n < 1000; ++n) {
        const int i = static_cast<int>(rng() % 2000) - 1000;
        const int j = static_cast<int>(rng() % 2000) - 1000;
        ASSERT_EQ(latticeHash(i, j), latticeHash(i + 256, j - 512)) << i << ", " << j;
        // The masks turn negative indices into table positions: -1 & 255 is 255, where % would
        // give -1.
        ASSERT_EQ(latticeHash(i, j),
                  static_cast<unsigned>(
                      kExpectedPermutation[(kExpectedPermutation[j & 255] + (i & 255)) & 255]))
            << i << ", " << j;
    }
}

TEST(ValueNoiseTest, HandComputedValues)
{
    struct Row
    {
        const char *name;
        float x, y;
        unsigned expected;
    };
    // The corner weights add up to 255 * 255 = 65025, and the shift by 16 rounds down. The origin
    // has hash 10, so 650250 >> 16 = 9. Half way along x the weights are 128 and 127: (10 * 128 +
    // 192 * 127) * 255 >> 16 = 99.
    const std::vector<Row> rows = {
        {"origin", 0.0f, 0.0f, 9},
        {"half way along x", 0.5f, 0.0f, 99},
        {"half way along y", 0.0f, 0.5f, 107},
        // x0 = -2 with the full weight on the corner at -1.
        {"negative integer", -1.0f, 0.0f, latticeHash(255, 0) * 65025 >> 16},
        {"negative fraction", -0.5f, 0.0f, 130},
        {"both fractional", 2.25f, -3.75f, 94},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(valueNoise(row.x, row.y), row.expected);
    }
}

TEST(ValueNoiseTest, LatticePointsCarryTheirHashAndTheNoiseRepeats)
{
    for (int i = -300; i <= 300; i += 7) {
        for (int j = -300; j <= 300; j += 11) {
            ASSERT_EQ(valueNoise(static_cast<float>(i), static_cast<float>(j)),
                      latticeHash(i, j) * 65025 >> 16)
                << i << ", " << j;
        }
    }
    std::mt19937 rng(11);
    for (int n = 0; n < 2000; ++n) {
        // Eighths survive the shift by 256 exactly.
        const float x = static_cast<float>(static_cast<int>(rng() % 8000) - 4000) / 8.0f;
        const float y = static_cast<float>(static_cast<int>(rng() % 8000) - 4000) / 8.0f;
        const unsigned v = valueNoise(x, y);
        // The largest hash, 255, gives 255 * 65025 >> 16 = 253, so the noise stops short of 255.
        ASSERT_LE(v, kValueNoiseMax);
        ASSERT_EQ(v, valueNoise(x + 256.0f, y - 256.0f)) << x << ", " << y;
    }
}

TEST(ValueNoiseTest, CoordinatesBeyondTheIntegerRangeStayInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 3e9 is above the largest 32-bit int, and C++ leaves converting such a float, an infinity or
    // NaN to int undefined. The bound alone is checked; no particular value is expected.
    for (float x : {nan, inf, -inf, 3e9f, -3e9f, 1e30f}) {
        EXPECT_LE(valueNoise(x, 1.5f), 253u);
        EXPECT_LE(valueNoise(1.5f, x), 253u);
    }
}

} // namespace
