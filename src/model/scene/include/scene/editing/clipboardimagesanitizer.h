#pragma once

// Bounds images that reach a page from the clipboard or a file before they are stored as
// scene resources: at most 3200 × 3200 pixels, and an encoding of at most 3 MiB where a
// lower JPEG quality can reach it. The format text it names ("png" or "jpg") is the
// extension the stored resource gets.

#include <QByteArray>
#include <QImage>
#include <QString>

struct CompressedImage
{
    QByteArray data;
    // "png", "jpg", or empty for a null image.
    QString format;
};

struct SanitizedImage
{
    QImage image;
    QString format;
};

inline constexpr int kClipboardImageMaxSide = 3200;
inline constexpr qsizetype kClipboardImageMaxBytes = 0x300000;

SanitizedImage sanitizeClipboardImage(const QImage &image);
CompressedImage compressIfNeeded(const QImage &image);
// Never scales up.
QImage scaleToClipboardLimit(const QImage &image);
// format is "PNG" or "JPEG"; a negative quality keeps the writer's default.
bool encodeImage(const QImage &image, QByteArray &data, const char *format, int quality);

// Decodes encoded image bytes from outside (a data URL of pasted HTML, a dropped file) no
// larger than the clipboard limit, reading the header first: bytes that declare no size or
// a size beyond what a picture can sensibly have are refused before any pixel is
// allocated, and larger pictures are decoded straight to the limit where the codec can.
// A null image when refused or undecodable.
QImage decodeClipboardImage(const QByteArray &data);
