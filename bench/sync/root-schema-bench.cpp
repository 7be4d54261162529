// The library's schema as a batch that sends documents writes it: a line for each document of
// a large library, with the count of its files, from a tree whose nodes lie scattered in
// memory as a tree kept across many batches has them.

#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"

#include <QCryptographicHash>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<qzsync::RootNode> scatteredLibrary(int documents, int files)
{
    auto root = std::make_unique<qzsync::RootNode>();
    std::vector<qzsync::EntryNode *> entries;
    for (int d = 0; d < documents; ++d) {
        const QByteArray id
            = QByteArray::number(0x10000000 + d, 16) + "-0000-4000-8000-000000000000";
        auto &entry = root->getOrCreateEntry(entry::Id(QByteArrayView(id)));
        entry.hash(qzsync::Location::Final) = qzsync::NodeHash(
            QCryptographicHash::hash(id, QCryptographicHash::Sha256), 1000 + d, 0);
        entries.push_back(&entry);
    }
    // File by file across the library: each document's files lie far apart.
    for (int f = 0; f < files; ++f) {
        for (qzsync::EntryNode *entry : entries) {
            const QByteArray path = entry->path() + "/" + QByteArray::number(f) + ".qz";
            entry->getOrCreateChild(path).hash(qzsync::Location::Final) = qzsync::NodeHash(
                QCryptographicHash::hash(path, QCryptographicHash::Sha256), 4096, 0);
        }
    }
    return root;
}

void rootSchemaOfALargeLibrary(benchmark::State &state)
{
    const auto root = scatteredLibrary(int(state.range(0)), 9);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray schema
            = root->createSchema(qzsync::Location::Final, qzsync::SchemaVersion::hashOfHashesV3);
        bytes += schema.size();
        benchmark::DoNotOptimize(schema.constData());
    }
    state.SetBytesProcessed(bytes);
    state.counters["us_per_document"]
        = benchmark::Counter(double(state.iterations()) * double(state.range(0)) / 1e6,
                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(rootSchemaOfALargeLibrary)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
