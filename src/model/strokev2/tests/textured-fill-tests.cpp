/*
 * Checks, pixel by pixel, what the textured span fills write into small in-memory images. Most
 * tests set a fill's fields by hand, run one or more spans and compare the result with worked
 * values, with a plain per-pixel rule, or with a second rendering that must come out equal. Where
 * coverage or overlap matters, a Rasterizer feeds the fill from triangles or a StrokeContext, and
 * a CountingFill over the same triangles supplies the expected pixels. Fills hold raw pointers to
 * images, masks and textures, which must outlive them. A mask carries what a stroke has already
 * drawn from one span or triangle to the next.
 */
#include "test-images.h"

#include "strokev2/legacy-fills.h"
#include "strokev2/noise.h"
#include "strokev2/stroke-context.h"
#include "strokev2/textured-fills.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace qzgfx::pixie;
using Quill::Triangle;
using Quill::Varying2D;
using Quill::Varying4D;
using stroketest::TestImage;
using strokev2::CoverageBuffer;
using strokev2::PixelFormat;
using strokev2::Rasterizer;

// For fills with a typed pixel pointer and a stride. The fills that take a byte pointer and
// bytesPerLine are set up by hand in their tests. The fill keeps the bare pointer, so the image
// has to outlive its last span.
template<class Fill, typename P>
void bindPixels(Fill &fill, TestImage<P> &image)
{
    fill.pixels = image.data();
    fill.stride = image.stride;
}

// The stroke mask and the stroke-start pixels a renderer gives the fills that blend once.
template<typename P>
struct StrokeBuffers
{
    // bind() hands out the addresses of both members, so this object must outlive the fills bound
    // to it. Sharing one object among several fills makes them parts of one stroke.
    strokev2::CoverageBuffer mask;
    strokev2::FramebufferLoader start;

    // Build this before any ink goes into the image: start is given the image's pixels and is
    // meant to stand for the state before the stroke.
    explicit StrokeBuffers(TestImage<P> &image)
        : mask(image.width, image.height),
          start(image.width, image.height, image.bytes(), sizeof(P) * 8,
                static_cast<int>(image.bytesPerLine()))
    { }

    template<class Fill>
    void bind(Fill &fill)
    {
        fill.mask = &mask;
        // The check is made at compile time, so a fill without a strokeStart member still compiles
        // here and simply receives the mask.
        if constexpr (requires { fill.strokeStart; })
            fill.strokeStart = &start;
    }
};

// A pixel painted in exactly the background colour does not count as changed, so callers need an
// ink that differs from the background.
std::set<stroketest::Pixel> changedPixels(const TestImage<unsigned int> &image, unsigned background)
{
    std::set<stroketest::Pixel> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != background)
                out.insert({x, y});
    return out;
}

TEST(BallpointFillTest, ThresholdBoundsTheInk)
{
    const Triangle t {{{2, 2}, {30, 5}, {10, 28}}};
    // The corners differ, so the triangle runs over many noise values. A threshold of 254 would
    // leave noise of 254 or 255 blank; the full row below passes because these coordinates meet
    // neither, so changing them can break it.
    const Varying2D va {{0, -3}}, vb {{9, 3}}, vc {{4, 0}};
    std::map<stroketest::Pixel, int> covered;
    // Collects the pixels the rasterizer covers for this triangle, whatever the varyings are. That
    // is the reference for a fully inked triangle, so the test does not depend on its own idea of
    // the edge rules.
    Rasterizer<stroketest::CountingFill> counter;
    counter.fill.hits = &covered;
    counter.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);

    struct Row
    {
        const char *name;
        unsigned threshold;
        bool everyPixel;
    };
    // Ink needs noise strictly below the threshold. Nothing is below 0, so the first row must
    // leave the image untouched.
    for (const Row &row : {Row {"threshold 0", 0, false}, Row {"threshold 254", 254, true}}) {
        SCOPED_TRACE(row.name);
        TestImage<unsigned int> image(32, 32, 0xFFFFFFFF);
        Rasterizer<strokev2::FillBallpoint<unsigned int>> raster;
        bindPixels(raster.fill, image);
        raster.fill.colour = 0xFF304AE0;
        raster.fill.threshold = row.threshold;
        raster.drawTriangle(t, va, vb, vc, stroketest::kNoScissor);
        const auto drawn = changedPixels(image, 0xFFFFFFFF);
        EXPECT_EQ(drawn,
                  row.everyPixel ? stroketest::pixelsOf(covered) : std::set<stroketest::Pixel> {});
    }
}

// The noise is at its largest on a lattice point whose hash is 255: a threshold of that
// value leaves the pixel there blank, and only one above it is ink whatever the noise.
TEST(BallpointFillTest, OnlyAThresholdAboveTheLargestNoiseInksEveryPixel)
{
    int i = 0;
    // Searches along lattice row 0 for a point with the largest hash. On the lattice point itself
    // the noise equals that hash, which the assertion after the search confirms before the
    // thresholds are tried.
    while (latticeHash(i, 0) != 255)
        ++i;
    const Varying2D peak {{static_cast<float>(i), 0.0f}};
    ASSERT_EQ(valueNoise(peak[0], peak[1]), kValueNoiseMax);
    struct Row
    {
        unsigned threshold;
        bool inked;
    };
    for (const Row &row : {Row {kValueNoiseMax, false}, Row {kValueNoiseMax + 1, true}}) {
        SCOPED_TRACE(testing::Message() << "threshold " << row.threshold);
        TestImage<unsigned int> image(4, 1, 0xFFFFFFFF);
        strokev2::FillBallpoint<unsigned int> fill;
        bindPixels(fill, image);
        fill.colour = 0xFF304AE0;
        fill.threshold = row.threshold;
        // One pixel with a zero step, so the fill samples exactly the peak. The span starts at x =
        // 1, while the noise position comes from the varying and not from the pixel.
        fill.fillSpan(1, 0, 1, peak, Varying2D {});
        EXPECT_EQ(image.at(1, 0) != 0xFFFFFFFF, row.inked);
    }
}

// The four-pixel step against the plain per-pixel rule.
template<typename P>
void checkBallpointAgainstPlainRule(unsigned seed)
{
    // The seed fixes the whole sequence of spans, so the seed printed on failure is enough to
    // reproduce it.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::uniform_real_distribution<float> step(-1.5f, 1.5f);
    // Both images live through all 200 spans. A pixel written outside a span therefore stays
    // visible at the final comparison unless a later span happens to cover it.
    TestImage<P> image(40, 4, 0);
    TestImage<P> expected(40, 4, 0);
    for (int n = 0; n < 200; ++n) {
        const int y = static_cast<int>(rng() % 4);
        const int count = static_cast<int>(rng() % 38);
        // Keeps the span inside the 40 pixels: a count of 37 leaves x from 0 to 3. Counts run from
        // 0 to 37, so empty spans, spans shorter than four pixels and all remainders after groups
        // of four come up, at varying start columns.
        const int x = static_cast<int>(rng() % static_cast<unsigned>(40 - count + 1));
        strokev2::FillBallpoint<P> fill;
        bindPixels(fill, image);
        // Alpha is 255 and no mask is bound, so the expected pixel is the stored colour and needs
        // no blending.
        fill.colour = argb(255, rng() % 256, rng() % 256, rng() % 256);
        fill.threshold = rng() % 256;
        fill.noiseScaleAcross = step(rng);
        Varying2D v {{value(rng), value(rng)}};
        const Varying2D dv {{step(rng), step(rng)}};
        fill.fillSpan(x, y, count, v, dv);
        // This loop advances v, so it has to come after the call that passes v as the start of the
        // span. With a count of 0 neither side writes anything.
        for (int i = 0; i < count; ++i, v += dv) {
            // The across scale applies to the second coordinate alone; the length along the stroke
            // goes into the noise as it is.
            if (valueNoise(v[0], v[1] * fill.noiseScaleAcross) < fill.threshold)
                expected.at(x + i, y) = PixelFormat<P>::store(fill.colour);
        }
    }
    // A fatal assertion in a helper returns from the helper only, so the caller still goes on to
    // the remaining seeds and pixel types.
    ASSERT_EQ(image.pixels, expected.pixels) << "seed " << seed;
}

TEST(BallpointFillTest, FourPixelStepMatchesThePlainRule)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        checkBallpointAgainstPlainRule<unsigned int>(seed);
        checkBallpointAgainstPlainRule<unsigned short>(seed);
    }
}

TEST(BallpointFillTest, AntialiasedInkGapAndEdge)
{
    // valueNoise(0, 0) = 9, so m = 9 / 255 on every pixel of these one-pixel spans.
    const float m = 9.0f / 255.0f;
    struct Row
    {
        const char *name;
        float lower, upper, halfWidth, delta;
        unsigned coverage;
    };
    // Between the bounds, coverage is (upper - m) / (upper - lower): the third row gives 0.15 /
    // 0.2 = 0.75, and 0.75 * 255 = 191.25 becomes 191. The last row lies 0.375 inside a half width
    // of 2 and gets half coverage, 127.5 cut to 127. The rows on the half width have bounds above
    // the noise, so the edge alone decides their result.
    const std::vector<Row> rows = {
        {"noise below the lower bound", 2, 3, 4, 0, 255},
        {"noise above the upper bound", -2, -1, 4, 0, 0},
        {"a quarter into the gap", m - 0.05f, m + 0.15f, 4, 0, 191},
        {"beyond the half width", 2, 3, 2, 2.5f, 0},
        {"half way through the feather", 2, 3, 2, 1.625f, 127},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestImage<unsigned int> image(1, 1, 0xFFFFFFFF);
        // Made anew for each row, so that no mask value from the row before affects this pixel.
        StrokeBuffers<unsigned int> buffers(image);
        strokev2::FillBallpointAA<unsigned int> fill;
        bindPixels(fill, image);
        buffers.bind(fill);
        fill.colour = 0xFF304AE0;
        fill.lowerBound = row.lower;
        fill.upperBound = row.upper;
        fill.halfWidth = row.halfWidth;
        // Multiplies delta out of the noise position. The rows can then move the pixel across the
        // stroke while the noise stays at valueNoise(0, 0), on which their numbers rest.
        fill.noiseScaleAcross = 0.0f;
        fill.fillSpan(0, 0, 1, {{0, row.delta}}, {});
        EXPECT_EQ(image.at(0, 0), blend_srcover_coverage(0xFFFFFFFF, 0xFF304AE0, row.coverage));
    }
}

// Renders one pencil row of 48 pixels at y = 7 with constant varyings.
TestImage<unsigned int> pencilRow(float threshold, float delta, float omega, float originX = 0.3f,
                                  float originY = 0.7f, int y = 7, int x = 0)
{
    // The image is wider than the 48 pixels drawn, so a caller may shift the row by up to 12
    // pixels.
    TestImage<unsigned int> image(60, 12, 0);
    strokev2::FillPencil<unsigned int> fill;
    bindPixels(fill, image);
    fill.value = 0xFF111111;
    fill.originX = originX;
    fill.originY = originY;
    // The step is zero, so delta, threshold and omega are the same for the whole row. Differences
    // between its pixels come from the grain at their positions relative to the origin.
    fill.fillSpan(x, y, 48, {{2.5f, delta, threshold, omega}}, {});
    return image;
}

TEST(PencilFillTest, ThresholdFallsOffTowardsTheEdge)
{
    // Serves as the fully inked reference for the rows below, so it is checked first.
    const auto all = pencilRow(300, 0, 4);
    for (int x = 0; x < 48; ++x)
        ASSERT_EQ(all.at(x, 7), 0xFF111111u) << "a threshold above any noise inks everything";

    struct Row
    {
        const char *name;
        TestImage<unsigned int> got, expected;
    };
    // The expected images use a half width of 1, which skips the falloff, so their threshold
    // applies unchanged. In the second row even 1e6 drops to 0 past the edge, where a pixel of
    // zero noise still gets ink; it takes a negative threshold to leave the row blank.
    const std::vector<Row> rows = {
        {"half widths up to 2 skip the falloff", pencilRow(300, 5, 2), all},
        {"beyond the half width only zero noise inks", pencilRow(1e6f, 5, 4), pencilRow(0, 5, 1)},
        // u = 0.75: the smooth step from the middle to the edge halves the threshold.
        {"three quarters out", pencilRow(300, 3, 4), pencilRow(150, 3, 1)},
        {"negative threshold", pencilRow(-1, 0, 4), TestImage<unsigned int>(60, 12, 0)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.got.pixels, row.expected.pixels);
    }
    // Shows that a threshold of 150 gives a row neither full nor empty. Without this the
    // comparison at three quarters out could pass on two uniform rows.
    const auto partial = pencilRow(150, 3, 1);
    EXPECT_NE(partial.pixels, all.pixels);
    EXPECT_NE(partial.pixels, pencilRow(-1, 3, 1).pixels);
}

TEST(PencilFillTest, GrainIsAnchoredToTheOrigin)
{
    // The origin goes from (0.3, 0.7) to (5.3, 2.7) in the second call, and the span from (0, 7)
    // to (5, 9), so the distance from origin to pixel is unchanged.
    const auto here = pencilRow(120, 0.5f, 4, 0.3f, 0.7f, 7, 0);
    // The same page moved by (5, 2) pixels: the grain moves with it.
    const auto moved = pencilRow(120, 0.5f, 4, 5.3f, 2.7f, 9, 5);
    for (int x = 0; x < 48; ++x)
        ASSERT_EQ(here.at(x, 7), moved.at(x + 5, 9)) << x;
    // Moving the origin without the span must change the grain; otherwise the equality above would
    // also hold for a fill that ignores the origin.
    EXPECT_NE(here.pixels, pencilRow(120, 0.5f, 4, 1.3f, 0.7f).pixels);
}

TEST(AntsFillTest, PixelsDrawnEarlierHoldThePhase)
{
    TestImage<unsigned int> image(5, 1, 0x12345678);
    CoverageBuffer mask(5, 1);
    *mask.cell(2, 0) = 1;
    strokev2::FillAnts<unsigned int> fill;
    bindPixels(fill, image);
    fill.mask = &mask;
    // The length starts at 0.5 and grows by 1 for each pixel drawn; an even whole part is white,
    // an odd one black. Pixel 2 is masked and does not advance it, so pixel 3 takes 2.5 and is
    // white, and pixel 4 takes 3.5 and is black. Had the length advanced, these two would be
    // swapped.
    fill.fillSpan(0, 0, 5, {{0.5f, 0}}, {{1, 0}});
    EXPECT_EQ(image.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.at(1, 0), 0xFF000000u);
    EXPECT_EQ(image.at(2, 0), 0x12345678u);
    EXPECT_EQ(image.at(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.at(4, 0), 0xFF000000u);
    // Lengths between -1 and 1 truncate to 0: white.
    TestImage<unsigned short> image16(2, 1, 0x1234);
    CoverageBuffer mask16(2, 1);
    strokev2::FillAnts<unsigned short> fill16;
    bindPixels(fill16, image16);
    fill16.mask = &mask16;
    // -0.9 truncates to 0 and is white. The next length, -1.4, truncates to -1, which is odd and
    // so black.
    fill16.fillSpan(0, 0, 2, {{-0.9f, 0}}, {{-0.5f, 0}});
    EXPECT_EQ(image16.at(0, 0), 0xFFFF);
    EXPECT_EQ(image16.at(1, 0), 0x0000);
}

TEST(AntsFillTest, StraightStrokeAlternatesEveryTenPixelsAndDrawsEachPixelOnce)
{
    // The background is neither black nor white, so a pixel the stroke missed cannot pass for a
    // dash.
    TestImage<unsigned int> image(64, 10, 0x80808080);
    CoverageBuffer mask(64, 10);
    Rasterizer<strokev2::FillAnts<unsigned int>> raster;
    bindPixels(raster.fill, image);
    raster.fill.mask = &mask;
    strokev2::VaryingGenerator_WidthLength generator;
    // One unit of length every 10 pixels, and the colour changes with each unit. A width of 4
    // about y = 5 covers rows 3 to 6, the rows checked below.
    generator.lengthScale = 0.1f;
    generator.widthScale = 0.0f;
    Quill::StrokeContext<Varying2D> context;
    context.rasterizer = &raster;
    context.generator = &generator;
    context.setClip(QRect(0, 0, 64, 10));
    context.width = 4;
    context.lineTo(0, 5);
    context.lineTo(60, 5);
    context.finish();
    for (int y = 3; y <= 6; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(image.at(x, y), (x / 10) % 2 ? 0xFF000000u : 0xFFFFFFFFu) << x << ", " << y;

    const auto first = image.pixels;
    // Dashes twice as long would recolour part of the stroke, for instance x = 10 from black to
    // white. The mask is kept from the first pass, so the second one must change nothing.
    generator.lengthScale = 0.05f;
    context.lineTo(0, 5);
    context.lineTo(60, 5);
    context.finish();
    EXPECT_EQ(image.pixels, first) << "a pixel of the stroke was drawn twice";
}

TEST(MaskedEraserFillTest, PaintsACheckerboardWithOneColourPerRow)
{
    struct Row
    {
        const char *name;
        int x, y, count;
        std::vector<int> written;
    };
    // A pixel is written where x + y is even. The span from 2 to 7 on row 1 therefore hits 3, 5
    // and 7, and the one from 1 to 5 on row 2 hits 2 and 4.
    const std::vector<Row> rows = {
        {"one pixel, x + y even", 2, 0, 1, {2}},
        {"one pixel, x + y odd", 3, 0, 1, {}},
        {"odd row", 2, 1, 6, {3, 5, 7}},
        {"even row", 1, 2, 5, {2, 4}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestImage<unsigned short> image(10, 3, 0x1234);
        strokev2::FillMaskedEraser<unsigned short> fill;
        bindPixels(fill, image);
        fill.colour[0] = 0xFFFFFF00;
        fill.colour[1] = 0xFF00FFFF;
        fill.fillSpan(row.x, row.y, row.count);
        for (int x = 0; x < 10; ++x) {
            const bool written = std::count(row.written.begin(), row.written.end(), x) > 0;
            // The row's parity picks the colour: colour[0] becomes 0xFFE0 in 16 bits on even rows,
            // and colour[1] becomes 0x07FF on odd ones.
            const unsigned short colour = row.y & 1 ? 0x07FF : 0xFFE0;
            EXPECT_EQ(image.at(x, row.y), written ? colour : 0x1234) << x;
        }
    }
}

TEST(ShaderFillTest, RaisesCoverageAndNeverLowersIt)
{
    struct Row
    {
        const char *name;
        float intensity, pressure;
        unsigned char before, after;
    };
    // The cell keeps the larger of its old value and the new coverage, so a weak pass over 200
    // leaves 200. Values outside the range are clamped before they are stored: 1.5 gives 255 and
    // does not wrap, and -1 leaves the 9 in place.
    const std::vector<Row> rows = {
        {"intensity and pressure", 0.5f, 0.5f, 0, 165},
        {"lower than what is there", 0.1f, 0, 200, 200},
        {"full intensity", 1.0f, 0, 0, 255},
        {"clamped above one", 1.5f, 1, 17, 255},
        {"negative intensity", -1.0f, 0, 9, 9},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CoverageBuffer coverage(4, 1);
        for (unsigned x = 0; x < 4; ++x)
            *coverage.cell(x, 0) = row.before;
        strokev2::FillShaderAA fill;
        fill.coverage = &coverage;
        fill.intensity = row.intensity;
        fill.pressure = row.pressure;
        // Covers cells 1 and 2 of four, so the cells on both sides show whether the span stays
        // within its bounds.
        fill.fillSpan(1, 0, 2);
        EXPECT_EQ(*coverage.cell(0, 0), row.before);
        EXPECT_EQ(*coverage.cell(1, 0), row.after);
        EXPECT_EQ(*coverage.cell(2, 0), row.after);
        EXPECT_EQ(*coverage.cell(3, 0), row.before);
    }
}

// Grain of the legacy marker and paintbrush, on a row of 48 pixels.
template<typename P>
TestImage<P> grainRow(float threshold, float delta, float omega, int depth = sizeof(P) * 8)
{
    // The span goes to row 1 and row 0 stays empty, so a wrong bytesPerLine or row offset shows up
    // in the comparisons with whole images.
    TestImage<P> image(48, 2, 0);
    strokev2::FillGrain fill;
    fill.pixels = image.bytes();
    fill.bytesPerLine = image.bytesPerLine();
    // The fill works on raw bytes and picks colour32 or colour16 by this depth. A caller can pass
    // one that does not match the image type to see how it is handled.
    fill.depth = depth;
    fill.colour32 = 0xFF304AE0;
    fill.colour16 = 0x3A5C;
    fill.fillSpan(0, 1, 48, {{1.25f, delta, threshold, omega}}, {{0.3f, 0, 0, 0}});
    return image;
}

TEST(GrainFillTest, ThresholdAndDepth)
{
    const auto all = grainRow<unsigned int>(300, 0, 1);
    for (int x = 0; x < 48; ++x)
        ASSERT_EQ(all.at(x, 1), 0xFF304AE0u);
    const auto all16 = grainRow<unsigned short>(300, 0, 1);
    for (int x = 0; x < 48; ++x)
        ASSERT_EQ(all16.at(x, 1), 0x3A5C);
    // A depth of 24 is neither of the two supported ones and must leave the image untouched.
    EXPECT_EQ(grainRow<unsigned int>(300, 0, 1, 24).pixels,
              TestImage<unsigned int>(48, 2, 0).pixels);
    EXPECT_EQ(grainRow<unsigned int>(-1, 0, 1).pixels, TestImage<unsigned int>(48, 2, 0).pixels);
    // |delta / omega| = 0.75: the smooth step halves the threshold.
    EXPECT_EQ(grainRow<unsigned int>(300, 0.75f, 1).pixels,
              grainRow<unsigned int>(150, 0.75f, 100).pixels);
    // The expected side above uses omega 100, a ratio of 0.0075, so its threshold stays at 150.
    // This line makes sure that 150 leaves gaps and the equality means something.
    EXPECT_NE(grainRow<unsigned int>(150, 0.75f, 100).pixels, all.pixels);
}

TEST(EraserSolidFillTest, RestoresTheBackgroundOrWritesTheEraseValue)
{
    TestImage<unsigned int> target32(6, 2, 0xFF102030);
    TestImage<unsigned int> background32(6, 2, 0);
    // Puts the column number into the background colour, so a restored pixel shows which column it
    // was read from.
    for (int x = 0; x < 6; ++x)
        background32.at(x, 1) = 0xFF000000u | static_cast<unsigned>(x);
    strokev2::FillEraserSolid fill;
    fill.pixels = target32.bytes();
    fill.bytesPerLine = target32.bytesPerLine();
    // With no background set, the erase value depends on the depth: 0 in 32 bits, 0xFFFF in 16
    // bits. Depth is left at its default here, which serves 32-bit pixels.
    fill.fillSpan(1, 0, 2);
    EXPECT_EQ(target32.at(0, 0), 0xFF102030u);
    EXPECT_EQ(target32.at(1, 0), 0u) << "transparent black by default";
    EXPECT_EQ(target32.at(3, 0), 0xFF102030u);
    fill.background = background32.bytes();
    fill.backgroundBytesPerLine = background32.bytesPerLine();
    // Pixels 2 to 4 of row 1 come from the same positions in the background; column 1 lies just
    // outside and keeps its value.
    fill.fillSpan(2, 1, 3);
    EXPECT_EQ(target32.at(1, 1), 0xFF102030u);
    EXPECT_EQ(target32.at(2, 1), 0xFF000002u);
    EXPECT_EQ(target32.at(4, 1), 0xFF000004u);

    TestImage<unsigned short> target16(4, 1, 0x1234);
    strokev2::FillEraserSolid fill16;
    fill16.pixels = target16.bytes();
    fill16.bytesPerLine = target16.bytesPerLine();
    fill16.depth = 16;
    fill16.fillSpan(0, 0, 2);
    EXPECT_EQ(target16.at(0, 0), 0xFFFF) << "white by default";
    EXPECT_EQ(target16.at(2, 0), 0x1234);
    fill16.depth = 8;
    fill16.fillSpan(2, 0, 2);
    EXPECT_EQ(target16.at(2, 0), 0x1234) << "other depths are not written";
}

TEST(TextureMaskFillTest, PaintsWhereTheTiledTextureIsZero)
{
    std::vector<unsigned char> texture(64 * 64, 0);
    // Texture row 3, columns 6 and 7. Any value other than 0 blocks the ink, so both the smallest
    // and the largest are tried.
    texture[3 * 64 + 6] = 1;
    texture[3 * 64 + 7] = 255;
    TestImage<unsigned int> image(80, 70, 0);
    strokev2::FillTextureMask fill;
    fill.pixels = image.bytes();
    fill.bytesPerLine = image.bytesPerLine();
    fill.texture = texture.data();
    fill.colour32 = 0xFF304AE0;
    fill.fillSpan(4, 3, 6);
    // Row 67 and columns 70, 71 land on the same texture bytes, 64 further on.
    fill.fillSpan(68, 67, 6);
    for (int x : {4, 5, 8, 9, 68, 69, 72, 73})
        EXPECT_EQ(image.at(x, x < 64 ? 3 : 67), 0xFF304AE0u) << x;
    for (int x : {6, 7, 70, 71})
        EXPECT_EQ(image.at(x, x < 64 ? 3 : 67), 0u) << x;

    // With the mask switched off the texture is ignored although its pointer is still set, so the
    // two blocked pixels now get ink.
    fill.textureMask = false;
    fill.fillSpan(6, 3, 2);
    EXPECT_EQ(image.at(6, 3), 0xFF304AE0u);
    EXPECT_EQ(image.at(7, 3), 0xFF304AE0u);

    TestImage<unsigned short> image16(4, 1, 0x1234);
    strokev2::FillTextureMask fill16;
    fill16.pixels = image16.bytes();
    fill16.bytesPerLine = image16.bytesPerLine();
    fill16.depth = 16;
    fill16.colour16 = 0x3A5C;
    fill16.fillSpan(1, 0, 2);
    EXPECT_EQ(image16.at(0, 0), 0x1234);
    EXPECT_EQ(image16.at(1, 0), 0x3A5C) << "without a texture every pixel is painted";
    EXPECT_EQ(image16.at(2, 0), 0x3A5C);
}

// The patterns tied to the page (the masked eraser's checkerboard, the grain's lattice, the
// first-generation textures) lie where the page's pixel (0, 0) is: the same spans drawn into
// an image in which the page begins elsewhere show the same pixels, moved with the page.
TEST(PagePatternTest, PatternsMoveWithThePage)
{
    std::vector<unsigned char> texture(64 * 64);
    // 7919 is not a multiple of 3, so exactly the indices divisible by 3 hold 0. A shift by (7, 3)
    // moves the index by 3 * 64 + 7 = 199, also not a multiple of 3, so the pattern visibly
    // changes when the offset is left out.
    for (std::size_t i = 0; i < texture.size(); ++i)
        texture[i] = static_cast<unsigned char>((i * 7919) % 3 == 0 ? 0 : 1);
    struct Row
    {
        const char *name;
        // Draws nine rows of 40 pixels from (x, y), with the page's pixel (0, 0) at the given
        // offset in the image.
        std::function<void(TestImage<unsigned int> &, int x, int y, int offsetX, int offsetY)> draw;
    };
    const std::vector<Row> rows = {
        {"masked eraser",
         [](TestImage<unsigned int> &image, int x, int y, int ox, int oy) {
             strokev2::FillMaskedEraser<unsigned int> fill;
             bindPixels(fill, image);
             // Two different colours are needed here: 7 + 3 is even, so the shifted checkerboard
             // falls on the same pixels, and just the odd row shift, which swaps the colours,
             // shows that the offset counts.
             fill.colour[0] = 0xFFFFFF00;
             fill.colour[1] = 0xFF00FFFF;
             fill.offsetX = ox;
             fill.offsetY = oy;
             for (int j = 0; j < 9; ++j)
                 fill.fillSpan(x, y + j, 40);
         }},
        {"grain",
         [](TestImage<unsigned int> &image, int x, int y, int ox, int oy) {
             strokev2::FillGrain fill;
             fill.pixels = image.bytes();
             fill.bytesPerLine = image.bytesPerLine();
             fill.colour32 = 0xFF304AE0;
             fill.offsetX = ox;
             fill.offsetY = oy;
             for (int j = 0; j < 9; ++j)
                 fill.fillSpan(x, y + j, 40, {{1.25f, 0, 160, 4}}, {{0.3f, 0, 0, 0}});
         }},
        {"texture mask",
         [&texture](TestImage<unsigned int> &image, int x, int y, int ox, int oy) {
             strokev2::FillTextureMask fill;
             fill.pixels = image.bytes();
             fill.bytesPerLine = image.bytesPerLine();
             fill.texture = texture.data();
             fill.colour32 = 0xFF304AE0;
             fill.offsetX = ox;
             fill.offsetY = oy;
             for (int j = 0; j < 9; ++j)
                 fill.fillSpan(x, y + j, 40);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestImage<unsigned int> atOrigin(50, 12, 0);
        row.draw(atOrigin, 0, 0, 0, 0);
        // The page begins at image pixel (7, 3): page pixel (0, 0) is drawn there.
        TestImage<unsigned int> moved(50, 12, 0);
        row.draw(moved, 7, 3, 7, 3);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(moved.at(x + 7, y + 3), atOrigin.at(x, y)) << x << ", " << y;
        TestImage<unsigned int> unmoved(50, 12, 0);
        // The same place without the offset must look different, or the equality above would not
        // prove that the offset is used.
        row.draw(unmoved, 7, 3, 0, 0);
        EXPECT_NE(unmoved.pixels, moved.pixels) << "an odd shift that would show";
    }
}

// Ink of a translucent colour is blended once per stroke where triangles of the stroke
// overlap, however the fill decides which pixels get ink: every inked pixel shows the colour
// once over white, none twice.
TEST(TranslucentInkTest, OverlappingTrianglesBlendEachPixelOnce)
{
    const Triangle triangles[] = {
        {{{1, 1}, {20, 3}, {6, 19}}},
        {{{4, 2}, {22, 12}, {3, 15}}},
        {{{2, 8}, {18, 22}, {21, 4}}},
    };
    // Premultiplied, so no channel may exceed the alpha of 0x80. The lambdas below read it without
    // a capture, which the language allows for a const integer with a constant initialiser; if it
    // stops being const they no longer compile.
    const argb32pm_t colour = 0x80402010;
    struct Row
    {
        const char *name;
        std::function<void(TestImage<unsigned int> &, StrokeBuffers<unsigned int> &,
                           const Triangle &)>
            draw;
    };
    // Each fill is set to ink every covered pixel fully.
    const std::vector<Row> rows = {
        {"ballpoint",
         [](TestImage<unsigned int> &image, StrokeBuffers<unsigned int> &buffers,
            const Triangle &t) {
             Rasterizer<strokev2::FillBallpoint<unsigned int>> raster;
             bindPixels(raster.fill, image);
             buffers.bind(raster.fill);
             raster.fill.colour = colour;
             raster.fill.threshold = 255;
             raster.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);
         }},
        {"antialiased ballpoint",
         [](TestImage<unsigned int> &image, StrokeBuffers<unsigned int> &buffers,
            const Triangle &t) {
             Rasterizer<strokev2::FillBallpointAA<unsigned int>> raster;
             bindPixels(raster.fill, image);
             buffers.bind(raster.fill);
             raster.fill.colour = colour;
             raster.fill.lowerBound = 2;
             raster.fill.upperBound = 3;
             // Zero varyings keep delta at 0, far inside this half width, and the noise lies below
             // both bounds, so coverage is full and the result can match a plain blend.
             raster.fill.halfWidth = 100;
             raster.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);
         }},
        {"pencil",
         [](TestImage<unsigned int> &image, StrokeBuffers<unsigned int> &buffers,
            const Triangle &t) {
             Rasterizer<strokev2::FillPencil<unsigned int>> raster;
             bindPixels(raster.fill, image);
             buffers.bind(raster.fill);
             raster.fill.colour = colour;
             raster.fill.value = colour;
             const Varying4D v {{0, 0, 300, 1}};
             raster.drawTriangle(t, v, v, v, stroketest::kNoScissor);
         }},
    };
    // The union of the three triangles. The hit counts are not used, because a pixel hit three
    // times must look the same as one hit once.
    std::map<stroketest::Pixel, int> covered;
    Rasterizer<stroketest::CountingFill> counter;
    counter.fill.hits = &covered;
    for (const Triangle &t : triangles)
        counter.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);
    const argb32pm_t once = blend_srcover(0xFFFFFFFF, colour);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestImage<unsigned int> image(24, 24, 0xFFFFFFFF);
        // One set of buffers for all three triangles, while each draw call makes a new fill. What
        // has been inked is thus remembered in the mask and not in the fill; new buffers per
        // triangle would blend the overlaps again.
        StrokeBuffers<unsigned int> buffers(image);
        for (const Triangle &t : triangles)
            row.draw(image, buffers, t);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(image.at(x, y), covered.count({x, y}) ? once : 0xFFFFFFFFu)
                    << x << ", " << y;
    }
}

} // namespace
