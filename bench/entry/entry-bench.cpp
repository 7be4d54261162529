// Loading the entries of a library of 2,000 documents as the library loader does, with one
// recursive scan of the folder serving every entry, beside the same load asking the file
// system entry by entry; and storing one document's content file.

#include "entry/document.h"
#include "entry/library-cache.h"

#include "entryfile/metadatafile.h"
#include "filesystem/file-system.h"

#include "benchsupport/library-files.h"
#include "benchsupport/quick.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

const int kDocuments = benchsupport::sized(2000, 200);
constexpr int kPagesPerDocument = 5;

const crdt::Uuid kAuthor = crdt::Uuid::fromString("11111111-2222-3333-4444-555555555555");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

struct Library
{
    QTemporaryDir dir;
    std::vector<entry::Id> ids;

    Library()
    {
        const QString root = dir.path() + QLatin1Char('/');
        for (int i = 0; i < kDocuments; ++i) {
            const entry::Id id(entry::createUuidString());
            const QString base = root + id.toString();
            std::vector<QString> pages;
            benchsupport::writeOrAbort(base + ".metadata",
                                       json({{"type", "DocumentType"},
                                             {"visibleName", QString::number(i)},
                                             {"lastModified", "1700000000000"},
                                             {"lastOpenedPage", 0}}));
            benchsupport::writeOrAbort(
                base + ".content",
                json(benchsupport::contentWithPages(kAuthor, QStringLiteral("notebook"),
                                                    kPagesPerDocument, pages)));
            benchsupport::writeOrAbort(base + ".local", json({{"contentFormatVersion", 2}}));
            QDir().mkpath(base);
            for (const QString &page : pages)
                benchsupport::writeOrAbort(base + "/" + page + ".qz", "page");
            ids.push_back(id);
        }
    }
    QString root() const { return dir.path() + QLatin1Char('/'); }
};

const Library &library()
{
    static const Library made;
    return made;
}

// Loads every document as the library loader does; the number of documents that loaded.
int loadAll(const QString &root, const std::vector<entry::Id> &ids, const LibraryCache &cache)
{
    FileSystem &fileSystem = FileSystem::instance();
    int loaded = 0;
    for (const entry::Id &id : ids) {
        auto document = std::make_shared<Document>(id, root, kAuthor);
        auto metadata = MetadataFile::load(fileSystem, document->files().metadataPath());
        if (document->load(std::move(metadata), cache)
            && document->pageCount() == kPagesPerDocument)
            ++loaded;
    }
    return loaded;
}

void BM_LoadLibraryWithCache(benchmark::State &state)
{
    FileSystem fileSystem;
    const Library &made = library();
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false"));
    int loaded = 0;
    for (auto _ : state) {
        const LibraryCache cache(made.root());
        loaded = loadAll(made.root(), made.ids, cache);
        // Read-only: with GCC 12 the read-write form of a small value ("+m,r") can lose
        // the value stored before it, and the check below then sees a stale one.
        benchmark::DoNotOptimize(std::as_const(loaded));
    }
    if (loaded != kDocuments)
        state.SkipWithError("not every document loaded");
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_LoadLibraryWithCache)->Unit(benchmark::kMillisecond);

// The same load without the scan: every entry asks the file system for its own files.
void BM_LoadLibraryWithoutCache(benchmark::State &state)
{
    FileSystem fileSystem;
    const Library &made = library();
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false"));
    int loaded = 0;
    for (auto _ : state) {
        loaded = loadAll(made.root(), made.ids, LibraryCache());
        benchmark::DoNotOptimize(std::as_const(loaded));
    }
    if (loaded != kDocuments)
        state.SkipWithError("not every document loaded");
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_LoadLibraryWithoutCache)->Unit(benchmark::kMillisecond);

void BM_BuildLibraryCache(benchmark::State &state)
{
    FileSystem fileSystem;
    const Library &made = library();
    qsizetype records = 0;
    for (auto _ : state) {
        const LibraryCache cache(made.root());
        records = cache.size();
        benchmark::DoNotOptimize(std::as_const(records));
    }
    if (records != kDocuments)
        state.SkipWithError("wrong number of records");
}
BENCHMARK(BM_BuildLibraryCache)->Unit(benchmark::kMillisecond);

// Writing the content file of a document of a given number of pages, through its temporary
// file and the rename, flushed to disk.
void BM_StoreContentFile(benchmark::State &state)
{
    FileSystem fileSystem;
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false"));
    QTemporaryDir dir;
    const entry::Id id(entry::createUuidString());
    std::vector<QString> pages;
    benchsupport::writeOrAbort(
        dir.filePath(id.toString() + ".content"),
        json(benchsupport::contentWithPages(kAuthor, QStringLiteral("notebook"),
                                            static_cast<int>(state.range(0)), pages)));
    auto document = std::make_shared<Document>(id, dir.path(), kAuthor);
    if (!document->loadContentMetadataFile())
        std::abort();
    bool stored = true;
    for (auto _ : state)
        stored = document->storeContentMetadataFile() && stored;
    if (!stored || document->pageCount() != state.range(0))
        state.SkipWithError("the content file was not stored");
    state.SetBytesProcessed(state.iterations()
                            * QFileInfo(dir.filePath(id.toString() + ".content")).size());
}
BENCHMARK(BM_StoreContentFile)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
