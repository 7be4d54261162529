/*
 * Exercises tile sets, the tile grid arithmetic and a freshly made renderer, with no scene
 * involved. The tile set tests change a set in place and compare the rectangles left, in order,
 * through tilestest::tileRects. Tile images are drawn from ImagePool, one instance shared by the
 * whole process, so the fixture empties it before and after each test to keep byte counts and
 * cache keys from leaking between them. The grid tests feed a viewport, a tile size and margins to
 * computeTileGrid and check the scene rectangle and the cell ranges that come out.
 */
#include "render/imagepool.h"
#include "scene/render/renderer.h"
#include "scene/render/tile.h"
#include "scene/render/tilegrid.h"

#include "render/tilerenderer-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using scene::renderer::computeTileGrid;
using scene::renderer::ImagePool;
using scene::renderer::Renderer;
using scene::renderer::RenderMargins;
using scene::renderer::Tile;
using scene::renderer::TileGrid;
using scene::renderer::TilePtr;
using scene::renderer::TileSet;
using scene::renderer::Viewport;

class TileSetTest : public testing::Test
{
protected:
    void SetUp() override { ImagePool::instance().clear(); }
    void TearDown() override { ImagePool::instance().clear(); }

    // The size is in scene units and independent of the 4 x 4 pixel image, which is kept tiny
    // because these tests look at rectangles and never at pixels.
    static TilePtr tileAt(double x, double y, double size = 100)
    {
        return std::make_shared<Tile>(QRectF(x, y, size, size), QSize(4, 4));
    }
};

TEST_F(TileSetTest, TileImageComesFromThePoolAndGoesBackWithTheLastReference)
{
    QImage pooled(QSize(8, 8), QImage::Format_RGB32);
    pooled.fill(Qt::red);
    ImagePool::instance().insert(pooled);
    // The cache key identifies the pixel data itself, so comparing keys tells the pooled image
    // from another one of equal size and colour.
    const qint64 pooledKey = pooled.cacheKey();
    pooled = QImage();

    auto tile = std::make_shared<Tile>(QRectF(0, 0, 10, 10), QSize(8, 8));
    EXPECT_EQ(tile->image.cacheKey(), pooledKey);
    // Zero bytes show that the tile took the image out of the pool instead of sharing it with the
    // pool.
    EXPECT_EQ(ImagePool::instance().totalBytes(), 0u);

    TileSet shared({tile});
    const TileSet copy = shared;
    // Once this reference and the first set's are gone, the copied set holds the last one, and the
    // image must still be out of the pool.
    tile.reset();
    shared = TileSet();
    EXPECT_EQ(ImagePool::instance().totalBytes(), 0u) << "a copy of the set still holds it";

    const_cast<TileSet &>(copy) = TileSet();
    // Format_RGB32 takes 4 bytes a pixel, so the returned 8 x 8 image counts as 256 bytes.
    EXPECT_EQ(ImagePool::instance().totalBytes(), 8u * 8u * 4u);
    EXPECT_EQ(ImagePool::instance().acquire(QSize(8, 8)).cacheKey(), pooledKey);
}

struct RemovalRow
{
    std::string name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*remove)(TileSet &);
    std::vector<QRectF> left;
};

// Tiles of 100 in one row at x = 0, 100, 200, 300, and a smaller one at (400, 0).
TEST_F(TileSetTest, RemovalsDropMatchingTilesAndKeepTheOrderOfTheRest)
{
    // Worked cases: x 150 .. 250 meets the tiles at 100 and 200 only. For the outside case, x 110
    // .. 210 keeps those same two, although both reach beyond it. 100 + 1e-13 is a different
    // double from 100, so an exact size comparison would drop every tile there.
    const std::vector<RemovalRow> rows = {
        {"intersecting drops the tiles touched by the rectangle's inside",
         [](TileSet &set) { set.removeIntersecting(QRectF(150, 10, 100, 10)); },
         {QRectF(0, 0, 100, 100), QRectF(300, 0, 100, 100), QRectF(400, 0, 50, 50)}},
        {"intersecting with a shared edge only drops nothing",
         [](TileSet &set) { set.removeIntersecting(QRectF(-100, 0, 100, 100)); },
         {QRectF(0, 0, 100, 100), QRectF(100, 0, 100, 100), QRectF(200, 0, 100, 100),
          QRectF(300, 0, 100, 100), QRectF(400, 0, 50, 50)}},
        {"intersecting a null rectangle drops nothing",
         [](TileSet &set) { set.removeIntersecting(QRectF()); },
         {QRectF(0, 0, 100, 100), QRectF(100, 0, 100, 100), QRectF(200, 0, 100, 100),
          QRectF(300, 0, 100, 100), QRectF(400, 0, 50, 50)}},
        {"scaled tiles drops every other size",
         [](TileSet &set) { set.removeScaledTiles(QSizeF(50, 50)); },
         {QRectF(400, 0, 50, 50)}},
        {"scaled tiles compares sizes fuzzily",
         [](TileSet &set) { set.removeScaledTiles(QSizeF(100 + 1e-13, 100)); },
         {QRectF(0, 0, 100, 100), QRectF(100, 0, 100, 100), QRectF(200, 0, 100, 100),
          QRectF(300, 0, 100, 100)}},
        {"outside keeps tiles that stick out of the rectangle",
         [](TileSet &set) { set.removeTilesOutside(QRectF(110, 0, 100, 10)); },
         {QRectF(100, 0, 100, 100), QRectF(200, 0, 100, 100)}},
        {"outside with a null rectangle drops everything",
         [](TileSet &set) { set.removeTilesOutside(QRectF()); },
         {}},
    };
    for (const RemovalRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, since the removals change the set in place.
        TileSet set(
            {tileAt(0, 0), tileAt(100, 0), tileAt(200, 0), tileAt(300, 0), tileAt(400, 0, 50)});
        row.remove(set);
        EXPECT_EQ(tilestest::tileRects(set), row.left);
    }
}

TEST_F(TileSetTest, RemovalLogsEachDroppedTile)
{
    // The rectangle removed below spans x 50 .. 150, so it meets the first two tiles and leaves
    // the one at 200, which must not be logged.
    TileSet set({tileAt(0, 0), tileAt(100, 0), tileAt(200, 0)});
    qztest::CategoryLogCapture log("qz.scene.renderer", true);
    set.removeIntersecting(QRectF(50, 50, 100, 10));
    // The messages name the set by its address, so the expected texts are built from the same %p
    // form.
    const QString address = QString::asprintf("%p", static_cast<const void *>(&set));
    std::vector<QString> removals;
    for (const QString &message : log.messages())
        if (message.startsWith(QLatin1String("tileset(")))
            removals.push_back(message);
    EXPECT_EQ(removals,
              (std::vector<QString> {
                  QStringLiteral("tileset(%1)::removeIntersecting(50.0, 50.0, 100.0 x 10.0): "
                                 "dropping: [0.0, 0.0, 100.0 x 100.0]")
                      .arg(address),
                  QStringLiteral("tileset(%1)::removeIntersecting(50.0, 50.0, 100.0 x 10.0): "
                                 "dropping: [100.0, 0.0, 100.0 x 100.0]")
                      .arg(address),
              }));
}

TEST_F(TileSetTest, SortOrdersRowByRowWithExactComparisons)
{
    // Rows go by y and then x. The last tile lies 1e-9 below y = -1024, so under exact comparison
    // it forms a row of its own, after both tiles at -1024 and before those at 0.
    TileSet set({tileAt(0, 0), tileAt(-1024, 0), tileAt(0, -1024), tileAt(-1024, -1024),
                 tileAt(5, -1024 + 1e-9)});
    set.sortByPosition();
    EXPECT_EQ(tilestest::tileRects(set),
              (std::vector<QRectF> {QRectF(-1024, -1024, 100, 100), QRectF(0, -1024, 100, 100),
                                    QRectF(5, -1024 + 1e-9, 100, 100), QRectF(-1024, 0, 100, 100),
                                    QRectF(0, 0, 100, 100)}));
}

struct GridRow
{
    std::string name;
    Viewport viewport;
    QSize tileSize;
    RenderMargins margins;
    QRectF tilesInScene;
    QSizeF sceneTileSize;
    // Both ends are inclusive: col0 = -1 with col1 = 0 means two columns.
    int col0, col1, row0, row1;
};

TEST(TileGridTest, CellsCoverTheViewWidenedByTheMargins)
{
    const QSize tile(1024, 1024);
    // The margin case worked through: at scale 2 the 1024 pixel view covers 256 .. 768 in the
    // scene. The left margin of 2 pixels adds 1 unit and the right one of 1024 adds 512, giving x
    // 255 .. 1280. With tiles of 512 units that is columns 0 to 2, and the bottom edge at 769
    // reaches into row 1.
    const std::vector<GridRow> rows = {
        {"view centred on the origin spans four cells",
         Viewport(QSize(1000, 800), {0, 0}, 1),
         tile,
         {},
         QRectF(-500, -400, 1000, 800),
         QSizeF(1024, 1024),
         -1,
         0,
         -1,
         0},
        {"view inside one cell",
         Viewport(QSize(1000, 800), {512, 512}, 1),
         tile,
         {},
         QRectF(12, 112, 1000, 800),
         QSizeF(1024, 1024),
         0,
         0,
         0,
         0},
        {"an edge on a tile boundary adds no cell",
         Viewport(QSize(1024, 1024), {512, 512}, 1),
         tile,
         {},
         QRectF(0, 0, 1024, 1024),
         QSizeF(1024, 1024),
         0,
         0,
         0,
         0},
        {"scale 2 halves the scene size of a tile",
         Viewport(QSize(1000, 800), {0, 0}, 2),
         tile,
         {},
         QRectF(-250, -200, 500, 400),
         QSizeF(512, 512),
         -1,
         0,
         -1,
         0},
        {"margins are view pixels",
         Viewport(QSize(1024, 1024), {512, 512}, 2),
         tile,
         {.left = 2, .right = 1024, .top = 0, .bottom = 2},
         QRectF(255, 256, 512 + 1 + 512, 512 + 1),
         QSizeF(512, 512),
         0,
         2,
         0,
         1},
        {"tiles need not be square",
         Viewport(QSize(1000, 800), {0, 0}, 1),
         QSize(256, 512),
         {},
         QRectF(-500, -400, 1000, 800),
         QSizeF(256, 512),
         -2,
         1,
         -1,
         0},
    };
    for (const GridRow &row : rows) {
        SCOPED_TRACE(row.name);
        const TileGrid grid = computeTileGrid(row.viewport, row.tileSize, row.margins);
        EXPECT_EQ(grid.tilesInScene, row.tilesInScene);
        EXPECT_EQ(grid.sceneTileSize, row.sceneTileSize);
        EXPECT_EQ(grid.col0, row.col0);
        EXPECT_EQ(grid.col1, row.col1);
        EXPECT_EQ(grid.row0, row.row0);
        EXPECT_EQ(grid.row1, row.row1);
    }
}

TEST(TileGridTest, CellRectanglesLieOnTheSceneGrid)
{
    // A tile is 512 scene units wide here, so cell (3, -2) starts at (3 * 512, -2 * 512). That
    // cell lies outside the view: cellRect is not limited to the computed range.
    const TileGrid grid
        = computeTileGrid(Viewport(QSize(1000, 800), {0, 0}, 2), QSize(1024, 1024), {});
    EXPECT_EQ(grid.cellRect(-1, 0), QRectF(-512, 0, 512, 512));
    EXPECT_EQ(grid.cellRect(3, -2), QRectF(1536, -1024, 512, 512));
}

TEST(TileRendererTest, FreshRendererHasNoTilesAndDefaults)
{
    // A null scene will do because nothing here paints.
    const Renderer renderer(nullptr, QSize(1024, 1024));
    EXPECT_TRUE(renderer.tiles().isEmpty());
    EXPECT_TRUE(renderer.parallel);
    EXPECT_EQ(renderer.margins.left + renderer.margins.right + renderer.margins.top
                  + renderer.margins.bottom,
              0);
    // With an empty set, each of the four cells this view touches counts as missing.
    EXPECT_TRUE(renderer.hasMissingTiles(Viewport(QSize(1000, 800), {0, 0}, 1)));
}

} // namespace
