// Pictures of a fragment fitted to the page, and inline SVG cut out of the markup, kept under
// a key and rasterised (bounded) when the layout first asks for it.

#include "epubfragmentdocument.h"

#include "epub-log.h"
#include "epubsvg.h"
#include "epubsvgpicture.h"

#include "shared/log.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

// Pictures that no style rule sizes are drawn at the page's resolution from CSS pixels.
constexpr double kPictureScale = 227.0 / 72.0;
// A picture that cannot be decoded (a format this machine has no reader for, damaged or
// missing bytes) is laid out as a frame of its given size, or of this one in CSS pixels,
// holding its alt text: the reader sees that a picture stands there and what it showed.
constexpr double kStandInWidth = 300;
constexpr double kStandInHeight = 150;

// A missing attribute and one that is not a plain base-ten integer, such as "50%" or "12.5", both
// give the fallback, so rewriteImage treats either as a side left open.
int intAttribute(const QXmlStreamAttributes &attributes, const QString &name, int fallback)
{
    if (!attributes.hasAttribute(name))
        return fallback;
    bool ok = false;
    const int value = attributes.value(name).toString().toInt(&ok, 10);
    return ok ? value : fallback;
}

// Replaces the value in place where the name exists, since a second attribute of the same name
// would make the element ill-formed XML.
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

// The Unset marker must not enter the width arithmetic as a number. A set margin is cut to whole
// pixels, so 12.9 counts as 12.
double marginOrZero(double margin)
{
    return margin == epubcss::Unset ? 0.0 : double(int(margin));
}

} // namespace

// The type is judged from the bytes, not from a file name. Empty or unrecognised data becomes
// application/octet-stream; a format without a case of its own is appended to "image/", as png
// becomes image/png.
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

// Writes only the start of the img element. After a true result the end tag is still owed:
// rewriteEndElement copies it from the input, while flattenElement writes it itself. Without a src
// nothing is written and false leaves the element to the caller. The style is looked up through
// m_elementStack, so rewriteStartElement pushes the element before calling.
bool EPubFragmentDocument::rewriteImage(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    QXmlStreamAttributes attributes = reader.attributes();
    if (!attributes.hasAttribute(QLatin1String("src")))
        return false;
    const QSize available = availableSize();
    const QUrl source = baseUrl().resolved(QUrl(attributes.value(QLatin1String("src")).toString()));
    // A negative value marks a side that the markup leaves open; it is filled in below from the
    // other side or from the picture itself.
    double w = intAttribute(attributes, QStringLiteral("width"), -1);
    double h = intAttribute(attributes, QStringLiteral("height"), -1);
    // Decoded once here, where a picture that cannot be read is still known before it is
    // laid out; the layout draws the decoded picture from the document's resources, where
    // it would otherwise keep what it decoded itself.
    const QByteArray bytes = loadResource(QTextDocument::ImageResource, source).toByteArray();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader pictureReader(&buffer);
    // A drawing is rasterised at the size it is laid out at, not at its own: a view box of
    // thousands of units would ask for a raster larger than a picture may be.
    const QByteArray format = pictureReader.format();
    const bool drawing = format == "svg" || format == "svgz";
    const QSize drawingSize = drawing ? pictureReader.size() : QSize();
    QImage picture = drawing ? QImage() : pictureReader.read();
    // A drawing is judged by its size alone, because its pixels are read only after the layout
    // size is known. Other pictures are already decoded here, so a null image means failure.
    if (drawing ? !drawingSize.isValid() : picture.isNull()) {
        LOG_WARNING(lcEpubFragment, "Picture {} cannot be read, a frame stands in for it",
                    source.toString(QUrl::RemoveQuery));
        // Keys count up from 1 and stay unique only as long as no entry is taken out of
        // m_standIns.
        const QString key = QString::number(m_standIns.size() + 1);
        m_standIns.insert(key, attributes.value(QLatin1String("alt")).toString());
        // The handler's drawObject recognises this scheme and passes the rest of the name, the
        // key, to drawStandIn.
        setAttribute(attributes, QStringLiteral("src"), QStringLiteral("standin:") + key);
        // Each open side gets its own default, without regard to the other: a width of 600 with no
        // height gives a frame of 600 by 150.
        if (w < 0)
            w = kStandInWidth;
        if (h < 0)
            h = kStandInHeight;
    } else if (w < 0 || h < 0) {
        const QSize size = drawing ? drawingSize : picture.size();
        // With one side given, the other follows the picture's proportions: a 600 by 400 picture
        // with width 300 gets height 400 * 300 / 600 = 200. The zero checks avoid dividing by an
        // empty side.
        if (w < 0 && h < 0) {
            w = size.width();
            h = size.height();
        } else if (w < 0) {
            w = size.height() == 0 ? 0 : double(size.width()) * h / size.height();
        } else {
            h = size.width() == 0 ? 0 : double(size.height()) * w / size.width();
        }
    }
    // Taken before any scaling, so that each later step that sets one side can derive the other
    // from it.
    const double aspect = w / h;
    const epubcss::ElementStyle style
        = m_context ? m_context->elementStyle(m_elementStack) : epubcss::ElementStyle();
    const double x = style.scale.x();
    const double y = style.scale.y();
    // A style scale is a share of the page and overrides the markup's size. Two scales set both
    // sides independently, so the proportions may change; one scale lets the other side follow the
    // aspect. With neither, 300 CSS pixels become 300 * 227 / 72, about 946 page pixels.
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
    // Only the side margins reduce the room; the height may use the whole page. A page 1400 wide
    // with margins of 40 and 60 leaves 1300.
    const double roomWidth = available.width() - marginOrZero(style.margins.right())
        - marginOrZero(style.margins.left());
    const double roomHeight = available.height();
    // In a room of 1300 by 400, a picture of 2600 by 1000 first becomes 1300 by 500, then 1040 by
    // 400. Once the width cap has applied, the height cap can only narrow the picture further, so
    // the order does not undo the first fit.
    if (w > roomWidth) {
        h = roomWidth / aspect;
        w = roomWidth;
    }
    if (h > roomHeight) {
        w = roomHeight * aspect;
        h = roomHeight;
    }
    if (drawing && drawingSize.isValid()) {
        // The scaled size has to be set before read, which is when the drawing is rasterised. The
        // minimum of one pixel keeps a very thin drawing from rounding to an empty size.
        pictureReader.setScaledSize(QSizeF(w, h).toSize().expandedTo(QSize(1, 1)));
        picture = pictureReader.read();
    }
    if (!picture.isNull())
        addResource(QTextDocument::ImageResource, source, picture);
    setAttribute(attributes, QStringLiteral("width"), QString::number(w, 'g', 6));
    setAttribute(attributes, QStringLiteral("height"), QString::number(h, 'g', 6));
    writer.writeStartElement(reader.namespaceUri().toString(), QStringLiteral("img"));
    writer.writeAttributes(attributes);
    return true;
}

// Takes the whole svg element from the reader, up to and including its end tag, and writes a
// complete img in its place. No end tag is therefore left for rewriteEndElement, and
// rewriteStartElement has to pop its stack entry itself. False comes back only before anything has
// been read, so the caller can still copy the token.
bool EPubFragmentDocument::replaceInlineSvg(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    if (!buffer.open(QIODevice::ReadWrite)) {
        LOG_WARNING(lcEpubFragment, "Failed to open SVG device: {}", buffer.errorString());
        return false;
    }
    QXmlStreamWriter svgWriter(&buffer);
    bool withinBounds = true;
    (void)copySvgImage(reader, svgWriter, withinBounds);
    ++m_svgCounter;
    const QString key = QString::number(m_svgCounter);
    if (!withinBounds) {
        LOG_WARNING(lcEpubFragment,
                    "Inline SVG {} left out: more than {} elements or deeper than {}", key,
                    MaxSvgElements, MaxSvgDepth);
        // What was copied before a bound was passed is an incomplete document, so none of it is
        // kept. The key and the img remain, and the entries below are still made for them.
        svg.clear();
    } else if (svg.size() > MaxSvgBytes) {
        LOG_WARNING(lcEpubFragment, "Inline SVG {} too large: {} bytes", key, svg.size());
        svg.clear();
    }
    epub::PlacedSvg placed;
    if (!svg.isEmpty())
        placed = epub::placeSvgText(svg, fontFamilies());
    m_svgCache.insert(key, placed.svg);
    auto renderer = std::make_shared<QSvgRenderer>(placed.svg);
    // Sized here, the drawing is laid out without a raster of it: it is drawn as it is, its
    // text as text, where the layout places it.
    const QSize size = svgSize(*renderer);
    // Moving empties the local pointer, so svgSize has to run before this line. The kept renderer
    // serves both drawSvg and findInSvg, which spares parsing the drawing again at each paint or
    // search.
    m_svgRenderers.insert(key, std::move(renderer));
    // Only drawings with text get an entry, so a missing key in m_svgTexts means that there is
    // nothing to search or to lay over the print.
    if (!placed.runs.empty())
        m_svgTexts.insert(key, std::move(placed.runs));
    writer.writeStartElement(reader.namespaceUri().toString(), QStringLiteral("img"));
    writer.writeAttribute(QStringLiteral("src"), QStringLiteral("svgcache:") + key);
    writer.writeAttribute(QStringLiteral("width"), QString::number(size.width()));
    writer.writeAttribute(QStringLiteral("height"), QString::number(size.height()));
    writer.writeEndElement();
    return true;
}

// An unknown key gives false, and drawObject then falls back to the ordinary picture handler.
bool EPubFragmentDocument::drawStandIn(QPainter *painter, const QRectF &rect, const QString &key)
{
    const auto found = m_standIns.constFind(key);
    if (found == m_standIns.constEnd())
        return false;
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    // The line is a hundredth of the shorter side, but at least 2: a frame of 300 by 150 gets 2
    // rather than 1.5, one of 900 by 600 gets 6.
    const double line = std::max(2.0, std::min(rect.width(), rect.height()) / 100);
    painter->setPen(QPen(QColor(96, 96, 96), line));
    painter->setBrush(Qt::NoBrush);
    // A pen draws half its width to each side of the path, so the frame moves in by half a line;
    // otherwise the clip would cut off its outer half.
    const QRectF frame = rect.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter->drawRect(frame);
    if (found->trimmed().isEmpty()) {
        // Without words to show, the frame is crossed, as a missing picture is marked.
        painter->drawLine(frame.topLeft(), frame.bottomRight());
        painter->drawLine(frame.topRight(), frame.bottomLeft());
    } else {
        painter->setPen(Qt::black);
        painter->setFont(defaultFont());
        const double inset = 4 * line;
        painter->drawText(frame.adjusted(inset, inset, -inset, -inset),
                          Qt::AlignCenter | Qt::TextWordWrap, *found);
    }
    painter->restore();
    return true;
}

// Maps each alias to its family for placeSvgText. Fonts lacking either name are skipped, and where
// an alias occurs twice the later entry wins.
QHash<QString, QString> EPubFragmentDocument::fontFamilies() const
{
    QHash<QString, QString> families;
    if (!m_context)
        return families;
    for (const EPubContext::FontEntry &font : m_context->fonts()) {
        if (!font.alias.isEmpty() && !font.family.isEmpty())
            families.insert(font.alias, font.family);
    }
    return families;
}

// Fits the view box to the page with its proportions kept, enlarging small drawings too: 200 by
// 100 on a page of 1000 by 1400 becomes 1000 by 500. Without a usable view box the drawing gets
// the whole page.
QSize EPubFragmentDocument::svgSize(QSvgRenderer &renderer) const
{
    const QSize available = availableSize();
    const QSizeF viewBox = renderer.viewBoxF().size();
    if (viewBox.isValid() && !viewBox.isEmpty())
        return viewBox.scaled(QSizeF(available), Qt::KeepAspectRatio).toSize();
    return available;
}

bool EPubFragmentDocument::drawSvg(QPainter *painter, const QRectF &rect, const QString &key)
{
    const auto found = m_svgRenderers.constFind(key);
    if (found == m_svgRenderers.constEnd())
        return false;
    QSvgRenderer &renderer = **found;
    // True means handled, not drawn: a drawing that cannot be rendered leaves its place blank, and
    // the handler does not go on to the ordinary picture path.
    if (!renderer.isValid())
        return true;
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    renderer.render(painter, rect);
    painter->restore();
    // Qt's renderer draws text as shapes into a PDF: the print's text layer holds the
    // drawing's words, unseen, over them, where readers and search look for them.
    const auto texts = m_svgTexts.constFind(key);
    if (texts == m_svgTexts.constEnd() || !painter->paintEngine()
        || painter->paintEngine()->type() != QPaintEngine::Pdf)
        return true;
    painter->save();
    painter->setPen(QColor(0, 0, 0, 0));
    // Saved before the loop because every run replaces the world transform. Building on the
    // current one instead would pile each run's placement onto the one before.
    const QTransform page = painter->worldTransform();
    for (const epub::SvgTextRun &run : *texts) {
        if (run.text.isEmpty() || run.size <= 0)
            continue;
        const QFont font = layerFont(run);
        painter->setFont(font);
        painter->setWorldTransform(layerTransform(renderer, run, rect) * page);
        // The anchor is the share of the text's width lying before its point: with an advance of
        // 240, an anchor of 0 starts at 0 and one of 0.5 starts at -120. The baseline is y = 0.
        painter->drawText(QPointF(-layerAdvance(run, font, run.text.size()) * run.anchor, 0),
                          run.text);
    }
    painter->restore();
    return true;
}

// Returns the hits in the coordinates of rect. Font, start and transform are computed as in
// drawSvg's text layer, and the two must stay alike for marks to match the printed words. Each run
// is searched alone, so a phrase split over two runs is not found.
QList<QRectF> EPubFragmentDocument::findInSvg(const QString &key, const QRectF &rect,
                                              const QString &text) const
{
    QList<QRectF> hits;
    const auto renderer = m_svgRenderers.constFind(key);
    const auto texts = m_svgTexts.constFind(key);
    // An empty search text has to stop here: it would match at once, and the loop below, advancing
    // by its length, would never end.
    if (text.isEmpty() || renderer == m_svgRenderers.constEnd() || texts == m_svgTexts.constEnd())
        return hits;
    for (const epub::SvgTextRun &run : *texts) {
        if (run.size <= 0)
            continue;
        const QFont font = layerFont(run);
        const QFontMetricsF metrics(font);
        const double start = -layerAdvance(run, font, run.text.size()) * run.anchor;
        const QTransform transform = layerTransform(**renderer, run, rect);
        // The search resumes after the whole match, so hits do not overlap: "aa" in "aaaa" is
        // found at 0 and 2.
        for (qsizetype at = run.text.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
             at = run.text.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
            // Both edges are measured as the advance of the text before them, from the start of
            // the run, so the shaping of the preceding letters is taken into account.
            const double left = start + layerAdvance(run, font, at);
            const double right = start + layerAdvance(run, font, at + text.size());
            hits.append(transform.mapRect(QRectF(left, -metrics.ascent(), right - left,
                                                 metrics.ascent() + metrics.descent())));
        }
    }
    return hits;
}

QFont EPubFragmentDocument::layerFont(const epub::SvgTextRun &run)
{
    // Drawn at a size of 100 and scaled: a font's size is whole pixels, a drawing's is not.
    QFont font = run.font;
    font.setPixelSize(int(LayerFontSize));
    return font;
}

// The result is in units of the layer font's fixed size, not the drawing's; layerTransform brings
// it down to the run's real size.
double EPubFragmentDocument::layerAdvance(const epub::SvgTextRun &run, const QFont &font,
                                          qsizetype length)
{
    return QFontMetricsF(font).horizontalAdvance(run.text.left(length));
}

QTransform EPubFragmentDocument::layerTransform(const QSvgRenderer &renderer,
                                                const epub::SvgTextRun &run, const QRectF &rect)
{
    const QRectF viewBox = renderer.viewBoxF();
    // An empty view box would mean a division by zero below; the zero scale collapses the text to
    // a point instead.
    if (viewBox.isEmpty())
        return QTransform::fromScale(0, 0);
    const QTransform toRect = QTransform::fromTranslate(-viewBox.left(), -viewBox.top())
        * QTransform::fromScale(rect.width() / viewBox.width(), rect.height() / viewBox.height())
        * QTransform::fromTranslate(rect.left(), rect.top());
    const double scale = run.size / LayerFontSize;
    // Qt applies the leftmost transform first: font scale, the run's position, the element's own
    // transform, then view box to rect. A run of size 12 is scaled by 0.12. With a view box of 200
    // by 100 at the origin, a rect of 1000 by 500 at (50, 80) and no element transform, the point
    // (10, 20) lands at (100, 180).
    return QTransform::fromScale(scale, scale) * QTransform::fromTranslate(run.at.x(), run.at.y())
        * renderer.transformForElement(run.id) * toRect;
}

// Expects the reader on the start tag of the drawing and copies tokens until the matching end tag.
// Depth is counted rather than names compared, so an svg nested inside does not end the copy
// early.
bool EPubFragmentDocument::copySvgImage(QXmlStreamReader &reader, QXmlStreamWriter &writer,
                                        bool &withinBounds)
{
    const QString name = reader.name().toString();
    int depth = 0;
    qint64 elements = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.isStartElement()) {
            ++depth;
            // Past the bounds the drawing is read to its end and no more of it is kept.
            if (++elements > MaxSvgElements || depth > MaxSvgDepth)
                withinBounds = false;
            if (!withinBounds) {
            } else if (reader.name() == QLatin1String("image")) {
                // A converted image is left open, like one copied as a token; its end tag arrives
                // later and is written by the branch below.
                if (!convertSvgImage(reader, writer))
                    writer.writeCurrentToken(reader);
            } else {
                writer.writeCurrentToken(reader);
            }
        } else {
            if (reader.isEndElement())
                --depth;
            if (withinBounds)
                writer.writeCurrentToken(reader);
        }
        // Stops before reading on, which leaves the reader on the closing tag. The loop in
        // rewriteMarkup then reads the next token and misses nothing after the drawing.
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

// Puts the picture's bytes into the element as a data URI, since the renderer is given only the
// drawing's markup and not the book's base address. An element without an xlink:href value returns
// false and is copied unchanged.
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
    QSvgRenderer renderer(*source);
    QSize size = svgSize(renderer);
    // A page far larger than the tablet's would make a raster of any size: it is drawn at the
    // largest size the bound allows and the layout scales it.
    if (qint64(size.width()) * size.height() > MaxSvgPixels) {
        // The root is taken because the factor applies to both sides: an area four times the bound
        // gives 0.5, turning 4000 by 2000 into 2000 by 1000.
        const double shrink
            = std::sqrt(double(MaxSvgPixels) / (double(size.width()) * size.height()));
        size = QSize(int(size.width() * shrink), int(size.height() * shrink));
    }
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB16);
    // A failed allocation is returned without being cached, so a later request tries again.
    if (image.isNull())
        return image;
    // A new QImage holds undefined pixels, and this format has no transparency, so the parts that
    // the drawing leaves open need a background.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    // Ended before the image goes into the cache, because copying a QImage that is still being
    // painted on makes a full copy of its pixels.
    painter.end();
    m_svgImageCache.insert(key, image);
    return image;
}

// The document is also the QObject parent, so the handler is deleted with it. The handler for
// ordinary pictures is only borrowed and may be null.
EPubSvgPictureHandler::EPubSvgPictureHandler(EPubFragmentDocument *document,
                                             QTextObjectInterface *pictures)
    : QObject(document), m_document(document), m_pictures(pictures)
{ }

QSizeF EPubSvgPictureHandler::intrinsicSize(QTextDocument *document, int position,
                                            const QTextFormat &format)
{
    return m_pictures ? m_pictures->intrinsicSize(document, position, format) : QSizeF();
}

void EPubSvgPictureHandler::drawObject(QPainter *painter, const QRectF &rect,
                                       QTextDocument *document, int position,
                                       const QTextFormat &format)
{
    // The scheme of the image's name, written during the markup pass, chooses the drawing method.
    // Names of other schemes, and keys that the document does not know, go on to the ordinary
    // handler if there is one.
    const QUrl name(format.toImageFormat().name());
    if (name.scheme() == QLatin1String("svgcache")
        && m_document->drawSvg(painter, rect, name.path(QUrl::FullyDecoded)))
        return;
    if (name.scheme() == QLatin1String("standin")
        && m_document->drawStandIn(painter, rect, name.path(QUrl::FullyDecoded)))
        return;
    if (m_pictures)
        m_pictures->drawObject(painter, rect, document, position, format);
}
