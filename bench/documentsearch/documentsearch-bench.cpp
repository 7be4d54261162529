// The in-document search of a notebook of 200 pages, each with about 1,300 characters of
// typed text in which the term occurs three times: one job on the document's worker that
// walks every page, finds the occurrences and measures their rectangles from the text
// layout. "Open" searches pages already loaded on the worker; "FirstAfterOpening" starts a
// new worker each time, so every page file is read first. Each checks its hits once.

#include "benchsupport/wait.h"

#include "documentsearch/pagesearch.h"

#include "worker/documentworker.h"
#include "worker/page/pageio.h"
#include "worker/sceneprovider.h"

#include "scene/actions/scenetextedits.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "entryfile/pagemap.h"

#include "filesystem/file-system.h"

#include "crdt/uuid.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

const QUuid kSearchBenchAuthor("{3c9a1f70-5b2e-4d8a-9e61-7f0b2c4d5e6a}");
constexpr int kPages = 200;
constexpr int kHitsPerPage = 3;

QString pageText(int page)
{
    QString text;
    for (int line = 0; line < 20; ++line) {
        text += QStringLiteral("Line %1 of page %2: minutes of the weekly planning meeting")
                    .arg(line)
                    .arg(page);
        // Three lines of each page name the harbour, in either case.
        if (line == 3 || line == 11)
            text += QStringLiteral(" near the Harbour");
        if (line == 17)
            text += QStringLiteral(" (harbour)");
        text += QLatin1Char('\n');
    }
    return text;
}

// A notebook of 200 stored pages of typed text in a temporary library.
struct Notebook
{
    Notebook()
        : files(dir.path(), entry::Id(QUuid::createUuid())),
          pageMap(crdt::Uuid::fromQUuid(kSearchBenchAuthor))
    {
        for (int index = 0; index < kPages; ++index) {
            const QString pageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            pageMap.addPage(pageId, QStringLiteral("Blank"), -1, InsertMode::Normal);
            Page page;
            page.lock();
            page.ensureScene(files, pageId);
            page.scene().setAuthor(kSearchBenchAuthor, false, true);
            page.scene().createRootDocument();
            insertText(*page.scene().rootText(), 0, pageText(index));
            page.setStatus({Page::StatusCode::Ready, {}});
            stored &= PageIO::storePage(nullptr, {&page, {files, pageId}, false})
                == PageIO::StorePageResult::AllStored;
            page.unlock();
        }
    }

    std::unique_ptr<DocumentWorker> open() const
    {
        auto worker = std::make_unique<DocumentWorker>();
        IDocumentWorker::Setup setup;
        setup.files = files;
        setup.fileType = QStringLiteral("notebook");
        setup.pageMap = pageMap;
        setup.author = crdt::Uuid::fromQUuid(kSearchBenchAuthor);
        worker->applySetup(setup);
        worker->start();
        return worker;
    }

    FileSystem fileSystem;
    QTemporaryDir dir;
    entry::Files files;
    PageMap pageMap;
    bool stored = true;
};

// Runs one whole-document search job and returns the number of hits, or -1 when it did
// not end within a minute.
int searchDocument(DocumentWorker &worker, const QStringList &pageIds)
{
    auto hits = std::make_shared<std::atomic<int>>(0);
    auto done = std::make_shared<std::atomic<bool>>(false);
    worker.requestThreadMultipleSceneCallback([pageIds, hits, done](SceneProvider *provider) {
        const std::atomic<bool> aborted(false);
        documentsearch::searchAndHighlightPages(
            *provider, pageIds, {QStringLiteral("harbour"), 0, false, std::nullopt},
            [&](const QList<PageSearchResult> &results, int) { *hits += int(results.size()); },
            aborted);
        done->store(true);
    });
    if (!benchsupport::runEventsUntil([&done] { return done->load(); }, 60000))
        return -1;
    return hits->load();
}

bool checkHits(benchmark::State &state, int hits)
{
    if (hits == kPages * kHitsPerPage)
        return true;
    state.SkipWithError("the search found the wrong number of hits");
    return false;
}

void BM_SearchOpenNotebook(benchmark::State &state)
{
    Notebook notebook;
    if (!notebook.stored) {
        state.SkipWithError("the notebook could not be stored");
        return;
    }
    const auto worker = notebook.open();
    const QStringList pageIds = notebook.pageMap.pageIds();
    // The first search loads the pages and is checked; the measured ones find them open.
    if (!checkHits(state, searchDocument(*worker, pageIds)))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(searchDocument(*worker, pageIds));
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_SearchOpenNotebook)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchFirstAfterOpening(benchmark::State &state)
{
    Notebook notebook;
    if (!notebook.stored) {
        state.SkipWithError("the notebook could not be stored");
        return;
    }
    const QStringList pageIds = notebook.pageMap.pageIds();
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto worker = notebook.open();
        state.ResumeTiming();
        const int hits = searchDocument(*worker, pageIds);
        state.PauseTiming();
        worker.reset();
        state.ResumeTiming();
        if (!checked && !checkHits(state, hits))
            return;
        checked = true;
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_SearchFirstAfterOpening)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
