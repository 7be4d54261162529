// Replays a real editing trace (about 260,000 single-character edits of one person) through
// the rich-text document, and merges two replicas that each made half of it.
//
// The trace is editing-trace.json.gz in the folder QZ_BENCH_DATA names:
// {"endContent": "...", "txns": [{"patches": [[position, deleted, inserted]]}]}.
//
// The peers (diamond-types, Yjs) replay the same trace in peers/editing-trace-peers.sh,
// which runs them and this benchmark alternately and prints the ratios.

#include "crdt/textdocument.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <time.h>
#include <vector>

namespace {

struct Patch
{
    int position;
    int deleted;
    QString inserted;
};

struct Trace
{
    std::vector<Patch> patches;
    QString endContent;
    bool loaded = false;
};

QByteArray readGzip(const QByteArray &path)
{
    QByteArray data;
    gzFile file = gzopen(path.constData(), "rb");
    if (!file)
        return data;
    char buffer[1 << 16];
    for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;)
        data.append(buffer, n);
    gzclose(file);
    return data;
}

const Trace &editingTrace()
{
    static const Trace trace = [] {
        Trace result;
        const char *folder = std::getenv("QZ_BENCH_DATA");
        const QByteArray path
            = QByteArray(folder ? folder : "../shared/bench-data") + "/editing-trace.json.gz";
        const QJsonObject root = QJsonDocument::fromJson(readGzip(path)).object();
        result.endContent = root.value("endContent").toString();
        for (const QJsonValue &txn : root.value("txns").toArray()) {
            for (const QJsonValue &value : txn.toObject().value("patches").toArray()) {
                const QJsonArray patch = value.toArray();
                result.patches.push_back(
                    {patch.at(0).toInt(), patch.at(1).toInt(), patch.at(2).toString()});
            }
        }
        result.loaded = !result.patches.empty();
        return result;
    }();
    return trace;
}

double threadSeconds()
{
    timespec time {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

struct Editor
{
    explicit Editor(std::uint16_t author) : author(author)
    {
        // Both replicas number their authors alike, so their ids need no translation.
        authors.indexOf(crdt::Uuid::fromString("6a0c4f4e-0000-4000-8000-000000000001"));
        authors.indexOf(crdt::Uuid::fromString("6a0c4f4e-0000-4000-8000-000000000002"));
    }

    void apply(const Patch &patch)
    {
        if (patch.deleted > 0)
            doc.removeText(patch.position, patch.deleted);
        if (!patch.inserted.isEmpty()) {
            const auto n = static_cast<std::uint64_t>(patch.inserted.size());
            counter = std::max(counter, doc.sequence().clock());
            doc.insertText(patch.inserted, patch.position,
                           {crdt::Id(author, counter + 1), crdt::Id(author, counter + n)});
            counter += n;
        }
    }

    crdt::UuidIndexMap authors;
    crdt::TextDocument doc {authors};
    std::uint16_t author;
    std::uint64_t counter = 0;
};

void BM_ReplayEditingTrace(benchmark::State &state)
{
    const Trace &trace = editingTrace();
    if (!trace.loaded) {
        state.SkipWithError("editing trace not found (set QZ_BENCH_DATA)");
        return;
    }
    std::size_t items = 0;
    std::size_t heapBytes = 0;
    // The process's first replay, with nothing of the document's code or heap warm yet: what
    // opening a page with a long history costs.
    static double coldSeconds = 0;
    for (auto _ : state) {
        // mallinfo2 walks the allocator's bins, which takes a while on a large heap.
        state.PauseTiming();
        const std::size_t heapBefore = ::mallinfo2().uordblks;
        state.ResumeTiming();
        const double start = threadSeconds();
        auto editor = std::make_unique<Editor>(1);
        for (const Patch &patch : trace.patches)
            editor->apply(patch);
        if (coldSeconds == 0)
            coldSeconds = threadSeconds() - start;
        state.PauseTiming();
        if (items == 0 && editor->doc.plainText() != trace.endContent) {
            state.SkipWithError("final text differs from the trace's end content");
            return;
        }
        items = editor->doc.items().size();
        // What the finished document holds on the heap (the sanitizers' allocators do not
        // report it and give 0).
        const std::size_t heapAfter = ::mallinfo2().uordblks;
        heapBytes = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["edits"] = static_cast<double>(trace.patches.size());
    state.counters["items"] = static_cast<double>(items);
    state.counters["heap bytes"] = static_cast<double>(heapBytes);
    state.counters["cold_ms"] = coldSeconds * 1e3;
    state.counters["edits/s"] = benchmark::Counter(static_cast<double>(trace.patches.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReplayEditingTrace)->Unit(benchmark::kMillisecond);

void BM_MergeTwoHalves(benchmark::State &state)
{
    const Trace &trace = editingTrace();
    if (!trace.loaded) {
        state.SkipWithError("editing trace not found (set QZ_BENCH_DATA)");
        return;
    }
    // One replica types the first half; the other takes it in and types the rest.
    const std::size_t half = trace.patches.size() / 2;
    Editor first(1);
    for (std::size_t i = 0; i < half; ++i)
        first.apply(trace.patches[i]);
    Editor second(2);
    second.doc.merge(first.doc);
    for (std::size_t i = half; i < trace.patches.size(); ++i)
        second.apply(trace.patches[i]);
    bool checked = false;
    for (auto _ : state) {
        Editor merged(1);
        merged.doc.merge(first.doc);
        merged.doc.merge(second.doc);
        if (!checked) {
            state.PauseTiming();
            checked = true;
            if (merged.doc.plainText() != trace.endContent) {
                state.SkipWithError("merged text differs from the trace's end content");
                return;
            }
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MergeTwoHalves)->Unit(benchmark::kMillisecond);

} // namespace
