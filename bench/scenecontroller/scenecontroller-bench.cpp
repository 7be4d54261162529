#include "sceneview/scenecontroller.h"

#include "scene/scene.h"
#include "scene/sceneparticipant.h"
#include "scene/scenetextitem.h"

#include "entryfile/pagemap.h"

#include "filesystem/file-system.h"

#include "crdt/uuid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QUuid kControllerBenchAuthor("{6d2a9c4e-1b3f-4a5d-8e7f-0c1b2d3e4f5a}");

// Runs the event loop until done says so or ten seconds have passed.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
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
    const int before = controller.textCursorIndex();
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
    QCoreApplication::processEvents();
    if (controller.textCursorIndex() != before + typed) {
        state.SkipWithError("not every typed key reached the page text");
        return;
    }
    state.counters["words"] = 10000;
}
BENCHMARK(BM_TypedKeyOnALongPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
