#pragma once

// Chapters that are not XML at all: a tag left open or closed out of turn, a raw "<word>" in
// Korean or Chinese text that XML takes for an element. An HTML parser recovers from these as
// a browser does.

#include <QByteArray>

namespace epub {

// The chapter read as HTML and written back as well-formed XHTML: its elements, their
// attributes and text as a browser builds them, without comments. Elements whose names XML
// cannot hold become spans, attributes whose names it cannot hold are left out.
QByteArray xhtmlFromHtml(const QByteArray &html);

} // namespace epub
