#include "test-images.h"

#include "strokev2/pipeline.h"
#include "strokev2/stroke-context.h"

#include <gtest/gtest.h>

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Quill::StrokeContext;
using Quill::Triangle;
using Quill::Varying2D;
using Quill::Varying4D;
using Quill::VaryingNoop;
using Quill::Vertex;
using stroketest::RecordingRasterizer;

template<class V>
struct Rig
{
    RecordingRasterizer<V> raster;
    StrokeContext<V> context;

    explicit Rig(std::uint8_t join = 2, std::uint8_t cap = 0)
    {
        context.rasterizer = &raster;
        context.setClip(QRect(-1000, -1000, 4000, 4000));
        context.joinStyle = join;
        context.capStyle = cap;
    }

    std::size_t count() const { return raster.triangles.size(); }
};

double area(const Triangle &t)
{
    const double ax = t.v[1].x - t.v[0].x, ay = t.v[1].y - t.v[0].y;
    const double bx = t.v[2].x - t.v[0].x, by = t.v[2].y - t.v[0].y;
    return std::fabs(ax * by - ay * bx) / 2;
}

TEST(StrokeCapTest, RoundCapStepsFollowTheWidth)
{
    struct Row
    {
        float width;
        int steps;
        // How far behind the first point the cap reaches, in radii.
        double reach;
    };
    // r x pi rounded to f32 can divide back to slightly more than r: width 6 gets four
    // divisions, width 10 five (the fan stops short of the tip), width 100 the cap of 30. A
    // width under 2 still gets two divisions, and a cap that reaches its tip: with one it
    // folded onto the end edge and drew nothing.
    for (const Row &row : {Row {1.5f, 1, 1.0}, Row {2, 1, 1.0}, Row {6, 2, 1.0},
                           Row {10, 2, std::sin(0.4 * M_PI)}, Row {100, 15, 1.0}}) {
        SCOPED_TRACE(row.width);
        Rig<VaryingNoop> rig(2, Quill::CapRound);
        rig.context.width = row.width;
        rig.context.lineTo(100, 500);
        rig.context.lineTo(400, 500);
        rig.context.drawStartCap();
        EXPECT_EQ(rig.context.triangleCount, 2 + 2 * row.steps);
        // The start cap lies behind the first point, within the radius.
        const float r = row.width / 2;
        float behind = 100;
        for (std::size_t i = 2; i < rig.count(); ++i)
            for (const Vertex &p : rig.raster.triangles[i].t.v) {
                EXPECT_LE(p.x, 100.0f + 1e-3f);
                EXPECT_NEAR(std::hypot(p.x - 100.0f, p.y - 500.0f), r, 1e-3f);
                behind = std::min(behind, p.x);
            }
        EXPECT_NEAR(100.0 - behind, r * row.reach, 1e-3);
        const std::size_t beforeEnd = rig.count();
        rig.context.finish();
        EXPECT_EQ(rig.count(), 2 + 4u * row.steps);
        for (std::size_t i = beforeEnd; i < rig.count(); ++i)
            for (const Vertex &p : rig.raster.triangles[i].t.v)
                EXPECT_GE(p.x, 400.0f - 1e-3f);
        EXPECT_EQ(rig.context.state(), StrokeContext<VaryingNoop>::Empty);
    }
}

TEST(StrokeCapTest, SquareCapsReachHalfTheWidthBeyondBothEnds)
{
    Rig<VaryingNoop> rig(2, Quill::CapSquare);
    rig.context.width = 4;
    rig.context.lineTo(10, 10);
    rig.context.lineTo(30, 10);
    rig.context.finish();
    ASSERT_EQ(rig.count(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    double total = 0;
    for (const auto &t : rig.raster.triangles) {
        total += area(t.t);
        for (const Vertex &p : t.t.v) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    EXPECT_FLOAT_EQ(minX, 8);
    EXPECT_FLOAT_EQ(maxX, 32);
    EXPECT_FLOAT_EQ(minY, 8);
    EXPECT_FLOAT_EQ(maxY, 12);
    EXPECT_NEAR(total, 24.0 * 4.0, 1e-3);
}

TEST(StrokeCapTest, ClosedStrokesJoinInsteadOfCapping)
{
    struct Row
    {
        const char *name;
        float lastY;
        std::size_t triangles;
    };
    // Three segments (6) and two bevel joins (4); then either the closing join (2) or two
    // square caps (4).
    for (const Row &row : {Row {"closed", 10.0f, 12}, Row {"almost closed", 10.001f, 14}}) {
        SCOPED_TRACE(row.name);
        Rig<VaryingNoop> rig(Quill::JoinBevel, Quill::CapSquare);
        rig.context.width = 4;
        rig.context.lineTo(10, 10);
        rig.context.lineTo(30, 10);
        rig.context.lineTo(30, 30);
        rig.context.lineTo(10, row.lastY);
        rig.context.finish();
        EXPECT_EQ(rig.count(), row.triangles);
    }
}

TEST(StrokeCapTest, NoCapForAZeroWidthPoint)
{
    Rig<VaryingNoop> rig(2, Quill::CapRound);
    rig.context.width = 0;
    rig.context.lineTo(10, 10);
    rig.context.width = 4;
    rig.context.lineTo(30, 10);
    rig.context.drawStartCap();
    EXPECT_TRUE(rig.context.startCapDrawn());
    EXPECT_EQ(rig.count(), 2u) << "the segment is still emitted";
}

TEST(StrokeGeometryTest, RepeatedPointsAddNothing)
{
    Rig<VaryingNoop> same(Quill::JoinRound, Quill::CapRound);
    for (int i = 0; i < 3; ++i)
        same.context.lineTo(5, 5);
    same.context.finish();
    EXPECT_EQ(same.count(), 0u);

    Rig<VaryingNoop> repeat;
    repeat.context.lineTo(5, 5);
    repeat.context.lineTo(5, 5);
    repeat.context.lineTo(15, 5);
    repeat.context.finish();
    EXPECT_EQ(repeat.count(), 2u);
}

TEST(StrokeGeometryTest, SegmentEndsTakeTheirPointsWidths)
{
    Rig<Varying2D> rig(Quill::JoinBevel);
    strokev2::VaryingGenerator_WidthLength generator;
    rig.context.generator = &generator;
    rig.context.width = 2;
    rig.context.lineTo(0, 0);
    rig.context.width = 6;
    rig.context.lineTo(10, 0);
    ASSERT_EQ(rig.count(), 2u);
    // Running +x, the +1 side lies above; A0, A1, B0 then B0, A1, B1.
    const auto &first = rig.raster.triangles[0];
    EXPECT_EQ(first.t.v[0], (Vertex {0, -1}));
    EXPECT_EQ(first.t.v[1], (Vertex {10, -3}));
    EXPECT_EQ(first.t.v[2], (Vertex {0, 1}));
    EXPECT_EQ(first.v[0], (Varying2D {{0, 1}}));
    EXPECT_EQ(first.v[1], (Varying2D {{10, 3}}));
    EXPECT_EQ(first.v[2], (Varying2D {{0, -1}}));
    EXPECT_EQ(rig.raster.triangles[1].t.v[2], (Vertex {10, 3}));
    EXPECT_EQ(rig.raster.triangles[1].v[2], (Varying2D {{10, -3}}));

    // The next segment starts with the earlier segment's width at the shared point.
    rig.context.width = 10;
    rig.context.lineTo(10, 10);
    const auto &next = rig.raster.triangles.back();
    EXPECT_EQ(rig.count(), 6u);
    const auto &nextFirst = rig.raster.triangles[rig.count() - 2];
    EXPECT_EQ(nextFirst.t.v[0], (Vertex {13, 0}));
    EXPECT_EQ(nextFirst.t.v[1], (Vertex {15, 10}));
    EXPECT_EQ(next.v[2], (Varying2D {{20, -5}}));
}

TEST(StrokeGeometryTest, GeneratorsGiveTheirVaryings)
{
    strokev2::VaryingGenerator_AA aa;
    EXPECT_EQ(aa.generate(7, 3, -1), (Varying2D {{3, -3}}));
    EXPECT_EQ(aa.generate(7, 3, 1), (Varying2D {{3, 3}}));
    strokev2::VaryingGenerator_ThresholdAndWidth pencil(100, 0.02f, 1.5f);
    const Varying4D v = pencil.generate(50, 2, -1);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[1], -3.0f);
    EXPECT_FLOAT_EQ(v[2], 100.0f);
    EXPECT_FLOAT_EQ(v[3], 3.0f);
    strokev2::VaryingGenerator_WidthLength lengths;
    lengths.lengthScale = 0.5f;
    lengths.widthScale = 0;
    EXPECT_EQ(lengths.generate(8, 3, 1), (Varying2D {{4, 0}}));

    // Without a generator every varying is zero.
    Rig<Varying2D> rig;
    rig.context.width = 4;
    rig.context.lineTo(0, 0);
    rig.context.lineTo(9, 0);
    for (const auto &t : rig.raster.triangles)
        for (const Varying2D &w : t.v)
            EXPECT_EQ(w, Varying2D {});
}

TEST(StrokeJoinTest, JoinStepsFollowTheTurnAndTheWidth)
{
    struct Row
    {
        const char *name;
        std::uint8_t join;
        float width;
        Vertex third;
        std::size_t joinTriangles;
    };
    const std::vector<Row> rows = {
        {"bevel", Quill::JoinBevel, 14, {100, 100}, 2},
        {"no join", 7, 14, {100, 100}, 0},
        {"small turn is drawn as a bevel", Quill::JoinRound, 14, {200, 10}, 2},
        // A quarter turn at radius 7: ceil(7 x (pi / 2) / pi) = 4 steps.
        {"quarter turn", Quill::JoinRound, 14, {100, 100}, 8},
        // Without a radius the corners coincide with the point, the turn measures 0, and the
        // join degenerates to a bevel of no area.
        {"zero radius", Quill::JoinRound, 0, {100, 100}, 2},
        {"wide sharp turn is capped at 30 steps", Quill::JoinRound, 1000, {0, 10}, 60},
        // At radius 1.5 a second step begins past a turn of pi / 1.5, 120 degrees: 119 and
        // 121 degrees either way round.
        {"narrow turn of 119 degrees", Quill::JoinRound, 3, {51.519f, 87.462f}, 2},
        {"narrow turn of 121 degrees", Quill::JoinRound, 3, {48.496f, 85.717f}, 4},
        {"narrow turn of -121 degrees", Quill::JoinRound, 3, {48.496f, -85.717f}, 4},
        // Under a radius of 1 no turn takes a second step.
        {"turn of 174 degrees at radius 0.9", Quill::JoinRound, 1.8f, {0.5f, 10}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Rig<VaryingNoop> rig(row.join);
        rig.context.width = row.width;
        rig.context.lineTo(0, 0);
        rig.context.lineTo(100, 0);
        rig.context.lineTo(row.third.x, row.third.y);
        EXPECT_EQ(rig.count(), 4 + row.joinTriangles);
    }
}

TEST(StrokeJoinTest, RoundJoinIsAFanAroundTheSharedPoint)
{
    // Turning from +x to +y at (100, 0) with radius 7: the end edge turns a quarter round the
    // point in four steps, each a quad between two diameters of the circle.
    Rig<VaryingNoop> rig(Quill::JoinRound);
    rig.context.width = 14;
    rig.context.lineTo(0, 0);
    rig.context.lineTo(100, 0);
    rig.context.lineTo(100, 100);
    ASSERT_EQ(rig.count(), 12u);
    double swept = 0;
    for (std::size_t i = 2; i < 10; ++i) {
        const Triangle &t = rig.raster.triangles[i].t;
        for (const Vertex &p : t.v)
            EXPECT_NEAR(std::hypot(p.x - 100.0f, p.y), 7.0f, 1e-3f);
        swept += area(t);
    }
    // Each step is the rectangle inscribed between angles k pi / 8 apart: 2 r^2 sin(pi / 8).
    EXPECT_NEAR(swept, 4 * 2 * 49 * std::sin(3.14159265358979 / 8), 1e-2);
    // The first step starts at the old outer corner, the last ends at the new one.
    EXPECT_EQ(rig.raster.triangles[2].t.v[0], (Vertex {100, -7}));
    EXPECT_NEAR(rig.raster.triangles[8].t.v[1].x, 107.0f, 1e-4f);
    EXPECT_NEAR(rig.raster.triangles[8].t.v[1].y, 0.0f, 1e-4f);
}

TEST(StrokeGeometryTest, MoveToCapsThePieceAndCarriesTheLengthOn)
{
    Rig<Varying2D> rig(2, Quill::CapSquare);
    strokev2::VaryingGenerator_WidthLength generator;
    rig.context.generator = &generator;
    rig.context.width = 2;
    rig.context.lineTo(0, 0);
    rig.context.lineTo(10, 0);
    rig.context.moveTo(20, 0);
    EXPECT_EQ(rig.count(), 6u) << "the first piece gets both caps";
    EXPECT_FLOAT_EQ(rig.context.length, 10);
    rig.context.lineTo(20, 5);
    EXPECT_FLOAT_EQ(rig.context.length, 15);
    EXPECT_EQ(rig.raster.triangles.back().v[2], (Varying2D {{15, -1}}));
    rig.context.finish();
    EXPECT_EQ(rig.count(), 8u) << "caps are drawn once until the context is finished";
    EXPECT_FLOAT_EQ(rig.context.length, 0);
    EXPECT_FLOAT_EQ(rig.context.width, 2) << "a reset keeps the width";
}

TEST(StrokeGeometryTest, NonFinitePointsReachNoRasterizer)
{
    Rig<VaryingNoop> rig(Quill::JoinRound, Quill::CapRound);
    rig.context.width = 4;
    rig.context.lineTo(0, 0);
    rig.context.lineTo(std::numeric_limits<float>::quiet_NaN(), 5);
    rig.context.lineTo(std::numeric_limits<float>::infinity(), 5);
    rig.context.finish();
    EXPECT_EQ(rig.count(), 0u);
}

// What a stroke through a clip region writes: exactly what it writes without a clip, where
// the region is, and each pixel as often.
TEST(StrokeClipTest, ContextWritesTheUnclippedPixelsInsideEachRectangleOfItsRegion)
{
    using stroketest::CountingFill;
    using stroketest::Pixel;
    auto draw = [](const QRect &rect, const QRegion &region) {
        std::map<Pixel, int> hits;
        strokev2::Rasterizer<CountingFill> raster;
        raster.fill.hits = &hits;
        StrokeContext<VaryingNoop> context;
        context.rasterizer = &raster;
        context.setClip(rect, region);
        context.joinStyle = Quill::JoinRound;
        context.capStyle = Quill::CapRound;
        context.width = 10;
        for (const Vertex &p : {Vertex {-5, 10}, Vertex {70, 10}, Vertex {30, 31.5f}})
            context.lineTo(p.x, p.y);
        context.finish();
        return hits;
    };
    const QRegion region = QRegion(0, 0, 20, 20) + QRegion(40, 0, 20, 30);
    const std::map<Pixel, int> whole = draw(QRect(-100, -100, 300, 300), {});
    const std::map<Pixel, int> clipped = draw(region.boundingRect(), region);
    std::map<Pixel, int> expected;
    for (const auto &[p, n] : whole) {
        if (region.contains(QPoint(p.first, p.second)))
            expected[p] = n;
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(clipped, expected);
}

// The round join's turn as the join measured it before the small-turn test: two atan2f and
// their difference, wrapped into [-pi, pi].
float referenceTurn(Vertex from, Vertex to, Vertex c)
{
    const float theta0 = std::atan2(from.y - c.y, from.x - c.x);
    float theta = std::atan2(to.y - c.y, to.x - c.x) - theta0;
    if (theta < -M_PI)
        theta += 6.2831855f;
    else if (theta > M_PI)
        theta -= 6.2831855f;
    return theta;
}

// A fan of two steps turns its corner about the point by half the turn, the way the turn goes,
// to the middle corner: for a stroke that goes straight back that is beyond the point, where
// the turn's tip is round, not behind it inside the segments.
TEST(StrokeJoinTest, TwoStepFanTurnsHalfWayTheWayOfTheTurn)
{
    struct Row
    {
        const char *name;
        Vertex third;
        // Half the turn from the old outer corner, in degrees.
        double half;
    };
    const std::vector<Row> rows = {
        {"121 degrees", {48.496f, 85.717f}, 60.5},
        {"-121 degrees", {48.496f, -85.717f}, -60.5},
        {"straight back", {0, 0}, 90},
        {"straight back past the start", {-50, 0}, 90},
    };
    const Vertex c {100, 0};
    const float h = 1.5f;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Rig<VaryingNoop> rig(Quill::JoinRound);
        rig.context.width = 2 * h;
        rig.context.lineTo(0, 0);
        rig.context.lineTo(c.x, c.y);
        rig.context.lineTo(row.third.x, row.third.y);
        ASSERT_EQ(rig.count(), 8u);
        // The first step's quad runs from the old outer corner (100, -h) to the middle one.
        const Vertex middle = rig.raster.triangles[2].t.v[1];
        const double half = row.half * M_PI / 180.0;
        EXPECT_NEAR(middle.x, c.x + h * std::sin(half), 1e-3);
        EXPECT_NEAR(middle.y, c.y - h * std::cos(half), 1e-3);
    }
}

// A join drawn as a bevel by the small-turn test must be one the atan2f would have drawn as a
// bevel; the bevel's triangles are the same either way, so the joins are the same.
TEST(StrokeJoinTest, SmallTurnTestAgreesWithTheAtan2Reference)
{
    constexpr double kThreshold = 0.3141592653589793;
    std::mt19937 rng(40);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> angle(-3.1415927f, 3.1415927f);
    const float scales[] = {1e-30f, 1e-3f, 1.0f, 1e3f, 1e6f, 1e30f};
    int clearlySmall = 0;
    int nearThreshold = 0;
    for (int n = 0; n < 400000; ++n) {
        const float where = scales[rng() % 6] * (unit(rng) - 0.5f);
        const Vertex c {where, scales[rng() % 6] * (unit(rng) - 0.5f)};
        const float r = scales[rng() % 6] * (0.5f + unit(rng));
        const float from = angle(rng);
        // Turns of every size, and many within a hair of the threshold on either side.
        float turn = angle(rng);
        if (n % 2 == 0) {
            const float hair = std::ldexp(unit(rng) - 0.5f, -static_cast<int>(rng() % 24));
            turn = (rng() % 2 ? 1.0f : -1.0f) * (0.31415927f + hair);
        }
        // The corners as a stroke context makes them: the point plus the half width times
        // the unit normal.
        const Vertex a {c.x + r * std::cos(from), c.y + r * std::sin(from)};
        const Vertex b {c.x + r * std::cos(from + turn), c.y + r * std::sin(from + turn)};
        const float reference = referenceTurn(a, b, c);
        if (std::fabs(std::fabs(reference) - kThreshold) < 1e-3)
            ++nearThreshold;
        if (!Quill::detail::isClearlySmallTurn(a, b, c))
            continue;
        ++clearlySmall;
        ASSERT_LT(std::fabs(reference), kThreshold)
            << "case " << n << ": c " << c.x << ", " << c.y << ", from " << a.x << ", " << a.y
            << " to " << b.x << ", " << b.y;
    }
    // The test decides most small turns, and the seeds reach the threshold's neighbourhood.
    EXPECT_GT(clearlySmall, 20000);
    EXPECT_GT(nearThreshold, 20000);
}

// FNV-1a over the words of a picture: what the rasterizer's fill was handed, in order.
struct PictureDigest
{
    std::uint64_t value = 14695981039346656037ull;
    void add(std::uint32_t word)
    {
        for (int i = 0; i < 4; ++i) {
            value ^= (word >> (8 * i)) & 0xffu;
            value *= 1099511628211ull;
        }
    }
    void add(float f)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        add(bits);
    }
    void addSpan(int x, int y, int count)
    {
        add(static_cast<std::uint32_t>(x));
        add(static_cast<std::uint32_t>(y));
        add(static_cast<std::uint32_t>(count));
    }
};

// The pictures of one join between two segments, without caps, as the joins have always drawn
// them: the runs of the walk without varyings, and the runs with the varyings to the bit of
// the walk that interpolates them. A new way of making the joins must draw these pictures
// again. (When the fans became rotations instead of a sine and cosine a step, every row kept
// its pixels and the varyings of four rows moved by a rounding; when the walk without
// varyings took each pair as one quad, every row's runs changed their order and split, and
// the wide pen's kept all but 15 of its 835,000 pixels, at its fan's edge.) Points are
// literals, not computed here, so that no compiler folds them otherwise.
TEST(StrokeJoinTest, JoinsDrawThePicturesTheyAlwaysDrew)
{
    struct MonoDigest
    {
        using Varying = VaryingNoop;
        PictureDigest *digest = nullptr;
        void fillSpan(int x, int y, int count) { digest->addSpan(x, y, count); }
    };
    struct LerpDigest
    {
        using Varying = Varying2D;
        PictureDigest *digest = nullptr;
        void fillSpan(int x, int y, int count, Varying v, const Varying &dv)
        {
            digest->addSpan(x, y, count);
            for (float f : {v[0], v[1], dv[0], dv[1]})
                digest->add(f);
        }
    };
    struct Row
    {
        const char *name;
        std::uint8_t join;
        float width;
        Vertex points[3];
        std::uint64_t mono;
        std::uint64_t lerp;
    };
    // Turns about the point (600.3, 500.7).
    const std::vector<Row> rows = {
        {"nearly straight",
         Quill::JoinRound,
         6.4000001f,
         {{580.698669f, 496.726624f}, {600.299988f, 500.700012f}, {619.897339f, 504.692993f}},
         0xbc6e1e51eff23675ull,
         0xdd2fe5ba21ca755full},
        {"small turn",
         Quill::JoinRound,
         6.4000001f,
         {{600.883972f, 480.708527f}, {600.299988f, 500.700012f}, {598.71759f, 520.637329f}},
         0x2bfdb84e1da9c01eull,
         0x0eb79660b231f247ull},
        {"just under a tenth of a half turn",
         Quill::JoinRound,
         6.4000001f,
         {{580.698669f, 496.726624f}, {600.299988f, 500.700012f}, {617.714722f, 510.535034f}},
         0x2d814175d291d4ddull,
         0x8604d28bf12209ceull},
        {"just over a tenth of a half turn",
         Quill::JoinRound,
         6.4000001f,
         {{580.698669f, 496.726624f}, {600.299988f, 500.700012f}, {617.712769f, 510.538513f}},
         0x2d814175d291d4ddull,
         0x5b9eca5ccff5b6f2ull},
        {"eighth turn",
         Quill::JoinRound,
         3.0f,
         {{607.362f, 490.998047f}, {600.299988f, 500.700012f}, {588.446106f, 502.566711f}},
         0x6c2e71156ea505eeull,
         0x0965f8a8d87cd8d7ull},
        {"quarter turn the other way",
         Quill::JoinRound,
         3.0f,
         {{591.121887f, 492.969391f}, {600.299988f, 500.700012f}, {608.03064f, 491.521881f}},
         0xc54b6187f553eb61ull,
         0xcd389d63f94df7f0ull},
        {"sharp turn",
         Quill::JoinRound,
         6.4000001f,
         {{616.322876f, 512.669434f}, {600.299988f, 500.700012f}, {620.299988f, 500.700012f}},
         0xd906a5914cf84cc9ull,
         0xf5a4029f170a5076ull},
        {"hairpin",
         Quill::JoinRound,
         6.4000001f,
         {{580.698669f, 496.726624f}, {600.299988f, 500.700012f}, {580.659912f, 496.922821f}},
         0xfd6c339f3c72b9d5ull,
         0x3d7b0b0a721a7c76ull},
        {"hairpin within a hair",
         Quill::JoinRound,
         6.4000001f,
         {{591.228088f, 482.875854f}, {600.299988f, 500.700012f}, {591.229858f, 482.874939f}},
         0x544782ada121c5fdull,
         0x5926f21074c1ce5cull},
        {"corners across the branch cut, left",
         Quill::JoinRound,
         6.4000001f,
         {{599.300415f, 520.674988f}, {600.299988f, 500.700012f}, {612.403748f, 484.77832f}},
         0xa0fb1bd257caf587ull,
         0x6438da65db7984bdull},
        {"corners across the branch cut, right",
         Quill::JoinRound,
         6.4000001f,
         {{601.299561f, 520.674988f}, {600.299988f, 500.700012f}, {588.196289f, 484.77832f}},
         0x9f6c3380b30f04e9ull,
         0x0e706fc5a5c4da9cull},
        {"thin pen, sharp turn",
         Quill::JoinRound,
         1.0f,
         {{595.694702f, 498.752899f}, {600.299988f, 500.700012f}, {596.613037f, 504.077301f}},
         0x88c426766e960643ull,
         0xa44af63e00529210ull},
        {"thinner than a pixel",
         Quill::JoinRound,
         0.600000024f,
         {{604.183838f, 499.743011f}, {600.299988f, 500.700012f}, {598.338928f, 497.213684f}},
         0x1579c5d1b9b7579dull,
         0x735efbaea26f7cfdull},
        {"wide pen, thirty steps",
         Quill::JoinRound,
         1000.0f,
         {{218.165405f, 382.491913f}, {600.299988f, 500.700012f}, {205.30809f, 437.601715f}},
         0x9ffc2b332d429337ull,
         0x2769b2d9587c7fe4ull},
        {"segment shorter than the width",
         Quill::JoinRound,
         6.4000001f,
         {{587.867798f, 485.033447f}, {600.299988f, 500.700012f}, {600.290588f, 500.703339f}},
         0x8ea0c364b4d5e835ull,
         0xfcf7fd08b11ab355ull},
        {"segment of a thousandth",
         Quill::JoinRound,
         6.4000001f,
         {{600.299744f, 500.700958f}, {600.299988f, 500.700012f}, {581.570862f, 507.715668f}},
         0xc6d68b58640ad7ddull,
         0x563d7f60f3d4b764ull},
        {"bevel, quarter turn",
         Quill::JoinBevel,
         6.4000001f,
         {{580.698669f, 496.726624f}, {600.299988f, 500.700012f}, {596.326599f, 520.301331f}},
         0xc8f62490d4361928ull,
         0xc9014137b98be9acull},
        {"bevel, hairpin",
         Quill::JoinBevel,
         6.4000001f,
         {{608.622925f, 482.514038f}, {600.299988f, 500.700012f}, {608.440674f, 482.431732f}},
         0x0fe5f9e55ed33368ull,
         0x11757da469158d9bull},
        {"bevel, tiny segment",
         Quill::JoinBevel,
         6.4000001f,
         {{586.365845f, 515.047119f}, {600.299988f, 500.700012f}, {600.309814f, 500.701996f}},
         0x985a3c32911d91ddull,
         0x4b89656973e77733ull},
    };
    const QRect clip(0, 0, 1400, 1100);
    auto draw
        = [&clip]<class Fill>(const Row &row, Fill,
                              strokev2::IVaryingsGenerator<typename Fill::Varying> *generator) {
              PictureDigest digest;
              strokev2::Rasterizer<Fill> raster;
              raster.fill.digest = &digest;
              StrokeContext<typename Fill::Varying> context;
              context.rasterizer = &raster;
              context.generator = generator;
              context.setClip(clip);
              context.joinStyle = row.join;
              context.width = row.width;
              for (const Vertex &p : row.points)
                  context.lineTo(p.x, p.y);
              context.finish();
              return digest;
          };
    strokev2::VaryingGenerator_WidthLength generator;
    generator.lengthScale = 0.37f;
    for (const Row &row : rows) {
        const PictureDigest mono = draw(row, MonoDigest {}, nullptr);
        const PictureDigest lerp = draw(row, LerpDigest {}, &generator);
        EXPECT_EQ(mono.value, row.mono) << row.name;
        EXPECT_EQ(lerp.value, row.lerp) << row.name;
    }
}

// Strokes that only pass by the clip leave their segments and joins outside it unmade: what
// they write through a small clip is what every triangle of the stroke, made without a clip,
// writes through it.
TEST(StrokeClipTest, SegmentsLeftOutsideSmallClipsWriteNothingThere)
{
    using stroketest::Pixel;
    using PixelValues = std::map<Pixel, std::vector<Varying2D>>;
    struct RecordingPixels
    {
        using Varying = Varying2D;
        PixelValues *values = nullptr;
        void fillSpan(int x, int y, int count, Varying v, const Varying &dv)
        {
            for (int i = 0; i < count; ++i, v += dv)
                (*values)[{x, y}].push_back(v);
        }
    };
    struct Point
    {
        float x, y, width;
    };
    auto feed = [](StrokeContext<Varying2D> &context, const std::vector<Point> &stroke,
                   std::uint8_t join) {
        strokev2::VaryingGenerator_WidthLength generator;
        generator.lengthScale = 0.37f;
        context.generator = &generator;
        context.joinStyle = join;
        context.capStyle = Quill::CapRound;
        for (const Point &p : stroke) {
            context.width = p.width;
            context.lineTo(p.x, p.y);
            context.drawStartCap();
        }
        context.finish();
    };
    std::mt19937 rng(4040);
    std::uniform_real_distribution<float> step(-6.0f, 6.0f);
    std::uniform_real_distribution<float> width(0.2f, 24.0f);
    std::uniform_int_distribution<int> corner(0, 160);
    std::uniform_int_distribution<int> side(1, 60);
    int drawn = 0;
    for (int seed = 0; seed < 60; ++seed) {
        std::vector<Point> stroke;
        float x = 100, y = 100;
        const float w = width(rng);
        for (int i = 0; i < 150; ++i) {
            stroke.push_back({x, y, seed % 3 == 0 ? width(rng) : w});
            x += step(rng);
            y += step(rng);
        }
        const std::uint8_t join = seed % 2 ? Quill::JoinRound : Quill::JoinBevel;
        RecordingRasterizer<Varying2D> everything;
        StrokeContext<Varying2D> unclipped;
        unclipped.rasterizer = &everything;
        unclipped.setClip(QRect(-1000, -1000, 3000, 3000));
        feed(unclipped, stroke, join);
        for (int n = 0; n < 8; ++n) {
            const QRect clip(corner(rng), corner(rng), side(rng), side(rng));
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << ", clip " << clip.x() << ", " << clip.y() << " "
                         << clip.width() << " x " << clip.height());
            PixelValues expected;
            strokev2::Rasterizer<RecordingPixels> replay;
            replay.fill.values = &expected;
            const Quill::Scissor scissor = Quill::Scissor::ofTarget(
                clip.x(), clip.y(), clip.x() + clip.width(), clip.y() + clip.height(), 0, 0);
            for (const auto &t : everything.triangles)
                replay.drawTriangle(t.t, t.v[0], t.v[1], t.v[2], scissor);
            PixelValues clipped;
            strokev2::Rasterizer<RecordingPixels> raster;
            raster.fill.values = &clipped;
            StrokeContext<Varying2D> context;
            context.rasterizer = &raster;
            context.setClip(clip);
            feed(context, stroke, join);
            EXPECT_EQ(clipped, expected);
            drawn += clipped.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(drawn, 100) << "most clips meet the strokes";
}

// The context hands the rasterizer the triangles of a segment, join or cap step as a pair:
// the pixels come out as the pairs give them one after the other, in the same order, whatever
// the clip.
TEST(StrokeClipTest, SolidStrokesGiveTheSpansOfTheirPairsInTurn)
{
    using Spans = std::vector<std::tuple<int, int, int>>;
    struct SpanFill
    {
        using Varying = VaryingNoop;
        Spans *spans = nullptr;
        void fillSpan(int x, int y, int count) { spans->emplace_back(x, y, count); }
    };
    std::mt19937 rng(4041);
    std::uniform_real_distribution<float> step(-6.0f, 6.0f);
    std::uniform_real_distribution<float> width(0.2f, 16.0f);
    std::uniform_int_distribution<int> corner(0, 110);
    std::uniform_int_distribution<int> side(10, 140);
    std::uniform_int_distribution<int> shift(-300, 300);
    int drawn = 0;
    for (int seed = 0; seed < 60; ++seed) {
        const std::uint8_t join = seed % 3 == 0 ? Quill::JoinBevel : Quill::JoinRound;
        const std::uint8_t cap = static_cast<std::uint8_t>(seed % 3);
        const QRect clip(corner(rng), corner(rng), side(rng), side(rng));
        const QPoint offset(shift(rng), shift(rng));
        auto feed = [&](StrokeContext<VaryingNoop> &context, std::mt19937 strokeRng) {
            context.joinStyle = join;
            context.capStyle = cap;
            context.setClip(clip, {}, offset);
            float x = 70, y = 70;
            const float w = width(strokeRng);
            for (int i = 0; i < 120; ++i) {
                context.width = seed % 2 ? width(strokeRng) : w;
                context.lineTo(x - static_cast<float>(offset.x()),
                               y - static_cast<float>(offset.y()));
                context.drawStartCap();
                x += step(strokeRng);
                y += step(strokeRng);
            }
            context.finish();
        };
        const std::mt19937 strokeRng(static_cast<unsigned>(seed));
        RecordingRasterizer<VaryingNoop> recorder;
        StrokeContext<VaryingNoop> recording;
        recording.rasterizer = &recorder;
        feed(recording, strokeRng);

        // The recorder is handed each pair as its two triangles, one after the other.
        Spans inTurn;
        strokev2::Rasterizer<SpanFill> replay;
        replay.fill.spans = &inTurn;
        ASSERT_EQ(recorder.triangles.size() % 2, 0u);
        for (std::size_t i = 0; i < recorder.triangles.size(); i += 2) {
            const Triangle &first = recorder.triangles[i].t;
            const Triangle &second = recorder.triangles[i + 1].t;
            ASSERT_TRUE(second.v[0] == first.v[2] && second.v[1] == first.v[1]);
            const VaryingNoop none[4] = {};
            replay.drawPair({{first.v[0], first.v[1], first.v[2], second.v[2]}}, none,
                            recorder.triangles[i].scissor);
        }

        Spans drawnSpans;
        strokev2::Rasterizer<SpanFill> raster;
        raster.fill.spans = &drawnSpans;
        StrokeContext<VaryingNoop> context;
        context.rasterizer = &raster;
        feed(context, strokeRng);
        EXPECT_EQ(drawnSpans, inTurn) << "seed " << seed;
        drawn += drawnSpans.empty() ? 0 : 1;
    }
    EXPECT_GT(drawn, 30) << "most clips meet the strokes";
}

class CountingPipeline final : public strokev2::Pipeline<VaryingNoop>
{
public:
    using Pipeline::Pipeline;
    int flushes = 0;
    void flush() override
    {
        ++flushes;
        Pipeline::flush();
    }
};

TEST(PipelineTest, PointsGrowTheStrokeAndTheEndFlushes)
{
    Rig<VaryingNoop> rig(Quill::JoinRound, Quill::CapSquare);
    CountingPipeline pipeline(&rig.context);
    pipeline.addPoint(10, 10, 4, {});
    EXPECT_EQ(rig.count(), 0u);
    EXPECT_FLOAT_EQ(rig.context.width, 4);
    pipeline.addPoint(30, 10, 6, {});
    EXPECT_EQ(rig.count(), 4u) << "the start cap comes with the first segment";
    EXPECT_TRUE(rig.context.startCapDrawn());
    pipeline.endStroke();
    EXPECT_EQ(pipeline.flushes, 1);
    EXPECT_EQ(rig.count(), 6u);
    EXPECT_EQ(rig.context.state(), StrokeContext<VaryingNoop>::Empty);
}

} // namespace

// Counts like CountingFill, and lets the context gather a stroke into one outline.
struct UnionFill : stroketest::CountingFill
{
    static constexpr bool kFillsUnion = true;
};

// A stroke gathered into one outline fills the pixels its segments, joins and caps fill when
// drawn one by one, each of them once: the joins' pixels are not drawn again over the
// segments', nor the caps' over the ends. Scribbles of steps shorter than the pen is wide
// turn hard at every point, and their joins reach past the segments; widths that change along a
// stroke, a stroke closed on its first point, pieces begun by moveTo, clips that leave segments out
// and a region of two rectangles each go their own ways through the outline's edges.
TEST(StrokeOutlineTest, OutlinedStrokesFillTheirPiecesPixelsOnce)
{
    struct Row
    {
        const char *name;
        std::uint8_t join;
        std::uint8_t cap;
        float width;
        bool varyWidth;
        float step;
        int points;
        QRect clip;
        QRegion region;
        bool closed;
        bool pieces;
    };
    const QRect wide(-1000, -1000, 3000, 3000);
    const QRegion two = QRegion(60, 60, 30, 40) + QRegion(110, 70, 25, 50);
    // clang-format off
    const std::vector<Row> rows = {
        {"thin round scribble",      Quill::JoinRound, Quill::CapRound,  3, false,  3,  200, wide, {}, false, false},
        {"bevels, square caps",      Quill::JoinBevel, Quill::CapSquare, 5, false,  4,  150, wide, {}, false, false},
        {"no joins, no caps",        7,                Quill::CapNone,   4, false,  5,  150, wide, {}, false, false},
        // Steps far shorter than the pen is wide: the joins' quads reach past the segments.
        {"wide bevels, short steps", Quill::JoinBevel, Quill::CapRound, 20, false,  1, 1000, wide, {}, false, false},
        {"wide fans, short steps",   Quill::JoinRound, Quill::CapRound, 20, false,  1, 1000, wide, {}, false, false},
        {"wide fans",                Quill::JoinRound, Quill::CapRound, 40, false, 12,   80, wide, {}, false, false},
        {"changing width",           Quill::JoinRound, Quill::CapRound,  8, true,   4,  150, wide, {}, false, false},
        {"bevels, changing width",   Quill::JoinBevel, Quill::CapNone,   8, true,   4,  150, wide, {}, false, false},
        {"closed",                   Quill::JoinRound, Quill::CapRound,  6, false,  4,   60, wide, {}, true,  false},
        {"pieces",                   Quill::JoinRound, Quill::CapRound,  5, false,  4,  150, wide, {}, false, true},
        {"small clip",               Quill::JoinRound, Quill::CapRound,  6, false,  5,  200, QRect(90, 85, 23, 31), {}, false, false},
        {"region",                   Quill::JoinBevel, Quill::CapSquare, 6, true,   5,  200, two.boundingRect(), two, false, true},
    };
    // clang-format on
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto draw = [&](bool outlines) {
            std::map<stroketest::Pixel, int> hits;
            strokev2::Rasterizer<UnionFill> raster;
            raster.fill.hits = &hits;
            StrokeContext<VaryingNoop> context;
            context.rasterizer = &raster;
            context.setClip(row.clip, row.region);
            context.joinStyle = row.join;
            context.capStyle = row.cap;
            context.outlines = outlines;
            std::mt19937 rng(96);
            std::uniform_real_distribution<float> step(-row.step, row.step);
            std::uniform_real_distribution<float> width(0.5f * row.width, 1.5f * row.width);
            float x = 100, y = 100;
            for (int i = 0; i < row.points; ++i) {
                context.width = row.varyWidth ? width(rng) : row.width;
                if (row.pieces && i % 37 == 36)
                    context.moveTo(x, y);
                else
                    context.lineTo(x, y);
                context.drawStartCap();
                x += step(rng);
                y += step(rng);
            }
            if (row.closed)
                context.lineTo(100, 100);
            context.finish();
            return hits;
        };
        const std::map<stroketest::Pixel, int> pieces = draw(false);
        const std::map<stroketest::Pixel, int> outlined = draw(true);
        ASSERT_FALSE(pieces.empty());
        std::set<stroketest::Pixel> missing, extra;
        const std::set<stroketest::Pixel> want = stroketest::pixelsOf(pieces);
        const std::set<stroketest::Pixel> got = stroketest::pixelsOf(outlined);
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(),
                            std::inserter(missing, missing.end()));
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(),
                            std::inserter(extra, extra.end()));
        int twice = 0;
        for (const auto &[p, n] : outlined)
            twice += n > 1 ? 1 : 0;
        EXPECT_EQ(twice, 0);
        EXPECT_TRUE(extra.empty()) << extra.size() << " of " << got.size();
        EXPECT_TRUE(missing.empty()) << missing.size() << " of " << want.size();
    }
}
