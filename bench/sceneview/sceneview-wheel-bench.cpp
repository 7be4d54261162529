// A wheel event as a person's wheel reaches the page view: sent to a real window that holds
// the program's page view, set up as the document view sets it, and its page navigation
// (Ctrl with the wheel zooms a step on the pointer, the wheel alone scrolls), on a page of
// 2,000 strokes. Each iteration times from the event to the first frame drawn after every
// tile inside the new view has arrived (those of the render margins follow untimed); the
// "first_ms" counter is the first frame drawn after the event at all, what the person sees
// at once, and "covered" the part of the view that frame showed from tiles (scaled from
// the previous level where the new ones were not ready) rather than blank, and "tiles_in_ms"
// when the last of the new view's tiles arrived, which the frame after it shows. "frame_ms" is
// the limit both are held to: one frame at 60 Hz. The document view's settings now ("beyond"
// 1: tiles a view height above and below the view, "tile" 512 pixels) stand beside those it
// had before (no tiles beyond the view, tiles of 256).

#include "sceneview/qmltypes.h"
#include "sceneview/scenetilemanager.h"
#include "sceneview/sceneview.h"

#include "entry/document.h"
#include "entry/qmldocumentwrapper.h"
#include "entryfile/entry-id.h"
#include "worker/documentworker.h"
#include "worker/workerregistration.h"

#include "benchsupport/random-walk.h"
#include "benchsupport/wait.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "crdt/uuid.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegion>
#include <QTemporaryDir>
#include <QUuid>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <random>

namespace {

const QUuid kWheelBenchAuthor("{3c2b1a09-8f7e-4d6c-9b5a-4e3d2c1b0a9f}");
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kWaitMs = 60000;

// The page view as the document view sets it up, with the navigation that turns the wheel
// into view changes, in a window of the tablet's screen size.
const char *const kWindowQml = R"(
import QtQuick
import com.corvantine 1.0
import "file:QZ_QML_DIR" as App
Window {
    width: 1404; height: 1872; visible: true
    SceneView {
        id: sceneView
        objectName: "view"
        anchors.fill: parent
        viewportType: SceneView.ClientViewport
        tileSize: Qt.size(QZ_TILE, QZ_TILE)
        renderingTilesBeyondViewport: QZ_BEYOND
        limitScrollingToPaper: true
        sceneExteriorMode: SceneView.ExcludeMargin
    }
    App.PageNavigation { anchors.fill: parent; sceneView: sceneView }
}
)";

struct WheelPage
{
    // beyond: whether tiles a view height beyond the view are painted, as the document view
    // has them; without, as it was before. tile: the side of a tile in pixels.
    WheelPage(bool beyond, int tile)
    {
        registerDocumentWorker();
        document = std::make_shared<Document>(entry::Id(entry::createUuidString()), dir.path(),
                                              crdt::Uuid::fromQUuid(kWheelBenchAuthor));
        document->setCurrentFormatVersion();
        document->setVisibleName(QStringLiteral("Notes"));
        document->setFileType(Document::FileType::Notebook);
        document->setPageAndTemplateLists({entry::createUuidString()}, {}, {});
        wrapper = std::make_unique<QmlDocumentWrapper>(document);

        sceneview::registerViewQmlTypes();
        QQmlComponent component(&engine);
        component.setData(QByteArray(kWindowQml)
                              .replace("QZ_QML_DIR", QZ_QML_DIR)
                              .replace("QZ_BEYOND", beyond ? "true" : "false")
                              .replace("QZ_TILE", QByteArray::number(tile)),
                          QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window) {
            error = component.errorString().toStdString();
            return;
        }
        view = window->findChild<SceneView *>(QStringLiteral("view"));
        view->setDocumentWrapper(wrapper.get());
        view->setPageId(document->pageIdAt(0));
        if (!shown()) {
            error = "the page was not shown";
            return;
        }
        auto added = std::make_shared<std::atomic<bool>>(false);
        view->worker()->requestThreadSceneCallback(document->pageIdAt(0), [added](Scene *scene) {
            std::mt19937 rng(5);
            std::uniform_real_distribution<float> x(-650, 650);
            std::uniform_real_distribution<float> y(50, 1820);
            scene->ensureLayer();
            for (int i = 0; i < 2000; ++i)
                (void)scene->addLine(scene->layerIdAt(0),
                                     benchsupport::randomWalkLine(rng, 40, x(rng), y(rng)));
            added->store(true);
            return true;
        });
        if (!benchsupport::runEventsUntil([&] { return added->load(); }, kWaitMs) || !settled())
            error = "the strokes did not reach the view";
    }

    ~WheelPage()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        wrapper.reset();
        (void)document->finishDocumentWorker();
        document.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool shown()
    {
        return benchsupport::runEventsUntil(
            [&] { return view->status() == SceneView::Active && !view->awaitingInitialTileSet(); },
            kWaitMs);
    }

    // Every tile of the current view has arrived.
    bool settled()
    {
        SceneTileManager &manager = *view->tileManager();
        return benchsupport::runEventsUntil(
            [&] { return !manager.pendingTiles() && sharpCoverage() >= 1.0; }, kWaitMs);
    }

    // The part of the view that tiles of the current scale cover, or any tile when `anyScale`.
    double coverage(bool anyScale) const
    {
        const SceneTileManager &manager = *view->tileManager();
        const QRect viewRect = manager.viewportRect();
        const QSizeF sceneTile(manager.tileSize().width() / manager.scale(),
                               manager.tileSize().height() / manager.scale());
        QRegion covered;
        for (const auto &tile : manager.tiles())
            if (anyScale || tile->rect.size() == sceneTile)
                covered += manager.sceneToView(tile->rect).toRect();
        // The scroll boundary may show the page smaller than the view: only the page counts.
        const QRect page = manager.sceneToView(view->sceneExteriorBoundary())
                               .toAlignedRect()
                               .intersected(viewRect);
        const QRegion missing = QRegion(page) - covered;
        double area = 0;
        for (const QRect &rect : missing)
            area += double(rect.width()) * rect.height();
        const double pageArea = double(page.width()) * page.height();
        return pageArea > 0 ? 1.0 - area / pageArea : 0.0;
    }
    double sharpCoverage() const { return coverage(false); }

    void wheel(QPoint angle, QPoint pixels, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(window->width() / 2.0, window->height() / 2.0);
        QWheelEvent event(at, window->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    QTemporaryDir dir;
    FileSystem fileSystem;
    std::shared_ptr<Document> document;
    std::unique_ptr<QmlDocumentWrapper> wrapper;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    SceneView *view = nullptr;
    std::string error;
};

enum class WheelChange { Scroll, Zoom };

void BM_WheelToDrawnTiles(benchmark::State &state)
{
    const auto change = static_cast<WheelChange>(state.range(0));
    WheelPage page(state.range(1) != 0, static_cast<int>(state.range(2)));
    if (!page.error.empty()) {
        state.SkipWithError(page.error.c_str());
        return;
    }
    SceneTileManager &manager = *page.view->tileManager();
    const double startScale = manager.scale();
    // Scrolled at twice the scale at which the page fills the view, so that half a screen
    // either way stays on the paper.
    if (change == WheelChange::Scroll) {
        page.view->setFocalPoint(QPointF(0, 936), startScale * 2);
        if (!page.settled()) {
            state.SkipWithError("the zoomed view was not covered");
            return;
        }
    }
    const int halfScreen = page.window->height() / 2;

    QElapsedTimer clock;
    qint64 eventAt = 0;
    qint64 firstFrame = -1;
    qint64 lastFrame = -1;
    double firstCovered = 0;
    const QMetaObject::Connection frames
        = QObject::connect(page.window.get(), &QQuickWindow::frameSwapped, [&] {
              lastFrame = clock.nsecsElapsed();
              if (firstFrame < 0) {
                  firstFrame = lastFrame;
                  firstCovered = page.coverage(true);
              }
          });
    // When the view's last tiles arrived: the frame after it draws them. Taken as they
    // arrive, since the frame may already be drawn when a wait for them returns.
    qint64 tilesIn = -1;
    const QMetaObject::Connection arrivals
        = QObject::connect(&manager, &SceneTileManager::changed, [&] {
              if (tilesIn < 0 && page.sharpCoverage() >= 1.0)
                  tilesIn = clock.nsecsElapsed();
          });
    clock.start();
    double firstSum = 0;
    double coveredSum = 0;
    double tilesInSum = 0;
    bool forth = true;
    for (auto _ : state) {
        const double before = manager.scale();
        const QPointF centerBefore = manager.center();
        firstFrame = lastFrame = tilesIn = -1;
        eventAt = clock.nsecsElapsed();
        if (change == WheelChange::Zoom)
            page.wheel(QPoint(0, forth ? 120 : -120), QPoint(), Qt::ControlModifier);
        else
            page.wheel(QPoint(0, forth ? -120 : 120), QPoint(0, forth ? -halfScreen : halfScreen),
                       Qt::NoModifier);
        if (manager.scale() == before && manager.center() == centerBefore) {
            state.SkipWithError("the wheel did not change the view");
            break;
        }
        if (!benchsupport::runEventsUntil([&] { return tilesIn >= 0; }, kWaitMs)) {
            state.SkipWithError("the changed view was not covered");
            break;
        }
        if (!benchsupport::runEventsUntil([&] { return lastFrame >= tilesIn; }, kWaitMs)) {
            state.SkipWithError("no frame drew the tiles");
            break;
        }
        state.SetIterationTime(double(lastFrame - eventAt) / 1e9);
        // The render margins follow; the next wheel comes once they are in.
        if (!page.settled()) {
            state.SkipWithError("the render margins did not arrive");
            break;
        }
        firstSum += double(firstFrame - eventAt) / 1e6;
        tilesInSum += double(tilesIn - eventAt) / 1e6;
        coveredSum += firstCovered;
        forth = !forth;
    }
    QObject::disconnect(frames);
    QObject::disconnect(arrivals);
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["first_ms"] = firstSum / n;
    state.counters["covered"] = coveredSum / n;
    state.counters["tiles_in_ms"] = tilesInSum / n;
    state.counters["frame_ms"] = kFrameMs;
    state.counters["tiles"] = double(manager.tiles().size());
}
BENCHMARK(BM_WheelToDrawnTiles)
    ->ArgNames({"zoom", "beyond", "tile"})
    ->Args({0, 0, 256})
    ->Args({0, 1, 512})
    ->Args({1, 0, 256})
    ->Args({1, 1, 512})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
