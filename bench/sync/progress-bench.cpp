// What a sync's progress records cost to drop once the download of a whole library is over:
// the next sync starts by dropping them, and with nothing changed that sync is short, so
// that a cost growing with the library showed in its time.

#include "sync_core/document-progress.h"

#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// The records of a download of this many documents of three files each, as the transfers
// give them: scheduled, finished and the document done.
std::unique_ptr<qzsync::DocumentProgress> progressOfADownload(int documents)
{
    auto progress = std::make_unique<qzsync::DocumentProgress>();
    std::vector<entry::Id> ids;
    ids.reserve(size_t(documents));
    for (int n = 0; n < documents; ++n)
        ids.emplace_back(QUuid::createUuid());
    std::vector<QByteArrayView> toMove;
    for (const entry::Id &id : ids)
        toMove.push_back(id.toByteArrayView());
    progress->updateDocumentCount(toMove, 64);
    for (const entry::Id &id : ids) {
        for (const char *suffix : {".metadata", ".content", "/page-0.qz"}) {
            const entry::file::Path path(id.data() + suffix);
            const QByteArray hash = QByteArray(suffix).toHex().leftJustified(64, '0');
            progress->onJobScheduled(path, hash, 3000);
            progress->onProgress(path, hash, 3000, 3000, qzsync::ProgressType::Download);
        }
        progress->onDocumentFinished(id);
    }
    return progress;
}

void dropProgressOfADownload(benchmark::State &state)
{
    const int documents = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto progress = progressOfADownload(documents);
        const auto start = std::chrono::steady_clock::now();
        progress.reset();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * documents);
}
BENCHMARK(dropProgressOfADownload)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
