// The vector output of a page, painted back with QPainter, against the stroke renderer's own
// picture of the same page: for every pen tool the two differ in a small share of the inked
// pixels only.

#include "vectorizer/picture-sinks-test-support.h"
#include "vectorizer/recording-sink-test-support.h"
#include "vectorizer/vector-scene-test-support.h"

#include "vectorizer/rastervectorizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <fmt/format.h>

#include <cmath>
#include <iostream>

namespace vectorfidelitytests {

using namespace vectortest;

struct ToolPage
{
    const char *name;
    Line::Tool tool;
    Line::Color color;
};

// The raster the vectorizer renders for the page: whole pixels around the items and a margin
// of 64, so that the stroke renderer draws the reference with the same pixel phase.
QRect rasterArea(const Scene &scene)
{
    const QRectF items = scene.calculateBoundingRect(Scene::Items | Scene::VisibleOnly);
    const int left = static_cast<int>(std::floor(items.left()));
    const int top = static_cast<int>(std::floor(items.top()));
    const int right = static_cast<int>(std::ceil(items.right()));
    const int bottom = static_cast<int>(std::ceil(items.bottom()));
    return QRect(left - 64, top - 64, right - left + 128, bottom - top + 128);
}

std::unique_ptr<Scene> toolPage(Line::Tool tool, Line::Color color)
{
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    SceneTreeNode &layer = layerNode(*scene, 0);
    for (int i = 0; i < 5; ++i) {
        const float width = 3.0f + 5.0f * static_cast<float>(i);
        layer.appendItem(lineItem(curvedLine(tool, -190.0f, 90.0f + 42.0f * static_cast<float>(i),
                                             380.0f, width, color)));
    }
    // A crossing stroke, so that strokes of one tool overlap.
    layer.appendItem(lineItem(makeLine(
        tool, {penPoint(-150, 80, 8), penPoint(-40, 200, 8), penPoint(60, 280, 8)}, color)));
    return scene;
}

class FidelityTest : public testing::TestWithParam<ToolPage>
{ };

TEST_P(FidelityTest, PaintedVectorOutputMatchesTheRenderedPage)
{
    const ToolPage &page = GetParam();
    auto scene = toolPage(page.tool, page.color);
    const QRect area = rasterArea(*scene);
    const QImage rendered = rasterizedPage(*scene, area);

    QImage painted(area.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    PainterSink sink(painted, QTransform::fromTranslate(-area.x(), -area.y()));
    sink.vectorizePage(scene.get());
    sink.finish();

    const PictureDifference d = compareWithTolerance(rendered, painted, 24);
    std::cout << fmt::format(
        "{}: {} of {} inked pixels differ ({:.2f} %), misplaced {} ({:.2f} %)\n", page.name,
        d.differing, d.inked, 100.0 * d.inkedFraction(), d.misplaced,
        100.0 * d.misplacedFraction());
    if (qEnvironmentVariableIsSet("QZ_DUMP_FIDELITY")) {
        rendered.save(QStringLiteral("/tmp/fidelity-%1-rendered.png").arg(page.name));
        painted.save(QStringLiteral("/tmp/fidelity-%1-vector.png").arg(page.name));
    }
    EXPECT_GT(d.inked, 1000) << page.name;
    // Smoothing moves slanted and curved edges off the pixel staircase: the painted edge
    // pixels come out on either side of it, hardly ever by more than one pixel.
    EXPECT_LE(d.inkedFraction(), 0.15) << page.name;
    EXPECT_LE(d.misplacedFraction(), 0.05) << page.name;
}

// Pictures of three tools' vector output, made once with QZ_WRITE_VECTOR_PICTURES set,
// checked by eye and committed; the test draws the SVG of today's output and the committed
// one and compares the two drawings.
QString picturePath(const char *name)
{
    return QFileInfo(QString::fromUtf8(__FILE__))
        .dir()
        .filePath(QStringLiteral("pictures/%1.svg").arg(QString::fromLatin1(name)));
}

QImage drawnSvg(const QByteArray &svg)
{
    QSvgRenderer renderer(svg);
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

TEST(VectorPictures, ThreeToolsMatchTheirReferences)
{
    struct Row
    {
        const char *name;
        Line::Tool tool;
        Line::Color color;
    };
    for (const Row &row : {Row {"ballpointv2", Line::Ballpointv2, Line::Blue},
                           Row {"pencilv2", Line::Pencilv2, Line::Black},
                           Row {"markerv2", Line::Markerv2, Line::Red}}) {
        SCOPED_TRACE(row.name);
        auto scene = toolPage(row.tool, row.color);
        SvgSink sink(rasterArea(*scene));
        sink.vectorizePage(scene.get());
        const QByteArray svg = sink.document();
        const QString path = picturePath(row.name);
        if (qEnvironmentVariableIsSet("QZ_WRITE_VECTOR_PICTURES")) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(svg);
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QImage reference = drawnSvg(file.readAll());
        const QImage today = drawnSvg(svg);
        ASSERT_EQ(today.size(), reference.size());
        const PictureDifference d = compareWithTolerance(reference, today, 24);
        EXPECT_LE(d.inkedFraction(), 0.01) << path.toStdString();
    }
}

// The renderer's picture of area put together from its 1024 x 1024 windows, as the raster
// passes render it: the stroke renderer does not yet draw a window exactly as the same part
// of a whole page.
QImage windowedRendering(Scene &scene, const QRect &area)
{
    QImage image(area.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    for (int y = 0; y < area.height(); y += 1024) {
        for (int x = 0; x < area.width(); x += 1024)
            painter.drawImage(x, y,
                              rasterizedPage(scene, QRect(area.x() + x, area.y() + y, 1024, 1024)));
    }
    painter.end();
    return image;
}

// Strokes across the four windows of a page, so that clusters and boundaries cross window
// edges.
std::unique_ptr<Scene> largePage(Line::Tool tool, Line::Color color)
{
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    SceneTreeNode &layer = layerNode(*scene, 0);
    for (int i = 0; i < 6; ++i) {
        const float y = 120.0f + 190.0f * static_cast<float>(i);
        layer.appendItem(
            lineItem(curvedLine(tool, -650.0f, y, 1300.0f, 4.0f + 3.0f * float(i), color, 60)));
    }
    layer.appendItem(lineItem(makeLine(
        tool, {penPoint(-600, 100, 10), penPoint(0, 700, 14), penPoint(600, 1300, 10)}, color)));
    return scene;
}

TEST_P(FidelityTest, WithoutSmoothingTheTracedAreasArePixelExact)
{
    const ToolPage &page = GetParam();
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "four windows" : "one window");
        auto scene = large ? largePage(page.tool, page.color) : toolPage(page.tool, page.color);
        // Every stroke through the rasters, fineliners and highlighters too.
        scene::vectorizer::SceneVectorizer::SceneItems items;
        for (const SceneItemPtr &item : layerNode(*scene, 0).items())
            items.rasterSet.insert(item.get());
        const QRect area = rasterArea(*scene);
        const QImage rendered = windowedRendering(*scene, area);
        QImage painted(area.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::white);
        PainterSink sink(painted, QTransform::fromTranslate(-area.x(), -area.y()));
        scene::vectorizer::RasterVectorizer(sink, *scene, items, false).run();
        sink.finish();
        const PictureDifference exact = compareWithTolerance(rendered, painted, 0);
        const PictureDifference close = compareWithTolerance(rendered, painted, 24);
        std::cout << fmt::format("{} {}: exact in all but {} of {} inked pixels, {} beyond 24\n",
                                 page.name, large ? "large" : "small", exact.differing, exact.inked,
                                 close.differing);
        EXPECT_GT(close.inked, 1000);
        EXPECT_EQ(close.differing, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, FidelityTest,
    testing::Values(ToolPage {"paintbrush", Line::Paintbrush, Line::Black},
                    ToolPage {"pencil", Line::Pencil, Line::Black},
                    ToolPage {"ballpoint", Line::Ballpoint, Line::Blue},
                    ToolPage {"marker", Line::Marker, Line::Red},
                    ToolPage {"fineliner", Line::Fineliner, Line::Black},
                    ToolPage {"highlighter", Line::Highlighter, Line::HighlighterYellow},
                    ToolPage {"sharppencil", Line::SharpPencil, Line::Black},
                    ToolPage {"paintbrushv2", Line::Paintbrushv2, Line::Blue},
                    ToolPage {"sharppencilv2", Line::SharpPencilv2, Line::Black},
                    ToolPage {"pencilv2", Line::Pencilv2, Line::Black},
                    ToolPage {"ballpointv2", Line::Ballpointv2, Line::Blue},
                    ToolPage {"markerv2", Line::Markerv2, Line::Red},
                    ToolPage {"finelinerv2", Line::Finelinerv2, Line::Black},
                    ToolPage {"highlighterv2", Line::Highlighterv2, Line::HighlighterGreen},
                    ToolPage {"solidpen", Line::SolidPen, Line::Green},
                    ToolPage {"calligraphy", Line::Calligraphy, Line::Magenta},
                    ToolPage {"shadingmarker", Line::ShadingMarker, Line::Blue}),
    [](const testing::TestParamInfo<ToolPage> &info) { return std::string(info.param.name); });

} // namespace vectorfidelitytests
