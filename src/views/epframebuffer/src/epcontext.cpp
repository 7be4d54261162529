/*
 * Plugs the e-paper back-end into Qt Quick's scene graph. EPContext is the factory Qt asks for
 * nodes, layers and a render context. The render context turns images into EPTexture objects,
 * makes the EPRenderer and starts each frame through it. Sprite, rectangle and image nodes
 * requested through the public factory calls are not supported: the caller gets a warning in the
 * log and a null pointer.
 */
#include "epframebuffer/epcontext.h"

#include "ep-log.h"
#include "epframebuffer/epnodes.h"
#include "epframebuffer/eprenderer.h"
#include "shared/log.h"

#include <QQuickWindow>

EPContext::EPContext(QObject *parent) : QSGContext(parent) { }

QSGRenderContext *EPContext::createRenderContext()
{
    auto *context = new EPRenderContext(this);
    // The parent link bounds the render context's life: it is deleted with this context at the
    // latest.
    context->setParent(this);
    return context;
}

QSGInternalRectangleNode *EPContext::createInternalRectangleNode()
{
    return new EPRectangleNode;
}

QSGInternalImageNode *EPContext::createInternalImageNode(QSGRenderContext *)
{
    return new EPImageNode;
}

QSGPainterNode *EPContext::createPainterNode(QQuickPaintedItem *item)
{
    return new EPPainterNode(item);
}

QSGGlyphNode *EPContext::createGlyphNode(QSGRenderContext *, bool, int)
{
    return new EPGlyphNode;
}

QSGLayer *EPContext::createLayer(QSGRenderContext *)
{
    return new EPLayer;
}

QSGSpriteNode *EPContext::createSpriteNode()
{
    LOG_WARNING(lcEpDefault, "Sprite nodes not implemented");
    return nullptr;
}

QAnimationDriver *EPContext::createAnimationDriver(QObject *parent)
{
    m_animationDriver = new QAnimationDriver(parent);
    return m_animationDriver;
}

QSGRendererInterface *EPContext::rendererInterface(QSGRenderContext *)
{
    // The context is its own renderer interface, so callers must not delete the result.
    return this;
}

QSGRectangleNode *EPContext::createRectangleNode()
{
    LOG_WARNING(lcEpDefault,
                "requesting unsupported rectangle node, prefer to use QQuickPaintedItem");
    return nullptr;
}

QSGImageNode *EPContext::createImageNode()
{
    LOG_WARNING(lcEpDefault, "requesting unsupported image node, prefer to use QQuickPaintedItem");
    return nullptr;
}

QSGNinePatchNode *EPContext::createNinePatchNode()
{
    return new EPNinePatchNode;
}

EPRenderContext::EPRenderContext(QSGContext *context) : QSGRenderContext(context) { }

void EPRenderContext::invalidate()
{
    // Both containers are emptied once their textures are deleted, so a second call deletes
    // nothing twice. The signal comes last, when the textures are gone.
    qDeleteAll(m_texturesToDelete);
    m_texturesToDelete.clear();
    qDeleteAll(m_textures);
    m_textures.clear();
    Q_EMIT invalidated();
}

void EPRenderContext::renderNextFrame(QSGRenderer *renderer)
{
    if (!renderer) {
        LOG_WARNING(lcEpDefault, "{} can't render without a renderer", Q_FUNC_INFO);
        return;
    }
    renderer->renderScene();
}

QSGTexture *EPRenderContext::createTexture(const QImage &image, uint flags) const
{
    // The alpha bit of the render context's flags is the window's TextureHasAlphaChannel.
    QQuickWindow::CreateTextureOptions options;
    // Without this option EPTexture converts the image to RGB32 and its alpha is lost. The other
    // flags have no effect here.
    if (flags & CreateTexture_Alpha)
        options |= QQuickWindow::TextureHasAlphaChannel;
    return new EPTexture(image, options);
}

QSGRenderer *EPRenderContext::createRenderer(QSGRendererInterface::RenderMode)
{
    return new EPRenderer(this);
}

EPTextureFactory::EPTextureFactory(const QImage &image) : m_image(image) { }

QSGTexture *EPTextureFactory::createTexture(QQuickWindow *window) const
{
    return window->createTextureFromImage(m_image, QQuickWindow::TextureCanUseAtlas);
}
