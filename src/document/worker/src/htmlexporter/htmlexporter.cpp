/*
 * Writes the pages into one HTML stream, each page's root text with its highlights as body markup.
 */
#include "htmlexporter/htmlexporter.h"

#include "htmlexporter/highlightranges.h"
#include "worker-log.h"

#include "worker/page/page.h"

#include "scene/editing/htmlparser.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

HtmlExporter::HtmlExporter() : SingleFileExporter(format, &lcExportHtml) { }

void HtmlExporter::writeHead(QTextStream &out)
{
    // Reset with each head, so that the first page written after it gets no rule before it.
    m_firstPage = true;
    out << "<!DOCTYPE html>\n<html>\n<body>";
}

void HtmlExporter::writePage(QTextStream &out, Page *page, int index)
{
    Scene &scene = page->scene();
    const std::shared_ptr<SceneTextItem> &text = scene.rootText();
    if (!text) {
        LOG_WARNING(lcExportHtml, "no text document on page {}", index);
        return;
    }
    // A page without a text item has returned by now and adds no rule, while one whose text is
    // hidden still does.
    if (m_firstPage)
        m_firstPage = false;
    else
        out << "<hr>\n";
    if (!scene.rootDocumentVisible())
        return;
    // A page of nothing but white space is no text to export.
    if (!text->textAt(0, text->length()).trimmed().isEmpty())
        noteContent();
    scene::TextContainer container = text->convertToContainer();
    // This must come before writeHtmlBody, since it splits the container's runs at the mark
    // boundaries that the ranges refer to.
    const QList<HtmlParser::HighlightRange> ranges
        = htmlexport::highlightRangesOf(scene, container.paragraphs);
    HtmlParser::writeHtmlBody(out, container, ranges);
}

void HtmlExporter::writeTail(QTextStream &out)
{
    out << "</body>\n</html>";
}
