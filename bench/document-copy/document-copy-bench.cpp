// Copying a notebook of 200 pages to a new id through the work area: every page file,
// its metadata and thumbnail copied into the work area, then the folders moved into the
// library by renames under the copy marker. Each page is 64 KiB, about a page with a few
// hundred strokes.

#include "entry/documentcopyhelper.h"

#include "entryfile/entry-id.h"

#include "filesystem/file-system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void writeCopyBenchFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

void BM_CopyNotebookThroughWorkArea(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    FileSystem fileSystem;
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    const entry::Id source(entry::createUuidString());
    const QByteArray page(64 * 1024, 'x');
    DocumentCopyHelper::PagePairs pairs;
    for (int i = 0; i < pages; ++i) {
        const QString id = entry::createUuidString();
        writeCopyBenchFile(root + source.toString() + '/' + id + ".qz", page);
        writeCopyBenchFile(root + source.toString() + '/' + id + "-metadata.json", "{}");
        writeCopyBenchFile(root + source.toString() + ".thumbnails/" + id + ".png", "png");
        pairs.emplace_back(id, entry::createUuidString());
    }
    writeCopyBenchFile(root + source.toString() + ".pagedata", "");
    for (auto _ : state) {
        const entry::Id destination(entry::createUuidString());
        DocumentCopyHelper helper(entry::Files(root, source), entry::Files(root, destination),
                                  pairs, {});
        if (!helper.copy()) {
            state.SkipWithError("copy failed");
            break;
        }
        state.PauseTiming();
        const bool copied
            = QFile::exists(root + destination.toString() + '/' + pairs.back().second + ".qz");
        QDir(root + destination.toString()).removeRecursively();
        QDir(root + destination.toString() + ".thumbnails").removeRecursively();
        QFile::remove(root + destination.toString() + ".pagedata");
        state.ResumeTiming();
        if (!copied) {
            state.SkipWithError("the last page was not copied");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_CopyNotebookThroughWorkArea)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
