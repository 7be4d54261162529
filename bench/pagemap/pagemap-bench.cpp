// Page maps of 10,000 pages: merging two replicas that moved 1,000 pages between them at
// the same time (500 on each side), directly and through JSON, copying a map and merging it
// into an empty one, and writing and reading the JSON of such a map. Each checks its result
// once.

#include "entryfile/pagemap.h"

#include "benchsupport/quick.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <random>

namespace {

const int kPages = benchsupport::sized(10000, 1000);
const int kMovesPerSide = benchsupport::sized(500, 50);

crdt::Uuid author(int n)
{
    return crdt::Uuid::fromString(
        QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 10, QLatin1Char('0')).toUtf8());
}

QString pageId(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

void movePages(PageMap &map, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> index(0, kPages - 1);
    for (int i = 0; i < kMovesPerSide; ++i)
        map.movePages({index(random)}, index(random));
}

struct Replicas
{
    PageMap ours;
    PageMap theirs;
};

// Two replicas of one map, each with its own moves. Through JSON the second numbers its
// authors differently, as a map read on another device does.
const Replicas &replicas(bool sameNumbering)
{
    static const auto make = [](bool same) {
        PageMap base;
        base.setAuthor(author(1));
        for (int n = 0; n < kPages; ++n)
            base.addPage(pageId(n), QStringLiteral("Blank"), n, InsertMode::Normal);
        Replicas r {base, PageMap()};
        if (same) {
            r.theirs = base;
        } else {
            r.theirs.setAuthor(author(2));
            r.theirs.loadJson(base.toJson());
        }
        r.theirs.setAuthor(author(2));
        movePages(r.ours, 1);
        movePages(r.theirs, 2);
        return r;
    };
    static const Replicas direct = make(true);
    static const Replicas viaJson = make(false);
    return sameNumbering ? direct : viaJson;
}

void BM_MergeConcurrentMoves(benchmark::State &state)
{
    const bool direct = state.range(0) == 1;
    const Replicas &maps = replicas(direct);
    {
        PageMap ab(maps.ours);
        const auto result = ab.merge(maps.theirs);
        PageMap ba(maps.theirs);
        ba.merge(maps.ours);
        if (result.moved.empty() || ab.pageCount() != kPages || ab.pageIds() != ba.pageIds())
            state.SkipWithError("the merged replicas differ");
    }
    for (auto _ : state) {
        state.PauseTiming();
        PageMap into(maps.ours);
        state.ResumeTiming();
        benchmark::DoNotOptimize(into.merge(maps.theirs));
    }
    state.SetLabel(direct ? "direct" : "through JSON");
}
BENCHMARK(BM_MergeConcurrentMoves)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// What each new worker of a document is handed, and what the document takes from its
// worker's first load: a whole map copied, and merged into an empty one.
void BM_PageMapCopy(benchmark::State &state)
{
    const PageMap &map = replicas(true).ours;
    if (PageMap(map).pageIds() != map.pageIds())
        state.SkipWithError("the copy differs");
    for (auto _ : state) {
        PageMap copy(map);
        benchmark::DoNotOptimize(copy.pageCount());
    }
}
BENCHMARK(BM_PageMapCopy)->Unit(benchmark::kMillisecond);

void BM_PageMapMergeIntoEmpty(benchmark::State &state)
{
    const PageMap &map = replicas(true).ours;
    {
        PageMap empty;
        empty.setAuthor(map.authorUuid());
        empty.merge(map);
        if (empty.pageIds() != map.pageIds())
            state.SkipWithError("the merged map differs");
    }
    for (auto _ : state) {
        state.PauseTiming();
        PageMap empty;
        empty.setAuthor(map.authorUuid());
        state.ResumeTiming();
        benchmark::DoNotOptimize(empty.merge(map));
    }
}
BENCHMARK(BM_PageMapMergeIntoEmpty)->Unit(benchmark::kMillisecond);

QByteArray written(const PageMap &map)
{
    return QJsonDocument(map.toJson()).toJson(QJsonDocument::Indented);
}

void BM_PageMapWriteJson(benchmark::State &state)
{
    const PageMap &map = replicas(true).ours;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray text = written(map);
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    if (bytes == 0)
        state.SkipWithError("nothing written");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_PageMapWriteJson)->Unit(benchmark::kMillisecond);

void BM_PageMapReadJson(benchmark::State &state)
{
    const PageMap &source = replicas(true).ours;
    const QByteArray text = written(source);
    {
        PageMap map;
        map.loadJson(QJsonDocument::fromJson(text).object());
        if (map.pageIds() != source.pageIds())
            state.SkipWithError("the map read back differs");
    }
    for (auto _ : state) {
        PageMap map;
        map.loadJson(QJsonDocument::fromJson(text).object());
        benchmark::DoNotOptimize(map.pageCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_PageMapReadJson)->Unit(benchmark::kMillisecond);

} // namespace
