#pragma once

// A notebook in a temporary library with its running worker, strokes put on its pages on
// the worker thread, and the picture a fresh renderer makes of a view, which the tiles a
// tile manager receives must match.

#include "documentworker-fixture.h"

#include "sceneview/scenetilemanager.h"

#include "scene/items/line.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/render/renderer.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace tiletest {

// A stroke from (x0, y0) to (x1, y1) in steps of about one unit.
inline Line strokeBetween(QPointF from, QPointF to, float width = 4.0f)
{
    Line line;
    line.setTool(Line::Ballpointv2);
    const QPointF delta = to - from;
    const int steps = std::max(2, static_cast<int>(std::hypot(delta.x(), delta.y())));
    for (int i = 0; i <= steps; ++i) {
        const QPointF p = from + delta * (static_cast<double>(i) / steps);
        LinePoint point;
        point.x = static_cast<float>(p.x());
        point.y = static_cast<float>(p.y());
        point.setWidth(width);
        point.press = 220;
        line.points.append(point);
    }
    return line;
}

// Runs on the page's scene on the worker thread; with flush the scene then announces what it
// marked dirty. Waits while processing events, as the GUI thread does.
inline bool runOnScene(DocumentWorker &worker, const QString &id, std::function<void(Scene &)> work,
                       bool flush = true)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    worker.requestThreadSceneCallback(id, [work, done, flush](Scene *scene) {
        work(*scene);
        done->store(true);
        return flush;
    });
    return QTest::qWaitFor([&] { return done->load(); }, 20000);
}

// Lines added as a user's strokes are, so that the scene marks their area dirty.
inline bool addLinesTo(DocumentWorker &worker, const QString &id, const QList<Line> &lines)
{
    return runOnScene(worker, id, [lines](Scene &scene) {
        scene.ensureLayer();
        for (const Line &line : lines)
            (void)scene.addLine(scene.layerIdAt(0), line);
    });
}

// The view as a renderer of its own paints it, on white like renderTilesToImage.
inline QImage renderDirectly(DocumentWorker &worker, const QString &id,
                             const scene::renderer::Viewport &viewport, QSize tileSize)
{
    QImage picture(viewport.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    runOnScene(
        worker, id,
        [&](Scene &scene) {
            scene::renderer::Renderer renderer(&scene, tileSize);
            renderer.parallel = false;
            renderer.updateTileSet(viewport, nullptr);
            QPainter painter(&picture);
            for (const auto &tile : renderer.tiles())
                painter.drawImage(viewport.mapRectToView(tile->rect).toRect(), tile->image);
        },
        false);
    return picture;
}

struct TileWorkerFixture : sceneviewtest::DocumentWorkerFixture
{
    explicit TileWorkerFixture(int pages = 2) : DocumentWorkerFixture(pages) { }

    bool addLines(const QString &id, const QList<Line> &lines)
    {
        return addLinesTo(*worker, id, lines);
    }

    QImage directRender(const QString &id, const scene::renderer::Viewport &viewport,
                        QSize tileSize)
    {
        return renderDirectly(*worker, id, viewport, tileSize);
    }
};

inline scene::renderer::Viewport viewportOf(const SceneTileManager &manager)
{
    scene::renderer::Viewport viewport(manager.viewportSize(), manager.center(), manager.scale());
    return viewport;
}

// Waits until the manager has tiles and nothing pending.
inline bool waitForTiles(const SceneTileManager &manager, int timeout = 20000)
{
    return QTest::qWaitFor([&] { return !manager.pendingTiles() && !manager.tiles().empty(); },
                           timeout);
}

// The item over the whole of a window of `size`, once the window is on screen.
inline bool showFillingWindow(QQuickWindow &window, QQuickItem &item, QSize size)
{
    window.resize(size);
    item.setParentItem(window.contentItem());
    item.setSize(QSizeF(size));
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// `item` over the whole of a window of 400 x 300, showing through `manager` (made on the
// fixture's first page) a stroke across that page, once its tiles are in.
template<typename Viewport>
inline ::testing::AssertionResult showStrokeInViewport(TileWorkerFixture &fixture,
                                                       QQuickWindow &window, Viewport &item,
                                                       SceneTileManager &manager)
{
    if (!fixture.addLines(fixture.pageId(0), {strokeBetween({-100, 50}, {120, 300}, 4.0f)}))
        return ::testing::AssertionFailure() << "the stroke was not added";
    if (!showFillingWindow(window, item, QSize(400, 300)))
        return ::testing::AssertionFailure() << "the window was not shown";
    manager.setTileSize(QSize(256, 256));
    manager.setViewportSize(QSize(400, 300));
    manager.setFocalPoint(QPointF(0, 150), 1.0);
    item.setTileManager(&manager);
    if (!waitForTiles(manager))
        return ::testing::AssertionFailure() << "the tiles did not come";
    return ::testing::AssertionSuccess();
}

// What the window shows once its next frame is on screen.
inline QImage shownAfterFrame(QQuickWindow &window)
{
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    swapped.wait(5000);
    return window.grabWindow().convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ by more than `tolerance` in any channel.
inline int differingPixels(const QImage &a, const QImage &b, int tolerance = 0)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            if (std::abs(qRed(l[x]) - qRed(r[x])) > tolerance
                || std::abs(qGreen(l[x]) - qGreen(r[x])) > tolerance
                || std::abs(qBlue(l[x]) - qBlue(r[x])) > tolerance)
                ++count;
        }
    }
    return count;
}

// Whether a shown picture matches the reference of that name, checked by eye when it was
// made: fewer than one pixel in 200 differ by more than 40 in a channel (the edges that
// texture filtering draws). QZ_UPDATE_REFERENCES writes the picture as the reference first.
inline ::testing::AssertionResult matchesReference(const QImage &shown, const QString &path)
{
    if (qEnvironmentVariableIsSet("QZ_UPDATE_REFERENCES"))
        shown.save(path);
    const QImage expected(path);
    if (expected.isNull())
        return ::testing::AssertionFailure() << "no reference " << path.toStdString();
    const int differing
        = differingPixels(shown, expected.convertToFormat(QImage::Format_RGB32), 40);
    if (differing < shown.width() * shown.height() / 200)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << differing << " pixels differ from " << path.toStdString();
}

inline int darkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return count;
}

} // namespace tiletest
