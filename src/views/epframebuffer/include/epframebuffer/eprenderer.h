#pragma once

// The scene-graph renderer of the e-paper back-end. Each frame flattens the scene graph into
// a list of primitives, works out which part of each shows, compares the list with the last
// frame's to find the smallest damage, repaints only that with a QPainter into the
// framebuffer's back buffer, gives every damaged pixel its screen mode and swaps the damage
// to the panel. A panel refresh is slow and visible: the damage is what matters.

#include "epframebuffer/epscreenmodemap.h"

#include <QList>
#include <QRegion>
#include <QSet>
#include <QTransform>

#include <private/qsgrenderer_p.h>

#include <optional>

class EPFramebuffer;
class EPNode;
class EPScreenModeNode;
class QSGGeometryNode;

class EPRenderer : public QSGRenderer
{
    Q_OBJECT

public:
    struct RenderEntry
    {
        // The framebuffer pixels in which the entry shows.
        QRegion visibleRegion;
        QRegion clip;
        QTransform transform;
        QRectF sceneRect;
        EPNode *node = nullptr;
        // The primitive's identity from frame to frame.
        QSGGeometryNode *geometryNode = nullptr;
        EPScreenModeNode *screenModeNode = nullptr;
        float opacity = 1.0f;
    };

    explicit EPRenderer(QSGRenderContext *context);
    ~EPRenderer() override;

    void renderScene() override;
    void nodeChanged(QSGNode *node, QSGNode::DirtyState state) override;

    // Framebuffer pixels to repaint at the next frame. The render loop adds whole windows.
    QRegion damageRegion;

    // What the last frame did, for tests and the debug log.
    const QList<RenderEntry> &renderList() const { return m_renderList; }
    int coveredCount() const { return m_coveredCount; }
    int drawnCount() const { return m_drawnCount; }
    const EPScreenModeMap &screenModeMap() const { return m_screenModeMap; }
    QRegion lastDamage() const { return m_lastDamage; }

Q_SIGNALS:
    void renderComplete();
    void sceneGraphWasChanged();

protected:
    void render() override;

private:
    void buildRenderList();
    void visitChildren(QSGNode *node);
    void visitNode(QSGNode *node);
    QRegion computeVisibility();
    void computeDamage(const QList<RenderEntry> &previous);
    void drawDamage(const QRegion &opaqueCoverage);
    void dumpDebug() const;
    void saveDebugImage(const QRegion &outsideDamage) const;

    QList<RenderEntry> m_renderList;
    EPFramebuffer *m_framebuffer = nullptr;
    EPScreenModeMap m_screenModeMap;
    std::optional<QSet<QSGNode *>> m_changedNodes;
    int m_coveredCount = 0;
    int m_drawnCount = 0;
    bool m_changeSignalled = false;
    // QSG_RENDERER_DEBUG, read when the renderer is made.
    bool m_debugChanges = false;
    bool m_debugRender = false;
    QRegion m_lastDamage;

    QList<QRegion> m_clipStack;
    QList<QTransform> m_transformStack;
    QList<float> m_opacityStack;
};
