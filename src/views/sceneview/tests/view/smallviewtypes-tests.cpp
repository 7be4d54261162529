/*
 * Exercises several small pieces of the scene view: column widths, colour palettes, a deferred
 * action, glyph and item selections, and the select gesture's overlay. Painting is checked by
 * drawing into an image and sampling pixels inside and outside the expected shape. Tests that need
 * a document use a worker fixture, where scene changes run as jobs on the worker and the test
 * waits for the outcome. Several tests also repeat a call with equal or bad arguments to show that
 * state and signals stay as they were.
 */
#include "tile-test-support.h"

#include "sceneview/colorprofile.h"
#include "sceneview/glyphselection.h"
#include "sceneview/selectionimage.h"
#include "sceneview/smallviewtypes.h"

#include "testsupport/category-log.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Layout = SceneTextItem::PreferredLayout;

// A width above zero wins whatever the layout is. Zero and negative widths both fall back to the
// layout's own width. Layout::None has no width of its own, so it takes the same 936 as Medium and
// is the one row that logs a warning.
TEST(TextColumn, ResolvedWidthKeepsAPositiveWidthElseTakesTheLayouts)
{
    struct Row
    {
        const char *name;
        double width;
        Layout layout;
        double expected;
        bool warns;
    };
    const std::vector<Row> rows = {
        {"positive width", 300, Layout::Wide, 300, false},
        {"wide", 0, Layout::Wide, 1152, false},
        {"narrow, negative width", -5, Layout::Narrow, 740, false},
        {"medium", 0, Layout::Medium, 936, false},
        {"reflow", 0, Layout::Reflow, 936, false},
        {"auto", 0, Layout::Auto, 936, false},
        {"none", 0, Layout::None, 936, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::CategoryLogCapture log("qz.ui.sceneview");
        EXPECT_EQ(TextColumn(row.layout).resolvedWidth(row.width), row.expected);
        const QStringList warnings = log.messages(QtWarningMsg);
        EXPECT_EQ(warnings.size(), row.warns ? 1 : 0);
        if (row.warns) {
            EXPECT_EQ(warnings.at(0), "unknown preferred layout None");
        }
    }
}

TEST(ColorProfile, ThemesChangeTheirOwnEntriesOnly)
{
    using pefm::libs::sceneview::ColorProfile;
    const ColorProfile base(ColorProfile::None);
    const ColorProfile intense(ColorProfile::Intense);
    const ColorProfile dark(ColorProfile::DarkIntense);
    const ColorProfile grays(ColorProfile::HighContrastGrays);
    EXPECT_EQ(base.markerDrawing(), base.sceneRendering());
    EXPECT_EQ(intense.markerDrawing(), base.markerDrawing());
    EXPECT_EQ(base.sceneRendering().palette[3], 0xffffed75u);
    EXPECT_EQ(base.sceneRendering().palette[8], 0x40000000u);
    // Comparing "differs" with darkEntry checks both directions at once: entries 6, 10 and 11 must
    // change, and the other thirteen must stay equal to the base palette.
    for (std::size_t i = 0; i < 16; ++i) {
        const bool darkEntry = i == 6 || i == 10 || i == 11;
        EXPECT_EQ(dark.markerDrawing().palette[i] != base.markerDrawing().palette[i], darkEntry)
            << i;
    }
    EXPECT_EQ(dark.markerDrawing().palette[6], 0xff000098u);
    // The dark theme touches the marker palette alone, whereas the grays theme below uses one
    // palette for both purposes.
    EXPECT_EQ(dark.sceneRendering(), base.sceneRendering());
    EXPECT_EQ(grays.markerDrawing(), grays.sceneRendering());
    EXPECT_EQ(grays.sceneRendering().palette[1], 0xff8c8c8cu);
    EXPECT_EQ(grays.sceneRendering().palette[15], 0xfffeed9fu);
}

TEST(DeferredAction, FiresOnceForTheLastTriggerAndNotAfterCancel)
{
    tiletest::TileWorkerFixture fixture;
    DeferredAction action;
    QSignalSpy pending(&action, &DeferredAction::pendingChanged);
    QSignalSpy triggered(&action, &DeferredAction::triggered);
    // Without a worker there is nothing to run the action, so the trigger is dropped and pending
    // never changes.
    action.trigger();
    EXPECT_EQ(pending.count(), 0);

    action.setWorker(fixture.worker.get());
    // The worker is held back so that both triggers are queued behind one job.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The flag is held through a shared pointer captured by value, so the job can go on reading it
    // on the worker's thread independently of the test's own copy. The job spins until the flag is
    // set, which keeps the worker busy during both triggers.
    fixture.worker->requestThreadCallback([release] {
        while (!release->load())
            QThread::msleep(1);
    });
    std::vector<QString> order;
    // Reads pending() while the signal is being delivered, so the recorded order also shows the
    // state a listener sees at that moment.
    QObject::connect(&action, &DeferredAction::pendingChanged,
                     [&] { order.push_back(action.pending() ? "pending" : "idle"); });
    QObject::connect(&action, &DeferredAction::triggered, [&] { order.push_back("triggered"); });
    action.trigger();
    action.trigger();
    release->store(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return triggered.count() == 1; }, 20000));
    // Waits a little longer after the first signal, so that a second one from the second trigger
    // would still arrive and be recorded.
    QTest::qWait(20);
    // One "pending" for two triggers, and "idle" before "triggered": pending is already cleared
    // when listeners are told to act, so a listener can trigger again from there.
    EXPECT_EQ(order, (std::vector<QString> {"pending", "idle", "triggered"}));

    action.trigger();
    action.cancel();
    EXPECT_FALSE(action.pending());
    auto done = std::make_shared<std::atomic<bool>>(false);
    // This job is queued behind the cancelled one, so once its flag is set the cancelled action
    // has had its turn. The short wait after it lets signals on their way to this thread arrive.
    fixture.worker->requestThreadCallback([done] { done->store(true); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->load(); }, 20000));
    QTest::qWait(20);
    EXPECT_EQ(triggered.count(), 1);
}

TEST(GlyphSelection, OverlapsAreInvertedOnceAndAnEmptyListKeepsTheSelection)
{
    pefm::libs::sceneview::GlyphSelection selection;
    QSignalSpy bounds(&selection,
                      &pefm::libs::sceneview::GlyphSelection::selectionBoundingRectChanged);
    EXPECT_TRUE(selection.selectionBoundingRect().isNull());
    selection.setSceneToViewTransform(QTransform::fromScale(2, 2));
    // The two squares overlap between 5 and 10 on both axes. Together they span 0 to 15, which the
    // scale of 2 turns into the 30 by 30 bounds expected below.
    selection.updateSelectedAreas({QRectF(0, 0, 10, 10), QRectF(5, 5, 10, 10)});
    // An empty list is ignored instead of clearing the selection, which is why the bounds signal
    // is still counted once.
    selection.updateSelectedAreas({});
    EXPECT_EQ(bounds.count(), 1);
    EXPECT_EQ(selection.selectionBoundingRect(), QRectF(0, 0, 30, 30));

    QImage paper(40, 40, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    selection.paint(&painter);
    painter.end();
    EXPECT_EQ(paper.pixelColor(5, 5), QColor(Qt::black));
    // View point (15, 15) is scene point (7.5, 7.5), inside both squares. Inverting each square
    // separately would turn it black and then white again, so black proves that the union is
    // inverted.
    EXPECT_EQ(paper.pixelColor(15, 15), QColor(Qt::black));
    EXPECT_EQ(paper.pixelColor(25, 25), QColor(Qt::black));
    // View point (25, 5) is scene point (12.5, 2.5), within the bounding rectangle but in neither
    // square, so the inversion must follow the areas and not their bounds.
    EXPECT_EQ(paper.pixelColor(25, 5), QColor(Qt::white));
}

// A page of one layer whose first stroke is selected and whose second is not.
struct SelectionPage
{
    SelectionPage()
    {
        // The layer has to exist before strokes can be added to its id, and the strokes before the
        // node is searched for lines. The order of adding decides which line is at index 0 and
        // becomes selected.
        EXPECT_TRUE(fixture.onScene(fixture.pageId(0), [](Scene &scene) {
            scene.ensureLayer();
            (void)scene.addLine(scene.layerIdAt(0), tiletest::strokeBetween({20, 30}, {60, 60}));
            (void)scene.addLine(scene.layerIdAt(0), tiletest::strokeBetween({80, 30}, {100, 60}));
            const auto node = scene.tree().findNode(scene.layerIdAt(0));
            const auto lines = node->items(SceneItem::Line);
            node->select({lines.at(0)->id});
        }));
    }
    tiletest::TileWorkerFixture fixture;
};

// The area is widened outwards to whole pixels: x from 10.3 to 110.8 becomes 10 to 111, and y from
// 20.7 to 70.9 becomes 20 to 71, which gives 101 by 51.
TEST(SelectionImage, RendersTheSelectedItemsOfTheLayerOnly)
{
    SelectionPage page;
    SelectionImage image;
    image.updateImage(page.fixture.worker.get(), 0, 0, QRectF(10.3, 20.7, 100.5, 50.2),
                      QTransform());
    const QImage rendered = image.image();
    ASSERT_EQ(rendered.size(), QSize(101, 51));
    EXPECT_EQ(rendered.format(), QImage::Format_ARGB32_Premultiplied);
    // The selected stroke passes (40, 45), the other one (90, 45); the image starts at (10, 20).
    EXPECT_GT(qAlpha(rendered.pixel(30, 25)), 128);
    EXPECT_EQ(qAlpha(rendered.pixel(80, 25)), 0);
    // Pixel (5, 45) is scene point (15, 65), where there is no stroke at all, so the background
    // must be fully transparent.
    EXPECT_EQ(qAlpha(rendered.pixel(5, 45)), 0);
}

// Rows: arguments that give no image; the last image stays and the page stays usable.
TEST(SelectionImage, BadArgumentsLeaveTheImageAsItWas)
{
    struct Row
    {
        const char *name;
        bool withWorker;
        int page;
        int layer;
        const char *warning;
    };
    // Each row has one bad argument and the rest valid. A layer past the last passes the first
    // check and is found only in the scene, so it has a warning of its own that includes the
    // index.
    const std::vector<Row> rows = {
        {"no worker", false, 0, 0, "invalid input to SelectionImage::updateImage()"},
        {"negative page", true, -1, 0, "invalid input to SelectionImage::updateImage()"},
        {"page past the end", true, 2, 0, "invalid input to SelectionImage::updateImage()"},
        {"page never loaded", true, 1, 0, "invalid input to SelectionImage::updateImage()"},
        {"negative layer", true, 0, -1, "invalid input to SelectionImage::updateImage()"},
        {"layer past the last", true, 0, 1, "invalid layer to SelectionImage::updateImage() 1"},
    };
    // One page serves every row, so a lock left behind by one row would be noticed by a later one
    // or by the job at the end.
    SelectionPage page;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SelectionImage image;
        image.updateImage(page.fixture.worker.get(), 0, 0, QRectF(0, 0, 20, 10), QTransform());
        // The cache key changes when an image is replaced or modified, so an equal key afterwards
        // means the earlier picture is untouched. The good update comes first so that there is a
        // picture to lose.
        const qint64 key = image.image().cacheKey();
        qztest::CategoryLogCapture log("qz.ui.sceneview");
        image.updateImage(row.withWorker ? page.fixture.worker.get() : nullptr, row.page, row.layer,
                          QRectF(0, 0, 50, 50), QTransform());
        EXPECT_EQ(image.image().cacheKey(), key);
        EXPECT_EQ(log.messages(QtWarningMsg), QStringList({row.warning}));
    }
    // Every page was unlocked again: the worker still runs jobs on them.
    EXPECT_TRUE(page.fixture.onScene(page.fixture.pageId(0), [](Scene &) {}));
}

} // namespace

#include "sceneview/selectgestureoverlay.h"

namespace {

// Width and pressure are the same for every point, so a test can take the expected pressure from
// any of them.
Line lineThrough(std::initializer_list<QPointF> points, float pressure = 0.5f)
{
    Line line;
    line.setTool(Line::Ballpointv2);
    for (const QPointF &p : points) {
        LinePoint point;
        point.x = static_cast<float>(p.x());
        point.y = static_cast<float>(p.y());
        point.setWidth(3.0f);
        point.setPressure(pressure);
        line.points.append(point);
    }
    return line;
}

// Drops everything but the coordinates. The tests use whole numbers, which survive the trip
// through float, so the lists can be compared exactly.
std::vector<QPointF> pointsOf(const Line &line)
{
    std::vector<QPointF> points;
    for (const LinePoint point : line.points)
        points.emplace_back(point.x, point.y);
    return points;
}

// Rows: the stroke, and the outline getArea(-10, 50, 100) makes of it.
TEST(SelectGestureOverlay, AreaRunsLeftToRightAndClosesDownToTheExtent)
{
    struct Row
    {
        const char *name;
        Line line;
        std::vector<QPointF> expected;
    };
    // The outline takes the stroke from left to right, goes level to x = 50 at the last point's
    // height, down to y = 100, across to x = -10, and up to the first point's height. A stroke
    // drawn the other way is reversed first, so both give the same points. An empty stroke gives
    // an empty area.
    const std::vector<Row> rows = {
        {"left to right",
         lineThrough({{0, 10}, {20, 12}, {40, 8}}),
         {{0, 10}, {20, 12}, {40, 8}, {50, 8}, {50, 100}, {-10, 100}, {-10, 10}}},
        {"right to left",
         lineThrough({{40, 8}, {20, 12}, {0, 10}}),
         {{0, 10}, {20, 12}, {40, 8}, {50, 8}, {50, 100}, {-10, 100}, {-10, 10}}},
        {"one point", lineThrough({{5, 6}}), {{5, 6}, {50, 6}, {50, 100}, {-10, 100}, {-10, 6}}},
        {"no points", Line(), {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SelectGestureOverlay overlay;
        overlay.setLine(row.line);
        const Line area = overlay.getArea(-10, 50, 100);
        EXPECT_EQ(pointsOf(area), row.expected);
        if (!row.expected.empty()) {
            EXPECT_EQ(area.points.last().width, 0);
            EXPECT_EQ(area.points.last().press, 0);
            // The last stroke point's pressure, as a speed.
            EXPECT_EQ(area.points.last().speed,
                      LinePoint::quarterUnits(row.line.points.first().press / 255.0f));
            EXPECT_GE(area.boundingRect().bottom(), 100);
        }
    }
}

TEST(SelectGestureOverlay, TheInitialPositionIsTheLastPoint)
{
    SelectGestureOverlay overlay;
    // With no line set the answer is the origin, not a read from an empty point list.
    EXPECT_EQ(overlay.getInitialPosition(), QPointF(0, 0));
    overlay.setLine(lineThrough({{1, 2}, {3, 4}}));
    EXPECT_EQ(overlay.getInitialPosition(), QPointF(3, 4));
}

TEST(SelectGestureOverlay, PaintsTheStrokeThroughTheTileManagerWhileItLives)
{
    // Held by pointer so that the test can destroy the manager while the overlay is still alive.
    auto manager = std::make_unique<SceneTileManager>();
    manager->setViewportSize(QSize(100, 100));
    manager->setFocalPoint(QPointF(0, 0), 2.0);
    SelectGestureOverlay overlay;
    overlay.setSize(QSizeF(100, 100));
    QSignalSpy changed(&overlay, &SelectGestureOverlay::tileManagerChanged);
    overlay.setTileManager(manager.get());
    // Setting the same manager again must not signal, so the count below stays at one.
    overlay.setTileManager(manager.get());
    EXPECT_EQ(changed.count(), 1);
    overlay.setLine(lineThrough({{-10, 0}, {10, 0}}));

    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    overlay.paint(&painter);
    // (-10, 0) to (10, 0) at scale 2 around the view centre: x 30 to 70 on row 50.
    EXPECT_LT(qGray(target.pixel(50, 50)), 128);
    // Both samples lie clear of the line: (50, 20) is 30 rows above it, and (20, 50) is 10 pixels
    // left of its start at x = 30.
    EXPECT_EQ(target.pixel(50, 20), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(20, 50), qRgb(255, 255, 255));

    // The overlay does not own the manager, so it has to forget it when it is destroyed rather
    // than keep a dangling pointer.
    manager.reset();
    EXPECT_EQ(overlay.tileManager(), nullptr);
    // The target is wiped while the painter is still open on it, so a dark pixel at (50, 50) could
    // only come from the second paint.
    target.fill(Qt::white);
    overlay.refreshImage();
    overlay.paint(&painter);
    painter.end();
    EXPECT_EQ(target.pixel(50, 50), qRgb(255, 255, 255));
}

} // namespace
