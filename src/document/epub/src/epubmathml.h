#pragma once

// Formulas written in MathML, as tools that make books from LaTeX or Markdown write them. Qt's
// rich-text engine knows none of its elements and runs their letters together, so that
// "x squared" read "x2" and a third read "13". A formula is written instead as the rich text
// the engine lays out: scripts raised and lowered, a fraction as a slash or, in a formula set
// apart, stacked over a bar, a root as its sign over a line, a matrix as rows.

class QXmlStreamReader;
class QXmlStreamWriter;

namespace epub {

// Elements of a formula nested deeper than this, or past this many in one formula, give only
// their text.
constexpr int MaxMathDepth = 24;
constexpr int MaxMathElements = 4096;

struct MathLayout
{
    // The text's size, which the parts of a stacked formula are measured by.
    double pixelsPerEm = 38.0;
    // Whether a formula set apart, or one that holds a table, may be laid out as tables: not
    // where tables are already nested as deep as the layout bears.
    bool mayStack = true;
};

// Reads the formula whose <math> element the reader has just started, up to its end, and
// writes it as rich text. A fault of the XML is left for the reader's caller to see.
void writeMath(QXmlStreamReader &reader, QXmlStreamWriter &writer, const MathLayout &layout);

} // namespace epub
