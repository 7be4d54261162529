// The word break between runs of different texts that meet on one line, such as the cells of a
// table row. Readers of a PDF's text know nothing of the texts the glyphs came from: they part
// words where the gap between two glyphs is wide enough, and a cell's last word and the next
// cell's first, set close or with no padding at all, read as one word ("Wednesday48"). A
// space glyph alone does not help every reader: some skip spaces and go by the gap.
//
// So a run that meets other text on its line begins with a space glyph of no width, and that
// space and the run's first letters are marked as standing for " " plus those letters (an
// ActualText span). Readers that take the span read its space; those that do not, the glyph's.
// Nothing on the page moves.

#include "textpdfwriter-engine.h"

#include <QBuffer>
#include <QTransform>

#include <QtGui/private/qtextengine_p.h>

#include <cmath>
#include <utility>

namespace {

// The device a page's content stream writes to. Qt exports none of the stream's own
// functions; the explicit instantiation below names that private member, as explicit
// instantiations may.
using PageDevice = QIODevice *QPdf::ByteStream::*;
PageDevice pageDevice();

template<PageDevice member>
struct PageDeviceAccess
{
    friend PageDevice pageDevice() { return member; }
};
template struct PageDeviceAccess<&QPdf::ByteStream::dev>;

// Qt's bytes of one text object with the span that marks its glyphs as standing for `text`
// put inside it: a span begins and ends within one text object.
QByteArray withActualText(const QByteArray &drawn, const QString &text)
{
    const qsizetype begin = drawn.indexOf("BT\n");
    const qsizetype matrix = begin < 0 ? -1 : drawn.indexOf(" Tm\n", begin);
    const qsizetype end = drawn.lastIndexOf("ET\n");
    if (matrix < 0 || end < matrix)
        return drawn;
    QByteArray marked = drawn;
    marked.insert(end, "EMC\n");
    marked.insert(matrix + 4, "/Span <</ActualText <FEFF" + pdfUtf16Hex(text) + ">>> BDC\n");
    return marked;
}

// The glyphs [first, first + count) of a left-to-right item, the characters they were shaped
// from and their width; Qt does not export its own way to split an item.
QTextItemInt partOf(const QTextItemInt &item, int first, int count)
{
    QTextItemInt part(item);
    part.glyphs = item.glyphs.mid(first, count);
    int begin = 0;
    while (begin < item.num_chars && item.logClusters[begin] - item.logClusters[0] < first)
        ++begin;
    int end = begin;
    while (end < item.num_chars && item.logClusters[end] - item.logClusters[0] < first + count)
        ++end;
    part.chars = item.chars + begin;
    part.logClusters = item.logClusters + begin;
    part.num_chars = end - begin;
    part.width = 0;
    for (int g = first; g < first + count; ++g)
        part.width += item.glyphs.effectiveAdvance(g);
    return part;
}

} // namespace

bool TextPdfWriter::Engine::newPage()
{
    m_lastRun = DrawnRun();
    return QPdfEngine::newPage();
}

bool TextPdfWriter::Engine::meetsOtherTextOnItsLine(const QPointF &p, const QTextItemInt &item)
{
    const DrawnRun before = std::exchange(m_lastRun, DrawnRun());
    if (!item.fontEngine || !item.chars || !item.logClusters || item.num_chars <= 0
        || item.glyphs.numGlyphs <= 0)
        return false;
    const QTransform matrix = state->transform();
    const qreal height
        = (item.ascent + item.descent).toReal() * std::hypot(matrix.m21(), matrix.m22());
    m_lastRun = DrawnRun {item.chars, item.chars + item.num_chars, matrix.map(p), height};
    if (!before.begin)
        return false;
    // The runs of one text are drawn from one string, a line's runs one after another (or
    // before one another in right-to-left order), and a text of its own is a string of its
    // own: a run that carries the characters on from the one before is the same text.
    if (m_lastRun.begin == before.end || m_lastRun.end == before.begin)
        return false;
    // A right-to-left run would need its break at its other end; and a run to the left of
    // the one before (a list's number drawn after its item's text) starts its line.
    if (item.flags & QTextItem::RightToLeft || m_lastRun.origin.x() <= before.origin.x())
        return false;
    // Readers take glyphs within half a line of each other's baseline for one line.
    const qreal line = std::max(height, before.height);
    return std::abs(m_lastRun.origin.y() - before.origin.y()) < line / 2;
}

void TextPdfWriter::Engine::writeToPage(const QByteArray &bytes)
{
    if (QPdfPage *page = pdf()->currentPage)
        (page->*pageDevice())->write(bytes);
}

bool TextPdfWriter::Engine::drawAfterWordBreak(const QPointF &p, const QTextItemInt &item)
{
    // The run's first cluster: its characters and the glyphs shaped from them.
    int chars = 1;
    while (chars < item.num_chars && item.logClusters[chars] == item.logClusters[0])
        ++chars;
    const int glyphCount = item.glyphs.numGlyphs;
    const int glyphs
        = chars < item.num_chars ? item.logClusters[chars] - item.logClusters[0] : glyphCount;
    if (glyphs <= 0 || glyphs > glyphCount)
        return false;

    // The space, of no width, and the first cluster's glyphs go in one text object.
    QTextItemInt first = partOf(item, 0, glyphs);
    const glyph_t space = item.fontEngine->glyphIndex(' ');
    const int spaces = space != 0 ? 1 : 0;
    QVarLengthGlyphLayoutArray glyphLayout(glyphs + spaces);
    if (spaces) {
        glyphLayout.glyphs[0] = space;
        noteGlyph(m_drawn[item.fontEngine->faceId()], space, QStringLiteral(" "));
    }
    for (int g = 0; g < glyphs; ++g) {
        glyphLayout.glyphs[g + spaces] = item.glyphs.glyphs[g];
        glyphLayout.advances[g + spaces] = item.glyphs.advances[g];
        glyphLayout.offsets[g + spaces] = item.glyphs.offsets[g];
        glyphLayout.attributes[g + spaces] = item.glyphs.attributes[g];
        glyphLayout.justifications[g + spaces] = item.glyphs.justifications[g];
    }
    first.glyphs = glyphLayout;

    // Qt writes the object to the page's device; it is taken aside to be marked.
    QIODevice *&device = pdf()->currentPage->*pageDevice();
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    QIODevice *const pageStream = std::exchange(device, &drawn);
    QPdfEngine::drawTextItem(p, first);
    device = pageStream;
    device->write(withActualText(drawn.data(), QLatin1Char(' ') + QString(item.chars, chars)));

    if (glyphs < glyphCount)
        QPdfEngine::drawTextItem(p + QPointF(first.width.toReal(), 0),
                                 partOf(item, glyphs, glyphCount - glyphs));
    return true;
}
