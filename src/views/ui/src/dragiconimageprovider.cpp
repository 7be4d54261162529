/*
 * Paints pixmaps from the id alone, ignoring the requested size: text/width/height gives one or
 * two cards, the latter with a count, and an id with fewer parts gives a round badge holding the
 * text.
 */
#include "ui/dragiconimageprovider.h"

#include <QPainter>

DragIconImageProvider::DragIconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Pixmap) { }

QPixmap DragIconImageProvider::requestPixmap(const QString &id, QSize *, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    const QString text = parts.value(0);
    if (parts.size() < 3) {
        // 64 pixels at ratio 2 are 32 units for the painter, so the circle spans 1 to 31.
        QPixmap pixmap(64, 64);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRectF(1, 1, 30, 30));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, text);
        return pixmap;
    }
    const int width = parts[1].toInt();
    const int height = parts[2].toInt();
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor penColor = QColor::fromRgbF(0.13f, 0.13f, 0.13f);
    penColor.setAlphaF(0.8f);
    QColor brushColor = Qt::white;
    brushColor.setAlphaF(0.8f);
    painter.setPen(penColor);
    painter.setBrush(brushColor);
    const QRectF card(1, 15, width - 30, height - 30);
    painter.drawRect(card);
    // A text of 1, or one that is no number, leaves the single card. At width 200 that card ends
    // at x 171 and the count's circle spans 160 to 190, overlapping its corner.
    if (text.toInt() > 1) {
        painter.drawRect(card.translated(4, 5));
        painter.setBrush(QColor::fromRgbF(0.13f, 0.13f, 0.13f));
        painter.drawRoundedRect(QRectF(width - 40, 5, 30, 30), 30, 30, Qt::AbsoluteSize);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(width - 40, 5, 30, 30), Qt::AlignCenter, text);
    }
    return pixmap;
}
