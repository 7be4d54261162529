// The e-paper renderer per frame over a scene of 500 nodes: one item moves 10 px, the rest
// stand still. A frame lists the scene, finds what shows, computes the damage and repaints
// only it; the whole-screen repaint beside it is what a renderer without damage would do.

#include "epframebuffer/epcontext.h"
#include "epframebuffer/epframebuffer.h"
#include "epframebuffer/epnodes.h"
#include "epframebuffer/eprenderer.h"

#include <QSGTransformNode>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class BenchFramebuffer : public EPFramebuffer
{
public:
    explicit BenchFramebuffer(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        setBuffers({image, QImage(), nullptr});
        setScreenModeMap(EPScreenModeMap(size));
    }
    Backend backend() const override { return Backend::Test; }
    Capabilities capabilities() const override { return Capability::FastGrayscale; }
    void sync() override { }

    QRegion lastSwap;

protected:
    void swapBuffers_impl(const QRegion &region, const EPScreenModeMap &, UpdateFlags) override
    {
        lastSwap = region;
    }
};

constexpr int kNodes = 500;
const QRectF kMoving(100, 100, 120, 80);

// 499 standing rectangles in a grid (every other one translucent, so that not all of what
// lies below is covered) and one opaque item above them that moves.
struct BenchScene
{
    BenchScene() : framebuffer(QSize(1404, 1872))
    {
        renderContext = static_cast<EPRenderContext *>(context.createRenderContext());
        renderer.reset(static_cast<EPRenderer *>(
            renderContext->createRenderer(QSGRendererInterface::RenderMode2D)));
        root = std::make_unique<QSGRootNode>();
        renderer->setRootNode(root.get());
        for (int i = 0; i < kNodes - 1; ++i) {
            auto *node = new EPRectangleNode;
            node->setRect(QRectF((i % 20) * 70, (i / 20) * 74, 60, 64));
            node->setColor(i % 2 ? QColor(0, 0, 0, 90) : QColor(200, 200, 200));
            node->update();
            root->appendChildNode(node);
        }
        move = new QSGTransformNode;
        auto *moving = new EPRectangleNode;
        moving->setRect(kMoving);
        moving->setColor(Qt::black);
        moving->update();
        move->appendChildNode(moving);
        root->appendChildNode(move);
        renderer->renderScene();
    }
    ~BenchScene()
    {
        root.reset();
        renderer.reset();
    }
    void shift(double dx)
    {
        offset += dx;
        QMatrix4x4 matrix;
        matrix.translate(float(offset), 0);
        move->setMatrix(matrix);
    }

    BenchFramebuffer framebuffer;
    EPContext context;
    EPRenderContext *renderContext = nullptr;
    std::unique_ptr<EPRenderer> renderer;
    std::unique_ptr<QSGRootNode> root;
    QSGTransformNode *move = nullptr;
    double offset = 0;
};

void BM_RendererOneItemMoves(benchmark::State &state)
{
    BenchScene scene;
    // Checked once: the damage is the old and the new place of the item, nothing else.
    scene.shift(10);
    scene.renderer->renderScene();
    const QRegion expected
        = QRegion(kMoving.toRect()) + QRegion(kMoving.translated(10, 0).toRect());
    if (scene.framebuffer.lastSwap != expected) {
        state.SkipWithError("the damage of a 10 px move is not the old and new place");
        return;
    }
    double direction = -10;
    for (auto _ : state) {
        scene.shift(direction);
        direction = -direction;
        scene.renderer->renderScene();
        benchmark::DoNotOptimize(scene.framebuffer.backbuffer()->constBits());
    }
    state.counters["nodes"] = kNodes;
    state.counters["drawn"] = scene.renderer->drawnCount();
}
BENCHMARK(BM_RendererOneItemMoves)->Unit(benchmark::kMicrosecond);

void BM_RendererWholeScreen(benchmark::State &state)
{
    BenchScene scene;
    const QRegion whole(0, 0, 1404, 1872);
    for (auto _ : state) {
        scene.renderer->damageRegion = whole;
        scene.renderer->renderScene();
        benchmark::DoNotOptimize(scene.framebuffer.backbuffer()->constBits());
    }
    if (scene.framebuffer.lastSwap != whole)
        state.SkipWithError("a whole-screen frame did not swap the whole screen");
    state.counters["drawn"] = scene.renderer->drawnCount();
}
BENCHMARK(BM_RendererWholeScreen)->Unit(benchmark::kMicrosecond);

} // namespace
