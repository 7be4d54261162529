/*
 * Stands in for the resource storage behind a manager and makes solid images, plain or encoded.
 * Tests set the public maps and codes, let the manager call the object, then read the counters
 * back.
 */
#pragma once

// An image storage in memory for the scene tests: it counts reads and writes and fails on
// demand.

#include "scene/items/sceneresource.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <ostream>

#ifndef QZ_TEST_QSTRING_PRINTTO
#define QZ_TEST_QSTRING_PRINTTO
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

namespace qztest {

class MemoryResourceIO : public scene::ISceneResourceIOManager
{
public:
    int loadResource(const QString &name, QByteArray &data) override
    {
        // Counted before the outcome is known, so failed loads count too.
        ++loads;
        // A code of 0 counts as no failure, and any other code wins even when the resource exists.
        if (const int code = failures.value(name, 0); code != 0)
            return code;
        if (!resources.contains(name))
            return 2;
        data = resources.value(name);
        return 0;
    }

    int persistResource(const QString &name, const QByteArray &data) override
    {
        ++persists;
        // A refused write is counted but leaves the resources unchanged.
        if (persistCode != 0)
            return persistCode;
        resources.insert(name, data);
        return 0;
    }

    QString pageName() const override { return page; }

    QHash<QString, QByteArray> resources;
    // Load codes by resource name.
    QHash<QString, int> failures;
    int persistCode = 0;
    int loads = 0;
    int persists = 0;
    QString page;
};

inline QImage solidImage(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The format alone picks the encoder, so a test can put jpg bytes under a png name.
inline QByteArray encodedImage(QSize size, QColor colour, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(solidImage(size, colour));
    return data;
}

} // namespace qztest
