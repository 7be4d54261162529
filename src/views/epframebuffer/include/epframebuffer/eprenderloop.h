#pragma once

// The Qt Quick render loop of the e-paper display. It drives every window on the GUI thread:
// an update request polishes, synchronises and, only when something changed, renders the
// scene graph with the e-paper renderer into the framebuffer. Rendering can be held back by
// named blocks; requests refused meanwhile are counted, and when the last block ends every
// window is updated once.
//
// It takes effect only while it is Qt Quick's render-loop instance (QSGRenderLoop::
// setInstance before the first window); every user asks isActive() first.

#include <QHash>
#include <QString>

#include <private/qsgrenderloop_p.h>

class EPContext;

class EPRenderLoop : public QSGRenderLoop
{
    Q_OBJECT

public:
    EPRenderLoop();
    ~EPRenderLoop() override;

    // The installed render loop when it is this class, else null.
    static EPRenderLoop *active();

    void show(QQuickWindow *window) override;
    void hide(QQuickWindow *window) override;
    void windowDestroyed(QQuickWindow *window) override;
    void exposureChanged(QQuickWindow *window) override;
    QImage grab(QQuickWindow *window) override;
    void update(QQuickWindow *window) override;
    void maybeUpdate(QQuickWindow *window) override;
    void handleUpdateRequest(QQuickWindow *window) override;
    QAnimationDriver *animationDriver() const override { return nullptr; }
    QSGContext *sceneGraphContext() const override;
    QSGRenderContext *createRenderContext(QSGContext *context) const override;
    void releaseResources(QQuickWindow *window) override;
    QSurface::SurfaceType windowSurfaceType() const override { return QSurface::RasterSurface; }

    void blockRendering(const QString &reason);
    void unblockRendering(const QString &reason);

    const QHash<QString, int> &blockers() const { return m_blockers; }
    int blockedRenders() const { return m_blockedRenders; }

public Q_SLOTS:
    void sceneGraphWasChanged() { m_needsRender = true; }

Q_SIGNALS:
    void renderingBlockedDueToBlocker();

private:
    void update_helper(QQuickWindow *window, bool markDamage);
    bool isManaged(QQuickWindow *window) const;

    EPContext *m_context;
    bool m_needsRender = false;
    QHash<QString, int> m_blockers;
    int m_blockedRenders = 0;
};
