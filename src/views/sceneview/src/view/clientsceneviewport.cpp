#include "sceneview/clientsceneviewport.h"

#include "view/renderloop.h"
#include "view/view-log.h"
#include "view/viewport-binding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSGNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <QSet>

#include <cstdint>
#include <vector>

namespace {

bool clientViewportDebugRects()
{
    static const bool set = qEnvironmentVariableIsSet("TILEMANAGER_DEBUG_RECTS");
    return set;
}

// The tiles' parent is a transform node, left at the identity, rather than a plain node: Qt
// Quick's software renderer places a node added to the tree from the state it keeps for the
// node's parent, and it keeps one only for transform, clip and opacity nodes. A tile added
// under a plain node after the first frame would be drawn in window coordinates there, above
// the view and over the bar, and unclipped.
class ClientSceneViewportNode : public QSGTransformNode
{
public:
    // shown: the part of the item that is drawn, in its coordinates.
    void updateTiles(QQuickWindow *window, const SceneTileManager &manager,
                     std::vector<scene::renderer::TilePtr> newTiles, const QRectF &shown);

private:
    QHash<std::int64_t, QSGSimpleTextureNode *> m_tileNodes;
    // Keeps the shown tiles alive on the render side until the next synchronisation.
    std::vector<scene::renderer::TilePtr> m_tiles;
};

void ClientSceneViewportNode::updateTiles(QQuickWindow *window, const SceneTileManager &manager,
                                          std::vector<scene::renderer::TilePtr> newTiles,
                                          const QRectF &shown)
{
    QSet<std::int64_t> oldKeys;
    for (auto it = m_tileNodes.cbegin(); it != m_tileNodes.cend(); ++it)
        oldKeys.insert(it.key());
    QSet<std::int64_t> newKeys;
    for (const auto &tile : newTiles)
        newKeys.insert(tile->image.cacheKey());
    const QSet<std::int64_t> toDelete = oldKeys - newKeys;
    const QSet<std::int64_t> toCreate = newKeys - oldKeys;

    for (const std::int64_t key : toDelete) {
        LOG_DEBUG(lcClientSceneViewport, "deleting unused tile {}", key);
        // The node owns its texture, and deleting a child takes it out of the tree.
        delete m_tileNodes.take(key);
    }
    for (const auto &tile : newTiles) {
        const std::int64_t key = tile->image.cacheKey();
        const QRectF rect = manager.sceneToView(tile->rect);
        if (auto *node = m_tileNodes.value(key)) {
            node->setRect(rect);
            continue;
        }
        if (!toCreate.contains(key))
            continue;
        // A tile of the render margins gets its texture once it comes into view: uploading
        // textures that nothing shows makes the frame in which the margins arrive as slow as
        // a new view's, and every frame draws their nodes.
        if (!rect.intersects(shown))
            continue;
        LOG_DEBUG(lcClientSceneViewport, "creating a new tile for key {}", key);
        QImage image = tile->image;
        if (clientViewportDebugRects()) {
            QPainter painter(&image);
            painter.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawRect(QRectF(image.rect()).adjusted(1, 1, -1, -1));
        }
        auto *node = new QSGSimpleTextureNode;
        node->setTexture(window->createTextureFromImage(image));
        node->setFiltering(QSGTexture::Linear);
        node->setRect(rect);
        node->setOwnsTexture(true);
        appendChildNode(node);
        m_tileNodes.insert(key, node);
    }
    m_tiles = std::move(newTiles);
}

} // namespace

ClientSceneViewport::ClientSceneViewport(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setFlag(ItemIsFocusScope);
    setClip(true);
}

ClientSceneViewport::~ClientSceneViewport() = default;

void ClientSceneViewport::setTileManager(SceneTileManager *tileManager)
{
    if (!sceneview::impl::rebindTileManager(this, m_tileManager, tileManager,
                                            &ClientSceneViewport::onTileManagerChanged))
        return;
    if (tileManager) {
        // A manager that goes first leaves the property null; the repaint then takes its
        // tiles off the screen instead of showing them until something else repaints.
        connect(tileManager, &QObject::destroyed, this, [this] {
            Q_EMIT tileManagerChanged();
            update();
        });
    }
    Q_EMIT tileManagerChanged();
    update();
}

void ClientSceneViewport::onTileManagerChanged()
{
    if (!m_blockingUpdates) {
        LOG_DEBUG(lcClientSceneViewport, "tile manager changed, calling update");
        update();
        requestFrameNow();
    } else {
        LOG_DEBUG(lcClientSceneViewport, "tile manager change blocked, set update pending");
        m_updatePending = true;
    }
}

void ClientSceneViewport::setBlockingUpdates(bool blockingUpdates)
{
    if (blockingUpdates == m_blockingUpdates)
        return;
    LOG_DEBUG(lcClientSceneViewport, "setBlockingUpdates: {} - pending: {}", blockingUpdates,
              m_updatePending);
    m_blockingUpdates = blockingUpdates;
    Q_EMIT blockingUpdatesChanged();
    if (m_updatePending) {
        update();
        m_updatePending = false;
    }
}

// A window's repaint comes a few milliseconds after it is asked for, so that the requests of
// that span make one frame. A change of the tiles is what a person waits for (the view
// scaled by a zoom, the tiles of the new view), so its frame is asked for once this pass of
// events is done: the requests of one pass still make one frame, and the one the window then
// draws as well finds nothing left to change. Under the software scene graph, which draws on
// this thread, the repaint is sent; under the threaded OpenGL loop the pending request is
// delivered at once and its timer stopped, so that the window syncs once. The basic OpenGL
// loop is left to its own pacing: it draws such a frame without showing it, and then draws
// it again.
void ClientSceneViewport::requestFrameNow()
{
    if (m_frameRequested || window() == nullptr)
        return;
    const bool software = sceneview::impl::sceneGraphRenderLoopInherits("QSGSoftwareRenderLoop");
    if (!software && !sceneview::impl::sceneGraphRenderLoopInherits("QSGThreadedRenderLoop"))
        return;
    m_frameRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this, software] {
            m_frameRequested = false;
            QQuickWindow *shown = window();
            if (shown == nullptr || !shown->isExposed())
                return;
            if (!software) {
                (void)sceneview::impl::deliverPendingUpdateRequest(shown);
                return;
            }
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(shown, &request);
        },
        Qt::QueuedConnection);
}

QSGNode *ClientSceneViewport::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (!m_tileManager) {
        delete oldNode;
        return nullptr;
    }
    std::vector<scene::renderer::TilePtr> tiles = m_tileManager->tiles();
    if (tiles.empty()) {
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<ClientSceneViewportNode *>(oldNode);
    if (!node)
        node = new ClientSceneViewportNode;
    node->updateTiles(window(), *m_tileManager, std::move(tiles), clipRect());
    return node;
}
