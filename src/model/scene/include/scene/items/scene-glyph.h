#pragma once

// One character of page text, as the text of a document page or of the page's own typed text
// reports it: where it stands and the cell it covers, in page coordinates.

#include <QChar>
#include <QPointF>
#include <QRectF>

struct Glyph
{
    // On the baseline, where the character starts.
    QPointF origin;
    // From the leading to the trailing edge, as high as the line; empty for spaces,
    // characters that are not printed and paragraph ends.
    QRectF box;
    // U+000A at a paragraph end.
    QChar character;

    friend bool operator==(const Glyph &, const Glyph &) = default;
};
