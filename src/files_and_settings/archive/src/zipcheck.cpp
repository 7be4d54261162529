/*
 * Judges an archive's tree by the text of its paths and by its link marks. validateZipArchive()
 * hangs the tree under a made-up relative folder, and validateZipDirectory() recurses through it:
 * folder names are joined to the path so far, files are judged by the full path the archive
 * stores. Both kinds of path end in detail::escapes(), which normalises first and then needs only
 * the root and the first component.
 */
#include "archive/zipcheck.h"

#include "shared/formatters.h"

#include <QFileInfo>

#include <fmt/format.h>

namespace archive {
namespace detail {
namespace {

bool isWindowsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

bool isDriveLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The length of the root name at the start of path: a drive ("C:"), the device prefix
// ("\\?\") or a network root (two separators and a server name).
qsizetype rootNameLength(const QString &path)
{
    if (path.size() >= 2 && path[1] == u':' && isDriveLetter(path[0]))
        return 2;
    // Three of the four characters form the root name; the last backslash is left for the caller
    // to read as the root directory.
    if (path.size() >= 4 && path.startsWith(QLatin1String("\\\\?\\")))
        return 3;
    // "//srv/x" gives 5, for "//srv". A third separator rules out a server, so "///x" has no root
    // name, only a root directory.
    if (path.size() >= 3 && isWindowsSeparator(path[0]) && isWindowsSeparator(path[1])
        && !isWindowsSeparator(path[2])) {
        qsizetype end = 2;
        while (end < path.size() && !isWindowsSeparator(path[end]))
            ++end;
        return end;
    }
    return 0;
}

} // namespace

// In "a/../../b" the first ".." removes a, the second finds nothing to remove and stays, and the
// result is "..", "b". In "/../b" the root directory swallows the "..", which leaves "b".
WindowsPath lexicallyNormalWindowsPath(const QString &path)
{
    WindowsPath result;
    const qsizetype rootLength = rootNameLength(path);
    result.rootName = path.left(rootLength);
    result.rootName.replace(u'/', u'\\');
    qsizetype at = rootLength;
    if (at < path.size() && isWindowsSeparator(path[at])) {
        result.rootDirectory = true;
        while (at < path.size() && isWindowsSeparator(path[at]))
            ++at;
    }
    while (at < path.size()) {
        qsizetype end = at;
        while (end < path.size() && !isWindowsSeparator(path[end]))
            ++end;
        const QString part = path.mid(at, end - at);
        at = end;
        while (at < path.size() && isWindowsSeparator(path[at]))
            ++at;
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!result.components.isEmpty() && result.components.last() != u"..")
                result.components.removeLast();
            else if (!result.rootDirectory)
                result.components.append(part);
            // ".." right after the root directory stays at the root.
            continue;
        }
        result.components.append(part);
    }
    if (result.components.isEmpty() && result.rootName.isEmpty() && !result.rootDirectory)
        result.components.append(QStringLiteral("."));
    return result;
}

// A path like "/x" has no root name and is not absolute in this grammar; escapes() refuses it by a
// test of its own.
bool isAbsoluteWindowsPath(const WindowsPath &path)
{
    if (path.rootName.startsWith(u'\\'))
        return true; // network or device root
    return !path.rootName.isEmpty() && path.rootDirectory;
}

namespace {

// Kept apart because validateZipDirectory() words its refusal by the kind; the bool functions
// treat both alike.
enum class Escape {
    None,
    ParentReference,
    Absolute,
};

Escape escapes(const QString &path)
{
    const WindowsPath normal = lexicallyNormalWindowsPath(path);
    // A leading separator names the root of this file system.
    if ((normal.rootName.isEmpty() && normal.rootDirectory) || isAbsoluteWindowsPath(normal))
        return Escape::Absolute;
    // After normalising, ".." can stand only at the front, so the first component tells. A "."
    // means the path cancelled itself out, as "a/.." does.
    if (normal.rootName.isEmpty() && !normal.components.isEmpty()) {
        const QString &first = normal.components.first();
        if (first == u".." || first == u".")
            return Escape::ParentReference;
    }
    return Escape::None;
}

} // namespace
} // namespace detail

QDir childDirectoryPath(const QDir &parentPath, const QString &name)
{
    // filePath() returns an absolute name unchanged, so the root folder's "/" would replace
    // parentPath instead of staying at it.
    if (name == u"/")
        return parentPath;
    return QDir(QDir::cleanPath(parentPath.filePath(name)));
}

// parentPath must be relative, or names joined to it count as absolute. Under zip-toplevel, ".."
// cancels to "." and is refused; under zip-toplevel/a it ends at zip-toplevel and passes.
bool escapesDirectory(const QDir &parentPath, const QString &name)
{
    if (name == u"/")
        return false;
    return detail::escapes(QFileInfo(parentPath, name).filePath()) != detail::Escape::None;
}

bool escapesArchiveRoot(const QString &path)
{
    return detail::escapes(QFileInfo(path).filePath()) != detail::Escape::None;
}

pestd::expected<void, std::string> validateZipDirectory(const Directory &directory,
                                                        const QDir &parentPath)
{
    // The loop below checks children before it descends, so this test covers the folder the first
    // call starts from.
    if (!directory.symLinkTarget().isEmpty()) {
        return pestd::make_unexpected(
            fmt::format("Symlink found in zip for: {:?} (pointing to {:?})", directory.name(),
                        directory.symLinkTarget()));
    }
    if (escapesDirectory(parentPath, directory.name()))
        return pestd::make_unexpected(
            fmt::format("Parent directory reference found: {:?}", directory.name()));

    const QDir ownPath = childDirectoryPath(parentPath, directory.name());
    for (const QString &name : directory.entries()) {
        const Entry *entry = directory.entry(name);
        if (!entry)
            return pestd::make_unexpected(fmt::format("Unable to access entry {:?}", name));
        if (!entry->symLinkTarget().isEmpty()) {
            return pestd::make_unexpected(fmt::format(
                "Symlink found in zip for {:?} (pointing to {:?})", name, entry->symLinkTarget()));
        }
        if (entry->isDirectory()) {
            const Directory *child = entry->asDirectory();
            if (!child)
                return pestd::make_unexpected(fmt::format("Failed to check subdir {:?}", name));
            if (auto checked = validateZipDirectory(*child, ownPath); !checked)
                return checked;
        } else if (entry->isFile()) {
            const FileEntry *file = entry->asFile();
            if (!file)
                return pestd::make_unexpected(fmt::format("Failed to check file {:?}", name));
            // Judges the stored path, not the tree name: buildTree() drops empty parts, so the
            // leading separator of "/etc/x" shows only here.
            switch (detail::escapes(QFileInfo(file->path()).filePath())) {
            case detail::Escape::None:
                break;
            case detail::Escape::ParentReference:
                return pestd::make_unexpected(
                    fmt::format("Parent directory reference found: {:?}", name));
            case detail::Escape::Absolute:
                return pestd::make_unexpected(
                    fmt::format("Absolute path found: {:?}", file->path()));
            }
        }
    }
    return {};
}

pestd::expected<void, std::string> validateZipArchive(const ZipArchive &archive)
{
    if (!archive.isOpen())
        return pestd::make_unexpected(
            fmt::format("zip {:?} is not open for reading", archive.fileName()));
    // isOpen() also holds while writing, when there is no tree; that case ends here.
    const Directory *root = archive.directory();
    if (!root)
        return pestd::make_unexpected(std::string("Failed to retrieve archive content"));
    // Needs no such folder on disk: it serves as one relative component for a ".." at the top
    // level to use up.
    return validateZipDirectory(*root, QDir(QStringLiteral("zip-toplevel")));
}

} // namespace archive
