#pragma once

// The pictures Qt's image plugins read.

#include <QByteArray>
#include <QImageReader>
#include <QList>

namespace epub {

// Whether a picture of the media type can be read. The plugins are fixed once loaded, and Qt
// asks each of them again and sorts what they read at every call, for every chapter.
inline bool isReadablePictureType(const QByteArray &mediaType)
{
    static const QList<QByteArray> types = QImageReader::supportedMimeTypes();
    return types.contains(mediaType);
}

} // namespace epub
