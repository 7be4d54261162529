// A page file of 2,000 lines of 100 points with a paragraph of root text, written by the
// page writer into memory and read back by the page reader into a new scene. Bytes
// processed are the body's size, so the rates read as MB/s of page file. Each direction is
// checked once against the page it was given.
//
// Two memcpy peers of the same bytes (the body), each copying them from one buffer to
// another:
// - in the loop: once per pass, timed just before the page file's work, so it meets the
//   caches as the pass left them (inloop_memcpy_us; of_inloop_memcpy is its time over the
//   page file's, the page file's speed as a share of this memcpy's);
// - warm: after the loop, copied again and again with nothing in between, the fastest copy
//   kept (warm_memcpy_us, of_warm_memcpy).
// BM_MemcpyOfThePage is the warm copy as a benchmark of its own.

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/pagefile/scenefile.h"
#include "scene/text/scenetextitem.h"

#include "crdt/textdocument.h"

#include "benchsupport/random-walk.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <time.h>
#include <vector>

namespace {

constexpr int kLines = 2000;
constexpr int kLinePoints = 100;

// Every store logs its path; a benchmark stores thousands of times.
void quietStores()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qz.scenefile.info=false"));
}

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "page file benchmark: %s\n", what);
        std::abort();
    }
}

// Random walks, the same every run. Made per benchmark, so that no scene outlives the
// application object.
std::unique_ptr<Scene> makePage()
{
    auto made = std::make_unique<Scene>(scene::makeSceneHelpers);
    made->setAuthor(QUuid(QStringLiteral("{a1000000-0000-4000-8000-000000000001}")), false, false);
    SceneTreeNode &layer = *made->tree().findNode(made->layerIdAt(0));
    std::mt19937 rng(2000);
    for (int i = 0; i < kLines; ++i) {
        const ::Line line = benchsupport::randomWalkLine(rng, kLinePoints, float(i % 40) * 30,
                                                         float(i / 40) * 35);
        layer.appendItem(std::make_shared<SceneLineItem>(line));
    }
    made->createRootDocument();
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    SceneTextItem &root = *made->rootText();
    root.crdtDocument().insertText(text.repeated(20), 0,
                                   {crdt::Id(1, 100000), crdt::Id(1, 100000 + 899)});
    return made;
}

QByteArray writePage(const Scene &scene)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    require(SceneFile::writeV6Blocks({buffer, QStringLiteral("bench.qz")}, &scene,
                                     SceneFile::defaultBlockBufferSize,
                                     SceneFile::defaultMaxPayloadLength, false),
            "the page was not written");
    return buffer->data();
}

// The thread's processor time: the machine is shared, and time spent waiting for a core
// belongs to neither side.
struct PageBenchClock
{
    using time_point = double;

    static double now()
    {
        timespec time {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
    }
};

double pageBenchSecondsSince(double start)
{
    return PageBenchClock::now() - start;
}

// The memcpy peer of one pass over the page: the same bytes from one buffer to another.
class MemcpyPeer
{
public:
    explicit MemcpyPeer(const QByteArray &body) : m_source(body), m_target(body.size(), 0) { }

    double copySeconds()
    {
        const auto start = PageBenchClock::now();
        std::memcpy(m_target.data(), m_source.constData(), m_target.size());
        benchmark::ClobberMemory();
        const double seconds = pageBenchSecondsSince(start);
        m_total += seconds;
        return seconds;
    }

    void report(benchmark::State &state, double pageSeconds)
    {
        const double passes = double(state.iterations());
        const double page = pageSeconds / passes;
        const double inLoop = m_total / passes;
        double warm = copySeconds();
        for (int copy = 0; copy < kWarmCopies; ++copy)
            warm = std::min(warm, copySeconds());
        state.counters["page_us"] = page * 1e6;
        state.counters["inloop_memcpy_us"] = inLoop * 1e6;
        state.counters["of_inloop_memcpy"] = page > 0 ? inLoop / page : 0;
        state.counters["warm_memcpy_us"] = warm * 1e6;
        state.counters["of_warm_memcpy"] = page > 0 ? warm / page : 0;
    }

private:
    static constexpr int kWarmCopies = 50;

    QByteArray m_source;
    std::vector<char> m_target;
    double m_total = 0;
};

void BM_WritePage(benchmark::State &state)
{
    quietStores();
    const std::unique_ptr<Scene> page = makePage();
    const Scene &scene = *page;
    QByteArray body = writePage(scene);
    MemcpyPeer memcpyPeer(body);
    double pageSeconds = 0;
    for (auto _ : state) {
        memcpyPeer.copySeconds();
        const auto start = PageBenchClock::now();
        body = writePage(scene);
        benchmark::DoNotOptimize(body.constData());
        const double seconds = pageBenchSecondsSince(start);
        pageSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    Scene back {scene::makeSceneHelpers};
    auto device = std::make_shared<QBuffer>();
    device->setData(body);
    device->open(QIODevice::ReadOnly);
    require(SceneFile::readV6({device, QStringLiteral("bench.qz")}, &back).value() == 1
                && back.tree().findNode(back.layerIdAt(0))->items().size() == kLines,
            "the written page does not read back");
    memcpyPeer.report(state, pageSeconds);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
}

void BM_ReadPage(benchmark::State &state)
{
    quietStores();
    const std::unique_ptr<Scene> page = makePage();
    const QByteArray body = writePage(*page);
    MemcpyPeer memcpyPeer(body);
    double pageSeconds = 0;
    bool checked = false;
    for (auto _ : state) {
        // Making and dropping the scene is not the reader's work: only the read is timed.
        auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        auto device = std::make_shared<QBuffer>();
        device->setData(body);
        device->open(QIODevice::ReadOnly);
        memcpyPeer.copySeconds();

        const auto start = PageBenchClock::now();
        const SceneFile::ReadResult result
            = SceneFile::readV6({device, QStringLiteral("bench.qz")}, scene.get());
        benchmark::DoNotOptimize(result);
        const double seconds = pageBenchSecondsSince(start);
        pageSeconds += seconds;
        state.SetIterationTime(seconds);

        if (!checked) {
            require(result.value() == 1 && scene->tree() == page->tree()
                        && scene->rootText()->crdtDocument().plainText()
                            == page->rootText()->crdtDocument().plainText(),
                    "the page read differs");
            checked = true;
        }
        scene.reset();
    }
    memcpyPeer.report(state, pageSeconds);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
}

void BM_MemcpyOfThePage(benchmark::State &state)
{
    quietStores();
    const QByteArray body = writePage(*makePage());
    std::vector<char> copy(body.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), body.constData(), copy.size());
        benchmark::ClobberMemory();
    }
    if (std::memcmp(copy.data(), body.constData(), copy.size()) != 0)
        state.SkipWithError("the copy differs");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
}

} // namespace

BENCHMARK(BM_WritePage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOfThePage)->Unit(benchmark::kMillisecond);
