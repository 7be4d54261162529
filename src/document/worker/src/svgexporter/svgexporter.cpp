/*
 * Builds each page as SVG text in memory and writes it in one go. exportPage() hands the scene to
 * vectorizePage(), and the path and image overrides collect the drawing in bodyElements. The
 * header and background are made after the drawing but joined in front of it. clearPage() then
 * empties the shared buffers, so that nothing of one page reaches the next.
 */
#include "svgexporter/svgexporter.h"

#include "worker-log.h"

#include "worker/page/page.h"

#include "entry/exportformats.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QBuffer>
#include <QImageWriter>

namespace {

// The leading space lets attributes be chained straight after a tag name. The value is not
// escaped, so callers pass only text without quotes, ampersands or angle brackets: numbers,
// colours, fixed words, base64.
QString svgAttribute(const char *name, const QString &value)
{
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value);
}

QString svgLineCap(int cap)
{
    switch (cap) {
    case Qt::FlatCap:
        return QStringLiteral("butt");
    case Qt::SquareCap:
        return QStringLiteral("square");
    default:
        return QStringLiteral("round");
    }
}

QString svgLineJoin(int join)
{
    switch (join) {
    case Qt::BevelJoin:
        return QStringLiteral("bevel");
    case Qt::MiterJoin:
        return QStringLiteral("miter");
    default:
        return QStringLiteral("round");
    }
}

// Gives #rrggbb without the alpha, which beginPath() writes as a separate opacity:
// half-transparent red is still #ff0000 here.
QString svgColor(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

} // namespace

// QString::number ignores the user's locale, so the decimal sign is the point that SVG requires,
// never a comma. 1234.5678 becomes 1234.57.
QString SvgExporter::number(double value)
{
    return QString::number(value, 'g', 6);
}

// Nothing is opened or checked here: each page writes its own file, so an unusable folder shows up
// as failed page writes.
bool SvgExporter::beginExport()
{
    LOG_DEBUG(lcExportSvg, "begin export: {}", documentName);
    return true;
}

void SvgExporter::exportPage(Page *page, int index)
{
    const QString path = pageFileName(exportFormat(format)->extension, index);
    LOG_DEBUG(lcExportSvg, "export page {}, {}", index, path);
    // Page::scene ends the process for either; one bad page must not end the export.
    if (!page || !page->isLockedByCurrentThread() || !page->hasScene()) {
        LOG_WARNING(lcExportSvg, "page {} has no scene this thread may read, not exported", index);
        return;
    }
    const Scene &scene = page->scene();
    vectorizePage(&scene);

    // The page rectangle, not the extent of the drawing, sets both the size and the view box. As
    // the two share width and height, one scene unit is one SVG unit.
    const QRectF bounds = QRectF(DocumentExporter::pageRect);
    LOG_DEBUG(lcExportSvg, "Rendered to content bounds: {} {} {}x{}", bounds.x(), bounds.y(),
              bounds.width(), bounds.height());
    // The xlink prefix must be declared because the images use xlink:href; an XML parser rejects
    // an undeclared prefix. The document's name is free text, so it is escaped: a bare ampersand
    // in it would make the file unreadable.
    headerText = QStringLiteral("<svg") + svgAttribute("width", number(bounds.width()))
        + svgAttribute("height", number(bounds.height()))
        + svgAttribute("viewBox",
                       QStringList {number(bounds.left()), number(bounds.top()),
                                    number(bounds.width()), number(bounds.height())}
                           .join(QLatin1Char(' ')))
        + svgAttribute("xmlns", QStringLiteral("http://www.w3.org/2000/svg"))
        + svgAttribute("xmlns:xlink", QStringLiteral("http://www.w3.org/1999/xlink"))
        + QStringLiteral("><title>") + documentName.toHtmlEscaped() + QStringLiteral("</title>\n");
    if (scene.backgroundVisible())
        addBackground(bounds);

    // SVG paints elements in the order they stand, so the background has to come before the body
    // or it would cover the handwriting.
    QString text = headerText;
    for (const QString &element : std::as_const(backgroundElements))
        text += element;
    for (const QString &element : std::as_const(bodyElements))
        text += element;
    text += QStringLiteral("\n</svg>");
    // text already holds the whole page, so the buffers can go before the write, whether or not it
    // succeeds.
    clearPage();
    // The file system logs why a write failed.
    if (FileSystem::instance().writeFile(path, text.toUtf8()))
        exportedPaths.append(path);
}

void SvgExporter::addBackground(const QRectF &bounds)
{
    QImage image = backgroundImage;
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    // The picture is encoded in memory and embedded as base64, so the SVG needs no image file
    // beside it.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    backgroundElements.append(QStringLiteral("<image") + svgAttribute("x", number(bounds.left()))
                              + svgAttribute("y", number(bounds.top()))
                              + svgAttribute("width", number(bounds.width()))
                              + svgAttribute("height", number(bounds.height()))
                              + svgAttribute("xlink:href",
                                             QStringLiteral("data:image/png;base64,")
                                                 + QString::fromLatin1(png.toBase64()))
                              + QStringLiteral("/>"));
    backgroundElements.append(QStringLiteral("\n"));
}

void SvgExporter::clearPage()
{
    currentPathText.clear();
    bodyElements.clear();
    backgroundElements.clear();
    headerText.clear();
}

void SvgExporter::endExport()
{
    LOG_DEBUG(lcExportSvg, "end export: {}", documentName);
}

void SvgExporter::cancelExport()
{
    LOG_DEBUG(lcExportSvg, "cancel export: {}", documentName);
}

// Leaves the d attribute open for moveTo(), lineTo() and cubicTo() to append to; endPath() must
// follow to close it and store the path. Starting another path before that drops the unfinished
// one.
void SvgExporter::beginPath(const scene::vectorizer::PathStyle &style)
{
    currentPathText = QStringLiteral("<g><path");
    // Darken keeps the darker value of path and backdrop in each colour channel, so dark ink
    // beneath a light stroke stays visible.
    if (style.darken)
        currentPathText += svgAttribute("style", QStringLiteral("mix-blend-mode: darken"));
    // A stroked path needs fill "none", since SVG otherwise fills the area it encloses with black.
    if (style.stroke) {
        currentPathText += svgAttribute("fill", QStringLiteral("none"));
        currentPathText += svgAttribute("stroke", svgColor(style.color));
        currentPathText += svgAttribute("stroke-width", number(style.width));
        currentPathText += svgAttribute("stroke-linecap", svgLineCap(style.capStyle));
        currentPathText += svgAttribute("stroke-linejoin", svgLineJoin(style.joinStyle));
    } else {
        currentPathText += svgAttribute("fill", svgColor(style.color));
        // With even-odd, an outline inside another cuts a hole whichever way the two run; SVG's
        // default rule would fill it if both ran the same way.
        if (style.evenOdd)
            currentPathText += svgAttribute("fill-rule", QStringLiteral("evenodd"));
    }
    // An alpha of 128 gives 0.501961. Opaque paths get no attribute, as 1 is SVG's default.
    if (style.color.alpha() < 255)
        currentPathText += svgAttribute("opacity", number(style.color.alphaF()));
    currentPathText += QStringLiteral(" d=\"");
}

// Paths and images share bodyElements, so they keep the order in which they were drawn, and with
// it what covers what.
void SvgExporter::endPath()
{
    currentPathText += QStringLiteral("\"/></g>");
    bodyElements.append(currentPathText);
    currentPathText.clear();
}

// The trailing space separates this command from the next: moveTo(1, 2) and lineTo(3.5, 4) give
// "M1 2 L3.5 4 ".
void SvgExporter::moveTo(float x, float y)
{
    currentPathText
        += QStringLiteral("M") + number(x) + QLatin1Char(' ') + number(y) + QLatin1Char(' ');
}

void SvgExporter::lineTo(float x, float y)
{
    currentPathText
        += QStringLiteral("L") + number(x) + QLatin1Char(' ') + number(y) + QLatin1Char(' ');
}

// SVG expects both control points first and the end point last, which is the order of the
// parameters.
void SvgExporter::cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    currentPathText += QStringLiteral("C");
    for (const float value : {c1x, c1y, c2x, c2y, x, y})
        currentPathText += number(value) + QLatin1Char(' ');
}

void SvgExporter::addImage(const QImage &image, const QRectF &rect, const QTransform &transform)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setCompression(9);
    // An image that cannot be encoded is left out, and the rest of the page is still exported.
    if (!writer.write(image)) {
        LOG_WARNING(lcExportSvg, "Failed to write image for SVG export: {}", writer.errorString());
        return;
    }
    // SVG's matrix takes its six values in this same order, so they carry over unchanged: a plain
    // shift by 10 and 20 becomes matrix(1,0,0,1,10,20).
    const QString matrix = QStringLiteral("matrix(")
        + QStringList {number(transform.m11()), number(transform.m12()), number(transform.m21()),
                       number(transform.m22()), number(transform.dx()),  number(transform.dy())}
              .join(QLatin1Char(','))
        + QLatin1Char(')');
    // The rectangle is in coordinates before the transform. Without preserveAspectRatio "none" a
    // viewer would keep the picture's own proportions and leave part of a differently shaped
    // rectangle empty.
    bodyElements.append(QStringLiteral("<image") + svgAttribute("width", number(rect.width()))
                        + svgAttribute("height", number(rect.height()))
                        + svgAttribute("x", number(rect.x())) + svgAttribute("y", number(rect.y()))
                        + svgAttribute("preserveAspectRatio", QStringLiteral("none"))
                        + svgAttribute("transform", matrix)
                        + svgAttribute("xlink:href",
                                       QStringLiteral("data:image/png;base64,")
                                           + QString::fromLatin1(png.toBase64()))
                        + QStringLiteral("/>"));
    bodyElements.append(QStringLiteral("\n"));
}
