// Building the local tree of a library of 5,000 documents in which nothing changed: every
// file keeps its previous hash, so no file is read. Beside it, what a batch after a sync's
// first one costs to know the library's folder, which a sync of a large library does once
// for every 64 documents.

#include "benchsupport/quick.h"
#include "sync_core/entry-node.h"
#include "sync_core/local-tree-builder.h"
#include "sync_core/root-node.h"

#include "filesystem/file-system.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kDocuments = 5000;

struct UnchangedLibrary
{
    QTemporaryDir dir;
    QString base = dir.path() + "/";
    qint64 syncTime = QDateTime::currentMSecsSinceEpoch() + 60'000;

    UnchangedLibrary()
    {
        for (int i = 0; i < kDocuments; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            for (const QString &suffix :
                 {QStringLiteral(".metadata"), QStringLiteral(".content")}) {
                QFile file(base + id + suffix);
                file.open(QIODevice::WriteOnly);
                file.write("{}");
            }
        }
    }

    // Every file's previous hash matches its size and time.
    void fillPrevious(qzsync::RootNode &root) const
    {
        const QStringList names = QDir(base).entryList(QDir::Files);
        for (const QString &name : names) {
            const QString id = name.section(u'.', 0, 0);
            auto &entry = root.getOrCreateEntry(entry::Id(id));
            const QFileInfo info(base + name);
            entry.getOrCreateChild(name.toUtf8()).hash(qzsync::Location::Previous)
                = qzsync::NodeHash(QByteArray(32, 'p'), info.size(),
                                   info.lastModified().toMSecsSinceEpoch());
        }
    }
};

void buildUnchangedLocalTree(benchmark::State &state)
{
    FileSystem fileSystem;
    static UnchangedLibrary library;
    qint64 reused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qzsync::RootNode root;
        library.fillPrevious(root);
        qzsync::LocalTreeBuilder builder({library.base, root, library.syncTime});
        builder.callback_lock = [](const entry::Id &) { return true; };
        builder.callback_finalizeLockedEntry = [](qzsync::EntryNode &) {};
        builder.callback_release
            = [](const entry::Id &, const entry::file::Path &, const QString &) {};
        state.ResumeTiming();
        if (!builder.populateEntries()) {
            state.SkipWithError("scan failed");
            return;
        }
        while (!builder.isDone())
            builder.process();
        state.PauseTiming();
        reused = 0;
        for (const auto &entry : root.entries())
            for (const auto &child : entry->children())
                reused += child->hash(qzsync::Location::Local).bytes() == QByteArray(32, 'p');
        state.ResumeTiming();
    }
    // Checked once: nothing was hashed.
    if (reused != 2 * kDocuments)
        state.SkipWithError("a file was hashed");
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(buildUnchangedLocalTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Documents of a metadata file, a content file and a folder with a page.
struct ListedLibrary
{
    QTemporaryDir dir;
    QString base = dir.path() + "/";
    std::vector<entry::Id> ids;

    explicit ListedLibrary(int documents)
    {
        QDir().mkpath(base);
        for (int i = 0; i < documents; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            ids.emplace_back(id);
            QDir().mkpath(base + id);
            for (const QString &name : {id + ".metadata", id + ".content", id + "/page.qz"}) {
                QFile file(base + name);
                file.open(QIODevice::WriteOnly);
                file.write("{}");
            }
        }
    }
};

// The library's folder as a builder of a batch after the first of a sync reads it: whole
// (range 1 is 0), or from the listing of the batch before, with the 64 documents that batch
// locked read again where that costs less (1).
void listLibraryForALaterBatch(benchmark::State &state)
{
    FileSystem fileSystem;
    const int documents = static_cast<int>(state.range(0));
    const bool kept = state.range(1) != 0;
    static std::map<int, std::unique_ptr<ListedLibrary>> libraries;
    std::unique_ptr<ListedLibrary> &library = libraries[documents];
    if (!library)
        library = std::make_unique<ListedLibrary>(documents);
    const std::vector<entry::Id> locked(library->ids.begin(), library->ids.begin() + 64);
    qzsync::LibraryListing listing;
    qzsync::RootNode root;
    std::size_t found = 0;
    for (auto _ : state) {
        qzsync::LocalTreeBuilder::Config config {library->base, root};
        config.listing = kept ? &listing : nullptr;
        qzsync::LocalTreeBuilder builder(config);
        listing.touch(locked);
        if (!builder.populateEntries()) {
            state.SkipWithError("read failed");
            return;
        }
        found = builder.entries().size();
    }
    if (found != std::size_t(documents))
        state.SkipWithError("a document is missing");
}
BENCHMARK(listLibraryForALaterBatch)
    ->ArgsProduct({{benchsupport::sized(1000, 100), benchsupport::sized(5000, 200),
                    benchsupport::sized(20000, 300)},
                   {0, 1}})
    ->ArgNames({"documents", "kept"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The no-change sync's way for a library that the last sync left as the cloud holds it: each
// document checked without its lock, from the library folder's read, its own folder's read
// and a stat of each of its three files.
void checkUnchangedWithoutLocks(benchmark::State &state)
{
    FileSystem fileSystem;
    const int documents = static_cast<int>(state.range(0));
    static std::map<int, std::unique_ptr<ListedLibrary>> libraries;
    std::unique_ptr<ListedLibrary> &library = libraries[documents];
    if (!library)
        library = std::make_unique<ListedLibrary>(documents);
    const auto builderFor = [&](qzsync::RootNode &root) {
        auto builder = std::make_unique<qzsync::LocalTreeBuilder>(qzsync::LocalTreeBuilder::Config {
            library->base, root, QDateTime::currentMSecsSinceEpoch()});
        builder->callback_lock = [](const entry::Id &) { return true; };
        builder->callback_finalizeLockedEntry = [](qzsync::EntryNode &) {};
        builder->callback_release
            = [](const entry::Id &, const entry::file::Path &, const QString &) {};
        return builder;
    };
    // A first build hashes every file; what it found is then what the last sync left.
    qzsync::RootNode root;
    {
        auto first = builderFor(root);
        if (!first->populateEntries()) {
            state.SkipWithError("scan failed");
            return;
        }
        while (!first->isDone())
            first->process();
    }
    for (const auto &entry : root.entries()) {
        for (const auto &child : entry->children())
            child->hash(qzsync::Location::Previous) = child->hash(qzsync::Location::Local);
        entry->hash(qzsync::Location::Previous) = entry->hash(qzsync::Location::Local);
        entry->hash(qzsync::Location::Server) = entry->hash(qzsync::Location::Local);
    }
    int unchanged = 0;
    for (auto _ : state) {
        auto builder = builderFor(root);
        builder->callback_mayCheckUnlocked = [](const qzsync::EntryNode &) { return true; };
        unchanged = 0;
        builder->callback_takenUnchanged = [&unchanged](const qzsync::EntryNode &) { ++unchanged; };
        if (!builder->populateEntries()) {
            state.SkipWithError("scan failed");
            return;
        }
        while (!builder->isDone())
            builder->process();
    }
    if (unchanged != documents)
        state.SkipWithError("a document was not taken as it was");
    state.SetItemsProcessed(state.iterations() * documents);
}
BENCHMARK(checkUnchangedWithoutLocks)
    ->Arg(benchsupport::sized(20000, 500))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
