#include "plain-lerp-raster.h"
#include "test-images.h"

#include "strokev2/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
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

struct MonoSpanFill
{
    using Varying = Quill::VaryingNoop;
    std::vector<SpanTriple> *spans = nullptr;

    void fillSpan(int x, int y, int count) { spans->emplace_back(x, y, count); }
};

std::vector<SpanTriple> monoSpans(const Triangle &t)
{
    std::vector<SpanTriple> spans;
    strokev2::Rasterizer<MonoSpanFill> raster;
    raster.fill.spans = &spans;
    raster.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);
    return spans;
}

std::vector<Span<Varying2D>> lerpSpans(const Triangle &t, Varying2D va = {}, Varying2D vb = {},
                                       Varying2D vc = {})
{
    std::vector<Span<Varying2D>> spans;
    strokev2::Rasterizer<RecordingFill<Varying2D>> raster;
    raster.fill.spans = &spans;
    raster.drawTriangle(t, va, vb, vc, stroketest::kNoScissor);
    return spans;
}

std::vector<SpanTriple> triples(const std::vector<Span<Varying2D>> &spans)
{
    std::vector<SpanTriple> out;
    for (const auto &s : spans)
        out.emplace_back(s.x, s.y, s.count);
    return out;
}

TEST(RasterTriangleTest, HandPickedTrianglesGiveTheirRows)
{
    struct Row
    {
        const char *name;
        Triangle t;
        std::vector<SpanTriple> mono;
        std::vector<SpanTriple> lerp;
    };
    const std::vector<SpanTriple> staircase = {{0, 0, 4}, {0, 1, 3}, {0, 2, 2}, {0, 3, 1}};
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
        // Left of the first centres: column 0, which in a tile is the column after a border.
        {"sliver before the first centres", {{{0.1f, 0}, {0.3f, 0}, {0.2f, 4}}}, {}, {}},
        {"the same sliver a tile further", {{{256.1f, 0}, {256.3f, 0}, {256.2f, 4}}}, {}, {}},
        {"sliver before the centres left of page pixel 0",
         {{{-0.9f, 0}, {-0.7f, 0}, {-0.8f, 4}}},
         {},
         {}},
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
    const Triangle upper {{{0, 0}, {8, 0}, {8, 8}}};
    const Triangle lower {{{0, 0}, {8, 8}, {0, 8}}};

    std::map<Pixel, int> mono;
    strokev2::Rasterizer<CountingFill> raster;
    raster.fill.hits = &mono;
    raster.drawTriangle(upper, {}, {}, {}, stroketest::kNoScissor);
    raster.drawTriangle(lower, {}, {}, {}, stroketest::kNoScissor);

    std::map<Pixel, int> lerp;
    for (const Triangle &t : {upper, lower}) {
        for (const auto &s : lerpSpans(t)) {
            for (int i = 0; i < s.count; ++i)
                ++lerp[{s.x + i, s.y}];
        }
    }
    for (const auto *hits : {&mono, &lerp}) {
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
    std::set<Pixel> undecided;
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
    for (int j = static_cast<int>(std::floor(ymin)); j <= static_cast<int>(ymax); ++j) {
        const double yc = j + 0.5;
        if (yc < ymin - eps || yc > ymax + eps)
            continue;
        bool rowUndecided = false;
        for (double y : ys)
            rowUndecided = rowUndecided || std::fabs(yc - y) < eps;
        double xa = 1e30, xb = -1e30;
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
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
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        // Page pixels lie on both sides of 0.
        std::uniform_real_distribution<float> coord(-32.0f, 64.0f);
        for (int n = 0; n < 50; ++n) {
            const Triangle t {
                {{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}}};
            const ReferenceCoverage ref = referenceCoverage(t, 1e-3);

            std::map<Pixel, int> monoHits;
            strokev2::Rasterizer<CountingFill> raster;
            raster.fill.hits = &monoHits;
            raster.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);
            std::set<Pixel> lerp;
            for (const auto &s : lerpSpans(t)) {
                for (int i = 0; i < s.count; ++i)
                    lerp.insert({s.x + i, s.y});
            }
            for (const auto &[name, drawn] :
                 {std::pair {"mono", stroketest::pixelsOf(monoHits)}, std::pair {"lerp", lerp}}) {
                for (const Pixel &p : drawn) {
                    ASSERT_TRUE(ref.inside.count(p) || ref.undecided.count(p))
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

// Every pixel with the varyings the fill sees there, in page pixels.
struct PixelValues
{
    std::map<Pixel, Varying2D> lerp;
    std::map<Pixel, int> mono;
};

void recordScissored(const Triangle &t, const Varying2D (&v)[3], const Quill::Scissor &scissor,
                     PixelValues &out)
{
    std::vector<Span<Varying2D>> spans;
    strokev2::Rasterizer<RecordingFill<Varying2D>> lerp;
    lerp.fill.spans = &spans;
    lerp.drawTriangle(t, v[0], v[1], v[2], scissor);
    for (const auto &s : spans) {
        Varying2D at = s.v;
        for (int i = 0; i < s.count; ++i, at += s.dv) {
            const Pixel page {s.x + i - scissor.offsetX, s.y - scissor.offsetY};
            ASSERT_EQ(out.lerp.count(page), 0u) << "a pixel drawn by two tiles";
            out.lerp[page] = at;
        }
    }
    std::map<Pixel, int> hits;
    strokev2::Rasterizer<CountingFill> mono;
    mono.fill.hits = &hits;
    mono.drawTriangle(t, {}, {}, {}, scissor);
    for (const auto &[p, n] : hits)
        out.mono[{p.first - scissor.offsetX, p.second - scissor.offsetY}] += n;
}

// Drawn through a grid of tiles, a triangle in page pixels gives each pixel what it gives
// it drawn whole, to the bit, wherever the grid's origin lies and however far the triangle
// reaches beyond a tile: long ones cross the anchors of the walks.
TEST(RasterScissorTest, TilesOfAnyOriginGiveThePixelsAndValuesOfTheWholeTriangle)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> place(-2500.0f, 2500.0f);
        std::uniform_real_distribution<float> near(-40.0f, 40.0f);
        std::uniform_real_distribution<float> value(-50.0f, 50.0f);
        std::uniform_int_distribution<int> tileSize(20, 300);
        std::uniform_int_distribution<int> shift(-1000, 1000);
        for (int n = 0; n < 12; ++n) {
            const float x = place(rng), y = place(rng);
            Triangle t {{{x, y}, {x + near(rng), y + near(rng)}, {x + near(rng), y + near(rng)}}};
            if (n % 4 == 0) {
                // A long sliver, as a stroke segment seen close up.
                t.v[1] = {x + 2400.0f + near(rng), y + 1300.0f + near(rng)};
                t.v[2] = {t.v[1].x + 3.0f, t.v[1].y - 2.0f};
            }
            const Varying2D v[3] = {
                {{value(rng), value(rng)}}, {{value(rng), value(rng)}}, {{value(rng), value(rng)}}};
            PixelValues whole;
            recordScissored(t, v, stroketest::kNoScissor, whole);

            const int size = tileSize(rng);
            const int originX = shift(rng), originY = shift(rng);
            float minX = t.v[0].x, maxX = minX, minY = t.v[0].y, maxY = minY;
            for (const Quill::Vertex &p : t.v) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            auto cell = [size](float c, int origin) {
                return static_cast<int>(std::floor((c - static_cast<float>(origin)) / size));
            };
            PixelValues tiled;
            for (int ty = cell(minY, originY) - 1; ty <= cell(maxY, originY) + 1; ++ty) {
                for (int tx = cell(minX, originX) - 1; tx <= cell(maxX, originX) + 1; ++tx) {
                    // The tile's own pixels are 0 to size - 1; page pixel (0, 0) lies at the
                    // offset, as in a tile image.
                    const Quill::Scissor scissor = Quill::Scissor::ofTarget(
                        0, 0, size, size, -(originX + tx * size), -(originY + ty * size));
                    recordScissored(t, v, scissor, tiled);
                }
            }
            ASSERT_EQ(tiled.mono, whole.mono) << "seed " << seed << " triangle " << n;
            ASSERT_EQ(tiled.lerp.size(), whole.lerp.size()) << "seed " << seed << " triangle " << n;
            for (const auto &[p, at] : whole.lerp) {
                const auto it = tiled.lerp.find(p);
                ASSERT_NE(it, tiled.lerp.end()) << p.first << ", " << p.second;
                ASSERT_EQ(it->second, at) << "seed " << seed << " triangle " << n << " pixel "
                                          << p.first << ", " << p.second;
            }
        }
    }
}

// The walks find rows and run ends for several values at once: each index must be the one
// the scalar definition gives, at the half and whole pixels, signed zeros, the smallest
// magnitudes, beyond the saturation limit and on random bit patterns.
TEST(RasterIndexTest, IndicesFoundTogetherAreThoseFoundOneByOne)
{
    using Quill::detail::floorIndex;
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 0.5f,
                                 -0.5f,
                                 1.0f,
                                 -1.0f,
                                 1.5f,
                                 -1.5f,
                                 2.5f,
                                 1e-45f,
                                 -1e-45f,
                                 1e-30f,
                                 8388607.5f,
                                 -8388607.5f,
                                 16777216.0f,
                                 1073741824.0f,
                                 -1073741824.0f,
                                 3e9f,
                                 -3e9f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    for (float base : {0.5f, 1.5f, 100.5f, -3.5f, 1000.0f, -7.0f}) {
        values.push_back(std::nextafter(base, 1e30f));
        values.push_back(std::nextafter(base, -1e30f));
    }
    std::mt19937 rng(77);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<float> near(-3000.0f, 3000.0f);
    while (values.size() < 20000) {
        const std::uint32_t b = bits(rng);
        float f;
        std::memcpy(&f, &b, sizeof f);
        if (!std::isnan(f))
            values.push_back(f);
        values.push_back(near(rng));
    }
    auto row = [](float y, bool taken) {
        const int j = floorIndex(y);
        const float d = y - static_cast<float>(j);
        return j + ((taken ? d <= 0.5f : d < 0.5f) ? 0 : 1);
    };
    const float limit = static_cast<float>(Quill::detail::kIndexLimit);
    for (std::size_t i = 0; i + 2 < values.size(); ++i) {
        const float a = values[i], b = values[i + 1], c = values[i + 2];
        SCOPED_TRACE(testing::Message() << a << " " << b << " " << c);
        int fa = 0, fb = 0;
        Quill::detail::floorIndices(a, b, fa, fb);
        ASSERT_EQ(fa, floorIndex(a));
        ASSERT_EQ(fb, floorIndex(b));
        if (std::fabs(a) < limit && std::fabs(b) < limit) {
            Quill::detail::floorIndices<false>(a, b, fa, fb);
            ASSERT_EQ(fa, floorIndex<false>(a));
            ASSERT_EQ(fb, floorIndex<false>(b));
        }
        for (const bool taken : {true, false}) {
            int r0 = 0, r1 = 0, r2 = 0;
            if (taken)
                Quill::detail::firstRows<true, true>(a, b, c, r0, r1, r2);
            else
                Quill::detail::firstRows<true, false>(a, b, c, r0, r1, r2);
            ASSERT_EQ(r0, row(a, taken));
            ASSERT_EQ(r1, row(b, taken));
            ASSERT_EQ(r2, row(c, taken));
        }
        if (std::fabs(a) < limit && std::fabs(b) < limit && std::fabs(c) < limit) {
            int r0 = 0, r1 = 0, r2 = 0;
            Quill::detail::firstRows<false, true>(a, b, c, r0, r1, r2);
            ASSERT_EQ(r0, row(a, true));
            ASSERT_EQ(r1, row(b, true));
            ASSERT_EQ(r2, row(c, true));
        }
    }
}

// The pixels of spans, in target coordinates: false if a span covers a pixel again.
bool pixelsOnce(const std::vector<SpanTriple> &spans, std::set<std::pair<int, int>> &pixels)
{
    bool once = true;
    for (const auto &[x, y, count] : spans)
        for (int i = 0; i < count; ++i)
            once = pixels.emplace(x + i, y).second && once;
    return once;
}

// Whether the centre of page pixel (x, y) lies within a hair of a line through two corners of
// the pair, where the rounding of one walk or another decides.
bool onAnEdge(const Quill::TrianglePair &pair, int x, int y)
{
    const double cx = x + 0.5, cy = y + 0.5;
    for (const auto &[i, k] : {std::pair {0, 1}, {1, 3}, {3, 2}, {2, 0}, {1, 2}}) {
        const Quill::Vertex &a = pair.p[i], &b = pair.p[k];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        if (length == 0.0 || std::fabs(dx * (cy - a.y) - dy * (cx - a.x)) < 1e-3 * length)
            return true;
    }
    return false;
}

// A segment of a stroke as the context makes it, (a0, a1, b0, b1): from (x, y) by (dx, dy),
// half widths h0 and h1 at its ends.
Quill::TrianglePair segmentPair(float x, float y, float dx, float dy, float h0, float h1)
{
    const float len = std::sqrt(dx * dx + dy * dy);
    const float nx = dy / len, ny = -dx / len;
    return {{{x + h0 * nx, y + h0 * ny},
             {x + dx + h1 * nx, y + dy + h1 * ny},
             {x - h0 * nx, y - h0 * ny},
             {x + dx - h1 * nx, y + dy - h1 * ny}}};
}

// A tile of `size` pixels near page pixel (x, y), `spread` off at most, at a random offset in
// the target, so that pairs there fall inside, across and outside it.
struct TileNear
{
    int left, top, size, offsetX, offsetY;

    TileNear(std::mt19937 &rng, float x, float y, int size, int spread) : size(size)
    {
        std::uniform_int_distribution<int> shift(-400, 400);
        left = static_cast<int>(std::floor(x)) - size / 2 + shift(rng) / spread;
        top = static_cast<int>(std::floor(y)) - size / 2 + shift(rng) / spread;
        offsetX = shift(rng);
        offsetY = shift(rng);
    }
    Quill::Scissor scissor() const
    {
        return Quill::Scissor::ofTarget(left + offsetX, top + offsetY, left + offsetX + size,
                                        top + offsetY + size, offsetX, offsetY);
    }
    // No scissor at all, at the tile's offset.
    Quill::Scissor everything() const
    {
        return Quill::Scissor::ofTarget(-100000, -100000, 100000, 100000, offsetX, offsetY);
    }
    // Whether target pixel (x, y) lies in the tile.
    bool contains(int x, int y) const
    {
        return x >= left + offsetX && x < left + offsetX + size && y >= top + offsetY
            && y < top + offsetY + size;
    }
};

// A pair drawn at once covers the pixels that its two triangles cover drawn one after the
// other, each once, and those of the scissor alone, whatever the scissor: stroke-like quads,
// slivers and bow ties, lying inside a tile, across its edges or outside it, at any page
// offset. The walk without varyings takes a convex pair as one quad, so that only pixels
// whose centres lie within a hair of an edge may differ; the walk with varyings gives the
// triangles' spans in order, with their varyings.
TEST(RasterPairTest, PairsGiveThePixelsOfTheirTrianglesDrawnInTurn)
{
    std::map<Quill::Scissor::Overlap, int> overlaps;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> place(-300.0f, 300.0f);
        std::uniform_real_distribution<float> near(-6.0f, 6.0f);
        std::uniform_real_distribution<float> half(0.05f, 4.0f);
        std::uniform_real_distribution<float> value(-50.0f, 50.0f);
        std::uniform_int_distribution<int> tileSize(8, 120);
        for (int n = 0; n < 200; ++n) {
            const float x = place(rng), y = place(rng);
            Quill::TrianglePair pair;
            if (n % 3 == 0) {
                // Four unrelated corners: slivers, bow ties and pairs that overlap.
                for (Quill::Vertex &p : pair.p)
                    p = {x + near(rng), y + near(rng)};
            } else {
                const float dx = near(rng), dy = near(rng);
                const float h0 = half(rng), h1 = n % 3 == 1 ? h0 : half(rng);
                pair = segmentPair(x, y, dx, dy, h0, h1);
            }
            const Varying2D v[4] = {{{value(rng), value(rng)}},
                                    {{value(rng), value(rng)}},
                                    {{value(rng), value(rng)}},
                                    {{value(rng), value(rng)}}};
            const TileNear tile(rng, x, y, tileSize(rng), 20);
            const int offsetX = tile.offsetX, offsetY = tile.offsetY;
            const Quill::Scissor scissor = tile.scissor();
            SCOPED_TRACE(testing::Message() << "seed " << seed << " pair " << n);
            ++overlaps[scissor.overlap(pair)];

            std::vector<SpanTriple> monoTurn, monoPair, monoWhole;
            strokev2::Rasterizer<MonoSpanFill> mono;
            mono.fill.spans = &monoTurn;
            mono.drawTriangle(pair.first(), {}, {}, {}, scissor);
            mono.drawTriangle(pair.second(), {}, {}, {}, scissor);
            mono.fill.spans = &monoPair;
            const Quill::VaryingNoop none[4] = {};
            mono.drawPair(pair, none, scissor);
            mono.fill.spans = &monoWhole;
            mono.drawPair(pair, none, tile.everything());
            std::set<std::pair<int, int>> turn, drawn, whole;
            for (const SpanTriple &span : monoTurn)
                for (int i = 0; i < std::get<2>(span); ++i)
                    turn.emplace(std::get<0>(span) + i, std::get<1>(span));
            // Four unrelated corners may overlap themselves; a stroke's quads do not.
            const bool once = pixelsOnce(monoPair, drawn);
            pixelsOnce(monoWhole, whole);
            ASSERT_TRUE(once || n % 3 == 0);
            std::set<std::pair<int, int>> clipped;
            for (const auto &[x, y] : whole)
                if (tile.contains(x, y))
                    clipped.emplace(x, y);
            ASSERT_EQ(drawn, clipped);
            std::vector<std::pair<int, int>> differ;
            std::set_symmetric_difference(turn.begin(), turn.end(), drawn.begin(), drawn.end(),
                                          std::back_inserter(differ));
            for (const auto &[x, y] : differ)
                ASSERT_TRUE(onAnEdge(pair, x - offsetX, y - offsetY))
                    << "pixel " << x << ", " << y << (turn.count({x, y}) ? " lost" : " added");

            std::vector<Span<Varying2D>> lerpTurn, lerpPair;
            strokev2::Rasterizer<RecordingFill<Varying2D>> lerp;
            lerp.fill.spans = &lerpTurn;
            lerp.drawTriangle(pair.first(), v[0], v[1], v[2], scissor);
            lerp.drawTriangle(pair.second(), v[2], v[1], v[3], scissor);
            lerp.fill.spans = &lerpPair;
            lerp.drawPair(pair, v, scissor);
            ASSERT_EQ(lerpPair.size(), lerpTurn.size());
            for (std::size_t i = 0; i < lerpTurn.size(); ++i) {
                const Span<Varying2D> &a = lerpPair[i], &b = lerpTurn[i];
                ASSERT_TRUE(a.x == b.x && a.y == b.y && a.count == b.count && a.v == b.v
                            && a.dv == b.dv)
                    << "span " << i;
            }
        }
    }
    for (const auto overlap :
         {Quill::Scissor::Outside, Quill::Scissor::Inside, Quill::Scissor::Across})
        EXPECT_GT(overlaps[overlap], 300) << "pairs of every overlap are drawn";
}

// Each pixel's values as a fill steps them along its runs; with kWalksPlaneQuads set, a pair
// whose varyings lie on one plane is walked as one quad.
template<bool Quads>
struct PixelValuesFill
{
    using Varying = Varying2D;
    static constexpr bool kWalksPlaneQuads = Quads;
    std::map<Pixel, std::vector<Varying2D>> *values = nullptr;

    void fillSpan(int x, int y, int count, Varying2D v, const Varying2D &dv)
    {
        for (int i = 0; i < count; ++i, v += dv)
            (*values)[{x + i, y}].push_back(v);
    }
};

// The pieces of a stroke as its context makes them, walked as quads where their varyings lie
// on a plane: segments of one width and the steps of a join give the pixels of their two
// triangles, each once, with the triangles' values less a rounding, and through any tile the
// values they give without one, to the bit, so that tiles meet without a seam. A segment
// that widens lies on a plane too: the distance from its centre line, and the half width
// growing along it. Cap steps, whose sides fold towards the tip with the same varyings, do
// not, and give the triangles' values to the bit.
TEST(RasterPairTest, PairsOnAPlaneAreWalkedAsOneQuadWithThePlanesValues)
{
    enum Kind { Segment, JoinStep, Widening, CapStep };
    struct Case
    {
        const char *name;
        Kind kind;
        bool onAPlane;
    };
    const Case cases[] = {
        {"segment of one width", Segment, true},
        {"step of a round join", JoinStep, true},
        {"segment that widens", Widening, true},
        {"step of a round cap", CapStep, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::map<Quill::Scissor::Overlap, int> overlaps;
        int quadsDrawn = 0;
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::mt19937 rng(seed);
            std::uniform_real_distribution<float> place(-300.0f, 300.0f);
            std::uniform_real_distribution<float> near(-6.0f, 6.0f);
            std::uniform_real_distribution<float> half(0.9f, 6.0f);
            std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
            std::uniform_real_distribution<float> turn(0.35f, 1.5f);
            std::uniform_real_distribution<float> length(0.0f, 400.0f);
            std::uniform_int_distribution<int> tileSize(4, 40);
            for (int n = 0; n < 100; ++n) {
                const float x = place(rng), y = place(rng);
                const float h0 = half(rng);
                const float h1 = c.kind == Widening ? h0 * 1.5f + 0.5f : h0;
                const float l0 = length(rng);
                Quill::TrianglePair pair;
                Varying2D v[4];
                if (c.kind == Segment || c.kind == Widening) {
                    // Longer than a sliver, which is left to the triangles.
                    float dx = 0.0f, dy = 0.0f, len = 0.0f;
                    while (len < 0.5f) {
                        dx = near(rng);
                        dy = near(rng);
                        len = std::sqrt(dx * dx + dy * dy);
                    }
                    pair = segmentPair(x, y, dx, dy, h0, h1);
                    v[0] = {{l0, h0}};
                    v[1] = {{l0 + len, h1}};
                    v[2] = {{l0, -h0}};
                    v[3] = {{l0 + len, -h1}};
                } else {
                    // Corners on the circle of the pen about the point: a join's step turns
                    // both radii by the same angle, a cap's step folds them towards the tip.
                    const float a = angle(rng), t = turn(rng);
                    const auto at = [&](float r) {
                        return Quill::Vertex {x + h0 * std::cos(r), y + h0 * std::sin(r)};
                    };
                    if (c.kind == JoinStep) {
                        pair.p[0] = at(a);
                        pair.p[1] = at(a + t);
                        pair.p[2] = at(a + t + 3.14159265f);
                        pair.p[3] = at(a + 3.14159265f);
                    } else {
                        pair.p[0] = at(a);
                        pair.p[1] = at(a + t);
                        pair.p[2] = at(a - 3.14159265f);
                        pair.p[3] = at(a - 3.14159265f - t);
                    }
                    v[0] = v[1] = {{l0, h0}};
                    v[2] = v[3] = {{l0, -h0}};
                }
                const TileNear tile(rng, x, y, tileSize(rng), 40);
                const int offsetX = tile.offsetX, offsetY = tile.offsetY;
                const Quill::Scissor scissor = tile.scissor();
                SCOPED_TRACE(testing::Message() << "seed " << seed << " pair " << n);
                ++overlaps[scissor.overlap(pair)];

                std::map<Pixel, std::vector<Varying2D>> turnValues, pairValues, wholeValues;
                strokev2::Rasterizer<PixelValuesFill<false>> triangles;
                triangles.fill.values = &turnValues;
                triangles.drawTriangle(pair.first(), v[0], v[1], v[2], scissor);
                triangles.drawTriangle(pair.second(), v[2], v[1], v[3], scissor);
                strokev2::Rasterizer<PixelValuesFill<true>> quads;
                quads.fill.values = &pairValues;
                quads.drawPair(pair, v, scissor);
                quads.fill.values = &wholeValues;
                quads.drawPair(pair, v, tile.everything());

                for (const auto &[pixel, values] : wholeValues)
                    ASSERT_EQ(tile.contains(pixel.first, pixel.second),
                              pairValues.count(pixel) == 1);
                if (!c.onAPlane) {
                    ASSERT_EQ(pairValues, turnValues);
                    continue;
                }
                quadsDrawn += pairValues.empty() ? 0 : 1;
                for (const auto &[pixel, values] : pairValues) {
                    const auto [px, py] = pixel;
                    ASSERT_EQ(values.size(), 1u) << "pixel " << px << ", " << py << " drawn again";
                    // Through the tile as without one, to the bit.
                    const auto whole = wholeValues.find(pixel);
                    ASSERT_TRUE(whole != wholeValues.end());
                    ASSERT_EQ(
                        std::memcmp(&whole->second.front(), &values.front(), sizeof(Varying2D)), 0)
                        << "pixel " << px << ", " << py;
                    const auto drawn = turnValues.find(pixel);
                    if (drawn == turnValues.end()) {
                        ASSERT_TRUE(onAnEdge(pair, px - offsetX, py - offsetY))
                            << "pixel " << px << ", " << py << " added";
                        continue;
                    }
                    for (std::size_t i = 0; i < 2; ++i) {
                        const float want = drawn->second.front()[i];
                        ASSERT_NEAR(values.front()[i], want, 1e-4f * (1.0f + std::fabs(want)))
                            << "pixel " << px << ", " << py << " varying " << i;
                    }
                }
                for (const auto &[pixel, values] : turnValues) {
                    const auto [px, py] = pixel;
                    ASSERT_TRUE(pairValues.count(pixel)
                                || onAnEdge(pair, px - offsetX, py - offsetY))
                        << "pixel " << px << ", " << py << " lost";
                }
            }
        }
        for (const auto overlap :
             {Quill::Scissor::Outside, Quill::Scissor::Inside, Quill::Scissor::Across})
            EXPECT_GT(overlaps[overlap], 50) << "pairs of every overlap are drawn";
        if (c.onAPlane) {
            EXPECT_GT(quadsDrawn, 500) << "the pairs draw";
        }
    }
}

// The same spans with the same varyings to the bit; -0 and NaN told apart from 0 and from
// each other, as a fill stepping them would.
template<class V>
bool sameSpan(const Span<V> &a, const Span<V> &b)
{
    return a.x == b.x && a.y == b.y && a.count == b.count && std::memcmp(&a.v, &b.v, sizeof(V)) == 0
        && std::memcmp(&a.dv, &b.dv, sizeof(V)) == 0;
}

template<class V>
std::string spanText(const Span<V> &s)
{
    std::string text
        = std::to_string(s.x) + ", " + std::to_string(s.y) + " x" + std::to_string(s.count) + " v";
    for (std::size_t i = 0; i < sizeof(V) / sizeof(float); ++i)
        text += " " + std::to_string(s.v[i]) + "/" + std::to_string(s.dv[i]);
    return text;
}

// Corners as the stroke contexts of thin strokes make them, and the cases that decide rows
// and columns: corners on pixel centres and on pixel borders, flat tops and bottoms, slivers,
// corners repeated, triangles long enough to cross the walks' anchors, and corners that are
// not finite or lie far out.
template<class V>
struct RandomTriangle
{
    Triangle t;
    V v[3];
};

template<class V>
RandomTriangle<V> randomTriangle(std::mt19937 &rng, int kind)
{
    std::uniform_real_distribution<float> place(-1500.0f, 1500.0f);
    std::uniform_real_distribution<float> small(-3.0f, 3.0f);
    std::uniform_real_distribution<float> large(-700.0f, 700.0f);
    std::uniform_real_distribution<float> value(-60.0f, 60.0f);
    std::uniform_int_distribution<int> grid(-8, 8);
    RandomTriangle<V> r;
    const float x = place(rng), y = place(rng);
    for (Quill::Vertex &p : r.t.v) {
        switch (kind) {
        case 0: // a few pixels
            p = {x + small(rng), y + small(rng)};
            break;
        case 1: // on half and whole pixels
            p = {std::floor(x) + grid(rng) * 0.5f, std::floor(y) + grid(rng) * 0.5f};
            break;
        case 2: // long
            p = {x + large(rng), y + large(rng)};
            break;
        default: // a sliver
            p = {x + small(rng) * 0.05f, y + small(rng) * 3.0f};
            break;
        }
    }
    if (kind == 1 && rng() % 3 == 0)
        r.t.v[1].y = r.t.v[rng() % 2 == 0 ? 0 : 2].y;
    if (rng() % 40 == 0)
        r.t.v[2] = r.t.v[0];
    if (rng() % 50 == 0) {
        // What only a degenerate stroke gives, which a single triangle may still bring.
        const float odd[]
            = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
               std::numeric_limits<float>::quiet_NaN(), 3e9f, -3e9f};
        Quill::Vertex &p = r.t.v[rng() % 3];
        (rng() % 2 == 0 ? p.x : p.y) = odd[rng() % 5];
    }
    for (V &v : r.v) {
        for (std::size_t i = 0; i < sizeof(V) / sizeof(float); ++i)
            v[i] = rng() % 8 == 0 ? 0.0f : value(rng);
    }
    return r;
}

// A tile of the page somewhere near the triangle, so that triangles fall inside one, across
// its edges and outside; or no scissor at all.
Quill::Scissor scissorNear(std::mt19937 &rng, const Triangle &t)
{
    if (rng() % 6 == 0)
        return stroketest::kNoScissor;
    std::uniform_int_distribution<int> size(4, 600);
    std::uniform_int_distribution<int> shift(-300, 300);
    std::uniform_int_distribution<int> offset(-5000, 5000);
    const int w = size(rng), h = size(rng);
    // The triangles include non-finite and far-off corners, which no int holds.
    const auto pixel = [](float v) {
        return std::isfinite(v) ? static_cast<int>(std::floor(std::clamp(v, -1.0e6f, 1.0e6f))) : 0;
    };
    const int left = pixel(t.v[0].x) - w / 2 + shift(rng) / 10;
    const int top = pixel(t.v[0].y) - h / 2 + shift(rng) / 10;
    const int ox = offset(rng), oy = offset(rng);
    return Quill::Scissor::ofTarget(left + ox, top + oy, left + ox + w, top + oy + h, ox, oy);
}

// The triangle drawn by the rasterizer and by the plain walk: whether the spans are the
// same to the bit, or the first that differs; `spans` counts the plain walk's.
template<class V>
testing::AssertionResult drawsThePlainWalksSpans(const RandomTriangle<V> &r,
                                                 const Quill::Scissor &scissor, std::size_t &spans)
{
    std::vector<Span<V>> fast, plain;
    strokev2::Rasterizer<RecordingFill<V>> raster;
    raster.fill.spans = &fast;
    raster.drawTriangle(r.t, r.v[0], r.v[1], r.v[2], scissor);
    stroketest::PlainLerpRaster<RecordingFill<V>> reference;
    reference.fill.spans = &plain;
    reference.drawTriangle(r.t, r.v[0], r.v[1], r.v[2], scissor);
    spans += plain.size();

    std::string corners;
    for (const Quill::Vertex &p : r.t.v)
        corners += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    if (fast.size() != plain.size())
        return testing::AssertionFailure()
            << corners << ": " << fast.size() << " spans instead of " << plain.size();
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (!sameSpan(fast[i], plain[i]))
            return testing::AssertionFailure()
                << corners << " span " << i << ": " << spanText(fast[i]) << " instead of "
                << spanText(plain[i]);
    }
    return testing::AssertionSuccess();
}

template<class V>
void expectPlainWalksSpans(unsigned seeds, int perSeed)
{
    std::map<Quill::Scissor::Overlap, int> overlaps;
    std::size_t spans = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(seed);
        for (int n = 0; n < perSeed; ++n) {
            // Long ones (kind 2) are few: their rows would take most of the time.
            constexpr int kShort[] = {0, 1, 3};
            const RandomTriangle<V> r = randomTriangle<V>(rng, n % 16 == 5 ? 2 : kShort[n % 3]);
            const Quill::Scissor scissor = scissorNear(rng, r.t);
            Quill::Triangle sorted = r.t;
            Quill::VaryingNoop unused[3];
            Quill::detail::sortByY(sorted.v, unused);
            ++overlaps[scissor.overlap(sorted.v)];

            ASSERT_TRUE(drawsThePlainWalksSpans(r, scissor, spans))
                << "seed " << seed << " triangle " << n;
        }
    }
    for (const auto overlap :
         {Quill::Scissor::Outside, Quill::Scissor::Inside, Quill::Scissor::Across})
        EXPECT_GT(overlaps[overlap], int(seeds) * perSeed / 20)
            << "triangles of every overlap are drawn";
    EXPECT_GT(spans, std::size_t(seeds) * perSeed) << "the triangles draw";
}

// The walk with varyings, whose set-up is short for the small triangles of thin strokes,
// gives every span of the plain walk it replaced, with the same varyings to the bit.
TEST(RasterVaryingTest, TheWalkGivesThePlainWalksSpansToTheBit)
{
    expectPlainWalksSpans<Quill::Varying2D>(24, 2000);
    expectPlainWalksSpans<Quill::Varying4D>(6, 2000);
}

// Small triangles where rows and columns cross the walks' anchors, well inside the scissor
// and across its edges: the short walk for rows and runs within one anchor, and the walk
// that restarts at an anchor, give the plain walk's spans to the bit.
TEST(RasterVaryingTest, SmallTrianglesAtAnAnchorGiveThePlainWalksSpans)
{
    std::uniform_int_distribution<int> anchor(-2, 2);
    std::uniform_real_distribution<float> near(-4.0f, 4.0f);
    std::uniform_real_distribution<float> value(-60.0f, 60.0f);
    int crossing = 0;
    std::size_t spans = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        for (int n = 0; n < 500; ++n) {
            const float ax = static_cast<float>(anchor(rng) * Quill::detail::kAnchor);
            const float ay = static_cast<float>(anchor(rng) * Quill::detail::kAnchor);
            RandomTriangle<Varying2D> r;
            for (Quill::Vertex &p : r.t.v)
                p = {ax + near(rng), ay + near(rng)};
            for (Varying2D &v : r.v)
                v = {{value(rng), value(rng)}};
            const Quill::Scissor scissor = n % 2 ? stroketest::kNoScissor : scissorNear(rng, r.t);
            crossing += std::min({r.t.v[0].x, r.t.v[1].x, r.t.v[2].x}) < ax
                && std::max({r.t.v[0].x, r.t.v[1].x, r.t.v[2].x}) > ax;
            ASSERT_TRUE(drawsThePlainWalksSpans(r, scissor, spans))
                << "seed " << seed << " triangle " << n;
        }
    }
    EXPECT_GT(crossing, 2000) << "the runs cross the anchors";
    EXPECT_GT(spans, std::size_t(5000)) << "the triangles draw";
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
            auto f = [&](float x, float y) { return a + b * x + c * y; };
            Varying2D v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = {{f(t.v[i].x, t.v[i].y), -f(t.v[i].x, t.v[i].y)}};
            for (const auto &s : lerpSpans(t, v[0], v[1], v[2])) {
                Varying2D at = s.v;
                for (int i = 0; i < s.count; ++i, at += s.dv) {
                    const float expected = f(s.x + i + 0.5f, s.y + 0.5f);
                    ASSERT_NEAR(at[0], expected, 2e-3f) << "seed " << seed << " triangle " << n
                                                        << " pixel " << s.x + i << ", " << s.y;
                    ASSERT_NEAR(at[1], -expected, 2e-3f) << "seed " << seed;
                }
            }
        }
    }
}

} // namespace
