// Pictures of a fragment fitted to the page, and inline SVG cut out of the markup, kept under
// a key and rasterised (bounded) when the layout first asks for it.

#include "epubfragmentdocument.h"

#include "epub-log.h"

#include "shared/log.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

// Pictures that no style rule sizes are drawn at the page's resolution from CSS pixels.
constexpr double kPictureScale = 227.0 / 72.0;

int intAttribute(const QXmlStreamAttributes &attributes, const QString &name, int fallback)
{
    if (!attributes.hasAttribute(name))
        return fallback;
    bool ok = false;
    const int value = attributes.value(name).toString().toInt(&ok, 10);
    return ok ? value : fallback;
}

void setAttribute(QXmlStreamAttributes &attributes, const QString &qualifiedName,
                  const QString &value)
{
    for (QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName() == qualifiedName) {
            attribute = QXmlStreamAttribute(qualifiedName, value);
            return;
        }
    }
    attributes.append(qualifiedName, value);
}

double marginOrZero(double margin)
{
    return margin == epubcss::Unset ? 0.0 : double(int(margin));
}

} // namespace

QByteArray pictureMediaType(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "jpeg" || format == "jpg")
        return "image/jpeg";
    if (format == "svg")
        return "image/svg+xml";
    return format.isEmpty() ? QByteArray("application/octet-stream") : "image/" + format;
}

bool EPubFragmentDocument::rewriteImage(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(QLatin1String("src")))
        return false;
    const QSize available = availableSize();
    const QUrl source = baseUrl().resolved(QUrl(attributes.value(QLatin1String("src")).toString()));
    double w = intAttribute(attributes, QStringLiteral("width"), -1);
    double h = intAttribute(attributes, QStringLiteral("height"), -1);
    if (w < 0 || h < 0) {
        const QByteArray bytes = loadResource(QTextDocument::ImageResource, source).toByteArray();
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QSize picture = QImageReader(&buffer).size();
        if (w < 0 && h < 0) {
            w = picture.width();
            h = picture.height();
        } else if (w < 0) {
            w = picture.height() == 0 ? 0 : double(picture.width()) * h / picture.height();
        } else {
            h = picture.width() == 0 ? 0 : double(picture.height()) * w / picture.width();
        }
    }
    const double aspect = w / h;
    const epubcss::ElementStyle style
        = m_context ? m_context->elementStyle(m_elementStack) : epubcss::ElementStyle();
    const double x = style.scale.x();
    const double y = style.scale.y();
    if (x > 0 && y > 0) {
        w = available.width() * x;
        h = available.height() * y;
    } else if (x > 0) {
        w = available.width() * x;
        h = w / aspect;
    } else if (y > 0) {
        h = available.height() * y;
        w = aspect * h;
    } else {
        w *= kPictureScale;
        h *= kPictureScale;
    }
    const double roomWidth = available.width() - marginOrZero(style.margins.right())
        - marginOrZero(style.margins.left());
    const double roomHeight = available.height();
    if (w > roomWidth) {
        h = roomWidth / aspect;
        w = roomWidth;
    }
    if (h > roomHeight) {
        w = roomHeight * aspect;
        h = roomHeight;
    }
    setAttribute(attributes, QStringLiteral("width"), QString::number(w, 'g', 6));
    setAttribute(attributes, QStringLiteral("height"), QString::number(h, 'g', 6));
    writer.writeStartElement(reader.namespaceUri().toString(), QStringLiteral("img"));
    writer.writeAttributes(attributes);
    return true;
}

bool EPubFragmentDocument::replaceInlineSvg(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    if (!buffer.open(QIODevice::ReadWrite)) {
        LOG_WARNING(lcEpubFragment, "Failed to open SVG device: {}", buffer.errorString());
        return false;
    }
    QXmlStreamWriter svgWriter(&buffer);
    (void)copySvgImage(reader, svgWriter);
    ++m_svgCounter;
    const QString key = QString::number(m_svgCounter);
    if (svg.size() > MaxSvgBytes) {
        LOG_WARNING(lcEpubFragment, "Inline SVG {} too large: {} bytes", key, svg.size());
        svg.clear();
    }
    m_svgCache.insert(key, svg);
    writer.writeStartElement(reader.namespaceUri().toString(), QStringLiteral("img"));
    writer.writeAttribute(QStringLiteral("src"), QStringLiteral("svgcache:") + key);
    writer.writeEndElement();
    return true;
}

bool EPubFragmentDocument::copySvgImage(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    const QString name = reader.name().toString();
    int depth = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.isStartElement()) {
            ++depth;
            if (reader.name() == QLatin1String("image")) {
                if (!convertSvgImage(reader, writer))
                    writer.writeCurrentToken(reader);
            } else {
                writer.writeCurrentToken(reader);
            }
        } else {
            if (reader.isEndElement())
                --depth;
            writer.writeCurrentToken(reader);
        }
        if (depth == 0)
            return reader.name() == name;
        reader.readNext();
    }
    if (!reader.atEnd() && reader.hasError()) {
        LOG_WARNING(lcEpubFragment, "copySvgImage failed: {}", reader.errorString());
        return false;
    }
    return true;
}

bool EPubFragmentDocument::convertSvgImage(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    QXmlStreamAttributes attributes = reader.attributes();
    QString href;
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName() == QLatin1String("xlink:href"))
            href = attribute.value().toString();
    }
    LOG_DEBUG(lcEpubFragment, "convertSvgImageToInlineImageAndWriteToStream {}", href);
    if (href.isEmpty())
        return false;
    const QByteArray bytes
        = loadResource(QTextDocument::ImageResource, baseUrl().resolved(QUrl(href))).toByteArray();
    // The picture's own media type: an SVG renderer that trusts it decodes a PNG as a PNG.
    setAttribute(attributes, QStringLiteral("xlink:href"),
                 QStringLiteral("data:%1;base64,").arg(QString::fromLatin1(pictureMediaType(bytes)))
                     + QString::fromLatin1(bytes.toBase64()));
    writer.writeStartElement(reader.namespaceUri().toString(), QStringLiteral("image"));
    writer.writeAttributes(attributes);
    return true;
}

QImage EPubFragmentDocument::renderSvg(const QString &key)
{
    const auto cached = m_svgImageCache.constFind(key);
    if (cached != m_svgImageCache.constEnd())
        return *cached;
    const auto source = m_svgCache.constFind(key);
    if (source == m_svgCache.constEnd()) {
        LOG_WARNING(lcEpubFragment, "Couldn't find SVG {}", key);
        return {};
    }
    QSize size = availableSize();
    QSvgRenderer renderer(*source);
    const QSizeF viewBox = renderer.viewBoxF().size();
    if (viewBox.isValid() && !viewBox.isEmpty())
        size = viewBox.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize();
    // A page far larger than the tablet's would make a raster of any size: it is drawn at the
    // largest size the bound allows and the layout scales it.
    if (qint64(size.width()) * size.height() > MaxSvgPixels) {
        const double shrink
            = std::sqrt(double(MaxSvgPixels) / (double(size.width()) * size.height()));
        size = QSize(int(size.width() * shrink), int(size.height() * shrink));
    }
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB16);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    m_svgImageCache.insert(key, image);
    return image;
}
