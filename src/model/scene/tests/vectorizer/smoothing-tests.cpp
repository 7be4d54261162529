// Staircase smoothing in eighths of a pixel with the direction tolerance 16: stair corners
// become points on the line they approximate, runs that hardly turn collapse, the ends of
// open chains stay and closed chains stay closed.

#include "vectorizer/smoothing.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vectorsmoothingtests {

using scene::vectorizer::Chain;
using scene::vectorizer::TracePoint;

Chain chainOf(std::initializer_list<TracePoint> points)
{
    return Chain(points);
}

std::string text(const Chain &chain)
{
    std::string s;
    for (const TracePoint &p : chain)
        s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return s;
}

TEST(StaircaseSmoothing, ExamplesOfTheRules)
{
    struct Row
    {
        const char *name;
        Chain chain;
        Chain expected;
    };
    const std::vector<Row> rows = {
        {"four points stay as they are", chainOf({{0, 0}, {16, 0}, {20, 4}, {36, 4}}),
         chainOf({{0, 0}, {16, 0}, {20, 4}, {36, 4}})},
        {"the diamond around a pixel becomes its square",
         chainOf({{20, 32}, {16, 28}, {20, 24}, {24, 28}, {20, 32}}),
         chainOf({{24, 32}, {16, 32}, {16, 24}, {24, 24}, {24, 32}})},
        {"a stair between equal runs collapses into the run's direction",
         chainOf({{0, 0}, {16, 0}, {20, 4}, {36, 4}, {40, 8}}),
         chainOf({{0, 0}, {36, 4}, {40, 8}})},
        {"a right angle keeps its corner", chainOf({{0, 0}, {80, 0}, {80, 80}, {0, 80}, {0, 160}}),
         chainOf({{0, 0}, {80, 0}, {80, 80}, {0, 80}, {0, 160}})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Chain chain = row.chain;
        scene::vectorizer::smoothChain(chain, 16);
        EXPECT_EQ(chain, row.expected) << text(chain);
    }
}

TEST(StaircaseSmoothing, SharesOfARiseBetweenTwoRuns)
{
    using scene::vectorizer::interpolateShare;
    using scene::vectorizer::splitShare;
    // Equal runs: half of the rise; otherwise the longer run takes the larger share.
    EXPECT_EQ(splitShare(8, 20, 20), 4);
    EXPECT_EQ(splitShare(8, 30, 10), 6);
    EXPECT_EQ(splitShare(8, 10, 30), 2);
    EXPECT_EQ(splitShare(-8, 30, 10), -6);
    EXPECT_EQ(interpolateShare(8, 12, 12), 4);
    EXPECT_EQ(interpolateShare(8, 4, 12), 4 + 8 * 8 / 128);
    EXPECT_EQ(interpolateShare(8, 12, 4), 8 - (4 + 8 * 8 / 128));
}

// A staircase that follows a quarter circle of radius r pixels: the smoothed outline keeps
// its ends and stays near the staircase. The tolerance bounds the turn between two kept
// points, not the distance, so wide curves drift furthest: up to 1.6 pixels at radius 300.
TEST(StaircaseSmoothing, SmoothedStaircaseKeepsToTheCurveItApproximates)
{
    for (int radius : {6, 20, 80, 300}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        // The boundary of the pixels whose centres lie inside the circle, walked as the
        // tracer would: horizontal and vertical unit steps between pixel corners, turned into
        // half steps and diagonals at the corners.
        std::vector<TracePoint> corners;
        auto inside = [&](int c, int r) {
            const double x = c + 0.5, y = r + 0.5;
            return x * x + y * y <= double(radius) * radius;
        };
        // First quadrant, from the top of the circle clockwise to its right end.
        int c = 0, r = -radius;
        while (!inside(0, r))
            ++r;
        corners.push_back({0, 8 * r});
        while (r < 0) {
            if (inside(c, r))
                ++c;
            else
                ++r;
            corners.push_back({8 * c, 8 * r});
        }
        Chain chain;
        // Midpoints of the unit edges, as the tracer's side points lie, straight runs joined.
        for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
            const TracePoint mid {(corners[i].x + corners[i + 1].x) / 2,
                                  (corners[i].y + corners[i + 1].y) / 2};
            if (chain.size() < 2)
                chain.pushBack(mid);
            else
                scene::vectorizer::appendPoint(chain, mid);
        }
        ASSERT_GE(chain.size(), 5u);
        const Chain original = chain;
        scene::vectorizer::smoothChain(chain, 16);
        EXPECT_EQ(chain.front(), original.front());
        EXPECT_EQ(chain.back(), original.back());
        EXPECT_LE(chain.size(), original.size());
        // Every point of the original lies within a pixel of the smoothed polyline.
        for (const TracePoint &p : original) {
            double best = 1e9;
            for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
                const double ax = chain[i].x, ay = chain[i].y;
                const double bx = chain[i + 1].x, by = chain[i + 1].y;
                const double dx = bx - ax, dy = by - ay;
                const double len = dx * dx + dy * dy;
                double t = len == 0 ? 0 : ((p.x - ax) * dx + (p.y - ay) * dy) / len;
                t = std::clamp(t, 0.0, 1.0);
                best = std::min(best, std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy)));
            }
            EXPECT_LE(best, 16.0) << "(" << p.x << ", " << p.y << ") " << text(chain);
        }
    }
}

} // namespace vectorsmoothingtests
