// The load pass of a fragment, its default format, the reader's layout applied to its
// paragraphs, and the drawing of its pages.

#include "epubfragmentdocument.h"
#include "epubsvgpicture.h"

#include "epub-log.h"
#include "epub/epubcontainer.h"
#include "epub/epublanguage.h"
#include "epubhtml.h"
#include "epubmarkup.h"
#include "epubmathml.h"

#include "filesystem/read-up-to.h"
#include "shared/log.h"
#include "worker/textpdfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <QtGui/private/qfont_p.h>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qtextengine_p.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

namespace {

struct TableState
{
    bool inRow = false;
    bool inCell = false;
};

// Block elements that Qt's rich-text engine does not know: it takes them for inline ones, so
// a figure's picture would join the line before it (stretched across the width by the
// justification, and as tall as the picture). They become divisions, as block spans do.
bool isUnknownBlockElement(QStringView name)
{
    static const QLatin1String names[] {
        QLatin1String("figure"),  QLatin1String("figcaption"), QLatin1String("section"),
        QLatin1String("article"), QLatin1String("aside"),      QLatin1String("header"),
        QLatin1String("footer"),  QLatin1String("nav"),        QLatin1String("main")};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The marks of a quotation (`q`), which Qt's rich-text engine does not draw: double ones
// outside, single ones for a quotation inside another, as browsers draw them.
QString quotationMark(const QList<epubcss::ElementInfo> &stack, bool opening)
{
    const qsizetype depth
        = std::count_if(stack.begin(), stack.end(), [](const epubcss::ElementInfo &element) {
              return element.name == QLatin1String("q");
          });
    if (depth % 2 == 1)
        return opening ? QStringLiteral("\u201C") : QStringLiteral("\u201D");
    return opening ? QStringLiteral("\u2018") : QStringLiteral("\u2019");
}

// A format for a run of a chapter's letters, given when the pass that chose it has ended.
struct FormatRange
{
    int position;
    int length;
    QTextCharFormat format;
};

void setCharFormats(QTextDocument *document, const std::vector<FormatRange> &ranges)
{
    if (ranges.empty())
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const FormatRange &range : ranges) {
        cursor.setPosition(range.position);
        cursor.setPosition(range.position + range.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(range.format);
    }
    cursor.endEditBlock();
}

epubcss::ElementInfo elementInfo(const QXmlStreamReader &reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    return {reader.name().toString(), attributes.value(QLatin1String("class")).toString(),
            attributes.value(QLatin1String("style")).toString()};
}

} // namespace

EPubFragmentDocument::EPubFragmentDocument(const QString &path, EPubContext *context)
    : m_path(path), m_context(context)
{
    setBaseUrl(QUrl(path));
}

void EPubFragmentDocument::usePictureHandler()
{
    if (m_pictureHandler)
        return;
    QAbstractTextDocumentLayout *pictures = documentLayout();
    m_pictureHandler
        = new EPubSvgPictureHandler(this, pictures->handlerForObject(QTextFormat::ImageObject));
    pictures->registerHandler(QTextFormat::ImageObject, m_pictureHandler);
}

EPubFragmentDocument::~EPubFragmentDocument() = default;

QString EPubFragmentDocument::language() const
{
    if (!m_context || !m_context->container())
        return {};
    return m_context->container()->metadata().value(QStringLiteral("language"));
}

QMarginsF EPubFragmentDocument::effectiveMargins() const
{
    const QMarginsF page = m_context ? m_context->minimumMargins() : QMarginsF();
    return QMarginsF(std::max(page.left(), layout.margins), std::max(page.top(), layout.margins),
                     std::max(page.right(), layout.margins),
                     std::max(page.bottom(), layout.margins));
}

int EPubFragmentDocument::contentPageCount()
{
    // The text engine's document goes on below the last line by that line's leading and the
    // root frame's bottom margin, so a fragment whose text ended close to a page's end was
    // given one more page, which showed nothing.
    const double height = pageSize().height();
    if (height <= 0)
        return pageCount();
    const QTextFrameFormat format = rootFrame()->frameFormat();
    const double bottom = documentLayout()->documentSize().height() - format.bottomMargin()
        - format.padding() - format.border();
    return std::max(1, int(std::ceil((bottom - 0.5) / height)));
}

QSize EPubFragmentDocument::availableSize() const
{
    const QMarginsF margins = effectiveMargins();
    const QSizeF page = pageSize().isValid() ? pageSize() : EPubContext::DefaultPageSize;
    return QSize(int(page.width() - (margins.right() + margins.left())),
                 int(page.height() - (margins.bottom() + margins.top() + 15)));
}

void EPubFragmentDocument::applyDefaultFormat()
{
    QFont font;
    font.setPixelSize(std::max(1, int(layout.textScale * EPubContext::PixelsPerEm)));
    font.setFamily(layout.fontName.isEmpty() ? QStringLiteral("EB Garamond") : layout.fontName);
    font.setWeight(QFont::Normal);
    setDefaultFont(font);
    const double lineHeight = layout.lineHeight > 0 ? layout.lineHeight / 100 : 1.0;
    // Cells that the book gives no padding stand apart by a little of their text's height
    // above and below, and more beside: Qt sets them touching ("1Cox1"). Qt reckons an em of
    // padding by the application's font, not the text's, so the room is given in pixels.
    const double em = std::max(1.0, layout.textScale * EPubContext::PixelsPerEm);
    setDefaultStyleSheet(QStringLiteral("p { line-height: %1 } h1, h2, h3 { margin-top: 2em; "
                                        "margin-bottom: 1em } code {font-family: 'Noto Sans Mono'} "
                                        "td, th { padding: %2px %3px }")
                             .arg(QString::number(lineHeight, 'g', 6), QString::number(0.1 * em),
                                  QString::number(0.4 * em)));
    const QMarginsF margins = effectiveMargins();
    QTextFrameFormat format = rootFrame()->frameFormat();
    format.setLeftMargin(margins.left());
    format.setRightMargin(margins.right());
    format.setTopMargin(margins.top());
    format.setBottomMargin(margins.bottom());
    rootFrame()->setFrameFormat(format);
    setDocumentMargin(0);
    // A word wider than the page (a path, an address, a line of code) is broken where it
    // reaches the edge instead of running past it.
    QTextOption option = defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setDefaultTextOption(option);
}

bool EPubFragmentDocument::load(QIODevice *device)
{
    if (!device)
        return false;
    const QByteArray input = pefs::readUpTo(*device, EPubContainer::MaxFileBytes);
    applyDefaultFormat();
    QByteArray output;
    MarkupPass pass = rewriteMarkup(input, output);
    // The reader cannot go on past a fault: read the chapter again with the characters that
    // open no markup taken as text, as a browser shows them, instead of losing what follows.
    if (pass == MarkupPass::Faulty) {
        const QByteArray repaired = epub::escapeStrayMarkup(input);
        if (repaired != input) {
            LOG_INFO(lcEpubFragment, "{} holds markup that is not XML; read as text", m_path);
            pass = rewriteMarkup(repaired, output);
        }
    }
    // Tags left open or closed out of turn, or a "<word>" in a script whose letters XML takes
    // for a name: read as a browser reads it, the chapter keeps all of its text.
    if (pass == MarkupPass::Faulty) {
        const QByteArray rebuilt = epub::xhtmlFromHtml(input);
        if (rebuilt.isEmpty()) {
            LOG_WARNING(lcEpubFragment, "{} is not well-formed XHTML and cannot be repaired",
                        m_path);
        } else {
            LOG_INFO(lcEpubFragment, "{} is not well-formed XHTML; repaired as HTML", m_path);
            pass = rewriteMarkup(rebuilt, output);
        }
    }
    if (pass == MarkupPass::Refused)
        return false;
    setHtml(QString::fromUtf8(output));
    takeBackgroundPictures();
    applyDefaultFormat();
    applyBlockFormats(this, layout, language());
    emboldenWithoutBoldFaces();
    moveAnchorsToBlocks(this);
    // The layout comes into being here, when the text is made: once there is one, every edit
    // before (the markup, the default font, the paragraphs' formats) would lay the chapter out
    // again, which cost a book a sixth of its print.
    usePictureHandler();
    breakLinesBeforeImages(this);
    const QMarginsF margins = effectiveMargins();
    const QSizeF page = pageSize().isValid() ? pageSize() : EPubContext::DefaultPageSize;
    fitPicturesToPageHeight(this, page.height() - margins.top() - margins.bottom());
    // The passes above laid the text out as far as their pictures and then changed it. Qt's
    // layout takes the paragraphs after a change for laid out already, moving them as they
    // are, where they were only waiting to be: they kept no lines, and pages after a listing
    // came out empty, their text neither drawn nor found. The layout starts over from the
    // finished text, and is finished here, so that what changes it later (the justification,
    // the chapter's blank end) meets no paragraph still waiting. The justified paragraphs keep
    // the glyphs this layout shapes, which the justification then marks.
    keepShapesOfJustifiedBlocks(this);
    markContentsDirty(0, characterCount());
    (void)documentLayout()->documentSize();
    fitTableColumns(this);
    keepTableRowsOnOnePage(this);
    dropTrailingBlankBlocks(this);
    // Last: an edit of the document shapes its paragraphs anew, without the places of
    // justification this changes.
    justifyBySpaces(this);
    placeEmboldened();
    placeBlocksOfSeveralLines();
    return true;
}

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
    std::vector<FormatRange> ranges;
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

bool EPubFragmentDocument::writeWithPicturesOfItsStyle(QXmlStreamReader &reader,
                                                       QXmlStreamWriter &writer)
{
    QXmlStreamAttributes attributes = reader.attributes();
    const QString style = attributes.value(QLatin1String("style")).toString();
    if (!m_context || !style.contains(QLatin1String("url("), Qt::CaseInsensitive))
        return false;
    for (QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName() == QLatin1String("style"))
            attribute = QXmlStreamAttribute(QStringLiteral("style"),
                                            m_context->attributeStyle(style, m_path));
    }
    writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
    writer.writeAttributes(attributes);
    return true;
}

EPubFragmentDocument::MarkupPass EPubFragmentDocument::rewriteMarkup(const QByteArray &input,
                                                                     QByteArray &output)
{
    output.clear();
    m_elementStack.clear();
    m_styleBudget = {};
    QBuffer outputBuffer(&output);
    if (!outputBuffer.open(QIODevice::ReadWrite)) {
        LOG_WARNING(lcEpubFragment, "Failed to open buffer: {}", outputBuffer.errorString());
        return MarkupPass::Refused;
    }
    QXmlStreamWriter writer(&outputBuffer);
    QXmlStreamReader reader(input);
    reader.setNamespaceProcessing(false);
    std::vector<TableState> tables;
    // Qt's rich-text engine matches its styles against every ancestor of every element, at a
    // cost that grows with the square of the nesting: a chapter of a hundred thousand nested
    // divisions took minutes in one call that nothing interrupts. As a browser's parser does,
    // elements below a depth of its tree lose their tags and keep their text and pictures.
    // The elements open in the output are those on the element stack. Qt lays a table out
    // again for each table around it, which doubles the time with each level: 24 nested
    // tables took minutes. A table deeper than a few loses its tags likewise.
    qsizetype flattened = 0;
    while (!reader.atEnd()) {
        if (reader.hasError())
            break;
        if (m_context && m_context->aborted())
            return MarkupPass::Refused;
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::Invalid:
            LOG_WARNING(lcEpubFragment, "XmlStreamReader: Invalid {}", reader.errorString());
            break;
        case QXmlStreamReader::StartElement: {
            if (flattened > 0 || m_elementStack.size() >= epub::MaxHtmlDepth
                || (reader.name() == QLatin1String("table") && tables.size() >= MaxTableDepth)) {
                flattenElement(reader, writer, flattened);
                break;
            }
            // What a book marks hidden (the deeper levels of its contents page, often) is not
            // shown, as browsers leave it out.
            if (reader.attributes().hasAttribute(QLatin1String("hidden"))) {
                reader.skipCurrentElement();
                break;
            }
            const epubcss::ElementInfo info = elementInfo(reader);
            m_elementStack.append(info);
            const QStringView name = reader.name();
            if (name == QLatin1String("img")) {
                if (!rewriteImage(reader, writer))
                    writer.writeCurrentToken(reader);
            } else if (name == QLatin1String("svg")) {
                if (replaceInlineSvg(reader, writer))
                    m_elementStack.removeLast();
                else
                    writer.writeCurrentToken(reader);
            } else if (isUnknownBlockElement(name)
                       || (name == QLatin1String("span") && m_context
                           && m_context->isBlockElement(info))) {
                writer.writeStartElement(reader.namespaceUri().toString(), QStringLiteral("div"));
                writer.writeAttributes(reader.attributes());
            } else if (name == QLatin1String("style") && m_context) {
                rewriteStyle(reader, writer);
                m_elementStack.removeLast();
            } else if (name == QLatin1String("annotation")
                       || name == QLatin1String("annotation-xml")) {
                // A formula's other forms (its TeX source, say) are for programs: a reader
                // sees the presentation form beside them, as browsers show it.
                reader.skipCurrentElement();
                m_elementStack.removeLast();
            } else if (name == QLatin1String("math")) {
                // Laid out as tables where it is set apart: two more levels of them.
                const epub::MathLayout math {layout.textScale * EPubContext::PixelsPerEm,
                                             tables.size() + 2 <= MaxTableDepth};
                epub::writeMath(reader, writer, math);
                m_elementStack.removeLast();
            } else if (name == QLatin1String("table")) {
                tables.push_back({});
                writer.writeCurrentToken(reader);
            } else if (name == QLatin1String("q")) {
                writer.writeCurrentToken(reader);
                writer.writeCharacters(quotationMark(m_elementStack, true));
            } else if (name == QLatin1String("tr") || name == QLatin1String("td")) {
                const bool row = name == QLatin1String("tr");
                TableState *table = tables.empty() ? nullptr : &tables.back();
                const bool fits = table
                    && (row ? !table->inRow && !table->inCell : table->inRow && !table->inCell);
                if (fits) {
                    (row ? table->inRow : table->inCell) = true;
                    writer.writeCurrentToken(reader);
                } else {
                    reader.skipCurrentElement();
                    m_elementStack.removeLast();
                }
            } else if (!writeWithPicturesOfItsStyle(reader, writer)) {
                writer.writeCurrentToken(reader);
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (flattened > 0) {
                --flattened;
                break;
            }
            const QStringView name = reader.name();
            if (!tables.empty()) {
                if (name == QLatin1String("table"))
                    tables.pop_back();
                else if (name == QLatin1String("tr"))
                    tables.back().inRow = false;
                else if (name == QLatin1String("td"))
                    tables.back().inCell = false;
            }
            if (name == QLatin1String("q"))
                writer.writeCharacters(quotationMark(m_elementStack, false));
            writer.writeCurrentToken(reader);
            if (!m_elementStack.isEmpty())
                m_elementStack.removeLast();
            break;
        }
        case QXmlStreamReader::NoToken:
            break;
        default:
            writer.writeCurrentToken(reader);
            break;
        }
    }
    if (!reader.hasError())
        return MarkupPass::Whole;
    if (!reader.atEnd()) {
        LOG_WARNING(lcEpubFragment, "Parsing EPub failed {}", reader.errorString());
        return MarkupPass::Refused;
    }
    return MarkupPass::Faulty;
}

void EPubFragmentDocument::flattenElement(QXmlStreamReader &reader, QXmlStreamWriter &writer,
                                          qsizetype &flattened)
{
    const QStringView name = reader.name();
    // A picture comes out whole, as an element that holds nothing: it deepens nothing.
    if (name == QLatin1String("img")) {
        if (rewriteImage(reader, writer))
            writer.writeEndElement();
        reader.skipCurrentElement();
    } else if (name == QLatin1String("svg")) {
        if (!replaceInlineSvg(reader, writer))
            reader.skipCurrentElement();
    } else if (name == QLatin1String("annotation") || name == QLatin1String("annotation-xml")) {
        reader.skipCurrentElement();
    } else {
        ++flattened;
    }
}

void applyBlockFormats(QTextDocument *document, const EPubContext::Layout &layout,
                       const QString &language)
{
    const QStringList families {layout.fontName};
    const int direction = isRightToLeftLanguage(language) ? Qt::RightToLeft : Qt::LeftToRight;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        QTextBlockFormat format = block.blockFormat();
        // Preformatted text keeps its spaces and line breaks, but a page has no room to
        // scroll: a line wider than the page wraps, or its end would be cut off on the
        // screen and in the printed book.
        const bool preformatted = format.nonBreakableLines();
        if (preformatted) {
            format.setNonBreakableLines(false);
            cursor.setBlockFormat(format);
        }
        if (format.intProperty(QTextFormat::LayoutDirection) != direction) {
            format.setLayoutDirection(Qt::LayoutDirection(direction));
            cursor.setBlockFormat(format);
        }
        // The reader's alignment is for the body text: a heading keeps the book's, or a
        // wrapped title would be spread across the page, and so does preformatted text,
        // whose wrapped lines would have their letters and spaces spread apart.
        const int alignment = int(format.alignment());
        if (format.headingLevel() == 0 && !preformatted
            && (alignment == Qt::AlignLeft || alignment == Qt::AlignJustify)
            && alignment != layout.textAlignment) {
            format.setAlignment(Qt::Alignment(layout.textAlignment));
            cursor.setBlockFormat(format);
        }
        if (layout.fontName.isEmpty())
            continue;
        struct Range
        {
            int position;
            int length;
            QTextCharFormat format;
        };
        QList<Range> ranges;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat charFormat = fragment.charFormat();
            charFormat.setProperty(QTextFormat::FontFamilies, families);
            ranges.append({fragment.position(), fragment.length(), charFormat});
        }
        QTextCursor range(document);
        for (const Range &r : ranges) {
            range.setPosition(r.position);
            range.setPosition(r.position + r.length, QTextCursor::KeepAnchor);
            range.setCharFormat(r.format);
        }
    }
    cursor.endEditBlock();
}

namespace {

// A paragraph of spaces and line breaks alone, or a rule that nothing follows, that no link
// points at: one that draws anything else (a picture, a list's bullet, a table's cell) is
// never blank.
bool isBlankBlock(const QTextBlock &block)
{
    if (!block.text().trimmed().isEmpty() || block.charFormat().isAnchor() || block.textList()
        || QTextCursor(block).currentTable())
        return false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isAnchor())
            return false;
    }
    return true;
}

} // namespace

void dropTrailingBlankBlocks(QTextDocument *document)
{
    // Chapters often end in an empty paragraph or a line break; when that is all that is left
    // for another page, the page would be printed blank.
    QTextBlock last = document->lastBlock();
    QTextBlock kept = last;
    // The paragraph after a table or a frame is the document's own, and a removal from inside
    // the frame to past its end takes the whole frame with it: paragraphs go only while the
    // one before them stands in the same frame.
    const QTextFrame *frame = QTextCursor(last).currentFrame();
    while (kept.isValid() && kept != document->begin() && isBlankBlock(kept)
           && QTextCursor(kept.previous()).currentFrame() == frame)
        kept = kept.previous();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (kept != last) {
        // The paragraph left last takes the format of the last one removed: it gets its own
        // back.
        const QTextBlockFormat format = kept.blockFormat();
        const QTextCharFormat charFormat = kept.charFormat();
        cursor.setPosition(kept.position() + kept.length() - 1);
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(charFormat);
    }
    // A line break that ends the last paragraph opens a line with nothing on it, which a
    // browser does not show: on its own on a page, it printed as a blank page.
    kept = document->lastBlock();
    const QString text = kept.text();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (text.indexOf(QChar::LineSeparator, end) >= 0 && !QTextCursor(kept).currentTable()) {
        cursor.setPosition(kept.position() + int(end));
        cursor.setPosition(kept.position() + int(text.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

void moveAnchorsToBlocks(QTextDocument *document)
{
    // The target of a link (an element's id) becomes the name of an anchor on the first
    // letter of the text that follows it, so that letter's format differs from the next
    // one's, and Qt shapes an Arabic letter so cut off as a letter alone: it stands apart
    // from the rest of its word on the page, and readers of the printed text take it for a
    // word of its own. A name at the start of a paragraph is kept by the paragraph instead,
    // where anchors are looked up first, and the letter keeps the format of its word.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlock::iterator first = block.begin();
        if (first.atEnd())
            continue;
        const QTextFragment fragment = first.fragment();
        QTextCharFormat format = fragment.charFormat();
        const QStringList names = format.anchorNames();
        if (!format.isAnchor() || names.isEmpty() || !format.anchorHref().isEmpty())
            continue;
        QTextCharFormat blockFormat = block.charFormat();
        blockFormat.setAnchor(true);
        blockFormat.setAnchorNames(blockFormat.anchorNames() + names);
        cursor.setPosition(block.position());
        cursor.setBlockCharFormat(blockFormat);
        format.clearProperty(QTextFormat::IsAnchor);
        format.clearProperty(QTextFormat::AnchorName);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
}

void breakLinesBeforeImages(QTextDocument *document)
{
    // Qt's engine takes a picture for a letter: a picture too wide for what is left of a
    // line moves to the next one, but the line it leaves is justified across the width as
    // if it went on, and it is made as tall as the picture, with the picture's height as
    // space around its text. A picture with no paragraph of its own (an <img> after a <p>)
    // joins the paragraph before it and always does this. A line break of the text's own
    // before such a picture ends that line as the last of its paragraph: it is set as the
    // paragraph's last line is, at the height of its own letters.
    std::vector<int> breaks;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!text.contains(QChar::ObjectReplacementCharacter))
            continue;
        // Lays the block out, with every block before it.
        layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        for (int i = 1; i < lines->lineCount(); ++i) {
            const int start = lines->lineAt(i).textStart();
            if (start <= 0 || start >= text.size()
                || text.at(start) != QChar::ObjectReplacementCharacter
                || text.at(start - 1) == QChar::LineSeparator)
                continue;
            const int position = block.position() + start;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (position < fragment.position()
                    || position >= fragment.position() + fragment.length())
                    continue;
                if (fragment.charFormat().isImageFormat())
                    breaks.push_back(position);
                break;
            }
        }
    }
    if (breaks.empty())
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // From the last, so that the positions before it stay where they were.
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
        cursor.setPosition(*it);
        cursor.insertText(QString(QChar::LineSeparator));
    }
    cursor.endEditBlock();
}

namespace {

// The size a picture is laid out at: its own where the format gives none (an inline SVG's
// raster, an <img> the book left unsized).
QSizeF pictureSize(QTextDocument *document, const QTextImageFormat &format)
{
    QSizeF size(format.width(), format.height());
    if (size.width() > 0 && size.height() > 0)
        return size;
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image = resource.value<QImage>();
    if (image.isNull() && resource.userType() == QMetaType::QByteArray)
        image = QImage::fromData(resource.toByteArray());
    if (image.isNull())
        return {};
    if (size.width() > 0)
        return QSizeF(size.width(), size.width() * image.height() / image.width());
    if (size.height() > 0)
        return QSizeF(size.height() * image.width() / image.height(), size.height());
    return image.size();
}

} // namespace

void fitPicturesToPageHeight(QTextDocument *document, double textHeight)
{
    // A picture fitted to the page's height still stands on its line's baseline, below which
    // the line keeps room for its letters' descent, and its paragraph may have a margin
    // above: with large text the line is taller than a page, so the layout leaves the page
    // it would start empty and puts it on the next. Such a picture is made as much smaller.
    std::vector<FormatRange> fits;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.text().contains(QChar::ObjectReplacementCharacter))
            continue;
        layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        const double top = block.blockFormat().topMargin();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const double excess = top + line.height() - textHeight;
            if (excess <= 0)
                continue;
            const int begin = block.position() + line.textStart();
            const int end = begin + line.textLength();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.position() < begin || fragment.position() >= end
                    || !fragment.charFormat().isImageFormat())
                    continue;
                QTextImageFormat format = fragment.charFormat().toImageFormat();
                const QSizeF size = pictureSize(document, format);
                if (size.height() <= excess)
                    continue;
                const double scale = (size.height() - excess) / size.height();
                format.setHeight(size.height() - excess);
                format.setWidth(size.width() * scale);
                fits.push_back({fragment.position(), 1, format});
            }
        }
    }
    setCharFormats(document, fits);
}

namespace {

// Qt's classes of the places where justification may add room, which its header keeps to
// itself: a blank inside Arabic text ranks below the room between two letters, a blank
// elsewhere above it. A line is justified at the highest class it holds.
constexpr uchar kJustifiedNever = 0;
constexpr uchar kJustifiedArabicSpace = 1;
constexpr uchar kJustifiedBetweenLetters = 2;
constexpr uchar kJustifiedSpace = 4;

// Scripts written without spaces between words, whose lines are justified between their
// letters.
bool writtenWithoutSpaces(int script)
{
    switch (script) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
    case QChar::Script_Tibetan:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<QTextBlock> keepShapesOfJustifiedBlocks(QTextDocument *document)
{
    std::vector<QTextBlock> blocks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!(block.blockFormat().alignment() & Qt::AlignJustify))
            continue;
        block.layout()->setCacheEnabled(true);
        blocks.push_back(block);
    }
    return blocks;
}

void justifyBySpaces(QTextDocument *document)
{
    const std::vector<QTextBlock> blocks = keepShapesOfJustifiedBlocks(document);
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // A paragraph laid out before its glyphs were kept is laid out again, all of them in one
    // pass: a change made paragraph by paragraph lays out again, each time, the paragraphs
    // that cross a page's end from there to the chapter's end, which made a long chapter's
    // time grow with the square of its length.
    int dirtyFrom = -1;
    int dirtyTo = -1;
    for (const QTextBlock &block : blocks) {
        layout->blockBoundingRect(block);
        if (block.layout()->engine()->layoutData)
            continue;
        if (dirtyFrom < 0)
            dirtyFrom = block.position();
        dirtyTo = block.position() + block.length();
    }
    if (dirtyFrom >= 0) {
        document->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
        (void)layout->documentSize();
    }
    for (const QTextBlock &block : blocks) {
        const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
        QTextEngine *engine = block.layout()->engine();
        if (!engine->layoutData)
            continue;
        for (int i = 0; i < engine->layoutData->items.size(); ++i) {
            const QScriptItem &item = engine->layoutData->items.at(i);
            if (item.num_glyphs <= 0)
                continue;
            const bool betweenLetters = writtenWithoutSpaces(item.analysis.script);
            const QGlyphLayout glyphs = engine->shapedGlyphs(&item);
            for (int g = 0; g < item.num_glyphs; ++g) {
                QGlyphAttributes &attributes = glyphs.attributes[g];
                if (rightToLeft && attributes.justification == kJustifiedArabicSpace)
                    attributes.justification = kJustifiedSpace;
                else if (!rightToLeft && !betweenLetters
                         && attributes.justification == kJustifiedBetweenLetters)
                    attributes.justification = kJustifiedNever;
            }
        }
    }
}

QPalette printPalette()
{
    QPalette palette = QGuiApplication::palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Light, QPalette::Text, QPalette::Base})
            palette.setBrush(group, role, QBrush(Qt::black));
    }
    return palette;
}

namespace {

bool isWordLetter(QChar c)
{
    return c.isLetter() || c.isMark();
}

// Scripts whose words a line may end inside with a hyphen; the others break between their
// letters, or where a dictionary says, with no sign.
bool breaksWordsWithAHyphen(QChar letter)
{
    switch (letter.script()) {
    case QChar::Script_Latin:
    case QChar::Script_Cyrillic:
    case QChar::Script_Greek:
    case QChar::Script_Armenian:
    case QChar::Script_Georgian:
        return true;
    default:
        return false;
    }
}

// Whether the line that ends at `at` of the block's text ends inside a word that the layout
// had to break, being wider than its line, of a script that breaks words with a hyphen. A word
// that is part of something else (a number, a path, an address) breaks with no sign.
bool endsInsideAWord(const QString &text, int at)
{
    if (at <= 0 || at >= text.size() || !isWordLetter(text.at(at - 1))
        || !isWordLetter(text.at(at)))
        return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    breaks.setPosition(at);
    if (breaks.isAtBoundary())
        return false;
    int start = at;
    while (start > 0 && isWordLetter(text.at(start - 1)))
        --start;
    int end = at;
    while (end < text.size() && isWordLetter(text.at(end)))
        ++end;
    const auto partOfAToken = [](QChar c) { return !c.isSpace() && !c.isPunct(); };
    if ((start > 0 && partOfAToken(text.at(start - 1)))
        || (end < text.size() && partOfAToken(text.at(end))))
        return false;
    for (int i = start; i < end; ++i) {
        if (text.at(i).isLetter() && !breaksWordsWithAHyphen(text.at(i)))
            return false;
    }
    return true;
}

} // namespace

namespace {

// The hyphens of a block's broken words, its lines drawn from the origin.
void drawHyphensOfBlock(QPainter *painter, const QTextBlock &block, const QPointF &origin,
                        const QRectF &clip, const QPalette &palette)
{
    const QTextLayout *lines = block.layout();
    const QString text = block.text();
    for (int i = 0; i + 1 < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        const int at = lines->lineAt(i + 1).textStart();
        if (!endsInsideAWord(text, at))
            continue;
        // In the font and colour of the letter before it, just after that letter: the
        // layout left no room for it, and it stands a little into the margin.
        const QList<QGlyphRun> runs = line.glyphRuns(at - 1, 1);
        if (runs.isEmpty())
            continue;
        QGlyphRun hyphen;
        hyphen.setRawFont(runs.constLast().rawFont());
        const QList<quint32> glyphs = hyphen.rawFont().glyphIndexesForString(QStringLiteral("-"));
        if (glyphs.isEmpty() || glyphs.constFirst() == 0)
            continue;
        hyphen.setGlyphIndexes(glyphs);
        hyphen.setPositions({QPointF()});
        const QPointF baseline(origin.x() + line.cursorToX(at),
                               origin.y() + line.y() + line.ascent());
        if (!clip.contains(QPointF(baseline.x() - 1, baseline.y())))
            continue;
        QTextCharFormat letter = block.charFormat();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() - block.position() < at
                && fragment.position() + fragment.length() - block.position() >= at) {
                letter = fragment.charFormat();
                break;
            }
        }
        painter->save();
        painter->setPen(letter.hasProperty(QTextFormat::ForegroundBrush)
                            ? letter.foreground().color()
                            : palette.color(QPalette::Text));
        painter->drawGlyphRun(baseline, hyphen);
        painter->restore();
    }
}

// Where a laid-out block's lines are drawn from.
QPointF linesOrigin(QAbstractTextDocumentLayout *layout, const QTextBlock &block)
{
    return layout->blockBoundingRect(block).topLeft() - block.layout()->boundingRect().topLeft();
}

// The top of a table row's first lines, the least of its cells'.
std::optional<double> rowTop(QAbstractTextDocumentLayout *layout, QTextTable *table, int row)
{
    std::optional<double> top;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (!cell.isValid() || cell.row() != row)
            continue;
        const QTextBlock block = cell.firstCursorPosition().block();
        const double y = layout->blockBoundingRect(block).top();
        top = top ? std::min(*top, y) : y;
    }
    return top;
}

// Qt draws a table's heading again at the top of each page the table goes on to, directly
// above the first row there, without the hyphens this draws: they are drawn with it.
void drawHyphensOfRepeatedHeadings(QPainter *painter, QTextDocument *document, const QRectF &clip,
                                   const QPalette &palette)
{
    const double pageHeight = document->pageSize().height();
    if (pageHeight <= 0)
        return;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    std::vector<QTextFrame *> frames {document->rootFrame()};
    while (!frames.empty()) {
        QTextFrame *frame = frames.back();
        frames.pop_back();
        const QList<QTextFrame *> children = frame->childFrames();
        frames.insert(frames.end(), children.begin(), children.end());
        auto *table = qobject_cast<QTextTable *>(frame);
        const int headerRows
            = table ? std::min(table->format().headerRowCount(), table->rows() - 1) : 0;
        if (headerRows <= 0 || !layout->frameBoundingRect(table).intersects(clip))
            continue;
        const std::optional<double> firstBody = rowTop(layout, table, headerRows);
        if (!firstBody)
            continue;
        // The page the clip shows, and the first row whose top stands on it; the rows stand
        // in their order down the pages.
        const int page = int(std::floor((clip.top() + clip.bottom()) / 2 / pageHeight));
        if (page <= int(*firstBody / pageHeight))
            continue;
        int low = headerRows + 1;
        int high = table->rows();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            const std::optional<double> top = rowTop(layout, table, middle);
            if (top && int(*top / pageHeight) >= page)
                high = middle;
            else
                low = middle + 1;
        }
        const std::optional<double> top
            = low < table->rows() ? rowTop(layout, table, low) : std::nullopt;
        if (!top || int(*top / pageHeight) != page)
            continue;
        const QPointF offset(0, *top - *firstBody);
        for (int header = 0; header < headerRows; ++header) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(header, column);
                if (!cell.isValid() || cell.row() != header || cell.column() != column)
                    continue;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock block = it.currentBlock();
                    if (block.isValid() && block.layout() && block.layout()->lineCount() > 1)
                        drawHyphensOfBlock(painter, block, linesOrigin(layout, block) + offset,
                                           clip, palette);
                }
            }
        }
    }
}

} // namespace

void drawHyphensOfBrokenWords(QPainter *painter, QTextDocument *document, const QRectF &clip,
                              const QPalette &palette)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    if (const auto *fragment = qobject_cast<const EPubFragmentDocument *>(document)) {
        for (const QTextBlock &block : fragment->blocksOfSeveralLines(clip))
            drawHyphensOfBlock(painter, block, linesOrigin(layout, block), clip, palette);
    } else {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *lines = block.layout();
            if (!lines || lines->lineCount() < 2)
                continue;
            if (!layout->blockBoundingRect(block).intersects(clip))
                continue;
            drawHyphensOfBlock(painter, block, linesOrigin(layout, block), clip, palette);
        }
    }
    drawHyphensOfRepeatedHeadings(painter, document, clip, palette);
}

QImage renderFragmentPage(QTextDocument *document, int page, QSize imageSize, const QPointF &offset,
                          const QSizeF &scaledPageSize)
{
    QImage image(imageSize, QImage::Format_RGB16);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    const QSizeF size
        = document->pageSize().isValid() ? document->pageSize() : EPubContext::DefaultPageSize;
    const QRectF band(0, page * size.height(), size.width(), size.height());
    const double scale = scaledPageSize.height() / size.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-offset);
    painter.scale(scale, scale);
    painter.translate(-band.topLeft());
    drawFragment(document, &painter, band);
    painter.end();
    return image;
}

void drawFragment(QTextDocument *document, QPainter *painter, const QRectF &clip)
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = -1;
    context.clip = clip;
    context.palette = printPalette();
    const auto *fragment = qobject_cast<const EPubFragmentDocument *>(document);
    if (fragment)
        fragment->drawBackgroundPictures(painter, clip);
    document->documentLayout()->draw(painter, context);
    drawHyphensOfBrokenWords(painter, document, clip, context.palette);
    // The PDF writer strokes such letters in their own text object.
    if (fragment && !dynamic_cast<TextPdfWriter *>(painter->device()))
        fragment->drawEmboldening(painter, clip);
}
