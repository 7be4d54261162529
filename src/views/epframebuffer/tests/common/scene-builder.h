#pragma once

// Hand-built scene graphs drawn by an EPRenderer into a TestFramebuffer, without a window.

#include "common/test-framebuffer.h"
#include "epframebuffer/epcontext.h"
#include "epframebuffer/epnodes.h"
#include "epframebuffer/eprenderer.h"
#include "epframebuffer/epscreenmodeitem.h"

#include <QSGClipNode>
#include <QSGOpacityNode>
#include <QSGTransformNode>

#include <memory>

namespace eptest {

inline EPRectangleNode *makeRectangle(const QRectF &rect, const QColor &colour)
{
    auto *node = new EPRectangleNode;
    node->setRect(rect);
    node->setColor(colour);
    node->update();
    return node;
}

inline QSGTransformNode *makeTranslation(double dx, double dy)
{
    auto *node = new QSGTransformNode;
    QMatrix4x4 matrix;
    matrix.translate(float(dx), float(dy));
    node->setMatrix(matrix);
    return node;
}

inline EPScreenModeNode *makeScreenMode(const QRectF &rect, EPScreenMode mode)
{
    auto *node = new EPScreenModeNode;
    node->rect = rect;
    node->mode = mode;
    return node;
}

// A framebuffer, a context and a renderer over a root node that the test fills.
struct RendererFixture
{
    explicit RendererFixture(QSize size = QSize(400, 300)) : framebuffer(size)
    {
        renderContext = static_cast<EPRenderContext *>(context.createRenderContext());
        renderer.reset(static_cast<EPRenderer *>(
            renderContext->createRenderer(QSGRendererInterface::RenderMode2D)));
        root = std::make_unique<QSGRootNode>();
        renderer->setRootNode(root.get());
    }
    ~RendererFixture()
    {
        root.reset();
        renderer.reset();
    }

    // One frame; the damage it swapped (empty when it swapped nothing).
    QRegion frame()
    {
        const size_t before = framebuffer.swaps.size();
        renderer->renderScene();
        return framebuffer.swaps.size() > before ? framebuffer.swaps.back().region : QRegion();
    }

    TestFramebuffer framebuffer;
    EPContext context;
    EPRenderContext *renderContext = nullptr;
    std::unique_ptr<EPRenderer> renderer;
    std::unique_ptr<QSGRootNode> root;
};

} // namespace eptest
