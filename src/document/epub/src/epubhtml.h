#pragma once

// Chapters that are not XML at all: a tag left open or closed out of turn, a raw "<word>" in
// Korean or Chinese text that XML takes for an element. An HTML parser recovers from these as
// a browser does.

#include <QByteArray>

namespace epub {

// Deeper than this, a chapter is not repaired.
constexpr qsizetype MaxHtmlDepth = 512;

// The chapter read as HTML and written back as well-formed XHTML: its elements, their
// attributes and text as a browser builds them, without comments. Elements whose names XML
// cannot hold become spans, attributes whose names it cannot hold are left out. Empty for a
// chapter that is not UTF-8 or nests its elements deeper than MaxHtmlDepth.
QByteArray xhtmlFromHtml(const QByteArray &html);

} // namespace epub
