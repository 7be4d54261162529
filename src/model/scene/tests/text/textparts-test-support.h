#pragma once

// The parts of a text that its drawing and its cursor read, made up alone: a layout document,
// the default formats, a cursor, no composition, a placement without a page layout and a
// page large enough for any test text.

#include "text/pendinglines.h"
#include "text/textcomposition.h"
#include "text/textcursor.h"
#include "text/textgeometry.h"
#include "text/textplacement.h"
#include "text/textselection.h"

#include "scene/text/textformats.h"

#include <QTextDocument>

#include <optional>

struct TextParts
{
    QTextDocument document;
    TextFormats formats = defaultTextFormats();
    PendingLines pendingLines {formats};
    TextCursor cursor {document, [](const QTextBlock &) { return false; }};
    TextComposition composition {document, [](const QRectF &) {}};
    TextPlacement placement {document, [] { return SceneTextItem::PreferredLayout {}; }, [] {}};
    TextGeometry geometry {document, formats, pendingLines, cursor, composition, placement, [] {
                               return std::optional<QRectF>(QRectF(0, 0, 1000, 2000));
                           }};
    TextSelection selection {[](int, int) {}};
};
