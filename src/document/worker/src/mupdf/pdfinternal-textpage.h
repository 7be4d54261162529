#pragma once

// A page's text layer as plain values: every character the engine finds in the page's
// content, in text order, in page space (PDF points, y up), with a generated line feed at the
// end of each line but the last.

#include "pdfbase/pdfium-handles.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace PdfInternal {

struct TextChar
{
    // On the baseline.
    QPointF origin;
    // Normalised; empty for the generated line feeds.
    QRectF box;
    char32_t code = 0;
};

// Empty when the engine cannot read the page's text.
std::optional<std::vector<TextChar>> loadTextChars(PageHandle page);

} // namespace PdfInternal
