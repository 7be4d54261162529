#pragma once

// Shows the tiles of a tile manager as scene-graph textures, one texture node per tile in
// view. A texture is made only for a tile whose image is new (its cache key changes whenever
// its pixels are written) once it comes into view; on a scroll or a zoom the existing nodes
// are only moved and stretched until new tiles arrive.

#include "sceneview/isceneviewport.h"
#include "sceneview/scenetilemanager.h"

#include <QPointer>
#include <QQuickItem>

class ClientSceneViewport : public QQuickItem, public ISceneViewport
{
    Q_OBJECT
    Q_PROPERTY(SceneTileManager *tileManager READ tileManager WRITE setTileManager NOTIFY
                   tileManagerChanged)
    Q_PROPERTY(bool blockingUpdates READ blockingUpdates WRITE setBlockingUpdates NOTIFY
                   blockingUpdatesChanged)

public:
    explicit ClientSceneViewport(QQuickItem *parent = nullptr);
    ~ClientSceneViewport() override;

    SceneTileManager *tileManager() const { return m_tileManager; }
    void setTileManager(SceneTileManager *tileManager) override;
    bool blockingUpdates() const { return m_blockingUpdates; }
    void setBlockingUpdates(bool blockingUpdates) override;
    QQuickItem *item() override { return this; }

Q_SIGNALS:
    void tileManagerChanged();
    void blockingUpdatesChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void onTileManagerChanged();
    void requestFrameNow();

    QPointer<SceneTileManager> m_tileManager;
    bool m_blockingUpdates = false;
    bool m_updatePending = false;
    bool m_frameRequested = false;
};
