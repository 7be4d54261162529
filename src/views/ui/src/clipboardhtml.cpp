#include "ui/clipboardhtml.h"

#include "scene/editing/htmlparser.h"

// The page text's own HTML conversion, which reads pasted HTML without loading anything it
// names and writes the same markup for the same container.
QString ClipboardHtml::exportHtml(const scene::TextContainer &container) const
{
    return HtmlParser::exportHtml(container);
}

scene::TextContainer ClipboardHtml::parseHtml(const QString &html, int flags) const
{
    return HtmlParser::parseHtml(html, static_cast<scene::TextContainer::ImageToggle>(flags));
}
