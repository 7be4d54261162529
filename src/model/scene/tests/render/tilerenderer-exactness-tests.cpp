// A page drawn through tiles must show exactly what it shows drawn whole: the same strokes
// are painted again and again into tiles and segments of other origins and compared with
// what is on screen, so a pixel that depends on where a tile begins shows as a seam.

#include "scene/render/renderer.h"

#include "render/exactness-test-support.h"

#include "render/imagepool.h"
#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using exactnesstest::AntialiasingConfig;
using scene::renderer::ImagePool;
using scene::renderer::Renderer;
using scene::renderer::TilePtr;
using scene::renderer::TileSet;
using scene::renderer::Viewport;

QImage renderWhole(Scene &scene, const Viewport &view, bool antialiasing)
{
    QImage image(view.size(), QImage::Format_RGB32);
    SceneRenderContext context;
    context.targetImage = &image;
    context.targetRect = image.rect();
    context.setTransform(view.transform());
    context.antialiasing = antialiasing;
    scene.render(context);
    return image;
}

// The tiles put together into an image of the view; pixels no tile covers stay red.
QImage composeTiles(const Viewport &view, const TileSet::Tiles &tiles)
{
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const auto &tile : tiles)
        exactnesstest::copyInto(image, tile->image, view.mapToView(tile->rect.topLeft()).toPoint());
    return image;
}

QImage renderTiled(Scene &scene, const Viewport &view, bool antialiasing, int tileSize,
                   bool parallel)
{
    Renderer renderer(&scene, QSize(tileSize, tileSize));
    renderer.parallel = parallel;
    const AntialiasingConfig config(antialiasing);
    renderer.updateTileSet(view, &config);
    return composeTiles(view, renderer.tiles().tiles());
}

class TileExactnessTest : public testing::Test
{
protected:
    void TearDown() override { ImagePool::instance().clear(); }
};

// A long test (about half a minute in the sanitizer build): two pages drawn twelve times each,
// every tile size with and without antialiasing, serially and on the pool. Each of these is
// a way of cutting the page that can go wrong on its own.
TEST_F(TileExactnessTest, TilesOfEverySizeSeriallyAndOnThePoolShowThePageDrawnWhole)
{
    struct View
    {
        const char *name;
        unsigned seed;
        Viewport viewport;
    };
    // Views whose first pixel lies on no tile border, one at a scale that makes every scene
    // coordinate fractional.
    const std::vector<View> views = {
        {"scale 1", 1, Viewport(QSize(1000, 800), QPointF(37, 413), 1.0)},
        {"scale 1.7", 2, Viewport(QSize(900, 700), QPointF(-61.3, 297.9), 1.7)},
    };
    struct Tiled
    {
        bool antialiasing;
        int tileSize;
        bool parallel;
        QImage image;
    };
    for (const View &view : views) {
        const auto page = exactnesstest::randomPage(view.seed, exactnesstest::kPageTools, 260,
                                                    QRectF(-560, -20, 1120, 900));
        // The page's first render is on the pool, as in the program, so that a thread
        // sanitizer sees its threads compute the lines' and nodes' bounds together.
        std::vector<Tiled> tiled;
        for (bool antialiasing : {false, true})
            for (int tileSize : {256, 512, 1024})
                for (bool parallel : {true, false})
                    tiled.push_back(
                        {antialiasing, tileSize, parallel,
                         renderTiled(*page, view.viewport, antialiasing, tileSize, parallel)});
        for (bool antialiasing : {false, true}) {
            const QImage whole = renderWhole(*page, view.viewport, antialiasing);
            for (const Tiled &t : tiled) {
                if (t.antialiasing != antialiasing)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << "seed " << view.seed << ", " << view.name << ", antialiasing "
                             << antialiasing << ", tiles of " << t.tileSize
                             << (t.parallel ? ", on the pool" : ", serially"));
                EXPECT_EQ(exactnesstest::differences(whole, t.image, QPoint()), "");
            }
        }
    }
}

TEST_F(TileExactnessTest, SegmentsOfAnyOriginShowThePixelsOfThePage)
{
    const auto page = exactnesstest::randomPage(3, exactnesstest::kPageTools, 260,
                                                QRectF(-560, -20, 1120, 900));
    const Viewport view(QSize(1000, 800), QPointF(37, 413), 1.3);
    std::mt19937 rng(3);
    const QRectF scene = view.sceneRect();
    std::uniform_real_distribution<double> x(scene.left(), scene.right() - 150);
    std::uniform_real_distribution<double> y(scene.top(), scene.bottom() - 150);
    std::uniform_real_distribution<double> size(1, 150);
    for (bool antialiasing : {false, true}) {
        const QImage whole = renderWhole(*page, view, antialiasing);
        const AntialiasingConfig config(antialiasing);
        for (int n = 0; n < 12; ++n) {
            const QRectF dirty(x(rng), y(rng), size(rng), size(rng));
            SCOPED_TRACE(testing::Message()
                         << "antialiasing " << antialiasing << ", dirty " << dirty.x() << ", "
                         << dirty.y() << " " << dirty.width() << " x " << dirty.height());
            const auto tile
                = Renderer::renderSegment(page.get(), view, QSize(256, 256), {dirty}, &config);
            ASSERT_NE(tile, nullptr);
            const QRect area = view.mapRectToView(dirty).toAlignedRect();
            const QImage painted = tile->image.copy(QRect(QPoint(0, 0), area.size()));
            EXPECT_EQ(exactnesstest::differences(whole, painted, area.topLeft()), "");
        }
    }
}

// A view that waits for its tiles gets those at its edges painted only as far as it shows
// them: together with the others they show the page there as it is drawn whole, they stay
// missing, blank beyond the view rather than showing what a pooled image held before, and
// the next update paints them whole.
TEST_F(TileExactnessTest, ViewTilesShowThePageInTheViewAndTheNextUpdatePaintsThemWhole)
{
    const auto page = exactnesstest::randomPage(4, exactnesstest::kPageTools, 260,
                                                QRectF(-560, -20, 1120, 900));
    const Viewport view(QSize(900, 700), QPointF(-61.3, 297.9), 1.7);
    const QRgb stale = qRgb(1, 2, 3);
    for (bool antialiasing : {false, true}) {
        const QImage whole = renderWhole(*page, view, antialiasing);
        for (int tileSize : {256, 512}) {
            SCOPED_TRACE(testing::Message()
                         << "antialiasing " << antialiasing << ", tiles of " << tileSize);
            ImagePool::instance().clear();
            for (int i = 0; i < 30; ++i) {
                QImage used(tileSize, tileSize, QImage::Format_RGB32);
                used.fill(stale);
                ImagePool::instance().insert(used);
            }
            Renderer renderer(page.get(), QSize(tileSize, tileSize));
            const AntialiasingConfig config(antialiasing);
            const TileSet::Tiles partial = renderer.updateViewTiles(view, &config);
            ASSERT_FALSE(partial.empty());
            TileSet::Tiles shown = renderer.tiles().tiles();
            shown.insert(shown.end(), partial.begin(), partial.end());
            EXPECT_EQ(exactnesstest::differences(whole, composeTiles(view, shown), QPoint()), "");
            for (const TilePtr &tile : partial) {
                const QImage &image = tile->image;
                int staleCount = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        staleCount += image.pixel(x, y) == stale ? 1 : 0;
                EXPECT_EQ(staleCount, 0) << "tile at " << tile->rect.x() << ", " << tile->rect.y();
            }
            EXPECT_TRUE(renderer.hasMissingTiles(view));

            const int kept = renderer.tiles().size();
            renderer.updateTileSet(view, &config);
            EXPECT_FALSE(renderer.hasMissingTiles(view));
            EXPECT_EQ(renderer.tiles().size(), kept + static_cast<int>(partial.size()));
            for (const TilePtr &tile : renderer.tiles())
                EXPECT_TRUE(std::none_of(partial.begin(), partial.end(),
                                         [&](const TilePtr &p) { return p == tile; }));
            EXPECT_EQ(exactnesstest::differences(
                          whole, composeTiles(view, renderer.tiles().tiles()), QPoint()),
                      "");
        }
    }
}

} // namespace
