// Loading a library from a warm disk cache to Ready: the start-up clean-up, the listing
// under the enumeration lock, one scan of the folder, every entry loaded on the loader
// threads, and the tree built on this thread; the first load measured is checked for every
// document with its name, folder and pages. A library of N documents in N / 10 folders,
// at 500 and 5,000 documents, so that the time per document can be compared; beside it the
// heap the loaded library holds afterwards (0 under the sanitizers, whose allocator the C
// library's heap statistics do not see).

#include "library/library.h"

#include "benchsupport/library-files.h"
#include "benchsupport/quick.h"
#include "benchsupport/wait.h"

#include "filesystem/file-system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int kPagesPerDocument = 5;
const crdt::Uuid kAuthor = crdt::Uuid::fromString("11111111-2222-3333-4444-555555555555");

// Documents of the current format (metadata, content with its page map, local metadata,
// page files), spread evenly over the folders.
struct BenchLibrary
{
    QTemporaryDir dir;
    int documents = 0;
    // Each document's name and folder, by id, to check what a load read.
    std::map<entry::Id, std::pair<QString, entry::Id>> written;

    explicit BenchLibrary(int documentCount) : documents(documentCount)
    {
        const QString root = dir.path() + QLatin1Char('/');
        std::vector<QString> folders;
        for (int f = 0; f < documentCount / 10; ++f) {
            folders.push_back(entry::createUuidString());
            benchsupport::writeOrAbort(
                root + folders.back() + ".metadata",
                benchsupport::compactJson({{"type", "CollectionType"},
                                           {"visibleName", QString::number(f)},
                                           {"lastModified", "1700000000000"}}));
            benchsupport::writeOrAbort(root + folders.back() + ".content",
                                       benchsupport::compactJson({{"tags", QJsonArray {}}}));
        }
        for (int i = 0; i < documentCount; ++i) {
            const QString id = entry::createUuidString();
            const QString base = root + id;
            written.emplace(entry::Id(id),
                            std::pair(QString::number(i),
                                      entry::Id(folders[static_cast<size_t>(i) % folders.size()])));
            std::vector<QString> pages;
            const QJsonObject content = benchsupport::contentWithPages(
                kAuthor, QStringLiteral("notebook"), kPagesPerDocument, pages);
            benchsupport::writeOrAbort(
                base + ".metadata",
                benchsupport::compactJson(
                    {{"type", "DocumentType"},
                     {"visibleName", QString::number(i)},
                     {"parent", folders[static_cast<size_t>(i) % folders.size()]},
                     {"lastModified", "1700000000000"},
                     {"lastOpenedPage", 0}}));
            benchsupport::writeOrAbort(base + ".content", benchsupport::compactJson(content));
            benchsupport::writeOrAbort(base + ".local",
                                       benchsupport::compactJson({{"contentFormatVersion", 2}}));
            QDir().mkpath(base);
            for (const QString &page : pages)
                benchsupport::writeOrAbort(base + "/" + page + ".qz", "page");
        }
    }
    QString root() const { return dir.path() + QLatin1Char('/'); }
};

const BenchLibrary &benchLibrary(int documents)
{
    static std::map<int, std::unique_ptr<BenchLibrary>> made;
    auto &slot = made[documents];
    if (!slot)
        slot = std::make_unique<BenchLibrary>(documents);
    return *slot;
}

// Empty when every document loaded with the name, folder and pages it was written with.
QString checkLoaded(const BenchLibrary &made, const pefm::libs::library::Library &library)
{
    const std::vector<Document *> documents = library.documents();
    if (static_cast<int>(documents.size()) != made.documents)
        return QStringLiteral("%1 of %2 documents loaded")
            .arg(documents.size())
            .arg(made.documents);
    for (const Document *document : documents) {
        const auto found = made.written.find(document->id());
        if (found == made.written.end())
            return QStringLiteral("a document that was not written loaded");
        if (document->visibleName() != found->second.first
            || document->parentId() != found->second.second
            || document->pageCount() != kPagesPerDocument)
            return QStringLiteral("document %1 loaded with other fields").arg(found->second.first);
    }
    return {};
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A library loaded to Ready, or null when it did not get there within a minute.
std::unique_ptr<pefm::libs::library::Library> loadToReady(const QString &root)
{
    auto library = std::make_unique<pefm::libs::library::Library>(
        pefm::libs::library::LibraryConfig {root, 10000});
    library->setAuthorId(kAuthor);
    if (!library->init())
        return nullptr;
    if (!benchsupport::runEventsUntil([&library] { return library->isReady(); }, 60000))
        return nullptr;
    return library;
}

void BM_LoadLibraryToReady(benchmark::State &state)
{
    FileSystem fileSystem;
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false\n*.debug=false"));
    const int documents = static_cast<int>(state.range(0));
    const BenchLibrary &made = benchLibrary(documents);
    if (documents == 5000)
        state.SetLabel("target: at most 500 ms, 20 KB held a document");
    // Warm the disk cache: the first load reads the files from disk.
    if (!loadToReady(made.root())) {
        state.SkipWithError("the library did not become ready");
        return;
    }
    size_t held = 0;
    bool checked = false;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto library = loadToReady(made.root());
        if (!library) {
            state.SkipWithError("the library did not become ready");
            return;
        }
        state.PauseTiming();
        held = heapInUse() - before;
        if (!std::exchange(checked, true)) {
            if (const QString wrong = checkLoaded(made, *library); !wrong.isEmpty()) {
                const std::string message = wrong.toStdString();
                state.SkipWithError(message.c_str());
                return;
            }
        }
        library.reset();
        state.ResumeTiming();
    }
    // Documents a second and milliseconds a load come with the time and the item rate.
    state.SetItemsProcessed(state.iterations() * documents);
    state.counters["per_document"] = benchmark::Counter(
        static_cast<double>(documents) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["held_MiB"] = static_cast<double>(held) / (1024.0 * 1024.0);
    state.counters["held_bytes_per_document"] = static_cast<double>(held) / documents;
}
// The larger library takes half a minute to make and load in a sanitizer build: a quick
// run checks the smaller one only.
void libraryLoadSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(500);
    if (!benchsupport::quickRun())
        benchmark->Arg(5000);
}
BENCHMARK(BM_LoadLibraryToReady)
    ->Apply(libraryLoadSizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace
