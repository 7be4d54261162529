/*
 * Brings images from the clipboard within limits on side length and encoded size. Encoded bytes
 * enter through decodeClipboardImage, which judges the declared size before it decodes any pixels.
 * An image already decoded goes through sanitizeClipboardImage, which scales it, encodes it as PNG
 * or as JPEG of falling quality, and decodes the result again, so the caller gets the picture as
 * those bytes hold it.
 */
#include "scene/editing/clipboardimagesanitizer.h"

#include "shared/log.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <array>

Q_LOGGING_CATEGORY(lcClipboardImageSanitizer, "qz.scene.clipboardimagesanitizer", QtDebugMsg)

namespace {

// Tried in this order, so the first result that fits is also the one of the highest quality.
constexpr std::array kJpegQualities {90, 70, 50, 30, 20};

// Beyond these a declared size is taken for an attack on memory, not a picture: a decode
// would need gigabytes before the result is scaled down to 3200 × 3200 anyway.
constexpr int kDecodeMaxSide = 16384;
// This is 67,108,864 pixels: 8192 x 8192 just passes, while 16384 x 16384 meets the side limit but
// is refused here.
constexpr qint64 kDecodeMaxPixels = 64LL * 1024 * 1024;

} // namespace

bool encodeImage(const QImage &image, QByteArray &data, const char *format, int quality)
{
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer's default in place.
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image);
}

QImage scaleToClipboardLimit(const QImage &image)
{
    if (image.isNull()
        || (image.width() <= kClipboardImageMaxSide && image.height() <= kClipboardImageMaxSide))
        return image;
    // The longer side becomes the limit: 6400 x 1600 turns into 3200 x 800.
    return image.scaled(kClipboardImageMaxSide, kClipboardImageMaxSide, Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
}

CompressedImage compressIfNeeded(const QImage &original)
{
    if (original.isNull())
        return {};
    const QImage image = scaleToClipboardLimit(original);
    // Transparency is kept only if the PNG fits. A larger one falls through to JPEG, which has no
    // alpha channel.
    if (image.hasAlphaChannel()) {
        QByteArray png;
        if (encodeImage(image, png, "PNG", -1) && png.size() <= kClipboardImageMaxBytes) {
            LOG_DEBUG(lcClipboardImageSanitizer,
                      "compressIfNeeded: produced PNG {} bytes for image {}x{}", png.size(),
                      image.width(), image.height());
            return {png, QStringLiteral("png")};
        }
    }
    QByteArray last;
    int attempts = 0;
    for (const int quality : kJpegQualities) {
        ++attempts;
        QByteArray jpeg;
        if (!encodeImage(image, jpeg, "JPEG", quality))
            continue;
        if (jpeg.size() <= kClipboardImageMaxBytes) {
            LOG_DEBUG(lcClipboardImageSanitizer,
                      "compressIfNeeded: produced JPEG (q={}, iterations={}) {} bytes for image "
                      "{}x{}",
                      quality, attempts, jpeg.size(), image.width(), image.height());
            return {jpeg, QStringLiteral("jpg")};
        }
        last = std::move(jpeg);
    }
    if (!last.isEmpty())
        LOG_DEBUG(lcClipboardImageSanitizer,
                  "compressIfNeeded: tried {} JPEG quality levels without meeting size limit; "
                  "returning last attempt",
                  attempts);
    // The bytes may still exceed the limit, and are empty if no quality could be encoded, so
    // callers must test the data and not the format.
    return {last, QStringLiteral("jpg")};
}

SanitizedImage sanitizeClipboardImage(const QImage &image)
{
    if (image.isNull())
        return {image, QStringLiteral("png")};
    const QImage scaled = scaleToClipboardLimit(image);
    // The scaling inside is a no-op here, as the image is already within the limit.
    const CompressedImage compressed = compressIfNeeded(scaled);
    if (!compressed.data.isEmpty()) {
        const QImage decoded = QImage::fromData(compressed.data);
        if (!decoded.isNull())
            return {decoded, compressed.format};
    }
    // If encoding or reading back failed, the scaled image is returned without compression.
    return {scaled, QStringLiteral("png")};
}

QImage decodeClipboardImage(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // For formats that state their size in a header, this needs no pixel decode. A reader that
    // cannot tell the size returns an invalid one, and the image is refused.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty() || declared.width() > kDecodeMaxSide
        || declared.height() > kDecodeMaxSide
        || qint64(declared.width()) * declared.height() > kDecodeMaxPixels) {
        LOG_WARNING(lcClipboardImageSanitizer, "refused image of {} bytes declaring {}x{}",
                    data.size(), declared.width(), declared.height());
        return {};
    }
    // Lets the format handler shrink while decoding. Without that support the image comes back at
    // its full declared size, so the result can exceed the clipboard limit.
    if ((declared.width() > kClipboardImageMaxSide || declared.height() > kClipboardImageMaxSide)
        && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(
            declared.scaled(kClipboardImageMaxSide, kClipboardImageMaxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        LOG_WARNING(lcClipboardImageSanitizer, "image of {} bytes does not decode: {}", data.size(),
                    reader.errorString());
    return image;
}
