#include "sceneview/scenecontroller.h"
#include "sceneview/scenetilemanager.h"

#include "benchsupport/wait.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/text/scenetextitem.h"

#include "entryfile/pagemap.h"

#include "filesystem/file-system.h"

#include "crdt/uuid.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

const QUuid kControllerBenchAuthor("{6d2a9c4e-1b3f-4a5d-8e7f-0c1b2d3e4f5a}");

// Runs the event loop until done says so or ten seconds have passed.
bool spinUntil(const std::function<bool()> &done)
{
    return benchsupport::runEventsUntil(done, 10000);
}

// A notebook of one page on its running worker, with a controller of that page.
struct OpenPage
{
    OpenPage()
        : files(dir.path(), entry::Id(QUuid::createUuid())),
          pageMap(crdt::Uuid::fromQUuid(kControllerBenchAuthor))
    {
        pageMap.addPage(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Blank"),
                        -1, InsertMode::Normal);
        worker = std::make_unique<DocumentWorker>();
        IDocumentWorker::Setup setup;
        setup.files = files;
        setup.fileType = QStringLiteral("notebook");
        setup.pageMap = pageMap;
        setup.author = crdt::Uuid::fromQUuid(kControllerBenchAuthor);
        worker->applySetup(setup);
        worker->start();
        controller = SceneController::create(worker.get(), pageMap.pageIdAt(0));
        ready = spinUntil([this] { return !controller->updating(); });
    }
    ~OpenPage()
    {
        controller.reset();
        worker.reset();
    }

    // Waits for every job posted so far.
    bool settle()
    {
        std::atomic<bool> done = false;
        worker->requestThreadCallback([&done] { done = true; });
        return spinUntil([&done] { return done.load(); });
    }

    QTemporaryDir dir;
    FileSystem fileSystem;
    entry::Files files;
    PageMap pageMap;
    std::unique_ptr<DocumentWorker> worker;
    std::shared_ptr<SceneController> controller;
    bool ready = false;
};

QString tenThousandWords()
{
    QString text;
    const QStringList words = {"page", "stroke", "margin", "notebook", "pencil", "layer", "ink"};
    for (int i = 0; i < 10000; ++i) {
        text += words.at(i % words.size());
        text += (i % 12 == 11) ? QChar(0x2029) : QChar(' ');
    }
    return text;
}

void BM_TypedKeyOnALongPage(benchmark::State &state)
{
    OpenPage page;
    if (!page.ready) {
        state.SkipWithError("the page did not open");
        return;
    }
    SceneController &controller = *page.controller;
    controller.createRootDocument();
    page.worker->requestThreadSceneCallback(page.pageMap.pageIdAt(0), [](Scene *scene) {
        scene->participant()->focus(scene->rootText()->id, 0);
        scene->participant()->insertText(*scene->rootText(), tenThousandWords());
        return true;
    });
    if (!page.settle()) {
        state.SkipWithError("the text was not written");
        return;
    }
    SceneKeyHandlerAction key;
    key.type = SceneKeyHandlerAction::KeyStroke;
    key.text = QStringLiteral("x");
    // The controller mirrors the cursor from the worker's queued reports: it stands behind the
    // written text once they have arrived.
    if (!spinUntil([&controller] { return controller.textCursor()->textCursorIndex() > 0; })) {
        state.SkipWithError("the cursor did not follow the text");
        return;
    }
    const int before = controller.textCursor()->textCursorIndex();
    qint64 typed = 0;
    for (auto _ : state) {
        controller.keyAction(key);
        ++typed;
        if (!spinUntil([&controller] { return !controller.keyActionRunning(); })) {
            state.SkipWithError("a key stroke did not complete");
            return;
        }
    }
    page.settle();
    const qint64 expected = before + typed;
    if (!spinUntil([&controller, expected] {
            return controller.textCursor()->textCursorIndex() == expected;
        })) {
        state.SkipWithError("not every typed key reached the page text");
        return;
    }
    state.counters["words"] = 10000;
}
BENCHMARK(BM_TypedKeyOnALongPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The point of a hand-drawn stroke after n pointer moves: a loose spiral over the page.
LinePoint pointerAt(int n)
{
    LinePoint point;
    const double turn = n * 0.05;
    // Widens from a radius of 100 to 500 and starts again, staying inside the view.
    const double radius = 100 + (n % 4000) * 0.1;
    point.x = static_cast<float>(std::cos(turn) * radius);
    point.y = static_cast<float>(900 + std::sin(turn) * radius);
    point.setWidth(3.0f);
    point.press = 200;
    return point;
}

bool inkAt(const SceneTileManager &tiles, QPointF scenePoint)
{
    const QPoint view = tiles.sceneToView(scenePoint).toPoint();
    const QImage shown = tiles.renderTilesToImage(QRect(view - QPoint(2, 2), QSize(5, 5)));
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) < 128)
                return true;
    return false;
}

// One pointer move while drawing: the live stroke, one point longer, is drawn into the tiles
// that the page's worker rendered, until the tile under the pointer shows it. Every 40
// moves the pen lifts and the stroke goes to the page through the controller, so the
// worker is busy with the page while the next stroke is drawn.
void BM_PointerMoveToRepaintedTile(benchmark::State &state)
{
    constexpr int kPointsPerStroke = 40;
    OpenPage page;
    if (!page.ready) {
        state.SkipWithError("the page did not open");
        return;
    }
    SceneTileManager tiles(page.worker.get(), page.pageMap.pageIdAt(0), QImage::Format_RGB32);
    tiles.setTileSize(QSize(512, 512));
    tiles.setViewportSize(QSize(1404, 1872));
    tiles.setFocalPoint(QPointF(0, 936), 1.0);
    const auto delivered = [&tiles] { return !tiles.pendingTiles() && !tiles.tiles().empty(); };
    if (!spinUntil(delivered)) {
        state.SkipWithError("the tiles were not delivered");
        return;
    }
    SceneController &controller = *page.controller;
    Line stroke;
    stroke.setTool(Line::Ballpointv2);
    // Each stroke starts with the point where the pen went down.
    int moves = 0;
    stroke.points.append(pointerAt(moves++));
    int lifted = 0;
    for (auto _ : state) {
        stroke.points.append(pointerAt(moves++));
        tiles.renderLineToTiles(stroke);
        if (stroke.points.size() == kPointsPerStroke) {
            controller.addDrawingLine(stroke);
            ++lifted;
            stroke.points = {pointerAt(moves++)};
            QCoreApplication::processEvents();
        }
    }
    if (!page.settle()) {
        state.SkipWithError("the strokes were not added");
        return;
    }
    QCoreApplication::processEvents();
    // The last point drawn shows ink, and so does the last lifted stroke once the worker
    // has rendered the page again: what the live strokes showed reached the page.
    // The last point drawn: the newest one, unless the pen has just gone down again.
    const LinePoint last = stroke.points.size() > 1 ? stroke.points.last() : pointerAt(moves - 2);
    const LinePoint lastLifted = pointerAt(lifted * kPointsPerStroke - 1);
    const bool shown = inkAt(tiles, QPointF(last.x, last.y));
    int strokes = 0;
    page.worker->requestThreadSceneCallback(page.pageMap.pageIdAt(0), [&strokes](Scene *scene) {
        for (const auto &node : scene->tree().sortedNodes())
            strokes += static_cast<int>(node->items(SceneItem::Line).size());
        return false;
    });
    tiles.reload();
    if (!page.settle() || !spinUntil(delivered)) {
        state.SkipWithError("the page was not rendered again");
        return;
    }
    if (!shown || strokes != lifted
        || (lifted > 0 && !inkAt(tiles, QPointF(lastLifted.x, lastLifted.y)))) {
        state.SkipWithError("the drawn strokes did not all reach the tiles and the page");
        return;
    }
    state.counters["strokes"] = lifted;
}
BENCHMARK(BM_PointerMoveToRepaintedTile)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
