/*
 * Checks how solid colours land in 16-bit and 32-bit images: which pixels a span or triangle
 * changes, and what a pixel holds when a stroke covers it more than once. A test builds a Canvas,
 * binds fills to its image, mask and stroke-start copy, then calls fillSpan directly or lets a
 * Rasterizer turn triangles into spans. The pixels are compared with the blend functions applied
 * by hand. Fills bound to one canvas share its mask, so coverage carries over from one call to the
 * next until endStroke clears it along with the stroke-start copy.
 */
#include "test-images.h"

#include "strokev2/solid-fills.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using namespace qzgfx::pixie;
using Quill::Triangle;
using Quill::Varying2D;
using stroketest::TestImage;
using strokev2::CoverageBuffer;
using strokev2::FramebufferLoader;
using strokev2::Rasterizer;

using strokev2::PixelFormat;

template<typename P>
using Composed = strokev2::FillSolid_Composed<P, blend_srcover>;
template<typename P>
using ComposedDarken = strokev2::FillSolid_Composed<P, blend_darken>;
template<typename P>
using ComposedAA = strokev2::FillSolid_Composed_AA<P, blend_srcover_coverage>;
template<typename P>
using ComposedAADarken = strokev2::FillSolid_Composed_AA<P, blend_darken_coverage>;

// An image with the stroke mask and the stroke-start copy a renderer would give its fills.
template<typename P>
struct Canvas
{
    // The image must stay declared before the loader: members are initialised in this order, and
    // the loader is given the image's address and row length.
    TestImage<P> image;
    CoverageBuffer mask;
    FramebufferLoader start;

    Canvas(int w, int h, P value)
        : image(w, h, value),
          mask(w, h),
          start(w, h, image.bytes(), sizeof(P) * 8, static_cast<int>(image.bytesPerLine()))
    { }

    // Each requires test asks whether this fill type has the member, so one function serves fills
    // with and without a mask or a stroke start. Such a fill ends up holding pointers into this
    // canvas, so the canvas must outlive it.
    template<class Fill>
    void bind(Fill &fill, argb32pm_t colour)
    {
        fill.pixels = image.data();
        fill.stride = image.stride;
        if constexpr (requires { fill.value; })
            fill.value = PixelFormat<P>::store(colour);
        else
            fill.colour = colour;
        if constexpr (requires { fill.mask; })
            fill.mask = &mask;
        if constexpr (requires { fill.strokeStart; }) {
            fill.strokeStart = &start;
            fill.colourAlpha = alpha(colour);
        }
    }

    // What the renderer does when it flushes a stroke.
    void endStroke()
    {
        // The two go together. A mask left full would keep the next stroke off pixels this one
        // covered, and old copies would make a fill that reads them blend over the picture from
        // before this stroke.
        mask.clear();
        start.clear();
    }
};

TEST(SolidFillTest, EmptySpansWriteNothing)
{
    Canvas<unsigned int> canvas(8, 8, 0xFF808080);
    const auto before = canvas.image.pixels;
    strokev2::FillSolid_Opaque<unsigned int> opaque;
    Composed<unsigned int> composed;
    ComposedAA<unsigned int> composedAA;
    canvas.bind(opaque, 0xFF000000);
    canvas.bind(composed, 0xFF000000);
    canvas.bind(composedAA, 0xFF000000);
    // Distance 0 is the centre line of a stroke reaching 4 to either side, where coverage is full:
    // if the antialiased fill wrote here, black would show on the grey.
    const Varying2D inside {{4, 0}};
    opaque.fillSpan(2, 2, 0);
    composed.fillSpan(2, 2, 0);
    composedAA.fillSpan(2, 2, 0, inside, {});
    EXPECT_EQ(canvas.image.pixels, before);
    // An empty span must not create a mask tile either.
    EXPECT_EQ(canvas.mask.tileCount(), 0);
}

// Three overlapping triangles of one stroke look like one: every covered pixel is blended
// once against its value before the stroke. After the stroke ends the mask is empty again.
template<typename P, template<typename> class Fill, strokev2::BlendFn Blend>
void checkComposedOverlap(argb32pm_t colour, P background)
{
    Canvas<P> canvas(24, 24, background);
    Rasterizer<Fill<P>> raster;
    canvas.bind(raster.fill, colour);
    std::map<stroketest::Pixel, int> covered;
    Rasterizer<stroketest::CountingFill> counter;
    counter.fill.hits = &covered;
    const Triangle triangles[] = {
        {{{1, 1}, {20, 3}, {6, 19}}},
        {{{4, 2}, {22, 12}, {3, 15}}},
        {{{2, 8}, {18, 22}, {21, 4}}},
    };
    for (const Triangle &t : triangles) {
        raster.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);
        counter.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);
    }
    // The expected value is widened, blended in 32 bits and stored back, so for a 16-bit image it
    // includes what is lost on storing.
    const P once = PixelFormat<P>::store(Blend(PixelFormat<P>::load(background), colour));
    int overlapped = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const auto hit = covered.find({x, y});
            const P expected = hit == covered.end() ? background : once;
            overlapped += hit != covered.end() && hit->second > 1;
            ASSERT_EQ(canvas.image.at(x, y), expected) << x << ", " << y;
        }
    // Guards the test itself: without a fair number of pixels hit by two or three triangles,
    // finding them blended once would prove little.
    ASSERT_GT(overlapped, 20);

    canvas.endStroke();
    // Pixel (6, 6) lies inside this first triangle, so the stroke just ended covered it and this
    // one covers it again.
    raster.drawTriangle(triangles[0], {}, {}, {}, stroketest::kNoScissor);
    // The second blend starts from the stored result, which in a 16-bit image has already lost its
    // low bits.
    const P twice = PixelFormat<P>::store(Blend(PixelFormat<P>::load(once), colour));
    EXPECT_EQ(canvas.image.at(6, 6), twice) << "the next stroke blends again";
}

TEST(SolidFillTest, ComposedFillsBlendEachPixelOncePerStroke)
{
    {
        SCOPED_TRACE("srcover, 32-bit, opaque");
        checkComposedOverlap<unsigned int, Composed, blend_srcover>(0xFF304AE0, 0xFFFFFFFF);
    }
    {
        SCOPED_TRACE("srcover, 32-bit, half transparent");
        // Black with alpha 64 darkens the pixel at every blend, so a repeat within the stroke
        // shows: red 192 becomes about 144 after one blend and about 108 after two. With the
        // opaque colour above, one blend and two look the same.
        checkComposedOverlap<unsigned int, Composed, blend_srcover>(0x40000000, 0xFFC08040u);
    }
    {
        SCOPED_TRACE("srcover, 16-bit, half transparent");
        checkComposedOverlap<unsigned short, Composed, blend_srcover>(
            0x80400000, static_cast<unsigned short>(0xFFFF));
    }
    {
        SCOPED_TRACE("darken, 32-bit, translucent background");
        checkComposedOverlap<unsigned int, ComposedDarken, blend_darken>(0x80804000, 0x80404040);
    }
    {
        SCOPED_TRACE("darken, 16-bit");
        checkComposedOverlap<unsigned short, ComposedDarken, blend_darken>(
            0xFFFEFD60, static_cast<unsigned short>(0x8410));
    }
}

TEST(SolidFillTest, HighlighterDarkenOnRgb565KeepsTextDark)
{
    Canvas<unsigned short> canvas(4, 1, 0xFFFF);
    canvas.image.at(1, 0) = 0x0000;
    // In 5-6-5 bits this is red 9, green 19 and blue 9, each below the yellow's 31, 63 and 12, so
    // keeping the darker channel leaves the text as it is.
    canvas.image.at(2, 0) = 0x4A69;
    ComposedDarken<unsigned short> fill;
    // Highlighter yellow is opaque, so premultiplying leaves it as it is.
    canvas.bind(fill, 0xFFFEFD60);
    fill.fillSpan(0, 0, 4);
    // White darkened by the opaque yellow gives the yellow itself. Dropping the low bits turns
    // 254, 253 and 96 into 31, 63 and 12, which pack to 0xFFEC.
    EXPECT_EQ(canvas.image.at(0, 0), 0xFFEC) << "white turns yellow";
    EXPECT_EQ(canvas.image.at(1, 0), 0x0000) << "black text stays black";
    // Channels are compared one by one after widening, because in the packed word red would
    // outweigh green and blue.
    const argb32pm_t text = rgb565_to_argb32(0x4A69);
    const argb32pm_t after = rgb565_to_argb32(canvas.image.at(2, 0));
    EXPECT_LE(red(after), red(text));
    EXPECT_LE(green(after), green(text));
    EXPECT_LE(blue(after), blue(text));
}

// A pixel shows the colour blended once over the picture from before the stroke, with the
// largest coverage any triangle gave it, whichever order the coverages come in.
TEST(SolidFillTest, ComposedAAKeepsTheStrongestCoverageOverTheStrokeStart)
{
    const float w = 1.0f;
    // These are distances from the centre line, not coverages, so the larger one is the weaker: (1
    // - 0.6) / 0.75 is about 0.53 of full coverage, (1 - 0.4) / 0.75 about 0.8.
    const float weak = 0.6f, strong = 0.4f;
    const unsigned tWeak = strokev2::edgeCoverage(w, weak, 0.75f);
    const unsigned tStrong = strokev2::edgeCoverage(w, strong, 0.75f);
    ASSERT_LT(tWeak, tStrong);
    struct Row
    {
        const char *name;
        float first, second;
    };
    for (const Row &row :
         {Row {"weak then strong", weak, strong}, Row {"strong then weak", strong, weak}}) {
        SCOPED_TRACE(row.name);
        for (argb32pm_t colour : {0xFF304AE0u, 0x80402000u}) {
            Canvas<unsigned int> canvas(2, 1, 0xFFFFFFFF);
            // Both fills share the canvas's mask, so each gets a pixel of its own: source-over
            // draws at x = 0 and darken at x = 1.
            ComposedAA<unsigned int> srcover;
            ComposedAADarken<unsigned int> darken;
            canvas.bind(srcover, colour);
            canvas.bind(darken, colour);
            srcover.fillSpan(0, 0, 1, {{w, row.first}}, {});
            // Weak then strong, this call has to start again from white rather than from the weak
            // blend already in the image. Strong then weak, it has to leave the pixel alone.
            srcover.fillSpan(0, 0, 1, {{w, row.second}}, {});
            EXPECT_EQ(canvas.image.at(0, 0), blend_srcover_coverage(0xFFFFFFFF, colour, tStrong));
            darken.fillSpan(1, 0, 1, {{w, row.first}}, {});
            darken.fillSpan(1, 0, 1, {{w, row.second}}, {});
            EXPECT_EQ(canvas.image.at(1, 0), blend_darken_coverage(0xFFFFFFFF, colour, tStrong));
        }
    }
}

TEST(SolidFillTest, ComposedAAIgnoresCoverageThatWeighsNothing)
{
    // With a colour alpha of 64, coverage 3 weighs floor(3 x 64 / 255) = 0.
    float three = 0, four = 0;
    // One coverage level spans about 0.75 / 255 = 0.003 of distance, so steps of 0.00001 cannot
    // jump over one. The last match is kept, which is the farthest distance found for that level.
    for (float d = 0.95f; d < 1.0f; d += 1e-5f) {
        const unsigned t = strokev2::edgeCoverage(1.0f, d, 0.75f);
        if (t == 4)
            four = d;
        if (t == 3)
            three = d;
    }
    // Zero lies outside the scanned range, so it means the level was not found.
    ASSERT_NE(three, 0.0f);
    ASSERT_NE(four, 0.0f);
    Canvas<unsigned int> canvas(2, 1, 0xFFFFFFFF);
    ComposedAA<unsigned int> fill;
    canvas.bind(fill, 0x40000000);
    ASSERT_EQ(fill.colourAlpha, 64u);
    fill.fillSpan(0, 0, 1, {{1.0f, three}}, {});
    // Coverage 4 is the first that counts for this colour: 4 x 64 / 255 is just over 1.
    fill.fillSpan(1, 0, 1, {{1.0f, four}}, {});
    EXPECT_EQ(canvas.image.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.image.at(1, 0), blend_srcover_coverage(0xFFFFFFFF, 0x40000000, 4));
}

// The antialiased solid tools draw with the composed fill and source-over: its edge ramp.
TEST(SolidFillTest, AntialiasedEdgeRamp)
{
    struct Row
    {
        const char *name;
        float w, delta;
        unsigned coverage;
    };
    // The ramp is 0.75 wide and ends at w. For w = 3 it falls from 255 at distance 2.25 to 0 at 3,
    // and at 2.625 half of 255 is cut to 127. The negative delta checks that the sign, the side of
    // the centre line, makes no difference.
    const std::vector<Row> rows = {
        {"on the centre line", 3, 0, 255},
        {"at the inner edge", 3, 2.25f, 255},
        {"half way through the feather", 3, -2.625f, 127},
        {"on the nominal edge", 3, 3, 0},
        {"outside", 3, 3.5f, 0},
        // The inner edge lies beyond the centre line: no pixel of a thin stroke is full. With
        // k = 1/3 rounded to f32, (1 - k) x 255 lands just below 170.
        {"thin stroke centre", 0.5f, 0, 169},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new canvas for each row, since coverage left in the mask by one row would hide a
        // weaker one after it.
        Canvas<unsigned int> canvas(1, 1, 0xFFFFFFFF);
        ComposedAA<unsigned int> fill;
        canvas.bind(fill, 0xFF304AE0);
        fill.fillSpan(0, 0, 1, {{row.w, row.delta}}, {});
        EXPECT_EQ(strokev2::edgeCoverage(row.w, row.delta, 0.75f), row.coverage);
        EXPECT_EQ(canvas.image.at(0, 0),
                  blend_srcover_coverage(0xFFFFFFFF, 0xFF304AE0, row.coverage));
    }
    // Advancing the varyings pixel by pixel walks across the stroke.
    Canvas<unsigned int> canvas(8, 1, 0xFFFFFFFF);
    ComposedAA<unsigned int> fill;
    canvas.bind(fill, 0xFF304AE0);
    // The eight pixels get distances -3.5, -2.5 and so on up to 3.5. Pixels 0 and 7 are outside,
    // pixel 3 at -0.5 is full, and pixel 6 at 2.5 is two thirds up the ramp, where rounding gives
    // 169 rather than 170.
    fill.fillSpan(0, 0, 8, {{3, -3.5f}}, {{0, 1}});
    EXPECT_EQ(canvas.image.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.image.at(3, 0), 0xFF304AE0u);
    EXPECT_EQ(canvas.image.at(6, 0), blend_srcover_coverage(0xFFFFFFFF, 0xFF304AE0, 169));
    EXPECT_EQ(canvas.image.at(7, 0), 0xFFFFFFFFu);
}

// Drawing into an RGB565 image gives, pixel for pixel, the 32-bit result truncated: the
// blend sees the widened pixel and its alpha is dropped. (One triangle per image, so that no
// pixel is blended twice: a second blend would start from the truncated value.)
template<typename P>
void drawOneTriangle(Canvas<P> &canvas, int fill, const Triangle &t)
{
    // The distance runs from -4 to 4 between two corners, so the triangle crosses the full middle
    // of the stroke and the feather on both sides.
    const Varying2D va {{4, -4}}, vb {{4, 4}}, vc {{4, 0.5f}};
    switch (fill) {
    case 0: {
        Rasterizer<strokev2::FillSolid_Opaque<P>> raster;
        canvas.bind(raster.fill, 0xC0304AE0);
        raster.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);
        break;
    }
    case 1: {
        Rasterizer<ComposedDarken<P>> raster;
        canvas.bind(raster.fill, 0x80800040);
        raster.drawTriangle(t, {}, {}, {}, stroketest::kNoScissor);
        break;
    }
    default: {
        Rasterizer<ComposedAA<P>> raster;
        canvas.bind(raster.fill, 0xA0102030);
        raster.drawTriangle(t, va, vb, vc, stroketest::kNoScissor);
    }
    }
}

TEST(SolidFillTest, Rgb565ResultsAreThe32BitResultsTruncated)
{
    const char *names[] = {"opaque", "composed darken", "composed AA srcover"};
    for (unsigned seed = 1; seed <= 10; ++seed) {
        // The generator runs on through all three fills, so each gets its own picture and
        // triangle. To reproduce a failure of a later fill, the draws of the earlier ones must be
        // made too.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coord(0.0f, 40.0f);
        for (int fill = 0; fill < 3; ++fill) {
            SCOPED_TRACE(names[fill]);
            Canvas<unsigned short> canvas16(40, 40, 0);
            Canvas<unsigned int> canvas32(40, 40, 0);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    canvas16.image.at(x, y) = static_cast<unsigned short>(rng());
                    // Widening the 16-bit pixel gives both images the same colours to start from;
                    // separate random pixels could not be compared afterwards.
                    canvas32.image.at(x, y) = rgb565_to_argb32(canvas16.image.at(x, y));
                }
            const Triangle t {
                {{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}}};
            drawOneTriangle(canvas16, fill, t);
            drawOneTriangle(canvas32, fill, t);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    ASSERT_EQ(canvas16.image.at(x, y), argb32_to_rgb565(canvas32.image.at(x, y)))
                        << "seed " << seed << " at " << x << ", " << y;
                }
        }
    }
}

} // namespace
