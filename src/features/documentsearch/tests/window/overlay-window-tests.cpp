// The search result overlay in a real window, over a page whose tiles a tile manager holds:
// the hits are mapped through the manager's transform and drawn with the page's own pixels
// under their tint or inversion; everything else stays transparent, so the window's colour
// shows there. Repaints happen only while the overlay is visible.

#include "tile-test-support.h"

#include "documentsearch/documentsearch-registration.h"
#include "documentsearch/pagesearchresultoverlayitem.h"

#include "sceneview/qmltypes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using tiletest::TileWorkerFixture;

constexpr QRgb kWindowColour = qRgb(0, 255, 0);

// Counts the paints of the overlay.
class CountingOverlay : public PageSearchResultOverlayItem
{
    Q_OBJECT

public:
    int paints = 0;
    void paint(QPainter *painter) override
    {
        ++paints;
        PageSearchResultOverlayItem::paint(painter);
    }
};

PageSearchResult result(std::initializer_list<QRectF> rects)
{
    PageSearchResult hit;
    for (const QRectF &rect : rects)
        hit.metrics.append(PageSearchResultMetrics {rect, 0});
    return hit;
}

// A page with a thick black stroke across it at scene height 100; the overlay covers the
// whole window, as it covers its page view.
class OverlayWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        sceneview::registerViewQmlTypes();
        registerDocumentSearchQmlTypes();
        qmlRegisterType<CountingOverlay>("overlaytest", 1, 0, "CountingOverlay");
        ASSERT_TRUE(fixture.addLines(
            fixture.pageId(0),
            {tiletest::strokeBetween(QPointF(-400, 100), QPointF(400, 100), 14.0f)}));

        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport com.corvantine 1.0\nimport overlaytest 1.0\n"
                          "Window { width: 600; height: 500; visible: true; color: '#00ff00'\n"
                          "  CountingOverlay { objectName: 'overlay'; anchors.fill: parent\n"
                          "    highlightColor: '#4034A7FF'; activeResultColor: '#8035A7FF'\n"
                          "    highlightMode: PageSearchResultOverlayItem.ColorHighlights } }\n",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        overlay = dynamic_cast<CountingOverlay *>(window->findChild<QQuickItem *>("overlay"));
        ASSERT_TRUE(overlay);

        manager = std::make_unique<SceneTileManager>(fixture.worker.get(), fixture.pageId(0),
                                                     QImage::Format_RGB32);
        manager->setTileSize(QSize(256, 256));
        manager->setViewportSize(QSize(600, 500));
        // A scale other than 1 and an off-centre focal point, so that a hit drawn in scene
        // coordinates would land elsewhere.
        manager->setFocalPoint(QPointF(40, 150), 1.5);
        ASSERT_TRUE(tiletest::waitForTiles(*manager));
        overlay->setTileManager(manager.get());
    }

    QImage shownAfterFrame()
    {
        QSignalSpy swapped(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        swapped.wait(5000);
        return window->grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    // The view pixel of a scene point.
    QPoint at(QPointF scenePoint) const { return manager->sceneToView(scenePoint).toPoint(); }

    TileWorkerFixture fixture {1};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    CountingOverlay *overlay = nullptr;
    std::unique_ptr<SceneTileManager> manager;
};

// Colours within a small tolerance, for the rounding of blending.
testing::AssertionResult near(QRgb actual, QRgb expected, const char *where)
{
    const int tolerance = 3;
    if (std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << where << ": " << QColor(actual).name().toStdString()
                                       << " instead of " << QColor(expected).name().toStdString();
}

// Paper tinted by a colour of alpha a under darken: the colour where it is darker, blended
// by its alpha over white.
QRgb tintedPaper(QColor colour)
{
    const double alpha = colour.alphaF();
    const auto channel
        = [&](int value) { return int(std::lround(value * alpha + 255 * (1 - alpha))); };
    return qRgb(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

TEST_F(OverlayWindow, HitsAreTintedOverThePagePixelsAndTheRestStaysTransparent)
{
    // An empty result list paints nothing.
    QImage shown = shownAfterFrame();
    EXPECT_EQ(shown.pixel(at(QPointF(-150, 100))), kWindowColour);

    // Two hits on the stroke, the second spread over two lines and active.
    const QRectF first(-180, 80, 100, 40);
    const QRectF secondUpper(20, 80, 90, 40);
    const QRectF secondLower(-100, 200, 60, 30);
    overlay->setVisibleResults({result({first}), result({secondUpper, secondLower})});
    overlay->setActiveResultIndex(1);
    shown = shownAfterFrame();

    const QRgb light = tintedPaper(QColor::fromRgba(0x4034A7FF));
    const QRgb strong = tintedPaper(QColor::fromRgba(0x8035A7FF));
    EXPECT_TRUE(near(shown.pixel(at(QPointF(-130, 84))), light, "paper of the first hit"));
    EXPECT_TRUE(near(shown.pixel(at(QPointF(-130, 100))), qRgb(0, 0, 0), "ink of the first hit"));
    EXPECT_TRUE(near(shown.pixel(at(QPointF(60, 84))), strong, "paper of the active hit"));
    EXPECT_TRUE(near(shown.pixel(at(QPointF(60, 100))), qRgb(0, 0, 0), "ink of the active hit"));
    EXPECT_TRUE(near(shown.pixel(at(QPointF(-70, 215))), strong, "second line of the active hit"));

    // Outside the hits the window shows through; the whole stroke elsewhere is not drawn.
    int covered = 0;
    const QRect hits[]
        = {manager->sceneToView(first).toRect(), manager->sceneToView(secondUpper).toRect(),
           manager->sceneToView(secondLower).toRect()};
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool inside = std::any_of(std::begin(hits), std::end(hits), [&](const QRect &r) {
                return r.adjusted(-1, -1, 1, 1).contains(x, y);
            });
            if (!inside && shown.pixel(x, y) != kWindowColour)
                ++covered;
        }
    }
    EXPECT_EQ(covered, 0);

    // An active index outside the list makes every hit a plain one.
    overlay->setActiveResultIndex(5);
    shown = shownAfterFrame();
    EXPECT_TRUE(near(shown.pixel(at(QPointF(60, 84))), light, "former active hit"));
}

TEST_F(OverlayWindow, InvertingModeInvertsTheActiveHitAndGreysTheOthers)
{
    overlay->setHighlightMode(PageSearchResultOverlayItem::InvertAndGrayHighlights);
    overlay->setVisibleResults(
        {result({QRectF(-180, 80, 100, 40)}), result({QRectF(20, 80, 90, 40)})});
    overlay->setActiveResultIndex(0);
    const QImage shown = shownAfterFrame();
    EXPECT_TRUE(near(shown.pixel(at(QPointF(-130, 84))), qRgb(0, 0, 0), "active paper"));
    EXPECT_TRUE(near(shown.pixel(at(QPointF(-130, 100))), qRgb(255, 255, 255), "active ink"));
    EXPECT_TRUE(near(shown.pixel(at(QPointF(60, 84))), qRgb(128, 128, 128), "other paper"));
    EXPECT_TRUE(near(shown.pixel(at(QPointF(60, 100))), qRgb(0, 0, 0), "other ink"));
}

TEST_F(OverlayWindow, RepaintsOnlyOnChangesAndWhileVisible)
{
    const PageSearchResult hit = result({QRectF(-180, 80, 100, 40)});
    overlay->setVisibleResults({hit});
    (void)shownAfterFrame();

    // The same list again is no change.
    QSignalSpy resultsChanged(overlay, &PageSearchResultOverlayItem::visibleResultsChanged);
    int paints = overlay->paints;
    overlay->setVisibleResults({hit});
    (void)shownAfterFrame();
    EXPECT_EQ(resultsChanged.size(), 0);
    EXPECT_EQ(overlay->paints, paints);

    // The same manager again is announced and repaints.
    QSignalSpy managerChanged(overlay, &PageSearchResultOverlayItem::tileManagerChanged);
    overlay->setTileManager(manager.get());
    (void)shownAfterFrame();
    EXPECT_EQ(managerChanged.size(), 1);
    EXPECT_GT(overlay->paints, paints);

    // A change of the view repaints while visible...
    paints = overlay->paints;
    manager->moveViewBy(QPointF(0, -30));
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    (void)shownAfterFrame();
    EXPECT_GT(overlay->paints, paints);

    // ...and not while hidden.
    overlay->setVisible(false);
    (void)shownAfterFrame();
    paints = overlay->paints;
    manager->moveViewBy(QPointF(0, -30));
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    (void)shownAfterFrame();
    EXPECT_EQ(overlay->paints, paints);
    overlay->setVisible(true);

    // Once the manager is gone the overlay paints nothing.
    manager.reset();
    EXPECT_EQ(overlay->tileManager(), nullptr);
    overlay->setActiveResultIndex(3);
    const QImage shown = shownAfterFrame();
    EXPECT_EQ(shown.pixel(150, 150), kWindowColour);
    int drawn = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            drawn += shown.pixel(x, y) != kWindowColour ? 1 : 0;
    EXPECT_EQ(drawn, 0);
}

} // namespace

#include "overlay-window-tests.moc"
