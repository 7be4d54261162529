/*
 * Checks which pipeline StrokeRenderer picks for a line and what colour ends up in the image. A
 * line is reduced to a PipelineKey, selectPipeline() turns the key into an ActivePipeline, and the
 * first tests look at that selection directly, while later ones draw and read single pixels back.
 * Widths are given in quarter units, so 40 is a stroke 10 pixels wide under the identity
 * transform. The run tests depend on call order: beginRun(), then drawRunLine(), then
 * flushPipeline() before a pixel is read.
 */
#include "render/strokerenderer-test-support.h"

#include "scene/render/strokecolor.h"

#include "strokev2/pipeline-set.h"
#include "strokev2/tool-pipelines.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <optional>

namespace strokerendererselecttests {

using stroketest::line;
using stroketest::paper;
using stroketest::point;

struct Styles
{
    int join, cap;
    friend bool operator==(const Styles &, const Styles &) = default;
};

// The visitor is generic because the variant holds pointers to different pipeline types, each of
// which needs a context with both styles. It follows the pointer unchecked, so callers test
// engaged first.
Styles stylesOf(const StrokeRenderer::ActivePipeline &selection)
{
    return std::visit(
        [](auto *pipeline) {
            return Styles {pipeline->context->joinStyle, pipeline->context->capStyle};
        },
        selection.pipeline);
}

TEST(StrokeRendererSelectTest, PipelineByToolColourAndSettings)
{
    struct Row
    {
        const char *name;
        Line::Tool tool;
        Line::Color color;
        bool antialiasing;
        QImage::Format format;
        // -1 stands for no pipeline; the expected engaged flag is derived from the sign.
        int kind;
        Styles styles;
        // Null means that the selection must log nothing, which also holds for rows that do get a
        // pipeline, such as the masked eraser with kind 0.
        const char *message;
    };
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const auto rgb16 = QImage::Format_RGB16;
    const Styles round {1, 2};
    // In the rows with a message, antialiasing moves the kind from 0 to 1 and the image format
    // picks fill32 or fill16. Highlighters add a blend suffix by colour: grey expects srcover,
    // yellow and pink expect darken. The colour can also decide whether there is a pipeline at
    // all, as the grey and black brush show.
    const std::vector<Row> rows = {
        {"grey brush", Line::Paintbrush, Line::Gray, false, argb, 0, round,
         "selected: pipelineV0 -> Solid::fill32"},
        {"black brush", Line::Paintbrush, Line::Black, false, argb, -1, {}, nullptr},
        {"fineliner 16", Line::Finelinerv2, Line::Blue, false, rgb16, 0, round,
         "selected: pipelineV0 -> Solid::fill16"},
        {"calligraphy aa", Line::Calligraphy, Line::Black, true, argb, 1, round,
         "selected: pipelineV2 -> SolidAa::fill32"},
        {"solid pen aa 16", Line::SolidPen, Line::Black, true, rgb16, 1, round,
         "selected: pipelineV2 -> SolidAa::fill16"},
        {"grey highlighter v2 aa",
         Line::Highlighterv2,
         Line::HighlighterGray,
         true,
         argb,
         1,
         {0, 0},
         "selected: pipelineV2 -> SolidAa::fill32_srcover"},
        {"yellow highlighter 16",
         Line::Highlighter,
         Line::HighlighterYellow,
         false,
         rgb16,
         0,
         {0, 1},
         "selected: pipelineV0 -> Solid::fill16_darken"},
        {"grey highlighter 32",
         Line::Highlighter,
         Line::HighlighterGray,
         false,
         argb,
         0,
         {0, 1},
         "selected: pipelineV0 -> Solid::fill32_srcover"},
        {"pink highlighter aa 16",
         Line::Highlighterv2,
         Line::HighlighterPink,
         true,
         rgb16,
         1,
         {0, 0},
         "selected: pipelineV2 -> SolidAa::fill16_darken"},
        {"erase section", Line::EraseSection, Line::Black, false, argb, 6, round, nullptr},
        {"zoom", Line::ZoomTool, Line::Black, true, argb, 6, round, nullptr},
        {"selection", Line::SelectionTool, Line::Black, false, rgb16, 6, round, nullptr},
        {"pencil v2", Line::Pencilv2, Line::Black, false, argb, 3, round, nullptr},
        {"sharp pencil v2", Line::SharpPencilv2, Line::Black, true, argb, 3, round, nullptr},
        {"ballpoint v2", Line::Ballpointv2, Line::Black, false, argb, 5, round, nullptr},
        {"masked eraser", Line::MaskedEraser, Line::Black, false, argb, 0, round, nullptr},
        {"shading marker", Line::ShadingMarker, Line::Black, true, argb, 4, round, nullptr},
        {"pencil", Line::Pencil, Line::Black, false, argb, -1, {}, nullptr},
        {"ballpoint", Line::Ballpoint, Line::Black, false, argb, -1, {}, nullptr},
        {"marker", Line::Marker, Line::Black, false, argb, -1, {}, nullptr},
        {"eraser", Line::Eraser, Line::Black, false, argb, -1, {}, nullptr},
        {"sharp pencil", Line::SharpPencil, Line::Black, false, argb, -1, {}, nullptr},
        {"clear page", Line::ClearPage, Line::Black, false, argb, -1, {}, nullptr},
        {"brush v2", Line::Paintbrushv2, Line::Black, false, argb, -1, {}, nullptr},
        {"marker v2", Line::Markerv2, Line::Black, false, argb, -1, {}, nullptr},
        {"undefined", Line::Undefined, Line::Black, false, argb, -1, {}, nullptr},
        {"unknown", static_cast<Line::Tool>(77), Line::Black, false, argb, -1, {}, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image = paper(8, 8, row.format);
        StrokeRenderer renderer(image, QTransform(), image.rect());
        renderer.setAntialiasing(row.antialiasing);
        // Created after the renderer, because with debug records enabled the constructor logs a
        // line of its own, which would then be compared with the row's message.
        qztest::CategoryLogCapture log("qz.stroke", true);
        const auto selection = renderer.selectPipeline(
            StrokeRenderer::PipelineKey::fromLine(line(row.tool, {point(1, 1)}, row.color), 1));
        EXPECT_EQ(selection.kind(), row.kind);
        EXPECT_EQ(selection.engaged, row.kind >= 0);
        if (selection.engaged) {
            EXPECT_EQ(stylesOf(selection), row.styles);
        }
        std::vector<std::string> expected, messages;
        if (row.message)
            expected.push_back(row.message);
        for (const QString &m : log.messages())
            messages.push_back(m.toStdString());
        EXPECT_EQ(messages, expected);
    }
}

TEST(StrokeRendererSelectTest, KeyOfALine)
{
    // The two widths differ to show which one the key takes: 8 quarter units of the first point
    // give 2.0, the second point would give 10.0.
    Line l = line(Line::EraseSection, {point(1, 1, 8), point(5, 5, 40)}, Line::ArgbCode);
    l.argbCode = 0x80102030;
    const auto key = StrokeRenderer::PipelineKey::fromLine(l, 0);
    EXPECT_EQ(key.tool, Line::EraseSection);
    EXPECT_EQ(key.color, Line::ArgbCode);
    EXPECT_EQ(key.argbCode, 0x80102030u);
    EXPECT_EQ(key.width, 2.0f);
    EXPECT_EQ(key.mode, 0);
    // With no first point to read, the width falls back to 1.0.
    EXPECT_EQ(StrokeRenderer::PipelineKey::fromLine(line(Line::EraseSection, {}), 1).width, 1.0f);

    // The ants count their dashes in units of the first width.
    QImage image = paper(8, 8);
    StrokeRenderer renderer(image, QTransform(), image.rect());
    const auto selection = renderer.selectPipeline(key);
    // 1 / 2.0 gives 0.5. std::get throws if the selection holds another pipeline type, so this
    // line checks the type as well.
    EXPECT_EQ(std::get<strokev2::AntsPipeline *>(selection.pipeline)->generator.lengthScale, 0.5f);
}

TEST(StrokeRendererSelectTest, StrokeColours)
{
    StrokeRenderer::Palette palette = StrokeRenderer::kDefaultPalette;
    palette[Line::Blue] = 0xFF0000FE;
    struct Row
    {
        const char *name;
        Line::Tool tool;
        Line::Color color;
        std::uint32_t expected;
    };
    // Black is recoloured for the highlighter but not for the pen. An index outside the palette,
    // above or below, gives opaque black even for a highlighter, so the fallback does not pass
    // through the recolouring.
    const std::vector<Row> rows = {
        {"palette entry", Line::Finelinerv2, Line::Blue, 0xFF0000FE},
        {"own value", Line::Finelinerv2, Line::ArgbCode, 0x12345678},
        {"highlighter in black", Line::Highlighterv2, Line::Black, 0xFFFEFD60},
        {"pen in black", Line::Finelinerv2, Line::Black, 0xFF000000},
        {"beyond the palette", Line::Highlighter, Line::LastColor, 0xFF000000},
        {"negative", Line::Finelinerv2, static_cast<Line::Color>(-3), 0xFF000000},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(strokeColor(palette, row.tool, row.color, 0x12345678), row.expected) << row.name;
        Line l = line(row.tool, {}, row.color);
        l.argbCode = 0x12345678;
        EXPECT_EQ(lineColorArgb(palette, l), row.expected) << row.name;
    }
    // Each channel is scaled by alpha / 255: with alpha 0x80 a channel of 255 becomes 128, or
    // 0x80. Full alpha leaves the colour as it is, and zero alpha clears the channels too.
    EXPECT_EQ(premultiplyArgb(0x80FF0000), 0x80800000u);
    EXPECT_EQ(premultiplyArgb(0x80FFFFFF), 0x80808080u);
    EXPECT_EQ(premultiplyArgb(0xFF123456), 0xFF123456u);
    EXPECT_EQ(premultiplyArgb(0x00FFFFFF), 0x00000000u);
}

TEST(StrokeRendererSelectTest, SolidColourReachesTheImage)
{
    struct Row
    {
        const char *name;
        bool antialiasing;
        std::uint32_t argb;
        std::uint32_t inked;
    };
    // Onto transparent paper the inside of a stroke is the colour premultiplied, blended
    // once: a translucent colour is never stored as if it were a premultiplied one.
    const std::vector<Row> rows = {
        {"aa translucent red", true, 0x80FF0000, 0x80800000},
        {"aa translucent white", true, 0x80FFFFFF, 0x80808080},
        {"aa opaque", true, 0xFF304AE0, 0xFF304AE0},
        {"plain translucent red", false, 0x80FF0000, 0x80800000},
        {"plain opaque", false, 0xFF304AE0, 0xFF304AE0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        // Over a fully transparent pixel a source-over blend leaves the source itself, so the
        // stored value can be compared with the premultiplied colour exactly.
        image.fill(0);
        Line l = line(Line::Finelinerv2, {point(2, 10, 40), point(18, 10, 40)}, Line::ArgbCode);
        l.argbCode = row.argb;
        stroketest::drawWhole(image, l, {}, row.antialiasing);
        // The stroke covers y 5 to 15, so this pixel has full coverage with antialiasing too. For
        // this format pixel() returns the stored premultiplied value unconverted.
        EXPECT_EQ(image.pixel(10, 10), row.inked);
    }
}

TEST(StrokeRendererSelectTest, HighlighterInBlackPaintsInTheThirdPaletteEntry)
{
    QImage image = paper(20, 20);
    // line() is called without a colour and so uses black; the pixel must still show the yellow
    // entry.
    stroketest::drawWhole(image, line(Line::Highlighter, {point(2, 10, 40), point(18, 10, 40)}));
    EXPECT_EQ(image.pixel(10, 10), StrokeRenderer::kDefaultPalette[Line::HighlighterYellow]);
}

TEST(StrokeRendererSelectTest, LinesOfARunAreComposedOnce)
{
    // The strokes are 10 wide and cross: a covers y 1 to 11, b covers x 11 to 21, so they overlap
    // around (16, 6).
    const Line a
        = line(Line::Highlighterv2, {point(2, 6, 40), point(30, 6, 40)}, Line::HighlighterGray);
    const Line b
        = line(Line::Highlighterv2, {point(16, 1, 40), point(16, 30, 40)}, Line::HighlighterGray);
    struct Row
    {
        const char *name;
        bool antialiasing;
        bool flushBetween;
        bool overlapDarker;
    };
    const std::vector<Row> rows = {
        {"one run", false, false, false},
        {"one run aa", true, false, false},
        {"flushed between", false, true, true},
        {"flushed between aa", true, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image = paper(32, 32);
        {
            StrokeRenderer renderer(image, QTransform(), image.rect());
            renderer.setAntialiasing(row.antialiasing);
            // beginRun() also draws the line it is given; a is passed nowhere else.
            renderer.beginRun(a);
            // The flush composes a at once, so b is blended over it separately and the crossing
            // gets ink twice.
            if (row.flushBetween)
                renderer.flushPipeline();
            renderer.drawRunLine(b);
            renderer.flushPipeline();
        }
        // (8, 6) lies on a alone, (16, 20) on b alone and (16, 6) on both.
        const QRgb single = image.pixel(8, 6);
        // Guards the comparisons below: on an image left blank the pixels would be equal as well.
        EXPECT_NE(single, 0xFFFFFFFFu);
        EXPECT_EQ(image.pixel(16, 20), single);
        EXPECT_EQ(image.pixel(16, 6) != single, row.overlapDarker);
    }
}

TEST(StrokeRendererSelectTest, RunLineAfterAFlushIsStillDrawn)
{
    // A flush before an item that is not a line ends the run; the next line of the run
    // must not fall through to the per-tool painting, which has nothing for solid pens.
    qztest::CategoryLogCapture log("qz.stroke");
    QImage image = paper(20, 20);
    {
        StrokeRenderer renderer(image, QTransform(), image.rect());
        renderer.beginRun(line(Line::Finelinerv2, {point(2, 4, 16), point(18, 4, 16)}));
        renderer.flushPipeline();
        // At 4 pixels wide the two lines cover y 2 to 6 and 12 to 16, so each pixel read below can
        // be inked by one line only.
        renderer.drawRunLine(line(Line::Finelinerv2, {point(2, 14, 16), point(18, 14, 16)}));
        renderer.flushPipeline();
    }
    EXPECT_EQ(image.pixel(10, 4), 0xFF000000u);
    EXPECT_EQ(image.pixel(10, 14), 0xFF000000u);
    EXPECT_TRUE(log.messages().empty());
}

} // namespace strokerendererselecttests
