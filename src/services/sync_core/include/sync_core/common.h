#pragma once

// Paths the sync core builds: the .tree file of a library, and the server path of a stored
// file blob.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

namespace qzsync {

// The base path followed directly by ".tree": callers pass the library folder with its
// trailing "/".
QString treeFilePath(const QString &basePath);

// Lower-case hexadecimal of a 32-byte digest, high nibble first.
std::array<char, 64> toHexId(const std::array<std::uint8_t, 32> &digest);

// The path of a blob or schema in the cloud, which its download and its upload share.
std::string filePathFromHash(const std::array<std::uint8_t, 32> &digest);
// For a hash the caller already holds as hexadecimal text.
std::string filePathFromHash(QByteArrayView hexText);

} // namespace qzsync
