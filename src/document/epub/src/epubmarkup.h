#pragma once

// Books made by hand or by careless tools hold XHTML that is not XML: a mail address written
// as "<name@host>", "AT&T", an "&" in a link. The XML reader stops at the first of these and
// the rest of the chapter would be lost; a browser shows such characters as text and goes on.

#include <QByteArray>

namespace epub {

// The same XHTML with every "<" that opens no markup and every "&" that starts no reference
// written as a reference, so that they read as the text they are; markup that is well formed
// (tags, comments, character data, processing instructions, the document type) stays as it
// is. A text that is not in an ASCII-compatible encoding is given back unchanged.
QByteArray escapeStrayMarkup(const QByteArray &xhtml);

} // namespace epub
