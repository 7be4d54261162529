#pragma once

// Draws design-system icons: SVG documents recoloured by replacing their black strokes and
// fills, raster images tinted, both scaled to the requested size and optionally reduced to
// pure black and white.

#include <QColor>
#include <QQuickImageProvider>

namespace ark::controls {

class ArkImageProvider : public QQuickImageProvider
{
public:
    ArkImageProvider();

    // Stateless; runs on whichever thread the engine loads images on.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static QImage render(const QString &path, const QColor &borderColor, const QColor &fill,
                         bool blackAndWhite, const QSize &requestedSize, const QSize &naturalSize);
    // Empty on a parse error (after a warning).
    static QByteArray recolorSvg(const QByteArray &data, const QColor &borderColor,
                                 const QColor &fill);
};

} // namespace ark::controls
