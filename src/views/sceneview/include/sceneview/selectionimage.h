#pragma once

// The preview of a selection: the selected items of one layer rendered once from the page's
// scene into an image, one pixel per scene unit, which the item shows stretched over itself
// while the selection is moved, scaled or rotated.

#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QTransform>

class DocumentWorker;

class SelectionImage : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(bool lightThemed READ lightThemed WRITE setLightThemed NOTIFY lightThemedChanged)

public:
    explicit SelectionImage(QQuickItem *parent = nullptr);

    bool lightThemed() const { return m_lightThemed; }
    void setLightThemed(bool lightThemed);

    // Reads the page's scene on this thread under the page's lock, so it waits while the
    // worker works on that page.
    Q_INVOKABLE void updateImage(DocumentWorker *worker, int page, int layer, QRectF sceneRect,
                                 QTransform previewTransform);
    Q_INVOKABLE void reset() { m_image = QImage(); }
    QImage image() const { return m_image; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void lightThemedChanged();

private:
    bool m_lightThemed = false;
    QImage m_image;
};
