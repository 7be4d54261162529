#pragma once

// Marks selected text areas by inverting the pixels under them; on white paper they show
// black. Overlapping areas are inverted once.

#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QTransform>

namespace pefm::libs::sceneview {

class GlyphSelection : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QTransform sceneToViewTransform READ sceneToViewTransform WRITE
                   setSceneToViewTransform NOTIFY sceneToViewTransformChanged)
    Q_PROPERTY(
        QRectF selectionBoundingRect READ selectionBoundingRect NOTIFY selectionBoundingRectChanged)

public:
    explicit GlyphSelection(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) { }

    QTransform sceneToViewTransform() const { return m_sceneToViewTransform; }
    void setSceneToViewTransform(const QTransform &transform);
    // Item coordinates; null without a selection.
    QRectF selectionBoundingRect() const;

    // An empty list keeps the selection there is.
    Q_INVOKABLE void updateSelectedAreas(QList<QRectF> selectedAreas);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sceneToViewTransformChanged();
    void selectionBoundingRectChanged();

private:
    void rebuildPath();

    QList<QRectF> m_selectedAreas;
    QTransform m_sceneToViewTransform;
    QPainterPath m_path;
};

} // namespace pefm::libs::sceneview
