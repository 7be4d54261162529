#include "render/strokerenderer-test-support.h"

#include "scene/render/strokecolor.h"

#include "strokev2/pixie.h"

#include <gtest/gtest.h>

#include <QMetaEnum>

#include <set>
#include <string>
#include <vector>

namespace {

// A wide stroke that turns sharply and runs back over itself: its triangles overlap at every
// joint and along the way back.
Line doubledStroke(Line::Tool tool, quint32 argb)
{
    // Qualified: in a unity batch this file shares its anonymous namespace with files that
    // bring other test helpers of these names into it.
    Line l = stroketest::line(tool,
                              {stroketest::point(6, 20, 48), stroketest::point(40, 22, 48),
                               stroketest::point(14, 30, 48), stroketest::point(52, 12, 48),
                               stroketest::point(8, 21, 48)},
                              Line::ArgbCode);
    l.argbCode = argb;
    return l;
}

// A stroke of any colour blends each pixel once, with the coverage the stroke gives it: on
// white paper every pixel shows one blend of the colour, never two, and a translucent colour
// is never stored as if it were opaque or premultiplied.
TEST(StrokeTranslucencyTest, EveryPixelShowsTheColourBlendedOnceOverThePaper)
{
    const std::vector<Line::Tool> tools = {Line::Finelinerv2, Line::SolidPen, Line::Calligraphy,
                                           Line::Ballpointv2, Line::Pencilv2, Line::SharpPencilv2};
    for (const Line::Tool tool : tools) {
        for (const bool antialiasing : {false, true}) {
            for (const QImage::Format format :
                 {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
                for (const quint32 argb : {0x80C02040u, 0xFF304AE0u}) {
                    SCOPED_TRACE(testing::Message()
                                 << QMetaEnum::fromType<Line::Tool>().valueToKey(tool)
                                 << ", antialiasing " << antialiasing << ", format " << format
                                 << std::hex << ", colour 0x" << argb);
                    const qzgfx::pixie::argb32pm_t colour = premultiplyArgb(argb);
                    std::set<QRgb> once;
                    for (unsigned t = 0; t <= 255; ++t)
                        once.insert(qzgfx::pixie::blend_srcover_coverage(0xFFFFFFFFu, colour, t));
                    QImage image = stroketest::paper(64, 40, format);
                    stroketest::drawWhole(image, doubledStroke(tool, argb), {}, antialiasing);
                    int inked = 0;
                    for (int y = 0; y < image.height(); ++y) {
                        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                        for (int x = 0; x < image.width(); ++x) {
                            ASSERT_TRUE(once.count(row[x]))
                                << "pixel " << x << ", " << y << " is 0x" << std::hex << row[x];
                            inked += row[x] != 0xFFFFFFFFu;
                        }
                    }
                    EXPECT_GT(inked, 100);
                }
            }
        }
    }
}

} // namespace
