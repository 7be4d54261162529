#pragma once

// Paints the tiles of a tile manager for an e-paper display. The ordinary path asks Qt Quick
// to repaint an area; the direct path, for pen strokes, paints a freshly blended segment
// straight into the framebuffer's back buffer and pushes it to the display. While blocked
// (the tile manager runs a transaction) repaint requests only widen a dirty area, repainted
// in one request when blocking ends.

#include "epframebuffer/epframebuffer.h"
#include "peninput/peninputhandler.h"
#include "sceneview/isceneviewport.h"
#include "sceneview/scenetilemanager.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRect>
#include <QRectF>
#include <QTimer>

#include <utility>

class DeviceSceneViewport : public QQuickPaintedItem, public ISceneViewport
{
    Q_OBJECT
    Q_PROPERTY(SceneTileManager *tileManager READ tileManager WRITE setTileManager NOTIFY
                   tileManagerChanged)
    Q_PROPERTY(
        EPFramebuffer *framebuffer READ framebuffer WRITE setFramebuffer NOTIFY framebufferChanged)
    Q_PROPERTY(PenInputLineHandler *penInputHandler READ penInputHandler WRITE setPenInputHandler)
    Q_PROPERTY(QRectF monoTextArea READ monoTextArea WRITE setMonoTextArea)
    Q_PROPERTY(bool blockingUpdates READ blockingUpdates WRITE setBlockingUpdates NOTIFY
                   blockingUpdatesChanged)
    Q_PROPERTY(bool minimalChangesInFastMono READ minimalChangesInFastMono WRITE
                   setMinimalChangesInFastMono)

public:
    explicit DeviceSceneViewport(QQuickItem *parent = nullptr);
    ~DeviceSceneViewport() override;

    SceneTileManager *tileManager() const { return m_tileManager; }
    void setTileManager(SceneTileManager *tileManager) override;
    EPFramebuffer *framebuffer() const { return m_framebuffer; }
    void setFramebuffer(EPFramebuffer *framebuffer);
    PenInputLineHandler *penInputHandler() const { return m_penInputHandler; }
    void setPenInputHandler(PenInputLineHandler *handler);
    QRectF monoTextArea() const { return m_monoTextArea; }
    void setMonoTextArea(const QRectF &area);
    bool blockingUpdates() const { return m_blockingUpdates; }
    void setBlockingUpdates(bool blockingUpdates) override;
    bool minimalChangesInFastMono() const { return m_minimalChangesInFastMono; }
    void setMinimalChangesInFastMono(bool minimal);
    QQuickItem *item() override { return this; }

    // Item coordinates; a null rect when nothing is marked.
    QRect dirtyArea() const { return m_dirtyArea; }
    bool repaintRequested() const { return m_repaintRequested; }

    Q_INVOKABLE void requestRepaint(QRect area);
    Q_INVOKABLE void requestRepaintDirty();
    Q_INVOKABLE void markDirty(QRectF area);

    void paint(QPainter *painter) override;
    // The direct path; false when the change must take the ordinary one.
    bool repaintToFramebuffer(QRect area);

Q_SIGNALS:
    void tileManagerChanged();
    void framebufferChanged();
    void blockingUpdatesChanged();

private:
    void onTileManagerChanged(QRect dirtyRect, SceneTileManager::ChangeType changeType);
    void addDebugUpdate(const QRect &area);
    void tickDebugUpdates();

    QPointer<PenInputLineHandler> m_penInputHandler;
    // Guarded: the manager may go first, whatever order its owner deletes things in.
    QPointer<SceneTileManager> m_tileManager;
    QPointer<EPFramebuffer> m_framebuffer;
    bool m_repaintRequested = false;
    bool m_blockingUpdates = false;
    bool m_minimalChangesInFastMono = false;
    QRectF m_monoTextArea;
    QRect m_dirtyArea;
    bool m_debugUpdates = false;
    // Expiry on the monotonic clock (ms) and area, oldest first.
    QList<std::pair<qint64, QRect>> m_debugUpdateList;
    QTimer m_debugUpdateTimer;
};
