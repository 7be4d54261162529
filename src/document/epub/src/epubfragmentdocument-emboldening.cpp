// Bold for the letters whose font has no bold face, which the layout sets regular and the
// drawing strokes, and the paragraphs of several lines a page draws the hyphens of.

#include "epubfragmentdocument.h"

#include "worker/textpdfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QtGui/private/qfont_p.h>
#include <QtGui/private/qfontengine_p.h>

#include <algorithm>
#include <vector>

namespace {

// Marks the letters set regular because their font has no bold face: the PDF writer strokes
// them itself.
constexpr int EmboldenedProperty = TextPdfWriter::StrokedBoldProperty;

// The face of a font's first family, which Qt fills in from others.
QFontEngine *primaryEngine(const QFont &font)
{
    QFontEngine *engine = QFontPrivate::get(font)->engineForScript(QChar::Script_Latin);
    if (engine && engine->type() == QFontEngine::Multi) {
        auto *multi = static_cast<QFontEngineMulti *>(engine);
        multi->ensureEngineAt(0);
        engine = multi->engine(0);
    }
    return engine;
}

// Whether Qt makes the bold of a format's font itself, its family having no bold face; asked
// once for each list of families a chapter names.
bool lacksBoldFace(const QTextCharFormat &format, const QFont &defaultFont,
                   QHash<QString, bool> &families)
{
    const QString key = format.fontFamilies().toStringList().join(QLatin1Char(','));
    const auto known = families.constFind(key);
    if (known != families.constEnd())
        return *known;
    const QFont font = format.font().resolve(defaultFont);
    QFontEngine *engine = primaryEngine(font);
    const bool lacks = engine && (engine->synthesized() & QFontEngine::SynthesizedBold);
    families.insert(key, lacks);
    return lacks;
}

// Whether the bold face of a format's family lacks a letter of the text that its regular face
// has. Qt takes such a letter from another family: the book font's bold, as Debian has it,
// holds only the letters of English, and a heading's "für" came out with a "ü" of another
// look and size.
bool boldFaceLacksLetters(const QTextCharFormat &format, const QFont &defaultFont,
                          const QString &text)
{
    const QFont bold = format.font().resolve(defaultFont);
    QFont regular = bold;
    regular.setWeight(QFont::Normal);
    QFontEngine *boldFace = primaryEngine(bold);
    QFontEngine *regularFace = primaryEngine(regular);
    if (!boldFace || !regularFace)
        return false;
    for (const uint letter : text.toUcs4()) {
        if (boldFace->glyphIndex(letter) == 0 && regularFace->glyphIndex(letter) != 0)
            return true;
    }
    return false;
}

} // namespace

void EPubFragmentDocument::emboldenWithoutBoldFaces()
{
    // Qt makes bold of a font without a bold face by drawing its letters twice, the second
    // time a little aside: in a printed PDF the second drawing is text too, which readers of
    // its text (MuPDF's among them) take as the words again, so that search and copy found a
    // heading twice. Such letters are laid out regular and made bold by strokes drawn over
    // them, which are no text; so are the letters of a bold face that lacks some of them.
    QHash<QString, bool> families;
    std::vector<CharFormatRange> ranges;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.fontWeight() < QFont::Bold || format.isImageFormat())
                continue;
            if (!lacksBoldFace(format, defaultFont(), families)
                && !boldFaceLacksLetters(format, defaultFont(), fragment.text()))
                continue;
            format.setFontWeight(QFont::Normal);
            format.setProperty(EmboldenedProperty, true);
            ranges.push_back({fragment.position(), fragment.length(), format});
        }
    }
    setCharFormats(this, ranges);
}

void EPubFragmentDocument::placeEmboldened()
{
    m_emboldened.clear();
    QAbstractTextDocumentLayout *layout = documentLayout();
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.boolProperty(EmboldenedProperty))
                continue;
            const QRectF rect = layout->blockBoundingRect(block);
            const QBrush brush = format.foreground();
            m_emboldened.push_back(
                {rect, rect.bottom(),
                 brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color(),
                 fragment.position(), fragment.length()});
        }
    }
    std::sort(
        m_emboldened.begin(), m_emboldened.end(),
        [](const Emboldened &a, const Emboldened &b) { return a.block.top() < b.block.top(); });
    for (std::size_t i = 1; i < m_emboldened.size(); ++i)
        m_emboldened[i].bottom = std::max(m_emboldened[i].bottom, m_emboldened[i - 1].bottom);
}

void EPubFragmentDocument::placeBlocksOfSeveralLines()
{
    m_severalLines.clear();
    QAbstractTextDocumentLayout *layout = documentLayout();
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        if (!lines || lines->lineCount() < 2)
            continue;
        const QRectF rect = layout->blockBoundingRect(block);
        m_severalLines.push_back({rect, rect.bottom(), block.position()});
    }
    // The cells of a table row stand side by side: their paragraphs are not in the order of
    // their tops.
    std::stable_sort(
        m_severalLines.begin(), m_severalLines.end(),
        [](const Placed &a, const Placed &b) { return a.block.top() < b.block.top(); });
    for (std::size_t i = 1; i < m_severalLines.size(); ++i)
        m_severalLines[i].bottom = std::max(m_severalLines[i].bottom, m_severalLines[i - 1].bottom);
}

std::vector<QTextBlock> EPubFragmentDocument::blocksOfSeveralLines(const QRectF &clip) const
{
    auto it = std::partition_point(m_severalLines.begin(), m_severalLines.end(),
                                   [&](const Placed &p) { return p.bottom <= clip.top(); });
    std::vector<int> positions;
    for (; it != m_severalLines.end() && it->block.top() < clip.bottom(); ++it) {
        if (it->block.intersects(clip))
            positions.push_back(it->position);
    }
    std::sort(positions.begin(), positions.end());
    std::vector<QTextBlock> blocks;
    blocks.reserve(positions.size());
    for (const int position : positions)
        blocks.push_back(findBlock(position));
    return blocks;
}

void EPubFragmentDocument::drawEmboldening(QPainter *painter, const QRectF &clip) const
{
    // The first paragraph that may reach into the clip: none before it reaches as low.
    auto it = std::partition_point(m_emboldened.begin(), m_emboldened.end(),
                                   [&](const Emboldened &e) { return e.bottom <= clip.top(); });
    painter->save();
    painter->setClipRect(clip, Qt::IntersectClip);
    for (; it != m_emboldened.end() && it->block.top() < clip.bottom(); ++it) {
        if (!it->block.intersects(clip))
            continue;
        const QTextBlock block = findBlock(it->position);
        const QTextLayout *lines = block.layout();
        // The block's place in the chapter, from which its glyphs are placed.
        const QPointF origin = it->block.topLeft();
        for (const QGlyphRun &run : lines->glyphRuns(it->position - block.position(), it->length)) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            QPainterPath outline;
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                outline.addPath(
                    font.pathForGlyph(glyphs.at(i)).translated(origin + positions.at(i)));
            painter->strokePath(outline,
                                QPen(it->colour, std::max(0.5, font.pixelSize() / 30),
                                     Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    painter->restore();
}
