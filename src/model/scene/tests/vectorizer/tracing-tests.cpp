// Marching-squares tracing: every border between two clusters becomes chains of one
// boundary, directed with the lower label on the left, straight runs collapsed, saddle
// cells resolved, and junctions of three or four clusters meeting at cell centres.

#include "vectorizer/tracer-test-support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vectortracingtests {

using namespace vectortest;

std::string text(const Chain &chain)
{
    std::string s;
    for (const TracePoint &p : chain)
        s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return s;
}

const Boundary *boundaryBetween(const ClusterTracer &tracer, std::uint32_t a, std::uint32_t b)
{
    for (const BoundaryPtr &boundary : tracer.clusters[b].boundaries) {
        if (boundary->first == a && boundary->second == b)
            return boundary.get();
    }
    return nullptr;
}

// Cross product sign of the segment p -> q with the point c: positive when c lies left of
// it (x right, y down).
double side(TracePoint p, TracePoint q, double cx, double cy)
{
    return -((q.x - p.x) * (cy - p.y) - (q.y - p.y) * (cx - p.x));
}

TEST(BoundaryTracing, APixelInsideAnotherClusterIsADiamondWithTheLowerLabelOnTheLeft)
{
    TracedPicture picture({{"aaaaa", "aaaaa", "aabaa", "aaaaa", "aaaaa"},
                           {{'a', 0xFF0000FF}, {'b', 0xFFFF0000}},
                           {}});
    picture.label();
    picture.trace();
    const std::uint32_t a = picture.labelAt(0, 0), b = picture.labelAt(2, 2);
    ASSERT_LT(a, b);
    const Boundary *boundary = boundaryBetween(picture.fixture.tracer, a, b);
    ASSERT_NE(boundary, nullptr);
    ASSERT_EQ(boundary->chains.size(), 1u);
    const Chain &chain = boundary->chains[0];
    EXPECT_TRUE(chain.isClosed()) << text(chain);
    EXPECT_EQ(chain.size(), 5u) << text(chain);
    // The pixel's centre (20, 20) lies right of every segment, the cluster a outside left.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        EXPECT_LT(side(chain[i], chain[i + 1], 20, 20), 0) << text(chain);
    // Every cell of b was traced.
    EXPECT_EQ(picture.fixture.tracer.clusters[b].pendingCells, 0);
}

TEST(BoundaryTracing, AStraightBorderIsOneChainOfTwoPoints)
{
    TracedPicture picture({{"aaaaaaaaaa", "aaaaaaaaaa", "bbbbbbbbbb", "bbbbbbbbbb"},
                           {{'a', 0xFF0000FF}, {'b', 0xFFFF0000}},
                           {}});
    picture.label();
    picture.trace();
    const std::uint32_t a = picture.labelAt(0, 0), b = picture.labelAt(0, 3);
    const Boundary *boundary = boundaryBetween(picture.fixture.tracer, a, b);
    ASSERT_NE(boundary, nullptr);
    ASSERT_EQ(boundary->chains.size(), 1u);
    EXPECT_EQ(boundary->chains[0].size(), 2u) << text(boundary->chains[0]);
    // The border runs along y = 16 (row 2's top edge) to the right, a above it on its left.
    EXPECT_EQ(boundary->chains[0].front().y, 16);
    EXPECT_LT(boundary->chains[0].front().x, boundary->chains[0].back().x);
}

TEST(BoundaryTracing, ThreeClustersMeetAtACellCentre)
{
    TracedPicture picture({{"aaaa", "aaaa", "bbcc", "bbcc"},
                           {{'a', 0xFF0000FF}, {'b', 0xFFFF0000}, {'c', 0xFF00FF00}},
                           {}});
    picture.label();
    picture.trace();
    const ClusterTracer &tracer = picture.fixture.tracer;
    const std::uint32_t a = picture.labelAt(0, 0), b = picture.labelAt(0, 3),
                        c = picture.labelAt(3, 3);
    const TracePoint junction {16, 16};
    for (auto [p, q] : {std::pair {a, b}, std::pair {a, c}, std::pair {b, c}}) {
        const Boundary *boundary = boundaryBetween(tracer, std::min(p, q), std::max(p, q));
        ASSERT_NE(boundary, nullptr);
        bool touches = false;
        for (const Chain &chain : boundary->chains)
            touches = touches || chain.front() == junction || chain.back() == junction;
        EXPECT_TRUE(touches) << p << "-" << q;
    }
}

TEST(BoundaryTracing, DiagonalNeighboursMakeSaddleCellsThatResolve)
{
    // Two pixels of b touching at a corner inside a: the cell between them is a saddle.
    TracedPicture picture(
        {{"aaaa", "abaa", "aaba", "aaaa"}, {{'a', 0xFF0000FF}, {'b', 0xFFFF0000}}, {}});
    picture.label();
    picture.trace();
    const ClusterTracer &tracer = picture.fixture.tracer;
    const std::uint32_t a = picture.labelAt(0, 0);
    const std::uint32_t b1 = picture.labelAt(1, 1), b2 = picture.labelAt(2, 2);
    // Not 4-connected: two clusters of one colour.
    EXPECT_NE(b1, b2);
    for (std::uint32_t b : {b1, b2}) {
        const Boundary *boundary = boundaryBetween(tracer, a, b);
        ASSERT_NE(boundary, nullptr);
        EXPECT_TRUE(boundary->pending.empty());
        ASSERT_EQ(boundary->chains.size(), 1u);
        EXPECT_TRUE(boundary->chains[0].isClosed()) << text(boundary->chains[0]);
    }
}

TEST(BoundaryTracing, ASaddleOfTwoClustersIsPendingUntilItsChainsArrive)
{
    Boundary boundary;
    // Pattern abba at centre (80, 80): candidates left->top, right->bottom (pairing A).
    const std::int64_t x = 80, y = 80;
    SaddleCell cell {{TracePoint {x - 4, y},
                      {x + 4, y},
                      {x - 4, y},
                      {x + 4, y},
                      {x, y - 4},
                      {x, y + 4},
                      {x, y + 4},
                      {x, y - 4}}};
    EXPECT_FALSE(resolveSaddle(boundary, cell));
    // A chain ending at the left point and one starting at the top point: pairing A.
    boundary.chains.push_back(Chain {{x - 20, y}, {x - 4, y}});
    boundary.chains.push_back(Chain {{x, y - 4}, {x, y - 20}});
    EXPECT_TRUE(resolveSaddle(boundary, cell));
    bool joined = false;
    for (const Chain &chain : boundary.chains)
        joined = joined
            || (chain.front() == TracePoint {x - 20, y} && chain.back() == TracePoint {x, y - 20});
    EXPECT_TRUE(joined);
    // The partner candidate right -> bottom was added too.
    bool partner = false;
    for (const Chain &chain : boundary.chains)
        partner = partner
            || (chain.front() == TracePoint {x + 4, y} && chain.back() == TracePoint {x, y + 4});
    EXPECT_TRUE(partner);
}

TEST(BoundaryTracing, SegmentsThatMeetJoinIntoTheEarlierChainsPlace)
{
    Boundary boundary;
    addSegment(boundary, {0, 0}, {8, 0});
    addSegment(boundary, {100, 0}, {108, 0});
    addSegment(boundary, {24, 0}, {32, 0});
    // Bridges the first and the third chain: the joined chain stays first.
    addSegment(boundary, {8, 0}, {16, 0});
    addSegment(boundary, {16, 0}, {24, 0});
    ASSERT_EQ(boundary.chains.size(), 2u);
    EXPECT_EQ(boundary.chains[0], (Chain {{0, 0}, {32, 0}}));
    EXPECT_EQ(boundary.chains[1], (Chain {{100, 0}, {108, 0}}));
}

TEST(BoundaryTracing, EveryHandlerKeepsTheLowerLabelOnTheLeft)
{
    // For all corner patterns of labels 1 (a), 2 (b) and 3, whatever traceCell adds between
    // 1 and 2 has corner 1 on its left and corner 2 on its right.
    const double cx[4] = {-4, 4, -4, 4}, cy[4] = {-4, -4, 4, 4};
    for (int pattern = 0; pattern < 81; ++pattern) {
        std::uint32_t corners[4];
        int p = pattern;
        for (std::uint32_t &corner : corners) {
            corner = 1 + p % 3;
            p /= 3;
        }
        TracerFixture fixture;
        for (int i = 0; i < 3; ++i) {
            Cluster cluster;
            cluster.root = static_cast<std::uint32_t>(i + 1);
            fixture.tracer.clusters.push_back(cluster);
        }
        traceCell(fixture.tracer, 10, 10, corners[0], corners[1], corners[2], corners[3]);
        for (std::uint32_t a = 1; a <= 3; ++a) {
            for (std::uint32_t b = a + 1; b <= 3; ++b) {
                const Boundary *boundary = boundaryBetween(fixture.tracer, a, b);
                if (boundary == nullptr)
                    continue;
                for (const Chain &chain : boundary->chains) {
                    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
                        for (int k = 0; k < 4; ++k) {
                            const double s = side(chain[i], chain[i + 1], 80 + cx[k], 80 + cy[k]);
                            if (corners[k] == a) {
                                EXPECT_GE(s, 0) << "pattern " << pattern << " pair " << a << b;
                            }
                            if (corners[k] == b) {
                                EXPECT_LE(s, 0) << "pattern " << pattern << " pair " << a << b;
                            }
                        }
                    }
                }
            }
        }
    }
}

} // namespace vectortracingtests
