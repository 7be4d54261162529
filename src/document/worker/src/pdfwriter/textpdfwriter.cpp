#include "worker/textpdfwriter.h"

#include "textpdfwriter-engine.h"

#include "worker-log.h"

#include "shared/log.h"

#include <QtGui/private/qfontsubset_p.h>
#include <QtGui/private/qpagedpaintdevice_p.h>
#include <QtGui/private/qtextengine_p.h>

#include <QColor>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace {

class TextPdfLayout : public QPagedPaintDevicePrivate
{
public:
    explicit TextPdfLayout(QPdfEngine *engine) : m_engine(engine) { }

    bool setPageLayout(const QPageLayout &layout) override
    {
        m_engine->setPageLayout(layout);
        return m_engine->pageLayout().isEquivalentTo(layout);
    }
    bool setPageSize(const QPageSize &size) override
    {
        m_engine->setPageSize(size);
        return m_engine->pageLayout().pageSize().isEquivalentTo(size);
    }
    bool setPageOrientation(QPageLayout::Orientation orientation) override
    {
        m_engine->setPageOrientation(orientation);
        return m_engine->pageLayout().orientation() == orientation;
    }
    bool setPageMargins(const QMarginsF &margins, QPageLayout::Unit units) override
    {
        m_engine->setPageMargins(margins, units);
        const QPageLayout layout = m_engine->pageLayout();
        return layout.units() == units && layout.margins() == margins;
    }
    QPageLayout pageLayout() const override { return m_engine->pageLayout(); }

private:
    QPdfEngine *m_engine;
};

} // namespace

qint64 PdfTailDevice::writeData(const char *data, qint64 length)
{
    const qint64 written = m_out->write(data, length);
    if (written > 0) {
        m_written += written;
        if (m_keeping)
            m_kept.append(data, written);
    }
    return written;
}

TextPdfWriter::Engine::Engine(QIODevice *out) : m_tail(out)
{
    pdf()->outDevice = &m_tail;
    pdf()->ownsDevice = false;
}

void TextPdfWriter::Engine::drawTextItem(const QPointF &p, const QTextItem &textItem)
{
    const auto &item = static_cast<const QTextItemInt &>(textItem);
    noteClusters(item);
    QPdfPage *page = pdf()->currentPage;
    const qsizetype annotations = page ? page->annotations.size() : 0;
    const bool strokedBold = page && item.fontEngine
        && item.charFormat.boolProperty(TextPdfWriter::StrokedBoldProperty);
    if (strokedBold) {
        // Fill, then stroke, in the colour of the text; the width is a thirtieth of the
        // letters' size in the page's units, as the window strokes them.
        const QColor colour = painter() ? painter()->pen().color() : QColor(Qt::black);
        const qreal width = std::max(0.5, item.fontEngine->fontDef.pixelSize / 30);
        writeToPage(QByteArray("q 2 Tr ") + QByteArray::number(width, 'f', 3) + " w "
                    + QByteArray::number(colour.redF(), 'f', 3) + ' '
                    + QByteArray::number(colour.greenF(), 'f', 3) + ' '
                    + QByteArray::number(colour.blueF(), 'f', 3) + " RG\n");
    }
    if (!meetsOtherTextOnItsLine(p, item) || !drawAfterWordBreak(p, item))
        QPdfEngine::drawTextItem(p, item);
    if (strokedBold)
        writeToPage("Q\n");
    // Qt writes every link of the text as an address, which a reader looks for beside the
    // file. One without a scheme names a place of the document drawn, which the caller writes
    // as a link to a named place (addLink): Qt's is taken off the page, its object left unread.
    if (page && item.charFormat.isAnchor() && QUrl(item.charFormat.anchorHref()).isRelative())
        page->annotations.resize(annotations);
}

void TextPdfWriter::Engine::noteGlyph(QHash<glyph_t, QString> &drawn, glyph_t glyph,
                                      const QString &text)
{
    const auto found = drawn.constFind(glyph);
    if (found == drawn.constEnd() || (found->isEmpty() && !text.isEmpty()))
        drawn.insert(glyph, text);
}

void TextPdfWriter::Engine::noteClusters(const QTextItemInt &item)
{
    if (!item.fontEngine || !item.chars || !item.logClusters || item.num_chars <= 0)
        return;
    const int glyphCount = item.glyphs.numGlyphs;
    // An item split off a longer one keeps the cluster numbers of the whole: they count from
    // its first character's.
    const int base = *std::min_element(item.logClusters, item.logClusters + item.num_chars);
    QHash<glyph_t, QString> &drawn = m_drawn[item.fontEngine->faceId()];
    int start = 0;
    while (start < item.num_chars) {
        const int cluster = item.logClusters[start];
        int end = start + 1;
        while (end < item.num_chars && item.logClusters[end] == cluster)
            ++end;
        const int firstGlyph = cluster - base;
        const int endGlyph = end < item.num_chars ? item.logClusters[end] - base : glyphCount;
        const QString text(item.chars + start, end - start);
        const int from = std::max(firstGlyph, 0);
        const int to = std::min(endGlyph, glyphCount);
        int printed = 0;
        for (int g = from; g < to; ++g)
            printed += item.glyphs.attributes[g].dontPrint ? 0 : 1;
        // A letter and its marks are a cluster of as many glyphs as characters: each glyph
        // stands for its own, or the letter drawn bare elsewhere would read with the marks.
        // A ligature's one glyph stands for all of its characters.
        const bool oneEach = printed == end - start;
        int next = 0;
        for (int g = from; g < to; ++g) {
            if (item.glyphs.attributes[g].dontPrint)
                continue;
            noteGlyph(drawn, item.glyphs.glyphs[g],
                      oneEach ? QString(text.at(next)) : (next == 0 ? text : QString()));
            ++next;
        }
        start = end;
    }
}

QList<PdfFontText> TextPdfWriter::Engine::fontTexts()
{
    QList<PdfFontText> fonts;
    for (auto it = pdf()->fonts.cbegin(); it != pdf()->fonts.cend(); ++it) {
        const QFontSubset *subset = it.value();
        const QHash<glyph_t, QString> drawn = m_drawn.value(it.key());
        PdfFontText font;
        font.fontObject = subset->object_id;
        font.texts.resize(subset->glyph_indices.size());
        QHash<glyph_t, qsizetype> unknown;
        for (qsizetype i = 1; i < subset->glyph_indices.size(); ++i) {
            const glyph_t glyph = subset->glyph_indices.at(i);
            const auto found = drawn.constFind(glyph);
            if (found != drawn.constEnd())
                font.texts[i] = *found;
            else
                unknown.insert(glyph, i);
        }
        // Glyphs drawn without their characters (a glyph run) read as Qt would read them:
        // the first character the font's map gives them.
        for (char32_t uc = 1; uc < 0x10000 && !unknown.isEmpty(); ++uc) {
            if (QChar::isSurrogate(uc))
                continue;
            const auto found = unknown.constFind(subset->fontEngine->glyphIndex(uc));
            if (found == unknown.constEnd())
                continue;
            font.texts[*found] = QString(QChar(uc));
            unknown.erase(found);
        }
        fonts.append(font);
    }
    return fonts;
}

bool TextPdfWriter::Engine::end()
{
    // The fonts go when the base ends the document, and with them the glyphs' numbering.
    const QList<PdfFontText> fonts = fontTexts();
    m_drawn.clear();
    m_tail.keep(true);
    const bool ended = QPdfEngine::end();
    m_tail.keep(false);
    if (!ended || (fonts.isEmpty() && m_links.isEmpty()))
        return ended;
    const QByteArray update
        = pdfTextMapUpdate(m_tail.kept(), m_tail.written(), fonts, m_links, m_destinations);
    if (update.isEmpty()) {
        // The file Qt wrote stands as it is: its text reads as Qt's own writer leaves it,
        // which is still a whole document.
        LOG_WARNING(lcExportPdf, "The PDF's end is not as expected: its text keeps Qt's maps");
        return ended;
    }
    return m_tail.write(update) == update.size();
}

void TextPdfWriter::Engine::addLink(const QRectF &rect, const QByteArray &name)
{
    // The page names the link's object now; the object itself goes into the update at the
    // end, with a named destination: the page a place stands on may come after this one.
    QPdfEnginePrivate *d = pdf();
    if (!d->currentPage)
        return;
    const uint object = d->requestObject();
    d->currentPage->annotations.append(object);
    m_links.append(PdfLink {object, d->pageMatrix().mapRect(rect), name});
}

void TextPdfWriter::addLink(const QRectF &rect, const QByteArray &name)
{
    m_engine->addLink(rect, name);
}

void TextPdfWriter::setDestinations(const QHash<QByteArray, int> &pages)
{
    m_engine->setDestinations(pages);
}

TextPdfWriter::TextPdfWriter(QIODevice *device) : TextPdfWriter(new Engine(device)) { }

TextPdfWriter::TextPdfWriter(Engine *engine)
    : QPagedPaintDevice(new TextPdfLayout(engine)), m_engine(engine)
{ }

TextPdfWriter::~TextPdfWriter() = default;

void TextPdfWriter::setResolution(int resolution)
{
    if (resolution > 0)
        m_engine->setResolution(resolution);
}

bool TextPdfWriter::newPage()
{
    return m_engine->newPage();
}

QPaintEngine *TextPdfWriter::paintEngine() const
{
    return m_engine.get();
}

int TextPdfWriter::metric(PaintDeviceMetric id) const
{
    return m_engine->metric(id);
}
