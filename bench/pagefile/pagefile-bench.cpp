// A page file of 2,000 lines of 100 points with a paragraph of root text, written by the
// page writer into memory and read back by the page reader into a new scene. Bytes
// processed are the body's size, so the rates read as MB/s of page file. Each direction is
// checked once against the page it was given.

#include "scene/scene.h"
#include "scene/scenefile.h"
#include "scene/sceneitem-line.h"
#include "scene/scenetextitem.h"
#include "scene/scenetree.h"
#include "scene/scenetreenode.h"

#include "crdt/textdocument.h"

#include "benchsupport/random-walk.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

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
    auto made = std::make_unique<Scene>();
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

void BM_WritePage(benchmark::State &state)
{
    quietStores();
    const std::unique_ptr<Scene> page = makePage();
    const Scene &scene = *page;
    QByteArray body;
    for (auto _ : state) {
        body = writePage(scene);
        benchmark::DoNotOptimize(body.constData());
    }
    Scene back;
    auto device = std::make_shared<QBuffer>();
    device->setData(body);
    device->open(QIODevice::ReadOnly);
    require(SceneFile::readV6({device, QStringLiteral("bench.qz")}, &back).value() == 1
                && back.tree().findNode(back.layerIdAt(0))->items().size() == kLines,
            "the written page does not read back");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
}

void BM_ReadPage(benchmark::State &state)
{
    quietStores();
    const std::unique_ptr<Scene> page = makePage();
    const QByteArray body = writePage(*page);
    bool checked = false;
    for (auto _ : state) {
        // Making and dropping the scene is not the reader's work.
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        auto device = std::make_shared<QBuffer>();
        device->setData(body);
        device->open(QIODevice::ReadOnly);
        state.ResumeTiming();

        const SceneFile::ReadResult result
            = SceneFile::readV6({device, QStringLiteral("bench.qz")}, scene.get());
        benchmark::DoNotOptimize(result);

        state.PauseTiming();
        if (!checked) {
            require(result.value() == 1 && scene->tree() == page->tree()
                        && scene->rootText()->crdtDocument().plainText()
                            == page->rootText()->crdtDocument().plainText(),
                    "the page read differs");
            checked = true;
        }
        scene.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
}

} // namespace

BENCHMARK(BM_WritePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPage)->Unit(benchmark::kMillisecond);
