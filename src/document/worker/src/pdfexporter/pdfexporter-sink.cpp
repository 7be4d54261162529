// The vectorizer's sink of the PDF exporter: each path becomes content-stream operators in
// the page's user space, in the page's drawing or, for annotated paths, in a stamp of its own.

#include "pdfexporter/pdfexporter.h"

#include "worker-log.h"

#include "shared/log.h"

#include <charconv>
#include <cmath>

namespace {

using scene::vectorizer::PathStyle;

// Thousandths of a point are below what any device shows; fixed notation, as PDF has no
// exponents, without trailing zeros.
void appendPdfNumber(QByteArray &out, double value, int decimals = 3)
{
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    char *end = result.ptr;
    // Trimming only makes sense after a decimal point; a whole number such as 100 would lose its
    // own zeros. With three decimals 12.500 becomes 12.5 and 3.000 becomes 3.
    if (decimals > 0) {
        while (end > buffer && end[-1] == '0')
            --end;
        if (end > buffer && end[-1] == '.')
            --end;
    }
    // A tiny negative value such as -0.0001 is rounded to -0.000 and trimmed to -0, which is
    // written as a plain 0.
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        out.append('0');
    else
        out.append(buffer, end - buffer);
}

// Channels go from 0..255 to PDF's 0..1, so 128 is written as 0.502. Alpha is left out, as PDF
// takes it from a graphics state, which beginPath selects.
void appendColor(QByteArray &out, const QColor &color, const char *op)
{
    appendPdfNumber(out, color.red() / 255.0, 4);
    out.append(' ');
    appendPdfNumber(out, color.green() / 255.0, 4);
    out.append(' ');
    appendPdfNumber(out, color.blue() / 255.0, 4);
    out.append(' ');
    out.append(op);
    out.append('\n');
}

// Qt's enum values differ from PDF's numbers, 0 butt, 1 round and 2 square, so they cannot be
// written as they are. Any other value becomes round.
int pdfLineCap(int cap)
{
    switch (cap) {
    case Qt::FlatCap:
        return 0;
    case Qt::SquareCap:
        return 2;
    default:
        return 1;
    }
}

// PDF counts 0 miter, 1 round and 2 bevel; any other value becomes round.
int pdfLineJoin(int join)
{
    switch (join) {
    case Qt::BevelJoin:
        return 2;
    case Qt::MiterJoin:
        return 0;
    default:
        return 1;
    }
}

} // namespace

// From scene to page space. Coordinates within a hundredth of a point of zero are snapped to it,
// which takes out rounding noise at the page's origin.
QPointF PdfExporter::mapPoint(float x, float y) const
{
    QPointF point = renderMatrix.map(QPointF(x, y));
    if (std::abs(point.x()) < 0.01)
        point.setX(0);
    if (std::abs(point.y()) < 0.01)
        point.setY(0);
    return point;
}

// Ends with a space, so that another point or the operator can follow directly.
void PdfExporter::appendPoint(QPointF point)
{
    appendPdfNumber(m_pathOperators, float(point.x()));
    m_pathOperators.append(' ');
    appendPdfNumber(m_pathOperators, float(point.y()));
    m_pathOperators.append(' ');
}

// Equal states share one entry. The index becomes the name in the operators (/G0, /G1), so entries
// must keep their place once added. Each stamp has its own list and counts from 0.
int PdfExporter::stateIndex(PdfInternal::Drawing &drawing, const PdfInternal::GraphicsState &state)
{
    const qsizetype found = drawing.states.indexOf(state);
    if (found >= 0)
        return static_cast<int>(found);
    drawing.states.append(state);
    return static_cast<int>(drawing.states.size() - 1);
}

// Opens a path and writes its settings. The operators gather in m_pathOperators and reach the
// drawing only in endPath, so an image added meanwhile cannot land in the middle of a path. A
// second call before endPath is refused and the first path goes on.
void PdfExporter::beginPath(const PathStyle &style)
{
    if (m_inPath) {
        LOG_WARNING(lcExportPdf, "Already in a path!!");
        return;
    }
    m_inPath = true;
    // Remembered for endPath, so that the path ends in the drawing that holds its graphics state.
    // The stamp appended here stays the last one until then.
    m_pathIsStamp = annotatePaths;
    if (m_pathIsStamp)
        m_stamps.append(PdfInternal::Drawing());
    PdfInternal::Drawing &drawing = m_pathIsStamp ? m_stamps.back() : m_drawing;

    m_pathOperators.clear();
    m_pathPaint.clear();
    const double alpha = style.color.alpha() / 255.0;
    // An opaque path that does not darken needs no graphics state; the one in force after q will
    // do.
    const bool plainState = style.color.alpha() == 255 && !style.darken;
    m_pathOperators.append("q\n");
    if (!plainState) {
        const int state
            = stateIndex(drawing, PdfInternal::GraphicsState {alpha, alpha, style.darken});
        m_pathOperators.append("/G" + QByteArray::number(state) + " gs\n");
    }
    // The root of the determinant is the matrix's length scale. At 72 points to 227 scene units it
    // is about 0.317, so a width of 4 is written as 1.269.
    if (style.stroke) {
        // The width scales with the page as the points do.
        const double scale = std::sqrt(std::abs(renderMatrix.determinant()));
        appendColor(m_pathOperators, style.color, "RG");
        appendPdfNumber(m_pathOperators, style.width * scale);
        m_pathOperators.append(" w " + QByteArray::number(pdfLineCap(style.capStyle)) + " J "
                               + QByteArray::number(pdfLineJoin(style.joinStyle)) + " j\n");
        // Painting must follow the path's points, so the operator waits here for endPath. Its Q
        // closes the q above, which keeps colour and width from reaching the next path.
        m_pathPaint = "S\nQ\n";
    } else {
        appendColor(m_pathOperators, style.color, "rg");
        m_pathPaint = style.evenOdd ? "f*\nQ\n" : "f\nQ\n";
    }
}

void PdfExporter::endPath()
{
    if (!m_inPath)
        return;
    m_pathOperators.append(m_pathPaint);
    PdfInternal::Drawing &drawing = m_pathIsStamp ? m_stamps.back() : m_drawing;
    drawing.operators.append(m_pathOperators);
    m_pathOperators.clear();
    m_inPath = false;
}

void PdfExporter::moveTo(float x, float y)
{
    if (!m_inPath)
        return;
    appendPoint(mapPoint(x, y));
    m_pathOperators.append("m\n");
}

void PdfExporter::lineTo(float x, float y)
{
    if (!m_inPath)
        return;
    appendPoint(mapPoint(x, y));
    m_pathOperators.append("l\n");
}

// PDF's c takes both control points and then the end point; the start is wherever the path stands.
void PdfExporter::cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    if (!m_inPath)
        return;
    appendPoint(mapPoint(c1x, c1y));
    appendPoint(mapPoint(c2x, c2y));
    appendPoint(mapPoint(x, y));
    m_pathOperators.append("c\n");
}

// Images go into the page's drawing even while paths become stamps. For a rectangle at (10, 20)
// sized 100 x 50, the unit square's (0, 0) maps to (10, 70) and (0, 1) to (10, 20) before the
// item's transform.
void PdfExporter::addImage(const QImage &image, const QRectF &rect, const QTransform &transform)
{
    if (image.isNull() || m_currentPage < 0) {
        LOG_WARNING(lcExportPdf, "Failed to create PDF image object");
        return;
    }
    // The unit square, the image's space, onto the rectangle (its first row at the top),
    // then through the item's transform into the page.
    const QTransform matrix = QTransform::fromScale(rect.width(), -rect.height())
        * QTransform::fromTranslate(rect.left(), rect.bottom()) * transform * renderMatrix;
    // Taken before the append, so it is the new image's own index and matches the /I name below.
    const int number = static_cast<int>(m_drawing.images.size());
    m_drawing.images.append(image);
    QByteArray &out = m_drawing.operators;
    out.append("q\n");
    for (const double value :
         {matrix.m11(), matrix.m12(), matrix.m21(), matrix.m22(), matrix.dx(), matrix.dy()}) {
        appendPdfNumber(out, value, 5);
        out.append(' ');
    }
    out.append("cm\n/I" + QByteArray::number(number) + " Do\nQ\n");
}

// Without annotations the base class deals with the highlight; otherwise its rectangles gather in
// m_highlight until endHighlight.
void PdfExporter::beginHighlight(const PathStyle &style)
{
    if (!annotatePdfs) {
        SceneVectorizer::beginHighlight(style);
        return;
    }
    m_highlight = Highlight {style.color, {}};
}

void PdfExporter::addHighlightRect(const QRectF &rect)
{
    if (!annotatePdfs) {
        SceneVectorizer::addHighlightRect(rect);
        return;
    }
    if (!m_highlight)
        return;
    // The corners go row by row, not around the outline, and are already in page space, so
    // addPageContent passes them on unchanged.
    m_highlight->quads.append(
        QPolygonF({renderMatrix.map(rect.topLeft()), renderMatrix.map(rect.topRight()),
                   renderMatrix.map(rect.bottomLeft()), renderMatrix.map(rect.bottomRight())}));
}

void PdfExporter::endHighlight()
{
    if (!annotatePdfs) {
        SceneVectorizer::endHighlight();
        return;
    }
    if (m_highlight)
        m_highlights.append(*m_highlight);
    m_highlight.reset();
}
