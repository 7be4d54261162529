#pragma once

// The "Thumbnail" image provider: reads the thumbnail file named in the id and fits it to
// the size the Image asks for. Stateless; called on Qt Quick's image-loading thread.

#include <QQuickImageProvider>

class ThumbnailImageProvider : public QQuickImageProvider
{
public:
    ThumbnailImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The cut and scale of a loaded thumbnail, apart from reading it.
    static QImage fitThumbnail(QImage image, const QSize &requestedSize, bool mono);
};
