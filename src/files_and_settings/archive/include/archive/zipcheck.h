#pragma once

// The check of an archive's tree before it is unpacked into the library: no symbolic link,
// and no folder or file whose path leads out of the folder it is unpacked into. It judges
// paths by the Windows grammar (both "/" and "\" separate, "C:/x" is absolute) wherever it
// runs, so an archive is judged alike on every platform, and here also refuses a path that
// begins with a separator. It reads and writes nothing; the first problem found is the
// answer.

#include "archive/zip.h"

#include "pestd/expected.h"

#include <QDir>
#include <QString>

#include <string>

namespace archive {

pestd::expected<void, std::string> validateZipArchive(const ZipArchive &archive);
pestd::expected<void, std::string> validateZipDirectory(const Directory &directory,
                                                        const QDir &parentPath);
QDir childDirectoryPath(const QDir &parentPath, const QString &name);
bool escapesDirectory(const QDir &parentPath, const QString &name);
bool escapesArchiveRoot(const QString &path);

namespace detail {

// A path taken apart and normalised as std::filesystem does with the Windows grammar.
struct WindowsPath
{
    QString rootName; // "C:", "\\server" or "\\?\" (separators made backslashes)
    bool rootDirectory = false;
    QStringList components; // after lexical normalisation; "." alone for an empty result
};

WindowsPath lexicallyNormalWindowsPath(const QString &path);
bool isAbsoluteWindowsPath(const WindowsPath &path);

} // namespace detail
} // namespace archive
