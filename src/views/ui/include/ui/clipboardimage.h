#pragma once

// Images from the system clipboard are outside input: their declared size is checked before
// anything is decoded, so a small file cannot claim gigabytes of pixels.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace clipboardimage {

struct Limits
{
    qint64 maxEncodedBytes = 64 * 1024 * 1024;
    int maxSide = 16384;
    qint64 maxPixels = 40 * 1000 * 1000;
};

// Null when the data is no image, or when its header declares more than the limits allow.
QImage decode(const QByteArray &data, const Limits &limits = {});
// The same for a local file; the file's size is checked before it is read.
QImage decodeFile(const QString &path, const Limits &limits = {});

// The first inline base64 image of an <img> tag, decoded within the limits; null when there
// is none. Nothing the HTML refers to is fetched.
QImage fromHtml(const QString &html, const Limits &limits = {});

} // namespace clipboardimage
