#include "ui/scenegraphtextures.h"

#include <QMutexLocker>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <private/qquickwindow_p.h>
#include <private/qsgcontext_p.h>

namespace {

// The cache is the render context's own, protected: pointers to its members reach it without
// taking the context for an object of another class.
struct RenderContextCache : QSGRenderContext
{
    static constexpr auto textures = &RenderContextCache::m_textures;
    static constexpr auto mutex = &RenderContextCache::m_mutex;
};

} // namespace

void ui::freeImageTexturesWithSceneGraph(QQuickWindow *window)
{
    // QQuickWindow::graphicsApi() names the graphics interface asked for, not the scene graph
    // that the environment chose; the window's renderer interface tells that one from its
    // start.
    const QSGRendererInterface *renderer = window ? window->rendererInterface() : nullptr;
    if (!renderer || renderer->graphicsApi() != QSGRendererInterface::Software)
        return;
    QSGRenderContext *context = QQuickWindowPrivate::get(window)->context;
    if (!context)
        return;
    // Emitted on the thread that renders when the last window has gone, and the nodes that
    // showed these textures with it. A factory that goes afterwards finds nothing of its own
    // left in the cache.
    QObject::connect(
        context, &QSGRenderContext::invalidated, context,
        [context] {
            QHash<QObject *, QSGTexture *> left;
            {
                QMutexLocker lock(&(context->*RenderContextCache::mutex));
                left.swap(context->*RenderContextCache::textures);
            }
            qDeleteAll(left);
        },
        Qt::DirectConnection);
}
