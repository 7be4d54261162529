#pragma once

// "image://dragicon/<count>" is the round badge shown under the pointer while dragging;
// "image://dragicon/<count>/<width>/<height>" a stack of cards with the badge.

#include <QQuickImageProvider>

class DragIconImageProvider : public QQuickImageProvider
{
public:
    DragIconImageProvider();

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;
};
