#pragma once

// The page file's header and a structural check of a whole page file that walks its block
// and count structure without decoding the content. A page file starts with the 43-byte
// text header "Corvantine .lines file, version=" and the version in decimal padded with
// blanks; version 6 continues with blocks (an 8-byte header: payload length, extra header
// length, minimum version, version, tag), versions 3 to 5 with counted layers, lines and
// points. Nothing here logs: every problem comes back as an error text.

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
// An open file at its start; the file size comes from its path, once.
pestd::expected<int, std::string> verifyPageFile(File &file);
pestd::expected<int, std::string> verifyPageFile(const QString &path);

} // namespace entry::file
