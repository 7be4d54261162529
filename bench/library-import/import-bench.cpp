// Importing PDF files into a loaded library until the importer hands the documents over:
// each file copied in, read by the PDF renderer, stored, loaded by its document's worker
// and its first page's thumbnail written. One file of 200 pages, and 100 files of one page
// queued at once, which run one after another.

#include "library/documentimporter.h"
#include "library/library.h"

#include "worker/pdfrenderer.h"
#include "worker/registries.h"
#include "worker/workerregistration.h"

#include "entry/documentworker.h"

#include "filesystem/file-system.h"

#include "pdf-test-files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using pefm::libs::library::DocumentImporter;
using pefm::libs::library::Library;

const crdt::Uuid kImportAuthor = crdt::Uuid::fromString("11111111-2222-3333-4444-555555555555");

// The source files and the process-wide registrations that an import needs. The destructor undoes
// the registrations, so two of these must not overlap, and one must outlive the libraries that use
// it; runImports() declares it first for that reason.
struct ImportBench
{
    FileSystem fileSystem;
    QTemporaryDir sources;
    std::vector<QUrl> files;

    ImportBench(int count, int pages)
    {
        // Silences the logging, whose output would otherwise count towards the import time.
        QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false\n*.debug=false"));
        registerDocumentWorker();
        rendererRegistry.add(QStringLiteral("pdf"), [] { return std::make_unique<PdfRenderer>(); });
        const QByteArray pdf = pdftest::simpleDocument(pages);
        for (int i = 0; i < count; ++i) {
            const QString path = sources.filePath(QStringLiteral("file%1.pdf").arg(i));
            QFile file(path);
            // A short write aborts as well, since a truncated PDF would measure something else.
            if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
                std::abort();
            files.push_back(QUrl::fromLocalFile(path));
        }
    }
    ~ImportBench()
    {
        rendererRegistry.clear();
        setDocumentWorkerFactory({});
    }
};

// A library that is Ready in a fresh folder, or null.
std::unique_ptr<Library> readyLibrary(const QString &root)
{
    auto library = std::make_unique<Library>(pefm::libs::library::LibraryConfig {root, 10000});
    library->setAuthorId(kImportAuthor);
    if (!library->init())
        return nullptr;
    QDeadlineTimer deadline(60000);
    QTimer wake;
    // Wakes the loop every 50 ms. Waiting for events blocks until one arrives, so without this
    // timer a library that went quiet would keep the 60-second deadline from being looked at.
    wake.start(50);
    while (!library->isReady() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return library->isReady() ? std::move(library) : nullptr;
}

// The number of documents handed over, after every file was queued at once.
int importAll(Library &library, const std::vector<QUrl> &files)
{
    DocumentImporter importer(&library);
    int handedOver = 0;
    QObject::connect(&importer, &DocumentImporter::imported, &importer, [&] { ++handedOver; });
    // Counts files that ended either way, so a failed file does not keep the loop waiting. If 2 of
    // 100 fail, this can reach 100 while handedOver stays at 98, which runImports() reports as an
    // error.
    int ended = 0;
    QObject::connect(&importer, &DocumentImporter::failed, &importer, [&] { ++ended; });
    QObject::connect(&importer, &DocumentImporter::finished, &importer, [&] { ++ended; });
    for (const QUrl &url : files)
        importer.enqueue(url, {}, nullptr, std::nullopt, false);
    QDeadlineTimer deadline(300000);
    QTimer wake;
    wake.start(20);
    // Waits until every file has ended and the importer is idle too. After 300 seconds it gives up
    // and returns the count so far.
    while ((ended < int(files.size()) || importer.isImporting()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return handedOver;
}

void runImports(benchmark::State &state, int count, int pages)
{
    ImportBench bench(count, pages);
    for (auto _ : state) {
        // Each iteration imports into a new, empty library; making and loading it is not timed.
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        auto library = readyLibrary(folder->path() + QLatin1Char('/'));
        if (!library) {
            state.SkipWithError("the library did not become ready");
            return;
        }
        state.ResumeTiming();
        const int handedOver = importAll(*library, bench.files);
        state.PauseTiming();
        // The sizes are compared before front() is called, so an empty library fails the check
        // without reaching it. Only the first document's page count is looked at.
        const std::vector<Document *> documents = library->documents();
        const bool right = handedOver == count && int(documents.size()) == count
            && documents.front()->pageCount() == pages;
        // The library goes before its folder, so that it is not left running on files that have
        // been removed.
        library.reset();
        folder.reset();
        state.ResumeTiming();
        if (!right) {
            state.SkipWithError("not every file was imported with its pages");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ImportPdfOf200Pages(benchmark::State &state)
{
    runImports(state, 1, 200);
}
// Real time, because this thread sleeps while it waits for events, and its CPU time would leave
// out the work done on other threads.
BENCHMARK(BM_ImportPdfOf200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Import100SmallPdfsInARow(benchmark::State &state)
{
    runImports(state, 100, 1);
}
BENCHMARK(BM_Import100SmallPdfsInARow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
