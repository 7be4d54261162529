/*
 * Times opening a stored notebook until its first page is drawn, and storing a page again after
 * one more stroke. Both benchmarks fill their pages with random-walk strokes from fixed seeds and
 * write them through PageIO into a temporary folder. The stroke count then serves as proof that a
 * page came back whole, checked in the first iteration only. A page is locked before its scene is
 * created and stays locked until it has been stored.
 */
#include "worker/documentworker.h"
#include "worker/page/pageio.h"

#include "benchsupport/random-walk.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/render/renderer.h"
#include "scene/render/viewport.h"

#include "entryfile/pagemap.h"

#include "filesystem/file-system.h"

#include "crdt/uuid.h"

#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

const QUuid kBenchAuthor("{2b6c1d0e-7a4f-4e7b-9c1d-3e5f7a9b1c2d}");

QString newPageId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Advances the caller's generator, so repeated calls add different strokes while a fixed seed
// still repeats the whole sequence.
void addStrokes(Scene &scene, int count, std::mt19937 &rng)
{
    // The append below looks up the layer at index 0, so a layer has to exist first.
    scene.ensureLayer();
    QList<SceneItemPtr> items;
    std::uniform_real_distribution<float> x(-600, 600);
    std::uniform_real_distribution<float> y(100, 1700);
    for (int i = 0; i < count; ++i)
        items.append(
            std::make_shared<SceneLineItem>(benchsupport::randomWalkLine(rng, 40, x(rng), y(rng))));
    scene.tree().findNode(scene.layerIdAt(0))->appendItems(items);
}

// Counts line items over every node of the tree, not just the layer that addStrokes fills.
int strokeTotal(const Scene &scene)
{
    int count = 0;
    for (const auto &node : scene.tree().sortedNodes())
        count += static_cast<int>(node->items(SceneItem::Line).size());
    return count;
}

// A library folder with one notebook whose pages each hold strokes.
struct Notebook
{
    Notebook(int pages, int strokesPerPage)
        : files(dir.path(), entry::Id(QUuid::createUuid())),
          pageMap(crdt::Uuid::fromQUuid(kBenchAuthor))
    {
        std::mt19937 rng(7);
        for (int i = 0; i < pages; ++i) {
            const QString id = newPageId();
            pageMap.addPage(id, QStringLiteral("Blank"), -1, InsertMode::Normal);
            Page page;
            page.lock();
            page.ensureScene(files, id);
            page.scene().setAuthor(kBenchAuthor, false, true);
            addStrokes(page.scene(), strokesPerPage, rng);
            page.setStatus({Page::StatusCode::Ready, {}});
            // The store stands before "&& ok", so it runs for every page even after an earlier
            // failure, and one failure leaves ok false for good.
            ok = PageIO::storePage(nullptr, {&page, {files, id}, false})
                    == PageIO::StorePageResult::AllStored
                && ok;
            page.unlock();
        }
    }

    // Declared before files because members are initialised in this order and files takes its path
    // from dir. The folder is deleted with the Notebook, which therefore has to outlive the
    // workers reading it.
    QTemporaryDir dir;
    entry::Files files;
    PageMap pageMap;
    bool ok = true;
};

void BM_OpenNotebookToFirstTiles(benchmark::State &state)
{
    FileSystem fileSystem;
    // Writes 200 pages of 50 strokes once, outside the timed loop; every iteration opens the same
    // files with a new worker.
    const Notebook notebook(200, 50);
    if (!notebook.ok) {
        state.SkipWithError("the notebook could not be written");
        return;
    }
    const QString firstPage = notebook.pageMap.pageIdAt(0);
    const scene::renderer::Viewport view(QSize(1404, 1872), QPointF(0, 936), 1);
    bool checked = false;
    for (auto _ : state) {
        auto worker = std::make_unique<DocumentWorker>();
        IDocumentWorker::Setup setup;
        setup.files = notebook.files;
        setup.fileType = QStringLiteral("notebook");
        setup.pageMap = notebook.pageMap;
        setup.author = crdt::Uuid::fromQUuid(kBenchAuthor);
        worker->applySetup(setup);
        worker->start();
        worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
        // Waits for the callback to run on the first page's scene, so the measured time covers
        // loading as well as drawing. The result packs two numbers into one int: 12 tiles and 50
        // strokes give 12050. That works while a page holds fewer than 1000 strokes.
        const std::optional<int> tiles = blockingSceneCallback<int>(
            *worker, firstPage,
            [&view](Scene *scene) {
                scene::renderer::Renderer renderer(scene, QSize(256, 256));
                renderer.updateTileSet(view, nullptr);
                return renderer.hasMissingTiles(view)
                    ? -1
                    : int(renderer.tiles().size()) * 1000 + strokeTotal(*scene);
            },
            60000);
        state.PauseTiming();
        if (!checked) {
            // An empty result is ruled out before it is dereferenced, -1 means tiles were missing,
            // and the remainder by 1000 must be the 50 strokes written per page.
            if (!tiles || *tiles <= 0 || *tiles % 1000 != 50) {
                state.SkipWithError("the first page was not drawn whole");
                return;
            }
            checked = true;
        }
        // The worker is destroyed while the timer is paused, so its shutdown does not count
        // towards opening.
        worker.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenNotebookToFirstTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreEditedPage(benchmark::State &state)
{
    FileSystem fileSystem;
    QTemporaryDir dir;
    const entry::Files files(dir.path(), entry::Id(QUuid::createUuid()));
    const QString id = newPageId();
    Page page;
    page.lock();
    page.ensureScene(files, id);
    page.scene().setAuthor(kBenchAuthor, false, true);
    page.setStatus({Page::StatusCode::Ready, {}});
    std::mt19937 rng(11);
    addStrokes(page.scene(), 2000, rng);
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Each store gets a page that has changed since the last one; making the stroke is kept
        // out of the time.
        addStrokes(page.scene(), 1, rng);
        state.ResumeTiming();
        const auto result = PageIO::storePage(nullptr, {&page, {files, id}, false});
        if (!checked) {
            Page loaded;
            loaded.lock();
            const bool read = PageIO::loadPage(loaded, {files, id}, {}).status
                == PageIO::LoadPageStatus::Success;
            // The loaded scene is touched only if the read succeeded. In the first iteration both
            // totals should be 2001.
            const bool whole = read && strokeTotal(loaded.scene()) == strokeTotal(page.scene());
            loaded.unlock();
            if (result != PageIO::StorePageResult::AllStored || !whole) {
                state.SkipWithError("the stored page does not read back whole");
                // Leaves the loop instead of returning, so that the page is still unlocked below.
                break;
            }
            checked = true;
        }
    }
    page.unlock();
    // The count before the loop; the n-th iteration stores 2000 + n strokes.
    state.counters["strokes"] = 2000;
}
BENCHMARK(BM_StoreEditedPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
