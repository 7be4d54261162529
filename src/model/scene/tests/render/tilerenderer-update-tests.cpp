/*
 * Runs the renderer's tile updates over a test scene and checks which tiles remain, which passes
 * were painted and what their pixels hold. RecordingConfigurator is called for the passes and the
 * background request, where it records, interrupts or changes them, while PatternLayer serves as a
 * background whose pixels encode their own position. Many tests use a 1000 x 800 view centred on
 * the origin, which at scale 1 touches four tiles. They stand row by row, so index 0 is (-1024,
 * -1024), 1 is (0, -1024), 2 is (-1024, 0) and 3 is (0, 0), and the tests rely on these indices.
 */
#include "scene/render/renderer.h"

#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"
#include "render/tilerenderer-test-support.h"

#include "render/imagepool.h"
#include "scene/model/scene.h"
#include "scene/render/interrupter.h"
#include "scene/render/scenerendercontext.h"
#include "scene/text/scenetextitem.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using scene::renderer::ImagePool;
using scene::renderer::Renderer;
using scene::renderer::TilePtr;
using scene::renderer::TileSet;
using scene::renderer::Viewport;

const QSize kTilePixels(1024, 1024);

// The size is in scene units: a tile of 1024 pixels measures 1024 at scale 1 and 512 at scale 2.
QRectF tileCell(double x, double y, double size = 1024)
{
    return QRectF(x, y, size, size);
}

// One render pass as the configurator saw it.
struct PassRecord
{
    QRect targetRect;
    QTransform transform;
    bool drawRootText = true;
    bool onCallingThread = false;
    bool hasBaseImage = false;
};

// Records every pass, keyed by the scene point at the target's top-left. Passes whose
// top-left is in interruptAt find the interrupter set when they finish.
class RecordingConfigurator : public Renderer::IConfigurator
{
public:
    void configureForeignLayer(scene::ForeignLayerRenderRequest &request) const override
    {
        const QMutexLocker locker(&m_mutex);
        ++foreignLayerCalls;
        // The option is kept as it arrived before being replaced, so a test can check both what
        // the renderer asked for and that the replacement reaches the layer.
        lastOptionSeen = request.option;
        request.option = QStringLiteral("view-options");
    }
    void configureContext(SceneRenderContext &context) const override
    {
        // Mapping pixel (0, 0) back through the inverse gives the scene point that names the pass,
        // for example (-512, 0) for the tile left of the origin at scale 2.
        const QPointF topLeft = context.transform.inverted().map(QPointF(0, 0));
        const QMutexLocker locker(&m_mutex);
        // A second pass with the same top-left replaces the first record, so the size of the map
        // counts distinct cells, not passes.
        passes[{topLeft.x(), topLeft.y()}]
            = PassRecord {context.targetRect, context.transform, context.drawRootText,
                          QThread::currentThread() == callingThread, !context.baseImage.isNull()};
        for (const QPointF &point : interruptAt)
            if (point == topLeft)
                context.interrupter = interrupter;
    }

    // Taken when the configurator is constructed, so it has to be made on the thread that will
    // call the update.
    QThread *callingThread = QThread::currentThread();
    std::vector<QPointF> interruptAt;
    // Interrupted from the start, so a pass that is given it finds it set whenever it looks.
    std::shared_ptr<Interrupter> interrupter = [] {
        auto set = std::make_shared<Interrupter>(QStringLiteral("tile-request"));
        set->interrupt();
        return set;
    }();
    // Ordered by x and then y, so iterating goes down the columns and not along the rows as the
    // tile set does.
    mutable std::map<std::pair<double, double>, PassRecord> passes;
    mutable int foreignLayerCalls = 0;
    // Stays nullopt until a foreign layer request arrives; after that it holds the option that
    // request came with.
    mutable std::optional<QString> lastOptionSeen;

private:
    // The interface's methods are const and parallel passes call configureContext from several
    // threads, hence mutable records written under this lock.
    mutable QMutex m_mutex;
};

// Paints each request as a picture of its own pixel positions, so a tile shows which part
// of the background it took.
class PatternLayer : public scene::IForeignLayer
{
public:
    // The caller owns the request list and must keep it alive for as long as the layer can be
    // asked to render. An answerSize makes the layer return an image of that size whatever size
    // was requested.
    explicit PatternLayer(std::vector<scene::ForeignLayerRenderRequest> *requests,
                          std::optional<QSize> answerSize = std::nullopt)
        : m_requests(requests), m_answerSize(answerSize)
    { }

    // Zero wide: scene and page coordinates coincide.
    QSizeF size() const override { return QSizeF(0, 1000); }
    QList<SceneLink> links() const override { return {}; }
    QList<Glyph> glyphs() const override { return {}; }
    QImage render(const scene::ForeignLayerRenderRequest &request) const override
    {
        m_requests->push_back(request);
        QImage image(m_answerSize.value_or(request.size), QImage::Format_RGB32);
        // Red counts columns and green counts rows in blocks of 16 pixels. The largest grid here
        // is 2048 pixels wide, where 2047 / 16 = 127, so the values do not wrap and each block has
        // its own colour. The constant 7 in blue sets the pattern apart from white.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x / 16 % 256, y / 16 % 256, 7));
        return image;
    }

private:
    std::vector<scene::ForeignLayerRenderRequest> *m_requests;
    std::optional<QSize> m_answerSize;
};

class TileUpdateTest : public qztest::SceneTest
{
protected:
    void SetUp() override { ImagePool::instance().clear(); }
    void TearDown() override
    {
        // The renderer has to go first: its tiles give their images back to the pool when
        // released, and clearing earlier would leave those images behind for the next test.
        renderer.reset();
        ImagePool::instance().clear();
    }

    // The SceneTest base is constructed before this member, which is why scene can be used in the
    // initialiser.
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>(scene.get(), kTilePixels);
};

TEST_F(TileUpdateTest, UpdateCoversTheViewRowByRowAndKeepsValidTiles)
{
    const Viewport view(QSize(1000, 800), {0, 0}, 1);
    EXPECT_TRUE(renderer->hasMissingTiles(view));

    renderer->updateTileSet(view, nullptr);
    EXPECT_EQ(tilestest::tileRects(renderer->tiles()),
              (std::vector<QRectF> {tileCell(-1024, -1024), tileCell(0, -1024), tileCell(-1024, 0),
                                    tileCell(0, 0)}));
    EXPECT_FALSE(renderer->hasMissingTiles(view));
    for (const TilePtr &tile : renderer->tiles())
        EXPECT_EQ(tile->image.size(), kTilePixels);

    RecordingConfigurator config;
    const TileSet before = renderer->tiles();
    renderer->updateTileSet(view, &config);
    EXPECT_TRUE(config.passes.empty()) << "nothing was missing";
    // The tiles are compared as shared pointers, so equality means the very same tile objects and
    // not repainted ones with equal rectangles.
    EXPECT_EQ(renderer->tiles().tiles(), before.tiles());

    // This view spans x 12 .. 1012 and y 112 .. 912, which lies inside cell (0, 0) alone.
    renderer->updateTileSet(Viewport(QSize(1000, 800), {512, 512}, 1), nullptr);
    EXPECT_EQ(tilestest::tileRects(renderer->tiles()), (std::vector<QRectF> {tileCell(0, 0)}));
    EXPECT_EQ(renderer->tiles().at(0), before.at(3)) << "the tile that still fits is kept";
}

TEST_F(TileUpdateTest, MovingKeepsEveryTileThatStillMeetsTheWidenedView)
{
    renderer->margins = {.left = 0, .right = 200, .top = 0, .bottom = 0};
    renderer->updateTileSet(Viewport(QSize(1000, 800), {512, 512}, 1), nullptr);
    // Scene x 12 .. 1212 with the margin: two columns.
    ASSERT_EQ(tilestest::tileRects(renderer->tiles()),
              (std::vector<QRectF> {tileCell(0, 0), tileCell(1024, 0)}));
    const TileSet before = renderer->tiles();

    // Now x 1100 .. 2300: the first column is outside, the second sticks out to the left.
    renderer->updateTileSet(Viewport(QSize(1000, 800), {1600, 512}, 1), nullptr);
    EXPECT_EQ(tilestest::tileRects(renderer->tiles()),
              (std::vector<QRectF> {tileCell(1024, 0), tileCell(2048, 0)}));
    EXPECT_EQ(renderer->tiles().at(0), before.at(1));
}

TEST_F(TileUpdateTest, ScaleChangeRebuildsTheGridWithSmallerSceneTiles)
{
    renderer->updateTileSet(Viewport(QSize(1000, 800), {0, 0}, 1), nullptr);
    // The old tiles still cover this smaller part of the scene, but they were painted for scale 1
    // and measure 1024 units, so they must all give way to tiles of 512.
    renderer->updateTileSet(Viewport(QSize(1000, 800), {0, 0}, 2), nullptr);
    EXPECT_EQ(tilestest::tileRects(renderer->tiles()),
              (std::vector<QRectF> {tileCell(-512, -512, 512), tileCell(0, -512, 512),
                                    tileCell(-512, 0, 512), tileCell(0, 0, 512)}));
    for (const TilePtr &tile : renderer->tiles())
        EXPECT_EQ(tile->image.size(), kTilePixels);
}

TEST_F(TileUpdateTest, TileSizeAndInvalidationDropTiles)
{
    const Viewport view(QSize(1000, 800), {0, 0}, 1);
    renderer->updateTileSet(view, nullptr);
    // A null rectangle and an unchanged tile size must both leave the four tiles alone.
    renderer->invalidate(QRectF());
    renderer->setTileSize(kTilePixels);
    EXPECT_EQ(renderer->tiles().size(), 4);

    // The rectangle spans x 10 .. 15 and y -10 .. -5, so only the tile at (0, -1024) is hit.
    renderer->invalidate(QRectF(10, -10, 5, 5));
    EXPECT_EQ(tilestest::tileRects(renderer->tiles()),
              (std::vector<QRectF> {tileCell(-1024, -1024), tileCell(-1024, 0), tileCell(0, 0)}));
    EXPECT_TRUE(renderer->hasMissingTiles(view));

    renderer->setTileSize(QSize(512, 512));
    EXPECT_TRUE(renderer->tiles().isEmpty());
    EXPECT_EQ(renderer->tileSize(), QSize(512, 512));
}

TEST_F(TileUpdateTest, InvalidViewportOrTileSizeChangesNothing)
{
    renderer->updateTileSet(Viewport(QSize(1000, 800), {0, 0}, 1), nullptr);
    const TileSet before = renderer->tiles();
    struct Row
    {
        std::string name;
        Viewport viewport;
        QSize tileSize;
        QString warning;
    };
    // The warnings are compared whole and must match the logged text letter for letter.
    const std::vector<Row> rows = {
        {"empty view", Viewport(QSize(0, 800), {0, 0}, 1), kTilePixels,
         "Renderer::render: invalid viewport"},
        {"default view", Viewport(), kTilePixels, "Renderer::render: invalid viewport"},
        {"tile without width", Viewport(QSize(1000, 800), {0, 0}, 1), QSize(0, 1024),
         "Renderer::render: ivalid tile size QSize(0, 1024)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The tile size is the renderer's own; one made with the bad size refuses it.
        Renderer badSize(scene.get(), row.tileSize);
        // The rows with a bad view run on the fixture's renderer, which already holds four tiles,
        // so they show that a refused update keeps what was there. The row with a bad tile size
        // runs on its own renderer, which must stay empty.
        Renderer &target = row.tileSize == kTilePixels ? *renderer : badSize;
        // Capturing starts once both renderers exist, so the single message expected comes from
        // the update.
        qztest::CategoryLogCapture log("qz.scene.renderer");
        target.updateTileSet(row.viewport, nullptr);
        EXPECT_EQ(log.messages(), std::vector<QString> {row.warning});
        EXPECT_TRUE(badSize.tiles().isEmpty());
        EXPECT_EQ(renderer->tiles().tiles(), before.tiles());
    }
}

TEST_F(TileUpdateTest, InterruptedCellsAreLeftOutAndPaintedByTheNextUpdate)
{
    const Viewport view(QSize(1000, 800), {0, 0}, 1);
    RecordingConfigurator config;
    // These are the cells at index 1 and 2, which leaves the first and the last tile.
    config.interruptAt = {QPointF(0, -1024), QPointF(-1024, 0)};
    renderer->updateTileSet(view, &config);
    EXPECT_EQ(tilestest::tileRects(renderer->tiles()),
              (std::vector<QRectF> {tileCell(-1024, -1024), tileCell(0, 0)}));
    EXPECT_TRUE(renderer->hasMissingTiles(view));
    const TileSet kept = renderer->tiles();

    // A fresh configurator interrupts nothing and holds only the passes of the second update.
    RecordingConfigurator next;
    renderer->updateTileSet(view, &next);
    std::vector<std::pair<double, double>> painted;
    for (const auto &[topLeft, pass] : next.passes)
        painted.push_back(topLeft);
    // The order is that of the map, by x first, and says nothing about the order of painting.
    EXPECT_EQ(painted, (std::vector<std::pair<double, double>> {{-1024, 0}, {0, -1024}}));
    EXPECT_EQ(renderer->tiles().size(), 4);
    // Filling the gaps moves the kept tiles to index 0 and 3 in the sorted set, but they are still
    // the same objects.
    EXPECT_EQ(renderer->tiles().at(0), kept.at(0));
    EXPECT_EQ(renderer->tiles().at(3), kept.at(1));
    EXPECT_FALSE(renderer->hasMissingTiles(view));
}

TEST_F(TileUpdateTest, EachTilePaintsItsOwnCellAtTheViewScale)
{
    const auto item = scenetest::label("mark", QRectF(-20, 100, 40, 10));
    item->colour = Qt::blue;
    layer(0).appendItem(item);
    RecordingConfigurator config;
    // Without parallel painting every pass must run on this thread, which is checked below.
    renderer->parallel = false;
    renderer->updateTileSet(Viewport(QSize(1000, 800), {0, 0}, 2), &config);

    ASSERT_EQ(config.passes.size(), 4u);
    const PassRecord &pass = config.passes.at({0, 0});
    EXPECT_EQ(pass.targetRect, QRect(QPoint(0, 0), kTilePixels));
    EXPECT_EQ(pass.transform, QTransform::fromScale(2, 2));
    // In Qt's order the left factor applies first: x = -512 is moved to 0 and then scaled, so the
    // cell's corner lands on pixel (0, 0).
    EXPECT_EQ(config.passes.at({-512, 0}).transform,
              QTransform::fromTranslate(512, 0) * QTransform::fromScale(2, 2));
    for (const auto &[topLeft, record] : config.passes)
        EXPECT_TRUE(record.onCallingThread) << "not parallel";

    // Scene (-20 .. 20, 100 .. 110) at scale 2 straddles the left and right tiles of row 0.
    const TilePtr left = renderer->tiles().at(2);
    const TilePtr right = renderer->tiles().at(3);
    ASSERT_EQ(right->rect, tileCell(0, 0, 512));
    // In the right tile the mark covers scene x 0 .. 20, which is pixels 0 .. 39, and rows 200 ..
    // 219. In the left tile it starts at (-20 + 512) * 2 = 984, so pixel 983 is the last white
    // one.
    EXPECT_EQ(QColor(right->image.pixel(0, 200)), QColor(Qt::blue));
    EXPECT_EQ(QColor(right->image.pixel(39, 219)), QColor(Qt::blue));
    EXPECT_EQ(QColor(right->image.pixel(40, 200)), QColor(Qt::white));
    EXPECT_EQ(QColor(left->image.pixel(1023, 219)), QColor(Qt::blue));
    EXPECT_EQ(QColor(left->image.pixel(983, 200)), QColor(Qt::white));
}

TEST_F(TileUpdateTest, OnlyCellsUnderTheRootTextPaintItAndOnTheCallingThread)
{
    auto text = std::make_shared<SceneTextItem>(scene->authors(), nullptr);
    // With this width and the position (10, 10) below, the short text stays within cell (0, 0).
    text->setTextWidth(50);
    scene->setRootTextItem(text);
    text->setPosition(QPointF(10, 10));
    qztest::typeText(*text, QStringLiteral("hello"));
    const Viewport view(QSize(1000, 800), {0, 0}, 1);

    struct Row
    {
        std::string name;
        bool visible;
        std::vector<std::pair<double, double>> textCells;
    };
    const std::vector<Row> rows = {
        {"text shown", true, {{0, 0}}},
        {"text hidden", false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scene->setRootDocumentVisible(row.visible);
        // A new renderer starts without tiles, so all four cells are painted again for each row.
        Renderer fresh(scene.get(), kTilePixels);
        RecordingConfigurator config;
        fresh.updateTileSet(view, &config);
        ASSERT_EQ(config.passes.size(), 4u);
        for (const auto &[topLeft, pass] : config.passes) {
            const bool textCell = std::find(row.textCells.begin(), row.textCells.end(), topLeft)
                != row.textCells.end();
            EXPECT_EQ(pass.drawRootText, textCell) << topLeft.first << ", " << topLeft.second;
            // Only the text cell is tied to a thread; the others may be painted on any.
            if (textCell) {
                EXPECT_TRUE(pass.onCallingThread);
            }
        }
        EXPECT_EQ(fresh.tiles().size(), 4);
    }
}

TEST_F(TileUpdateTest, ForeignBackgroundIsRenderedOnceForTheGridAndSlicedPerTile)
{
    std::vector<scene::ForeignLayerRenderRequest> requests;
    scene->setForeignLayer(std::make_unique<PatternLayer>(&requests));
    RecordingConfigurator config;
    renderer->updateTileSet(Viewport(QSize(1000, 800), {0, 0}, 1), &config);

    ASSERT_EQ(requests.size(), 1u);
    // The request covers the whole grid and not just the view: two columns and two rows of 1024
    // pixels, starting at the corner of the first tile.
    EXPECT_EQ(requests[0].size, QSize(2048, 2048));
    EXPECT_EQ(requests[0].origin, QPointF(-1024, -1024));
    EXPECT_EQ(requests[0].scale, 1.0);
    EXPECT_EQ(requests[0].option, std::optional<QString>(QStringLiteral("view-options")));
    EXPECT_EQ(config.lastOptionSeen, std::optional<QString>(QString()));
    // Tile (0, -1024) is column 1, row 0 of the grid: its pixel (32, 48) is the background's
    // (1056, 48).
    const TilePtr tile = renderer->tiles().at(1);
    ASSERT_EQ(tile->rect, tileCell(0, -1024));
    EXPECT_EQ(tile->image.pixel(32, 48), qRgb(1056 / 16 % 256, 48 / 16, 7));
    EXPECT_EQ(renderer->tiles().at(2)->image.pixel(0, 1023), qRgb(0, 2047 / 16, 7));

    scene->setBackgroundVisible(false);
    // Only this tile is dropped, because its neighbours merely share an edge with it, so the
    // update below has one cell to paint.
    renderer->invalidate(tileCell(0, 0));
    renderer->updateTileSet(Viewport(QSize(1000, 800), {0, 0}, 1), &config);
    EXPECT_EQ(requests.size(), 1u) << "a hidden background is not asked for";
    EXPECT_EQ(QColor(renderer->tiles().at(3)->image.pixel(5, 5)), QColor(Qt::white));
}

// A view's first tiles painted as far as the view shows them take the same slices of the
// background as whole tiles, and are blank beyond the view.
TEST_F(TileUpdateTest, ViewTilesTakeTheirPartOfTheBackgroundSlice)
{
    std::vector<scene::ForeignLayerRenderRequest> requests;
    scene->setForeignLayer(std::make_unique<PatternLayer>(&requests));
    RecordingConfigurator config;
    const TileSet::Tiles partial
        = renderer->updateViewTiles(Viewport(QSize(1000, 800), {0, 0}, 1), &config);

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].origin, QPointF(-1024, -1024));
    // The view (-500 .. 500, -400 .. 400) shows a corner of each of the four tiles.
    ASSERT_EQ(partial.size(), 4u);
    // The partly painted tiles are only returned; the renderer's own set does not take them in.
    EXPECT_TRUE(renderer->tiles().isEmpty());
    const auto tile = std::find_if(partial.begin(), partial.end(),
                                   [](const TilePtr &t) { return t->rect == tileCell(0, -1024); });
    ASSERT_NE(tile, partial.end());
    // Its pixel (32, 1000) is the background's (1056, 1000); (32, 48) lies above the view.
    EXPECT_EQ((*tile)->image.pixel(32, 1000), qRgb(1056 / 16 % 256, 1000 / 16, 7));
    // In this tile the view shows x 0 .. 500 and y 624 .. 1024, so (499, 625) sits just inside its
    // upper right corner, while y = 48 and x = 900 in the checks below fall outside.
    EXPECT_EQ((*tile)->image.pixel(499, 625), qRgb(1523 / 16 % 256, 625 / 16, 7));
    EXPECT_EQ(QColor((*tile)->image.pixel(32, 48)), QColor(Qt::white));
    EXPECT_EQ(QColor((*tile)->image.pixel(900, 1000)), QColor(Qt::white));
}

// The next update completes what a view's update painted in part, unless the scene changed
// under it: a stale part would keep showing the page as it was.
TEST_F(TileUpdateTest, ViewTilesAreCompletedUnlessInvalidated)
{
    const Viewport view(QSize(1000, 800), {0, 0}, 1);
    const TileSet::Tiles partial = renderer->updateViewTiles(view, nullptr);
    ASSERT_EQ(partial.size(), 4u);

    const auto item = scenetest::label("mark", QRectF(10, 50, 40, 10));
    item->colour = Qt::blue;
    // The mark is added after the parts were painted, so they show the scene without it.
    layer(0).appendItem(item);
    renderer->invalidate(item->boundingRect());
    renderer->updateTileSet(view, nullptr);

    ASSERT_EQ(renderer->tiles().size(), 4);
    const TilePtr changed = renderer->tiles().at(3);
    ASSERT_EQ(changed->rect, tileCell(0, 0));
    // Pixel (20, 55) lies both in the mark and in the part painted earlier, so blue proves that
    // the old part was not reused.
    EXPECT_EQ(QColor(changed->image.pixel(20, 55)), QColor(Qt::blue));
}

// The tiles view the background in place: one smaller than the grid would be read past its
// end, so it is not used.
TEST_F(TileUpdateTest, BackgroundSmallerThanTheGridIsNotUsed)
{
    std::vector<scene::ForeignLayerRenderRequest> requests;
    // The layer answers with 100 x 100 pixels where the grid needs 2048 x 2048.
    scene->setForeignLayer(std::make_unique<PatternLayer>(&requests, QSize(100, 100)));
    RecordingConfigurator config;
    qztest::CategoryLogCapture log("qz.scene.renderer");
    renderer->updateTileSet(Viewport(QSize(1000, 800), {0, 0}, 1), &config);
    ASSERT_EQ(renderer->tiles().size(), 4);
    for (const auto &[topLeft, pass] : config.passes)
        EXPECT_FALSE(pass.hasBaseImage);
    EXPECT_EQ(QColor(renderer->tiles().at(0)->image.pixel(5, 5)), QColor(Qt::white));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].startsWith("Renderer::render: background"));
}

TEST_F(TileUpdateTest, SegmentCoversTheDirtyAreaOrNothingWhenItExceedsATile)
{
    const auto item = scenetest::label("mark", QRectF(100, 100, 4, 4));
    item->colour = Qt::blue;
    layer(0).appendItem(item);
    std::vector<scene::ForeignLayerRenderRequest> requests;
    scene->setForeignLayer(std::make_unique<PatternLayer>(&requests));
    const Viewport view(QSize(1000, 800), {0, 0}, 1);
    RecordingConfigurator config;

    // Each rectangle would fit a tile, but together they span x 0 .. 1100, more than 1024 pixels
    // at scale 1. The result is then null and nothing is painted.
    EXPECT_EQ(Renderer::renderSegment(scene.get(), view, kTilePixels,
                                      {QRectF(0, 0, 600, 10), QRectF(500, 0, 600, 10)}, &config),
              nullptr);
    EXPECT_TRUE(config.passes.empty());

    const TilePtr tile = Renderer::renderSegment(
        scene.get(), view, kTilePixels, {QRectF(98, 98, 4, 4), QRectF(102, 102, 6, 6)}, &config);
    ASSERT_NE(tile, nullptr);
    // The two rectangles join to x and y 98 .. 108.
    EXPECT_EQ(tile->rect, QRectF(98, 98, 10, 10));
    // The image keeps the full tile size even though the pass and the background request cover
    // only 10 x 10 pixels of it.
    EXPECT_EQ(tile->image.size(), kTilePixels);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].size, QSize(10, 10));
    EXPECT_EQ(requests[0].origin, QPointF(98, 98));
    EXPECT_EQ(config.lastOptionSeen, std::nullopt);
    const PassRecord &pass = config.passes.at({98, 98});
    EXPECT_EQ(pass.targetRect, QRect(0, 0, 10, 10));
    EXPECT_TRUE(pass.drawRootText);
    // Pixel (2, 2) is scene point (100, 100), the corner of the mark, and pixel (0, 0) shows the
    // background's first block.
    EXPECT_EQ(QColor(tile->image.pixel(2, 2)), QColor(Qt::blue));
    EXPECT_EQ(tile->image.pixel(0, 0), qRgb(0, 0, 7));
}

} // namespace
