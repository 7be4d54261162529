/*
 * Decodes the image id as percent-encoded JSON, loads the file it names and fits the result to the
 * requested size. An id that is not a JSON object gives a null image, and a null image from
 * loading passes through the fitting step unchanged.
 */
#include "ui/thumbnailimageprovider.h"

#include "thumbnail-log.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

ThumbnailImageProvider::ThumbnailImageProvider() : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage ThumbnailImageProvider::fitThumbnail(QImage image, const QSize &requestedSize, bool mono)
{
    // An invalid or zero requested size leaves the dimensions alone.
    if (!image.isNull() && requestedSize.width() >= 1 && requestedSize.height() >= 1) {
        // A portrait page shows its top part in a wider slot.
        if (image.height() > image.width()) {
            // The requested shape is enlarged or shrunk to fit inside the page: for 1404 x 1872
            // and a 300 x 200 slot, cut is 1404 x 936, taken from the top.
            const QSize cut
                = requestedSize.scaled(image.size(), Qt::KeepAspectRatio).boundedTo(image.size());
            if (cut != image.size())
                image = image.copy(QRect(QPoint(0, 0), cut));
        }
        if (mono) {
            // Mono matches the width exactly, even by enlarging; the other branch only ever
            // shrinks.
            if (image.width() != requestedSize.width())
                image = image.scaledToWidth(requestedSize.width(), Qt::SmoothTransformation);
        } else if (image.width() > requestedSize.width()
                   || image.height() > requestedSize.height()) {
            image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    // Converted last, since smooth scaling brings in intermediate shades.
    if (mono && !image.isNull())
        image = image.convertToFormat(QImage::Format_Mono, Qt::MonoOnly);
    return image;
}

QImage ThumbnailImageProvider::requestImage(const QString &id, QSize *size,
                                            const QSize &requestedSize)
{
    QElapsedTimer timer;
    timer.start();
    const QJsonDocument json
        = QJsonDocument::fromJson(QUrl::fromPercentEncoding(id.toUtf8()).toUtf8());
    if (!json.isObject()) {
        LOG_WARNING(lcThumbnailProvider, "invalid id {}", id);
        return {};
    }
    const QJsonObject object = json.object();
    const bool mono = object.value(QStringLiteral("mono")).toBool();
    const QString file = object.value(QStringLiteral("file")).toString();
    QImage image = FileSystem::instance().readImage(file);
    // restart returns the time so far and resets the timer, so the next log line measures the
    // fitting alone.
    LOG_DEBUG(lcThumbnailProvider, " -> loaded image [{} x {}] in {} ms", image.width(),
              image.height(), timer.restart());
    image = fitThumbnail(std::move(image), requestedSize, mono);
    LOG_DEBUG(lcThumbnailProvider, " -> fitted image [{} x {}] in {} ms", image.width(),
              image.height(), timer.restart());
    if (size)
        *size = image.size();
    return image;
}
