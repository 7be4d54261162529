#pragma once

// Page text to and from HTML: the "text/html" flavour of the clipboard, and the body of the
// HTML export. Runs on the caller's thread.
//
// Reading never loads a resource the HTML names: no file, no network, no style sheet.
// Images come only from data URLs carried in the HTML itself, bounded before they are
// decoded.

#include "scene/text/textcontainer.h"

#include <QList>
#include <QString>
#include <QTextStream>

#include <cstdint>

namespace HtmlParser {

// One highlighter mark over document positions, as the HTML export passes them.
struct HighlightRange
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    // A Line::Color.
    std::int32_t color = 0;
    // The colour when color is ArgbCode.
    std::uint32_t argb = 0;
};

scene::TextContainer parseHtml(const QString &html, scene::TextContainer::ImageToggle imageMode);

// A small complete document: html, a meta element and the body markup.
QString exportHtml(const scene::TextContainer &container);
// ranges sorted by start; marks open only at the start of text runs.
void writeHtmlBody(QTextStream &stream, const scene::TextContainer &container,
                   const QList<HighlightRange> &ranges);

} // namespace HtmlParser
