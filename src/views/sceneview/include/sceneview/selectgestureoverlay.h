#pragma once

// Shows the stroke of a select gesture over the page, mapped into the view through the
// page's tile manager, and turns it into a closed selection area on request. The stroke is
// rasterized once per change into a cached image of the item's size.

#include "sceneview/scenetilemanager.h"

#include "scene/items/line.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

class SelectGestureOverlay : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(SceneTileManager *tileManager READ tileManager WRITE setTileManager NOTIFY
                   tileManagerChanged)

public:
    explicit SelectGestureOverlay(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) { }

    SceneTileManager *tileManager() const { return m_tileManager; }
    void setTileManager(SceneTileManager *tileManager);

    Q_INVOKABLE void clearLine();
    Q_INVOKABLE void setLine(Line line);
    // The stroke closed from its right end down (or up) to yExtent, across to left and up to
    // its start, in scene coordinates; the stroke runs left to right in it.
    Q_INVOKABLE Line getArea(double left, double right, double yExtent) const;
    // The stroke's last point; (0, 0) without points.
    Q_INVOKABLE QPointF getInitialPosition() const;
    Q_INVOKABLE void refreshImage();

    void paint(QPainter *painter) override;

    const Line &line() const { return m_line; }
    // Null until a paint renders the stroke.
    const QImage &cachedImage() const { return m_image; }

Q_SIGNALS:
    void tileManagerChanged();

private:
    QRect lineViewRect() const;

    Line m_line;
    QPointer<SceneTileManager> m_tileManager;
    QImage m_image;
};
