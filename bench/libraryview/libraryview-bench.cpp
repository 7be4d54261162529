// The library views over 5,000 entries held in memory (500 folders of 9 documents and one
// subfolder each): one recomputation of a folder's subtree for each sort order, as a change
// of the sort order costs, and one name search of the whole tree, as each key stroke in the
// search field costs. Each benchmark checks its result once.

#include "libraryview/librarynavigator.h"
#include "libraryview/librarysearch.h"

#include "entry/collection.h"
#include "entry/document.h"

#include "filesystem/file-system.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace {

constexpr int kFolders = 500;
constexpr int kDocumentsPerFolder = 9;

struct BenchLibrary
{
    FileSystem fileSystem;
    QTemporaryDir dir;
    std::unique_ptr<pefm::libs::library::Library> library;
    int entries = 0;

    BenchLibrary()
    {
        const QString base = dir.path() + QLatin1Char('/');
        library = std::make_unique<pefm::libs::library::Library>(
            pefm::libs::library::LibraryConfig {base, 2000});
        for (int folderIndex = 0; folderIndex < kFolders; ++folderIndex) {
            auto folder = std::make_shared<Collection>(entry::Id::createUuid(), base);
            folder->setVisibleName(QStringLiteral("Folder %1").arg(folderIndex));
            attach(folder, {});
            for (int index = 0; index < kDocumentsPerFolder; ++index) {
                auto document
                    = std::make_shared<Document>(entry::Id::createUuid(), base, crdt::Uuid());
                document->setVisibleName(
                    QStringLiteral("Meeting note %1 of week %2").arg(index).arg(folderIndex));
                document->setFileType(index % 3 == 0 ? Document::FileType::Pdf
                                                     : Document::FileType::Notebook);
                document->setPageCount((folderIndex * 7 + index) % 40 + 1);
                document->setPinned(index == 4);
                attach(document, folder->id());
                document->setLastModified(1'700'000'000'000 + (folderIndex * 31 + index) * 1000);
            }
        }
    }

    void attach(const std::shared_ptr<Entry> &entry, const entry::Id &parent)
    {
        entry->setParentId(parent);
        library->insertExistingEntry(entry);
        library->attachToParent(entry, pefm::libs::library::Library::OrphanType::Transient);
        ++entries;
    }
};

BenchLibrary &benchLibrary()
{
    static BenchLibrary library;
    return library;
}

void BM_SortAndFilterSubtree(benchmark::State &state)
{
    BenchLibrary &fixture = benchLibrary();
    const auto order = static_cast<LibraryView::SortOrder>(state.range(0));
    LibraryNavigator navigator;
    navigator.setFilter(LibraryView::AllEntries);
    navigator.setIgnoreParent(true);
    navigator.setSortOrder(order);
    navigator.setLibrary(fixture.library.get());
    navigator.updateNow();
    if (navigator.idList().size() != fixture.entries) {
        state.SkipWithError("the subtree lost entries");
        return;
    }
    for (auto _ : state) {
        navigator.updateNow();
        benchmark::DoNotOptimize(std::as_const(navigator.idList()).constData());
    }
    state.SetItemsProcessed(state.iterations() * fixture.entries);
}
BENCHMARK(BM_SortAndFilterSubtree)
    ->ArgName("order")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond);

void BM_NameSearchPerKeyStroke(benchmark::State &state)
{
    BenchLibrary &fixture = benchLibrary();
    LibrarySearch search;
    search.setFilter(LibraryView::Documents);
    search.setSortOrder(LibraryView::SortOrder::Alphabetically);
    search.setLibrary(fixture.library.get());
    // "week 12" matches weeks 12 and 120 to 129: 9 documents each.
    search.setSearchTerm(QStringLiteral("week 12"));
    search.updateNow();
    if (search.idList().size() != 11 * kDocumentsPerFolder) {
        state.SkipWithError("the search found the wrong documents");
        return;
    }
    const QStringList terms {QStringLiteral("w"),      QStringLiteral("we"),
                             QStringLiteral("wee"),    QStringLiteral("week"),
                             QStringLiteral("week 1"), QStringLiteral("week 12")};
    qsizetype next = 0;
    for (auto _ : state) {
        search.setSearchTerm(terms[next]);
        next = (next + 1) % terms.size();
        search.updateNow();
        benchmark::DoNotOptimize(std::as_const(search.idList()).constData());
    }
    state.SetItemsProcessed(state.iterations() * fixture.entries);
}
BENCHMARK(BM_NameSearchPerKeyStroke)->Unit(benchmark::kMillisecond);

} // namespace
