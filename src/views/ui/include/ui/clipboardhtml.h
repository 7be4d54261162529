#pragma once

// Conversion of page text to and from the system clipboard's HTML. The clipboard relies on
// one property only: the same container always exports to the same text, so that it
// recognises its own export when it reads the system clipboard back.

#include "scene/text/textcontainer.h"

#include <QString>

class ClipboardHtml
{
public:
    virtual ~ClipboardHtml() = default;
    virtual QString exportHtml(const scene::TextContainer &container) const;
    // Reads foreign HTML into styled paragraphs; an unreadable text gives an empty container.
    // Loads nothing the HTML refers to (images, style sheets, files). flags is the image
    // mode of scene::TextContainer::ImageToggle.
    virtual scene::TextContainer parseHtml(const QString &html, int flags) const;
};
