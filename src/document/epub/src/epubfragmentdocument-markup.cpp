// The pass that rewrites a fragment's XHTML for Qt's rich-text engine.

#include "epubfragmentdocument.h"

#include "epub-log.h"
#include "epubhtml.h"
#include "epubmathml.h"
#include "shared/log.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace {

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

epubcss::ElementInfo elementInfo(const QXmlStreamReader &reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    return {reader.name().toString(), attributes.value(QLatin1String("class")).toString(),
            attributes.value(QLatin1String("style")).toString()};
}

} // namespace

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
        case QXmlStreamReader::StartElement:
            if (flattened > 0 || m_elementStack.size() >= epub::MaxHtmlDepth
                || (reader.name() == QLatin1String("table") && tables.size() >= MaxTableDepth)) {
                flattenElement(reader, writer, flattened);
                break;
            }
            rewriteStartElement(reader, writer, tables);
            break;
        case QXmlStreamReader::EndElement:
            if (flattened > 0) {
                --flattened;
                break;
            }
            rewriteEndElement(reader, writer, tables);
            break;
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

void EPubFragmentDocument::rewriteStartElement(QXmlStreamReader &reader, QXmlStreamWriter &writer,
                                               std::vector<TableState> &tables)
{
    // What a book marks hidden (the deeper levels of its contents page, often) is not
    // shown, as browsers leave it out.
    if (reader.attributes().hasAttribute(QLatin1String("hidden"))) {
        reader.skipCurrentElement();
        return;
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
               || (name == QLatin1String("span") && m_context && m_context->isBlockElement(info))) {
        writer.writeStartElement(reader.namespaceUri().toString(), QStringLiteral("div"));
        writer.writeAttributes(reader.attributes());
    } else if (name == QLatin1String("style") && m_context) {
        rewriteStyle(reader, writer);
        m_elementStack.removeLast();
    } else if (name == QLatin1String("annotation") || name == QLatin1String("annotation-xml")) {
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
        const bool fits
            = table && (row ? !table->inRow && !table->inCell : table->inRow && !table->inCell);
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
}

void EPubFragmentDocument::rewriteEndElement(QXmlStreamReader &reader, QXmlStreamWriter &writer,
                                             std::vector<TableState> &tables)
{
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
