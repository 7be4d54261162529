// Building the local tree of a library of 5,000 documents in which nothing changed: every
// file keeps its previous hash, so no file is read. Beside it, what a batch after a sync's
// first one costs to know the library's folder, which a sync of a large library does once
// for every 64 documents.

#include "benchsupport/quick.h"
#include "sync_core/entry-node.h"
#include "sync_core/local-tree-builder.h"
#include "sync_core/root-node.h"
#include "sync_core/state-tree.h"

#include "filesystem/file-system.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// The library of that many documents, made once for all the rows that use it.
ListedLibrary &listedLibrary(int documents)
{
    static std::map<int, std::unique_ptr<ListedLibrary>> libraries;
    std::unique_ptr<ListedLibrary> &library = libraries[documents];
    if (!library)
        library = std::make_unique<ListedLibrary>(documents);
    return *library;
}

// A builder that may lock every document, from the listing given or from a read of its own.
std::unique_ptr<qzsync::LocalTreeBuilder> lockingBuilder(const ListedLibrary &library,
                                                         qzsync::RootNode &root,
                                                         qzsync::LibraryListing *listing = nullptr)
{
    qzsync::LocalTreeBuilder::Config config {library.base, root,
                                             QDateTime::currentMSecsSinceEpoch()};
    config.listing = listing;
    auto builder = std::make_unique<qzsync::LocalTreeBuilder>(config);
    builder->callback_lock = [](const entry::Id &) { return true; };
    builder->callback_finalizeLockedEntry = [](qzsync::EntryNode &) {};
    builder->callback_release
        = [](const entry::Id &, const entry::file::Path &, const QString &) {};
    return builder;
}

// The library's folder as a builder of a batch after the first of a sync reads it: whole
// (range 1 is 0), or from the listing of the batch before, with the 64 documents that batch
// locked read again where that costs less (1).
void listLibraryForALaterBatch(benchmark::State &state)
{
    FileSystem fileSystem;
    const int documents = static_cast<int>(state.range(0));
    const bool kept = state.range(1) != 0;
    const ListedLibrary &library = listedLibrary(documents);
    const std::vector<entry::Id> locked(library.ids.begin(), library.ids.begin() + 64);
    qzsync::LibraryListing listing;
    qzsync::RootNode root;
    std::size_t found = 0;
    for (auto _ : state) {
        qzsync::LocalTreeBuilder::Config config {library.base, root};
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
    const ListedLibrary &library = listedLibrary(documents);
    const auto builderFor = [&](qzsync::RootNode &root) { return lockingBuilder(library, root); };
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

// What a batch after a sync's first costs for each document that an earlier batch of the
// sync found unchanged: the clean-up turns the whole tree into the form its file reads back
// as, the Server side is the previous one again (as the cloud's root lists the document at
// the hash the tree holds), the builder takes the document as the earlier batch noted it,
// without a look at its files, and the save finds it as the tree's file holds it. A sync of
// N documents pays it N/64 times.
void takeSettledInALaterBatch(benchmark::State &state)
{
    FileSystem fileSystem;
    const int documents = static_cast<int>(state.range(0));
    const ListedLibrary &library = listedLibrary(documents);
    using qzsync::Location;
    qzsync::StateTree tree;
    qzsync::RootNode &root = tree.root;
    // Read whole by the first batch of the sync, kept by the later ones.
    qzsync::LibraryListing listing;
    const auto builderFor = [&] { return lockingBuilder(library, root, &listing); };
    {
        auto first = builderFor();
        if (!first->populateEntries()) {
            state.SkipWithError("scan failed");
            return;
        }
        while (!first->isDone())
            first->process();
    }
    // As the save of the batch that noted them leaves them.
    QHash<QByteArray, std::pair<QByteArray, qzsync::NodeHash>> noted;
    const auto settle = [&root] {
        const auto settleNode
            = [](qzsync::Node &node) { node.hash(Location::Final) = node.hash(Location::Local); };
        for (const auto &entry : root.entries()) {
            for (const auto &child : entry->children())
                settleNode(*child);
            settleNode(*entry);
        }
        settleNode(root);
    };
    settle();
    qzsync::turnIntoReadBackForm(tree);
    for (const auto &entry : root.entries()) {
        entry->hash(Location::Final) = entry->hash(Location::Previous);
        for (const auto &child : entry->children())
            child->hash(Location::Final) = child->hash(Location::Previous);
        noted.insert(
            entry->path(),
            {entry->hash(Location::Previous).toByteArray(), entry->hash(Location::Previous)});
    }
    root.hash(Location::Final) = root.hash(Location::Previous);
    int taken = 0;
    for (auto _ : state) {
        qzsync::turnIntoReadBackForm(tree);
        for (const auto &entry : root.entries()) {
            entry->hash(Location::Server) = entry->hash(Location::Previous);
            for (const auto &child : entry->children())
                child->hash(Location::Server) = child->hash(Location::Previous);
        }
        auto builder = builderFor();
        taken = 0;
        builder->callback_unchangedInThisSync
            = [&](const qzsync::EntryNode &entry) -> const qzsync::NodeHash * {
            ++taken;
            const auto found = noted.constFind(entry.path());
            return found != noted.cend() && found->first == entry.hash(Location::Previous).bytes()
                ? &found->second
                : nullptr;
        };
        if (!builder->populateEntries()) {
            state.SkipWithError("scan failed");
            return;
        }
        while (!builder->isDone())
            builder->process();
        settle();
        // The save's look for what to append to the tree's journal: nothing.
        const auto changed = qzsync::entriesChangedSinceStored(root);
        if (!changed || !changed->empty()) {
            state.SkipWithError("a settled document would be written again");
            return;
        }
    }
    if (taken != documents)
        state.SkipWithError("a document was not taken as noted");
    state.SetItemsProcessed(state.iterations() * documents);
}
BENCHMARK(takeSettledInALaterBatch)
    ->Arg(benchsupport::sized(1000, 100))
    ->Arg(benchsupport::sized(5000, 200))
    ->Arg(benchsupport::sized(20000, 300))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
