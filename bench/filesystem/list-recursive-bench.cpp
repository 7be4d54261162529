// Listing a library folder of 10,000 entries, beside find(1) on the same folder.

#include "filesystem/file-system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kDocuments = 2000;
// Per document: three files beside its folder, and one page file inside it.
constexpr int kEntriesPerDocument = 5;
// 2,000 documents times 5 gives 10,000 entries: three files, the folder and the page file for
// each. checkCount compares the listings with this product, so any change to what library() makes
// must be matched in kEntriesPerDocument.
constexpr int kEntries = kDocuments * kEntriesPerDocument;

void touch(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write("{}");
}

// Made once for all benchmarks of the run.
const QString &library()
{
    // The static owns the QTemporaryDir through a pointer, so the folder outlives every benchmark
    // and is removed when the process ends.
    static const auto folder = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < kDocuments; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString base = dir->filePath(id);
            touch(base + ".metadata");
            touch(base + ".content");
            touch(base + ".local");
            // The folder must exist before its page file is touched: opening a file does not
            // create missing parents, and touch() would abort.
            QDir().mkpath(base);
            touch(base + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".rm");
        }
        return dir;
    }();
    static const QString path = folder->path();
    return path;
}

void checkCount(benchmark::State &state, qsizetype count, qsizetype expected)
{
    if (count != expected)
        state.SkipWithError("wrong number of entries");
}

void BM_ListRecursiveAll(benchmark::State &state)
{
    FileSystem fileSystem;
    const QString root = library();
    qsizetype count = 0;
    for (auto _ : state) {
        const auto listed = fileSystem.listRecursive(
            root, {}, FileSystem::Files | FileSystem::Dirs | FileSystem::Recursive);
        benchmark::DoNotOptimize(listed);
        // A failed listing becomes -1, which can never equal the expected count, so checkCount
        // reports it too.
        count = listed ? static_cast<qsizetype>(listed.unwrap_as().size()) : -1;
    }
    checkCount(state, count, kEntries);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ListRecursiveAll)->Unit(benchmark::kMillisecond);

void BM_ListRecursiveWithPredicate(benchmark::State &state)
{
    FileSystem fileSystem;
    const QString root = library();
    const FileSystem::Predicate metadata = FileSystem::hasExtension(u".metadata");
    qsizetype count = 0;
    for (auto _ : state) {
        const auto listed
            = fileSystem.listRecursive(root, metadata, FileSystem::Files | FileSystem::Recursive);
        benchmark::DoNotOptimize(listed);
        count = listed ? static_cast<qsizetype>(listed.unwrap_as().size()) : -1;
    }
    checkCount(state, count, kDocuments);
    // The rate counts the 10,000 entries walked, not the 2,000 matches, which keeps it comparable
    // with the unfiltered listing.
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ListRecursiveWithPredicate)->Unit(benchmark::kMillisecond);

// The same walk by find(1), counted from its output, process start included.
void BM_Find(benchmark::State &state)
{
    // -mindepth 1 leaves out the root folder itself; without it find would print 10,001 lines and
    // the count would be wrong.
    const QByteArray command = "find '" + QFile::encodeName(library()) + "' -mindepth 1";
    qsizetype count = 0;
    for (auto _ : state) {
        FILE *pipe = ::popen(command.constData(), "r");
        if (pipe == nullptr) {
            state.SkipWithError("cannot run find");
            return;
        }
        count = 0;
        char line[4096];
        // Counts one entry for each line read. A path that filled the 4,096-byte buffer would be
        // read in pieces and counted more than once.
        while (std::fgets(line, sizeof line, pipe) != nullptr)
            ++count;
        ::pclose(pipe);
    }
    checkCount(state, count, kEntries);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond);

} // namespace
