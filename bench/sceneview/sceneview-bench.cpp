/*
 * Times how long a changed page view takes until its tiles have arrived, for half-screen scrolls
 * and twofold zooms at two view widths. The fixture writes a page of strokes to a temporary
 * directory through PageIO, then starts a worker on the same files and page map, so the tiles come
 * from a stored page. A tile manager asks that worker for tiles, and the waits run the event loop
 * until none are pending. Each wait inside the timed part is followed by a check that the tiles
 * leave no gap in the view.
 */
#include "sceneview/scenetilemanager.h"

#include "worker/documentworker.h"
#include "worker/page/pageio.h"

#include "benchsupport/random-walk.h"
#include "benchsupport/wait.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"

#include "entryfile/pagemap.h"

#include "filesystem/file-system.h"

#include "crdt/uuid.h"

#include <QCoreApplication>
#include <QRegion>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

const QUuid kViewBenchAuthor("{6d1e0c3b-2a9f-4b8e-8c7d-5f4a3b2c1d0e}");

// A notebook of one page of 2,000 strokes in a temporary library, open on its worker.
struct OpenPage
{
    OpenPage()
        : files(dir.path(), entry::Id(QUuid::createUuid())),
          pageMap(crdt::Uuid::fromQUuid(kViewBenchAuthor)),
          pageId(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        pageMap.addPage(pageId, QStringLiteral("Blank"), -1, InsertMode::Normal);
        // The fixed seed gives the same strokes every run, so timings stay comparable.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> x(-650, 650);
        std::uniform_real_distribution<float> y(50, 1820);
        Page page;
        page.lock();
        page.ensureScene(files, pageId);
        page.scene().setAuthor(kViewBenchAuthor, false, true);
        page.scene().ensureLayer();
        QList<SceneItemPtr> items;
        for (int i = 0; i < 2000; ++i)
            items.append(std::make_shared<SceneLineItem>(
                benchsupport::randomWalkLine(rng, 40, x(rng), y(rng))));
        page.scene().tree().findNode(page.scene().layerIdAt(0))->appendItems(items);
        page.setStatus({Page::StatusCode::Ready, {}});
        // Anything short of AllStored leaves this false, and the benchmark then stops before it
        // makes a tile manager.
        stored = PageIO::storePage(nullptr, {&page, {files, pageId}, false})
            == PageIO::StorePageResult::AllStored;
        page.unlock();

        worker = std::make_unique<DocumentWorker>();
        IDocumentWorker::Setup setup;
        setup.files = files;
        setup.fileType = QStringLiteral("notebook");
        setup.pageMap = pageMap;
        setup.author = crdt::Uuid::fromQUuid(kViewBenchAuthor);
        worker->applySetup(setup);
        worker->start();
    }
    // The worker goes while the files and the temporary directory it was set up with still exist.
    ~OpenPage() { worker.reset(); }

    FileSystem fileSystem;
    QTemporaryDir dir;
    entry::Files files;
    PageMap pageMap;
    QString pageId;
    bool stored = false;
    std::unique_ptr<DocumentWorker> worker;
};

// Runs the event loop until the last request's tiles are in; false after a minute.
bool waitForDeliveredTiles(const SceneTileManager &manager)
{
    return benchsupport::runEventsUntil(
        [&manager] { return !manager.pendingTiles() && !manager.tiles().empty(); }, 60000);
}

bool tilesCoverTheView(const SceneTileManager &manager)
{
    // Subtracts the tiles' rectangles, mapped to view pixels, from the viewport; an empty rest
    // means no gap. A tile counts whatever its scale, so call this after the wait for delivery.
    QRegion covered;
    for (const auto &tile : manager.tiles())
        covered += manager.sceneToView(tile->rect).toRect();
    return (QRegion(manager.viewportRect()) - covered).isEmpty();
}

// The benchmark's second argument is cast to this, so the order must match its "zoom" label: 0
// scrolls, 1 zooms.
enum class ViewChange { Scroll, Zoom };

// Arguments: the view's width in device pixels (its height is 4/3 of it) and the change.
void BM_ViewChangeToDeliveredTiles(benchmark::State &state)
{
    // Multiplying before dividing keeps the height exact: 1404 gives 1872, and 2808 gives 3744.
    const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) * 4 / 3);
    const auto change = static_cast<ViewChange>(state.range(1));
    OpenPage page;
    if (!page.stored) {
        state.SkipWithError("the page could not be written");
        return;
    }
    SceneTileManager manager(page.worker.get(), page.pageId, QImage::Format_RGB32);
    manager.setTileSize(QSize(512, 512));
    manager.setViewportSize(size);
    // The whole page fills the view.
    const double pageScale = size.width() / 1404.0;
    // Scene x runs from the page's middle and y from its top, so (0, 936) is the centre of a 1404
    // by 1872 page. Width 2808 gives scale 2.
    manager.setFocalPoint(QPointF(0, 936), pageScale);
    if (!waitForDeliveredTiles(manager) || !tilesCoverTheView(manager)) {
        state.SkipWithError("the first view was not covered");
        return;
    }
    bool forth = true;
    for (auto _ : state) {
        // Scrolls alternate by half the view height, 936 pixels at width 1404, so the view swings
        // between two places instead of drifting off the page.
        if (change == ViewChange::Scroll)
            manager.moveViewBy(QPointF(0, forth ? -size.height() / 2.0 : size.height() / 2.0));
        else
            manager.zoom(2.0);
        if (!waitForDeliveredTiles(manager) || !tilesCoverTheView(manager)) {
            state.SkipWithError("the changed view was not covered");
            return;
        }
        // Zooming back is untimed, so each timed zoom starts from the whole-page scale.
        if (change == ViewChange::Zoom) {
            state.PauseTiming();
            manager.zoom(0.5);
            const bool back = waitForDeliveredTiles(manager);
            state.ResumeTiming();
            if (!back) {
                state.SkipWithError("the view did not return");
                return;
            }
        }
        forth = !forth;
    }
    state.counters["tiles"] = static_cast<double>(manager.tiles().size());
}
// Real time is measured because the tiles are made by the worker while this thread waits.
BENCHMARK(BM_ViewChangeToDeliveredTiles)
    ->ArgNames({"width", "zoom"})
    ->Args({1404, 0})
    ->Args({1404, 1})
    ->Args({2808, 0})
    ->Args({2808, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
