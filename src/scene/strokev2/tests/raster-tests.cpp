/*
 * Draws triangles through strokev2::Rasterizer and checks which pixels they cover and which
 * varyings reach the fill. The fill's varying type picks the traversal: fills without varyings
 * exercise the mono one, RecordingFill<Varying2D> the interpolating one. Small helpers turn a
 * triangle into its list of spans, which the tests hold against hand-worked rows, a tiling count,
 * a double-precision centre test and affine functions. Random triangles come from fixed seeds, and
 * failure messages name the seed.
 */
#include "test-images.h"

#include "strokev2/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Quill::Triangle;
using Quill::Varying2D;
using stroketest::CountingFill;
using stroketest::Pixel;
using stroketest::RecordingFill;
using stroketest::Span;

using SpanTriple = std::tuple<int, int, int>;

// With VaryingNoop as its varying type the fill receives bare spans: first column, row and number
// of pixels.
struct MonoSpanFill
{
    using Varying = Quill::VaryingNoop;
    // Not owned; must point at a live vector before the first draw, because fillSpan appends
    // through it.
    std::vector<SpanTriple> *spans = nullptr;

    void fillSpan(int x, int y, int count) { spans->emplace_back(x, y, count); }
};

// Spans come back in drawing order, so comparing whole vectors checks the order of the rows as
// well as their extent.
std::vector<SpanTriple> monoSpans(const Triangle &t)
{
    std::vector<SpanTriple> spans;
    strokev2::Rasterizer<MonoSpanFill> raster;
    raster.fill.spans = &spans;
    raster.drawTriangle(t, {}, {}, {});
    return spans;
}

// The varyings default to zero for callers that look at coverage alone.
std::vector<Span<Varying2D>> lerpSpans(const Triangle &t, Varying2D va = {}, Varying2D vb = {},
                                       Varying2D vc = {})
{
    std::vector<Span<Varying2D>> spans;
    strokev2::Rasterizer<RecordingFill<Varying2D>> raster;
    raster.fill.spans = &spans;
    raster.drawTriangle(t, va, vb, vc);
    return spans;
}

// Drops the varyings, so that interpolated spans compare with expected rows written in the same
// form as the mono ones.
std::vector<SpanTriple> triples(const std::vector<Span<Varying2D>> &spans)
{
    std::vector<SpanTriple> out;
    for (const auto &s : spans)
        out.emplace_back(s.x, s.y, s.count);
    return out;
}

TEST(RasterTriangleTest, HandPickedTrianglesGiveTheirRows)
{
    // Two expected lists, because the traversals differ when a flat side falls on a row centre:
    // mono draws the row of a flat top at y = 2.5 and leaves out that of a flat bottom at 6.5,
    // lerp does the reverse.
    struct Row
    {
        const char *name;
        Triangle t;
        std::vector<SpanTriple> mono;
        std::vector<SpanTriple> lerp;
    };
    // At the centre of row j the slanted edge lies at x = 3.5 - j. In row 0 that is exactly the
    // centre of column 3, and a centre on the right edge counts, hence four pixels and not three.
    const std::vector<SpanTriple> staircase = {{0, 0, 4}, {0, 1, 3}, {0, 2, 2}, {0, 3, 1}};
    // Column 0 is drawn when x = 0.5 lies within the sliver: the one from 0.4 to 0.6 narrows
    // towards 0.5 and keeps it in all four rows, while the one from 0.6 to 0.9 contains no centre
    // at all.
    const std::vector<SpanTriple> column0 = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}};
    const std::vector<Row> rows = {
        {"right triangle", {{{0, 0}, {4, 0}, {0, 4}}}, staircase, staircase},
        {"vertex order does not matter", {{{0, 4}, {0, 0}, {4, 0}}}, staircase, staircase},
        {"all on one row line", {{{0, 3}, {5, 3}, {9, 3}}}, {}, {}},
        {"flat top on a row centre",
         {{{1, 2.5f}, {7, 2.5f}, {4, 6}}},
         {{1, 2, 6}, {2, 3, 4}, {3, 4, 2}},
         {{2, 3, 4}, {3, 4, 2}}},
        {"flat bottom on a row centre",
         {{{4, 1}, {1, 6.5f}, {7, 6.5f}}},
         {{3, 2, 2}, {3, 3, 2}, {2, 4, 4}, {2, 5, 4}},
         {{3, 2, 2}, {3, 3, 2}, {2, 4, 4}, {2, 5, 4}, {1, 6, 6}}},
        {"sliver between centres", {{{0.6f, 0}, {0.9f, 0}, {0.75f, 4}}}, {}, {}},
        {"sliver over centres", {{{0.4f, 0.2f}, {0.6f, 0.2f}, {0.5f, 3.9f}}}, column0, column0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(monoSpans(row.t), row.mono);
        EXPECT_EQ(triples(lerpSpans(row.t)), row.lerp);
    }
}

// Two triangles sharing the image's diagonal cover every pixel exactly once, up to the
// last column and row, in both traversals.
TEST(RasterTriangleTest, HalvesOfTheImageTileItExactlyOnce)
{
    // The shared diagonal runs through the centres of pixels (i, i). It is the right edge of the
    // lower half, which takes them, and the left edge of the upper half, which must leave them.
    const Triangle upper {{{0, 0}, {8, 0}, {8, 8}}};
    const Triangle lower {{{0, 0}, {8, 8}, {0, 8}}};

    // Both halves count into one map, so a pixel drawn by each would show up with 2.
    std::map<Pixel, int> mono;
    strokev2::Rasterizer<CountingFill> raster;
    raster.fill.hits = &mono;
    raster.drawTriangle(upper, {}, {}, {});
    raster.drawTriangle(lower, {}, {}, {});

    std::map<Pixel, int> lerp;
    for (const Triangle &t : {upper, lower}) {
        for (const auto &s : lerpSpans(t)) {
            for (int i = 0; i < s.count; ++i)
                ++lerp[{s.x + i, s.y}];
        }
    }
    for (const auto *hits : {&mono, &lerp}) {
        // 64 distinct pixels, all within 8 by 8 and each hit once, rule out gaps, spills and
        // overlaps together.
        ASSERT_EQ(hits->size(), 64u);
        for (const auto &[p, n] : *hits) {
            EXPECT_TRUE(p.first >= 0 && p.first < 8 && p.second >= 0 && p.second < 8);
            EXPECT_EQ(n, 1) << p.first << ", " << p.second;
        }
    }
}

// The pixels whose centre lies in the triangle, computed directly per row in double
// precision. Centres within `eps` of an edge or of a vertex row are left undecided: there
// the two traversals' own rules and the float walk decide.
struct ReferenceCoverage
{
    std::set<Pixel> inside;
    // Pixels that a traversal may draw or leave out without failing.
    std::set<Pixel> undecided;
    // Rows whose run ends left of the first pixel centre: LerpRaster truncates the negative
    // last column towards zero and takes column 0 there.
    std::set<Pixel> lerpColumnZero;
};

ReferenceCoverage referenceCoverage(const Triangle &t, double eps)
{
    ReferenceCoverage ref;
    double ys[3], xs[3];
    for (int i = 0; i < 3; ++i) {
        xs[i] = t.v[i].x;
        ys[i] = t.v[i].y;
    }
    const double ymin = std::min({ys[0], ys[1], ys[2]});
    const double ymax = std::max({ys[0], ys[1], ys[2]});
    // Rows are visited by their centre; for a triangle from y = 1.2 to 3.4, rows 1 and 2 (centres
    // 1.5 and 2.5) remain and row 3 (3.5) is skipped.
    for (int j = static_cast<int>(std::floor(ymin)); j <= static_cast<int>(ymax); ++j) {
        const double yc = j + 0.5;
        if (yc < ymin - eps || yc > ymax + eps)
            continue;
        bool rowUndecided = false;
        for (double y : ys)
            rowUndecided = rowUndecided || std::fabs(yc - y) < eps;
        // Starts as an inverted interval, so a row that no edge crosses still has xa > xb and is
        // passed over below.
        double xa = 1e30, xb = -1e30;
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            // A horizontal edge would divide by zero; its end points are reached through the other
            // two edges.
            if (ys[e] == ys[f])
                continue;
            const double lo = std::min(ys[e], ys[f]), hi = std::max(ys[e], ys[f]);
            if (yc < lo || yc > hi)
                continue;
            const double x = xs[e] + (yc - ys[e]) * (xs[f] - xs[e]) / (ys[f] - ys[e]);
            xa = std::min(xa, x);
            xb = std::max(xb, x);
        }
        if (xa > xb)
            continue;
        if (xb < 0.5 + eps)
            ref.lerpColumnZero.insert({0, j});
        // One column beyond the run on either side is examined too, so that a centre just outside
        // an edge is still recorded as undecided.
        for (int i = static_cast<int>(std::floor(xa)) - 1; i <= static_cast<int>(xb) + 1; ++i) {
            const double c = i + 0.5;
            if (rowUndecided || std::fabs(c - xa) < eps || std::fabs(c - xb) < eps)
                ref.undecided.insert({i, j});
            else if (xa < c && c <= xb)
                ref.inside.insert({i, j});
        }
    }
    return ref;
}

TEST(RasterTriangleTest, BothTraversalsMatchAPlainCentreTestOnRandomTriangles)
{
    // Rerunning a reported seed up to the reported triangle number repeats the failing case.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coord(0.0f, 64.0f);
        for (int n = 0; n < 50; ++n) {
            const Triangle t {
                {{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}}};
            const ReferenceCoverage ref = referenceCoverage(t, 1e-3);

            std::map<Pixel, int> monoHits;
            strokev2::Rasterizer<CountingFill> raster;
            raster.fill.hits = &monoHits;
            raster.drawTriangle(t, {}, {}, {});
            std::set<Pixel> lerp;
            for (const auto &s : lerpSpans(t)) {
                for (int i = 0; i < s.count; ++i)
                    lerp.insert({s.x + i, s.y});
            }
            for (const auto &[name, drawn] :
                 {std::pair {"mono", stroketest::pixelsOf(monoHits)}, std::pair {"lerp", lerp}}) {
                const bool isLerp = std::string(name) == "lerp";
                // Checked in both directions: nothing drawn outside the allowed sets here, and no
                // clearly inside pixel missed below. Only lerp gets the column 0 allowance.
                for (const Pixel &p : drawn) {
                    ASSERT_TRUE(ref.inside.count(p) || ref.undecided.count(p)
                                || (isLerp && ref.lerpColumnZero.count(p)))
                        << name << " drew (" << p.first << ", " << p.second << ") outside, seed "
                        << seed << " triangle " << n;
                }
                for (const Pixel &p : ref.inside) {
                    ASSERT_TRUE(drawn.count(p))
                        << name << " missed (" << p.first << ", " << p.second << "), seed " << seed
                        << " triangle " << n;
                }
            }
        }
    }
}

TEST(RasterVaryingTest, ConstantAndLinearVaryings)
{
    const Triangle t {{{0, 0}, {4, 0}, {0, 4}}};
    for (const auto &s : lerpSpans(t, {{7, -2}}, {{7, -2}}, {{7, -2}})) {
        EXPECT_EQ(s.v, (Varying2D {{7, -2}}));
        EXPECT_EQ(s.dv, (Varying2D {}));
    }
    // The first varying equals x: every row starts at the centre of column 0.
    const auto spans = lerpSpans(t, {{0, 0}}, {{4, 0}}, {{0, 0}});
    // Without this an empty result would pass, as the loop below would check nothing.
    ASSERT_EQ(spans.size(), 4u);
    for (const auto &s : spans) {
        EXPECT_FLOAT_EQ(s.v[0], 0.5f);
        EXPECT_FLOAT_EQ(s.dv[0], 1.0f);
    }
}

// An affine varying reaches each pixel as its value at the pixel centre, in both parts of
// the triangle, up to float rounding.
TEST(RasterVaryingTest, AffineVaryingsArriveAtPixelCentres)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coord(0.0f, 48.0f);
        std::uniform_real_distribution<float> coefficient(-2.0f, 2.0f);
        for (int n = 0; n < 20; ++n) {
            const Triangle t {
                {{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}}};
            const float a = coefficient(rng), b = coefficient(rng), c = coefficient(rng);
            // Interpolating the three corner values of an affine function gives the function
            // itself, so f can be evaluated directly at any pixel as the expected value.
            auto f = [&](float x, float y) { return a + b * x + c * y; };
            Varying2D v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = {{f(t.v[i].x, t.v[i].y), -f(t.v[i].x, t.v[i].y)}};
            for (const auto &s : lerpSpans(t, v[0], v[1], v[2])) {
                // Steps by dv across the span, so errors in the start value and in the step both
                // show; a span at x = 10, y = 3 must begin with f(10.5, 3.5).
                Varying2D at = s.v;
                for (int i = 0; i < s.count; ++i, at += s.dv) {
                    const float expected = f(s.x + i + 0.5f, s.y + 0.5f);
                    // Values reach at most 2 + 2 * 48 + 2 * 48 = 194 in size, where neighbouring
                    // floats are about 1.5e-5 apart, so the tolerance leaves room for accumulated
                    // rounding only.
                    ASSERT_NEAR(at[0], expected, 2e-3f) << "seed " << seed << " triangle " << n
                                                        << " pixel " << s.x + i << ", " << s.y;
                    ASSERT_NEAR(at[1], -expected, 2e-3f) << "seed " << seed;
                }
            }
        }
    }
}

} // namespace
