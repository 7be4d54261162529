/*
 * Checks that a scene painted through tiles has exactly the pixels of the same scene painted in
 * one pass. fillPage puts strokes and text on a page, then each random view is drawn by
 * renderWhole and twice by renderTiled, and differingPixels compares the results. The page and the
 * views draw from one seeded generator in turn, so adding or removing a draw in fillPage also
 * changes every view that follows.
 */
#include "scene/render/renderer.h"

#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"

#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"
#include "scene/text/scenetextitem.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <iterator>
#include <random>

namespace {

using qztest::SceneTest;
using scene::renderer::Renderer;
using scene::renderer::Viewport;

// Strokes of several tools wandering over a 1400 x 1800 page, and a few lines of typed text.
void fillPage(Scene &scene, SceneTreeNode &layer, std::mt19937 &rng)
{
    const Line::Tool tools[] = {Line::Ballpointv2, Line::Finelinerv2, Line::Pencilv2,
                                Line::Markerv2,    Line::SolidPen,    Line::Highlighterv2};
    std::uniform_real_distribution<float> startX(50.0f, 1350.0f);
    std::uniform_real_distribution<float> startY(50.0f, 1750.0f);
    std::uniform_real_distribution<float> step(-12.0f, 12.0f);
    std::uniform_real_distribution<float> width(2.0f, 14.0f);
    for (int n = 0; n < 60; ++n) {
        float x = startX(rng);
        float y = startY(rng);
        const float w = width(rng);
        QList<LinePoint> points;
        for (int i = 0; i < 40; ++i) {
            points.push_back(scenetest::point(x, y, w));
            x += step(rng);
            y += step(rng);
        }
        // Sixty strokes over six tools give ten strokes of each.
        layer.appendItem(scenetest::lineItem(tools[n % std::size(tools)], points));
    }
    auto text = std::make_shared<SceneTextItem>(scene.authors(), nullptr);
    text->setTextWidth(900);
    scene.setRootTextItem(text);
    text->setPosition(QPointF(200, 300));
    qztest::typeText(*text,
                     QStringLiteral("Tiles and the whole page\nshow the same "
                                    "text\nline after line"));
}

QImage renderWhole(Scene &scene, const Viewport &viewport)
{
    QImage image(viewport.size(), QImage::Format_RGB32);
    SceneRenderContext context;
    context.targetImage = &image;
    context.targetRect = QRect(QPoint(0, 0), viewport.size());
    context.setTransform(viewport.transform());
    context.fillColor = Qt::white;
    scene.render(context);
    return image;
}

QImage renderTiled(Scene &scene, const Viewport &viewport, bool parallel)
{
    // Tiles of 128 pixels are small against most views, so many tile edges cross the strokes and
    // the text.
    Renderer renderer(&scene, QSize(128, 128));
    renderer.parallel = parallel;
    renderer.updateTileSet(viewport, nullptr);
    QImage image(viewport.size(), QImage::Format_RGB32);
    // No tile leaves this colour by itself: a spot that no tile covers stays magenta and counts as
    // a difference from the whole render.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // Source mode copies the tile's pixels as they are, with no blending into the magenta.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const auto &tile : renderer.tiles())
        painter.drawImage(viewport.mapRectToView(tile->rect).toRect().topLeft(), tile->image);
    return image;
}

// The number of pixels whose colours differ.
int differingPixels(const QImage &a, const QImage &b)
{
    // Both images must have the same size and 32 bits a pixel, since b is read within the bounds
    // of a.
    int pixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The mask leaves out the top byte, which carries no colour in Format_RGB32.
            if ((rowA[x] & 0xffffff) != (rowB[x] & 0xffffff))
                ++pixels;
        }
    }
    return pixels;
}

// Seeded random views of one page (size, scale, place), each drawn once whole and once
// through tiles, on the calling thread and on the pool: neither where a tile begins nor
// where it is painted may change a pixel, of strokes or of text.
TEST_F(SceneTest, TiledRenderMatchesTheWholePageRender)
{
    std::mt19937 rng(20260417);
    fillPage(*scene, layer(0), rng);
    std::uniform_int_distribution<int> side(100, 600);
    std::uniform_real_distribution<double> scale(0.4, 2.5);
    std::uniform_real_distribution<double> focalX(0, 1400);
    std::uniform_real_distribution<double> focalY(0, 1800);
    for (int view = 0; view < 24; ++view) {
        const Viewport viewport(QSize(side(rng), side(rng)), QPointF(focalX(rng), focalY(rng)),
                                scale(rng));
        // The trace prints the view's actual values, so a failing view can be set up alone without
        // replaying the generator.
        SCOPED_TRACE(testing::Message()
                     << "view " << view << ": " << viewport.size().width() << " x "
                     << viewport.size().height() << " at (" << viewport.focalPoint().x() << ", "
                     << viewport.focalPoint().y() << ") scale " << viewport.scale());
        const QImage whole = renderWhole(*scene, viewport);
        const QImage oneThread = renderTiled(*scene, viewport, false);
        const QImage pool = renderTiled(*scene, viewport, true);

        // Comparing all three pairs narrows down a failure: a difference here comes from painting
        // on the pool, one between whole and oneThread from the tiling itself.
        EXPECT_EQ(differingPixels(oneThread, pool), 0);
        EXPECT_EQ(differingPixels(whole, oneThread), 0);
        EXPECT_EQ(differingPixels(whole, pool), 0);
    }
}

} // namespace
