// The highlight rectangle set over many random insertions: it never overlaps, covers the
// union of what was inserted, and every point carries the darken of the colours of the
// rectangles over it in insertion order.

#include "vectorizer/colors.h"
#include "vectorizer/highlightrects.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vectorhighlightrectstests {

using scene::vectorizer::darken;
using scene::vectorizer::HighlightRect;

// Checks insertHighlightRect against a plain list of the same rectangles: for each sample point
// the list is replayed in insertion order, and the set must give the same colour from exactly one
// rectangle. Both sides use this half-open test, so rectangles that share an edge never both claim
// a point. A second test pins the channel arithmetic behind those colours with fixed values.
bool inside(const HighlightRect &r, double x, double y)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

TEST(HighlightRectSet, StaysDisjointAndCarriesTheDarkenOfOverlaps)
{
    const std::uint32_t colours[] = {0xFFFEFD60, 0xFFA9FA5C, 0xFFFF55CF, 0x40000000, 0xFFBEEAFE};
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        // Corners are whole numbers from 0 to 12 and the samples below sit at halves, so no sample
        // falls on an edge and each unit cell is checked once, at its centre.
        std::uniform_int_distribution<int> coordinate(0, 12);
        std::uniform_int_distribution<int> colour(0, 4);
        std::vector<HighlightRect> inserted;
        std::vector<HighlightRect> set;
        const int count = 1 + static_cast<int>(seed % 7);
        for (int i = 0; i < count; ++i) {
            int l = coordinate(rng), r = coordinate(rng), t = coordinate(rng), b = coordinate(rng);
            // An empty rectangle would cover no sample, so it goes into neither list; a seed may
            // therefore insert fewer than count rectangles.
            if (l == r || t == b)
                continue;
            HighlightRect rect {double(std::min(l, r)), double(std::min(t, b)),
                                double(std::max(l, r)), double(std::max(t, b)),
                                colours[colour(rng)]};
            inserted.push_back(rect);
            scene::vectorizer::insertHighlightRect(set, rect);
        }
        for (double y = 0.5; y < 12; y += 1) {
            for (double x = 0.5; x < 12; x += 1) {
                std::uint32_t expected = 0;
                bool covered = false;
                for (const HighlightRect &r : inserted) {
                    if (inside(r, x, y)) {
                        // The newer colour is the first argument. The first rectangle over a point
                        // gives its colour unchanged, not darkened against the initial 0.
                        expected = covered ? darken(r.color, expected) : r.color;
                        covered = true;
                    }
                }
                int hits = 0;
                std::uint32_t actual = 0;
                for (const HighlightRect &r : set) {
                    if (inside(r, x, y)) {
                        ++hits;
                        actual = r.color;
                    }
                }
                // Two hits mean an overlap left in the set, no hit at a covered point a hole.
                ASSERT_EQ(hits, covered ? 1 : 0) << "at " << x << ", " << y;
                if (covered) {
                    ASSERT_EQ(actual, expected) << "at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(HighlightColours, DarkenAndGreyOnEightBitChannels)
{
    // Black with alpha 64 over white leaves 255 - 64 = 191, or 0xBF, in each channel.
    EXPECT_EQ(darken(0x40000000, 0xFFFFFFFF), 0xFFBFBFBFu);
    // With both colours opaque each channel keeps the smaller value: FE of FF and FE, 55 of 55 and
    // FD, 60 of CF and 60.
    EXPECT_EQ(darken(0xFFFF55CF, 0xFFFEFD60), 0xFFFE5560u);
    EXPECT_EQ(scene::vectorizer::toGrey(0xFFC23132), 0xFF636363u);
    // 65025 is 255 * 255, the largest product of two eight-bit channels.
    EXPECT_EQ(scene::vectorizer::div255(65025), 255u);
    EXPECT_EQ(scene::vectorizer::div255(0), 0u);
}

} // namespace vectorhighlightrectstests
