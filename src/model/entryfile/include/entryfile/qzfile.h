#pragma once

// The page file's header and a structural check of a whole page file that walks its block
// and count structure without decoding the content. A page file starts with the 43-byte
// text header "Corvantine .lines file, version=" and the version in decimal padded with
// blanks; version 6 continues with blocks (an 8-byte header: payload length, extra header
// length, minimum version, version, tag), versions 3 to 5 with counted layers, lines and
// points. Nothing here logs: every problem comes back as an error text.
//
// A page can pass the walk and still not read (a field the reader takes for another, a
// value out of range). The layer that reads pages sets a decoder at start, and from then
// on a page passes the check only when it decodes as well; this library cannot read pages
// itself, which needs the scene and with it Qt Gui.

#include "pestd/expected.h"

#include <QString>
#include <QtGlobal>

#include <string>

class File;

namespace entry::file {

// The version (1 or more); afterwards the file stands at byte 43.
pestd::expected<int, std::string> parseVersion(File &file);
// True when one block was passed over, false at a clean end of the file.
pestd::expected<bool, std::string> skipV6Block(File &file, qint64 fileSize);
pestd::expected<void, std::string> v5Integrity(File &file, qint64 fileSize);
// Reads the whole page of a file that passed the walk, the file at its start, and keeps
// nothing of it; an error says why the page does not read. Versions the reader does not
// take are no damage, and pass.
using PageDecoder = pestd::expected<void, std::string> (*)(File &file);
// Set once at start, from any thread before the checks run; null leaves the walk alone.
void setPageDecoder(PageDecoder decoder);

// An open file at its start; the file size comes from its path, once. After success the
// file stands where the walk left it, whatever the decoder read.
pestd::expected<int, std::string> verifyPageFile(File &file);
pestd::expected<int, std::string> verifyPageFile(const QString &path);

} // namespace entry::file
