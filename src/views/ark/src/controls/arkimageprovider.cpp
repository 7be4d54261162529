/*
 * Turns an image id into a rendered icon. requestImage() takes the id apart into path,
 * black-and-white flag, natural size and two colours, and hands them to render(), which reads the
 * file and draws it as SVG or as a raster image. Colours are applied to an SVG by rewriting its
 * XML before rendering, and to a raster image by tinting its pixels. A failure at any stage gives
 * a null image.
 */
#include "ark/controls/arkimageprovider.h"

#include "ark-log.h"

#include "shared/log.h"

#include <QDomDocument>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <limits>

namespace ark::controls {

namespace {

int arkIdInt(const QString &text)
{
    // Text that is no number becomes 0, which render() rejects as a target size.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

QColor arkIdColor(const QString &text)
{
    // An empty slot means "do not recolour" and gives an invalid colour. Text that does not parse
    // gives a valid but fully transparent one, which is a different case for the callers.
    if (text.isEmpty())
        return {};
    bool ok = false;
    // The digits are alpha, red, green, blue: "ff0000ff" is opaque blue.
    const uint value = text.toUInt(&ok, 16);
    return QColor::fromRgba(ok ? value : 0);
}

void arkRecolorElement(QDomElement element, const QList<QPair<QString, QString>> &replacements)
{
    // QDomElement is a handle to shared data, so changes made through this by-value copy reach the
    // document. The loop walks the siblings and the recursion goes down to the children.
    for (; !element.isNull(); element = element.nextSiblingElement()) {
        // The root's "fill" is commonly "none" and stays as it is.
        if (element.tagName() != QLatin1String("svg")) {
            for (const auto &[attribute, color] : replacements) {
                // Comparing colours rather than text lets "black", "#000" and "#000000" all match.
                // Elements without the attribute do not gain one, and other colours and "none"
                // stay.
                if (element.hasAttribute(attribute)
                    && QColor(element.attribute(attribute)) == QColor(Qt::black))
                    element.setAttribute(attribute, color);
            }
        }
        arkRecolorElement(element.firstChildElement(), replacements);
    }
}

void arkThresholdBlackAndWhite(QImage &image)
{
    // Works on raw bytes, so each channel is cut on its own, alpha included: 99 becomes 0 and 100
    // becomes 255.
    const qsizetype bytesPerLine = image.bytesPerLine();
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (qsizetype x = 0; x < bytesPerLine; ++x)
            line[x] = line[x] >= 100 ? 255 : 0;
    }
}

} // namespace

ArkImageProvider::ArkImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

QImage ArkImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // For example "5,a.svg1,16,24,ffff0000," holds the 5-character path "a.svg", then the flag 1,
    // size 16 by 24, an opaque red border colour and an empty fill.
    const qsizetype comma = id.indexOf(QLatin1Char(','));
    if (comma < 0) {
        LOG_WARNING(lcArkIcons, "Invalid id to ArkImageProvider (comma not found): {}", id);
        return {};
    }
    bool ok = false;
    const qlonglong length = QStringView(id).left(comma).toLongLong(&ok);
    if (!ok) {
        LOG_WARNING(lcArkIcons, "Invalid id to ArkImageProvider (image size invalid): {}", id);
        return {};
    }
    if (length <= 0 || comma + 1 + length > id.size()) {
        LOG_WARNING(lcArkIcons,
                    "Invalid id to ArkImageProvider (image size has an invalid value): {}", id);
        return {};
    }
    const QString path = id.mid(comma + 1, length);
    // The split starts after the counted path, so commas inside the path do not disturb the count.
    // Empty slots are kept, which is why a missing colour still leaves five parts.
    const QStringList parts = id.mid(comma + 1 + length).split(QLatin1Char(','));
    if (parts.size() != 5) {
        LOG_WARNING(lcArkIcons, "Arg count mismatch");
        return {};
    }
    const bool blackAndWhite = parts[0] == QLatin1String("1");
    const QSize naturalSize(arkIdInt(parts[1]), arkIdInt(parts[2]));
    // Reports the natural size even when another size was requested.
    if (size)
        *size = naturalSize;
    return render(path, arkIdColor(parts[3]), arkIdColor(parts[4]), blackAndWhite, requestedSize,
                  naturalSize);
}

QImage ArkImageProvider::render(const QString &path, const QColor &borderColor, const QColor &fill,
                                bool blackAndWhite, const QSize &requestedSize,
                                const QSize &naturalSize)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_WARNING(lcArkIcons, "Failed to open {}", path);
        return {};
    }
    const QByteArray data = file.readAll();
    // isValid() accepts zero sides, so a requested zero is not replaced by the natural size and
    // ends at the next check.
    const QSize target = requestedSize.isValid() ? requestedSize : naturalSize;
    if (target.width() <= 0 || target.height() <= 0)
        return {};

    QImage image;
    // Only data that begins with exactly these bytes is drawn as SVG; the rest goes to the raster
    // loader.
    if (data.startsWith("<svg")) {
        QByteArray document = data;
        if (borderColor.isValid() || fill.isValid())
            document = recolorSvg(document, borderColor, fill);
        // recolorSvg() returns nothing for XML it cannot parse; the renderer is then invalid and
        // the image stays null.
        QSvgRenderer renderer(document);
        if (renderer.isValid()) {
            image = QImage(target, QImage::Format_RGBA8888);
            // A new QImage has undefined pixels, so it is cleared before drawing.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
        }
    } else if (image.loadFromData(data)) {
        // A border colour that is not fully transparent wins over the fill.
        const QColor tint = borderColor.isValid() && borderColor.alpha() >= 1 ? borderColor : fill;
        if (tint.isValid() && tint.alpha() > 0) {
            // SourceIn keeps the picture's alpha and replaces its colour, which needs a format
            // with an alpha channel. A fully opaque picture becomes a plain block of the tint.
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), tint);
        }
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (image.isNull()) {
        LOG_WARNING(lcArkIcons, "Failed to render: {}", path);
        return {};
    }
    if (blackAndWhite)
        arkThresholdBlackAndWhite(image);
    return image;
}

QByteArray ArkImageProvider::recolorSvg(const QByteArray &data, const QColor &borderColor,
                                        const QColor &fill)
{
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(data, &message, &line, &column)) {
        LOG_WARNING(lcArkIcons, "Error: \"{}\" in line: {} column: {}", message, line, column);
        return {};
    }
    QList<QPair<QString, QString>> replacements;
    // HexRgb leaves the alpha out, so only red, green and blue reach the SVG.
    if (borderColor.isValid())
        replacements.append({QStringLiteral("stroke"), borderColor.name(QColor::HexRgb)});
    if (fill.isValid())
        replacements.append({QStringLiteral("fill"), fill.name(QColor::HexRgb)});
    arkRecolorElement(document.documentElement(), replacements);
    return document.toByteArray(1);
}

} // namespace ark::controls
