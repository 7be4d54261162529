#pragma once

// Where the pen can draw in QML. With a surface manager (device mode) a surface only marks its
// area: the pen thread routes digitizer strokes to its handler, which draws straight into the
// framebuffer. Without one (desktop / mobile mode) it simulates a pen with the left mouse
// button (pressure 0.7, the eraser tip while Alt is held), lets the handler draw into an image
// of its own and paints that.
//
// The manager works out from the item tree which part of the screen belongs to which
// surface's handler, front-most first, and publishes the total input region without the
// areas of blocker items.

#include "peninput/peninputhandler.h"
#include "peninput/penpoint.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QRegion>
#include <QTimer>
#include <QTransform>

class PenInputSurface;

class PenInputSurfaceManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QRegion region READ region NOTIFY regionChanged)

public:
    explicit PenInputSurfaceManager(QObject *parent = nullptr);

    QRegion region() const { return m_region; }
    QList<PenInputHandler *> activeInputs() const { return m_activeInputs; }
    QQuickItem *rootItem() const { return m_rootItem; }
    void setRootItem(QQuickItem *item) { m_rootItem = item; }

public Q_SLOTS:
    void registerExclusion(QQuickItem *item);
    void updateRegions();
    void registerInput(PenInputSurface *target);

Q_SIGNALS:
    void regionChanged(QRegion region);
    void activeInputsChanged(QList<PenInputHandler *> inputs);

private:
    struct RegionEntry
    {
        // 0: an item that blocks input, 1: an input surface, 2: an excluded item.
        int kind = 0;
        QRect rect;
        PenInputSurface *surface = nullptr;
    };

    void walk(QQuickItem *item, QList<PenInputSurface *> &candidates,
              const QList<QQuickItem *> &excluded, QList<RegionEntry> &entries) const;
    void resetRegions();

    QList<QPointer<PenInputSurface>> m_inputs;
    QList<QPointer<QQuickItem>> m_exclusions;
    QQuickItem *m_rootItem = nullptr;
    QList<PenInputHandler *> m_activeInputs;
    QRegion m_region;
};

class PenInputSurface : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(PenInputHandler *handler READ handler WRITE setHandler NOTIFY handlerChanged)
    Q_PROPERTY(PenInputSurfaceManager *manager READ manager WRITE setManager NOTIFY managerChanged)

public:
    static constexpr float kSimulatedPressure = 0.7f;
    static constexpr int kReplayInterval = 25;
    // The longest step, in the surface's pixels, between two samples of a simulated pen.
    static constexpr double kSimulatedStep = 4.0;
    // How far, in the surface's pixels, the tip of a simulated pen trembles in a tap.
    static constexpr double kTapTremor = 0.25;

    explicit PenInputSurface(QQuickItem *parent = nullptr);
    ~PenInputSurface() override;

    PenInputHandler *handler() const { return m_handler; }
    void setHandler(PenInputHandler *handler);
    PenInputSurfaceManager *manager() const { return m_manager; }
    void setManager(PenInputSurfaceManager *manager);

    void paint(QPainter *painter) override;

    // The item's transform to the scene.
    QTransform sceneTransform() const;
    // Desktop mode: what the handler drew and where, since the last clearFramebuffer().
    const QImage &image() const { return m_image; }
    const QRegion &dirtyRegion() const { return m_dirtyRegion; }

public Q_SLOTS:
    void clearFramebuffer();
    void setTransform(QTransform xform);
    QPointF mapPenPositionToLocal(QPointF position);

Q_SIGNALS:
    void handlerChanged();
    void managerChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private Q_SLOTS:
    void replayLastPenPoint();

private:
    void applyMode();
    bool simulating() const { return m_handler && !m_manager; }
    void addSimulatedPoints(const QPointF &to);

    PenInputSurfaceManager *m_manager = nullptr;
    PenInputHandler *m_handler = nullptr;
    QImage m_image;
    QRegion m_dirtyRegion;
    bool m_strokeActive = false;
    QTimer m_replayTimer;
    PenPoint m_lastPoint;
    // Where the last simulated sample of the stroke lies.
    QPointF m_samplePosition;
    // Whether a sample of the stroke left the point where the button went down.
    bool m_strokeMoved = false;
};
