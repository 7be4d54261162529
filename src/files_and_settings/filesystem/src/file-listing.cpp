// Filtered listings of a folder, their name predicates, and file-name cleaning.

#include "filesystem/file-system.h"

#include "filesystem-log.h"
#include "folder-read.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <filesystem>
#include <system_error>

namespace {

// Follows links; links to nothing and special files pass neither filter. The entry's own
// type from the folder read answers unless it is a link, so only links cost a stat (and
// none when links are asked for as such).
bool passesTypeFilter(const std::filesystem::directory_entry &entry, int flags)
{
    if ((flags & FileSystem::Links) && entry.is_symlink())
        return true;
    if (!(flags & (FileSystem::Files | FileSystem::Dirs)))
        return false;
    const bool regular = entry.is_regular_file();
    return ((flags & FileSystem::Files) && regular)
        || ((flags & FileSystem::Dirs) && !regular && entry.is_directory());
}

// The same filter over the kinds a folder read of our own gave.
bool passesKindFilter(const pefs::folderread::Kinds &kinds, int flags)
{
    if ((flags & FileSystem::Links) && kinds.link)
        return true;
    if (!(flags & (FileSystem::Files | FileSystem::Dirs)))
        return false;
    return ((flags & FileSystem::Files) && kinds.file)
        || ((flags & FileSystem::Dirs) && !kinds.file && kinds.directory);
}

// In a recursive listing the text is the relative path, so everything below a hidden
// top-level folder goes too, while a hidden name deeper down ("sub/.x") stays.
bool passesNameFilter(const QString &text, const FileSystem::Predicate &predicate, int flags)
{
    if (!(flags & FileSystem::Hidden) && text.startsWith(QLatin1Char('.')))
        return false;
    return !predicate || predicate(text);
}

// The name as a QFileInfo of the path would give it, without making one: a large folder
// lists tens of thousands of names.
QString nameOf(const std::filesystem::directory_entry &entry)
{
    const std::string &native = entry.path().native();
    const size_t slash = native.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return QString::fromUtf8(native.data() + start, static_cast<qsizetype>(native.size() - start));
}

QString extractRecursiveMatchingName(const QString &filePath, const QString &base)
{
    PESTD_ASSERT(!base.isEmpty());
    return filePath.mid(base.size());
}

QRegularExpression compileGlob(const QString &glob)
{
    QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(glob));
    expression.optimize();
    return expression;
}

// The folder to list, absolute, or the error that says it is not there.
pestd::expected<std::filesystem::path, pefs::Error> existingFolder(const QString &path)
{
    std::filesystem::path folder = QFileInfo(path).filesystemAbsoluteFilePath();
    std::error_code existence;
    if (!std::filesystem::exists(folder, existence)) {
        return pefs::Error {pefs::Error::NotFound, folder,
                            FORMAT_TEXT("Directory '{}' does not exist", path), existence};
    }
    return folder;
}

// The absolute folder as std::filesystem names it, in the file system's encoding.
std::string nativeFolder(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
}

// The listing from our own folder read, the texts as the std::filesystem road below makes
// them; nullopt where that road has to say what went wrong.
std::optional<std::vector<QString>>
listThroughFolderRead(const QString &path, const FileSystem::Predicate &predicate, int flags)
{
    const std::string folder = nativeFolder(path);
    const auto names = (flags & FileSystem::Recursive) ? pefs::folderread::readTree(folder)
                                                       : pefs::folderread::readFolder(folder);
    if (!names)
        return std::nullopt;
    const std::string joined = folder.ends_with('/') ? folder : folder + '/';
    const bool absolute = flags & FileSystem::AbsolutePaths;
    std::vector<QString> result;
    for (const pefs::folderread::Name &name : *names) {
        if (!passesKindFilter(name.kinds, flags))
            continue;
        QString text = QString::fromStdString(name.path);
        if (!passesNameFilter(text, predicate, flags))
            continue;
        if (absolute)
            text = QString::fromStdString(joined + name.path);
        if (!text.isEmpty())
            result.push_back(std::move(text));
    }
    return result;
}

} // namespace

pestd::expected<std::vector<QString>, pefs::Error>
FileSystem::doListRecursive(const QString &path, Predicate predicate, int flags)
{
    if (std::optional<std::vector<QString>> listed = listThroughFolderRead(path, predicate, flags))
        return std::move(*listed);
    auto found = existingFolder(path);
    if (!found)
        return found.unwrap_error_as();
    const std::filesystem::path &folder = found.unwrap_as();
    std::vector<QString> result;
    const bool absolute = flags & AbsolutePaths;
    try {
        if (!(flags & Recursive)) {
            for (const auto &entry : std::filesystem::directory_iterator(folder)) {
                if (!passesTypeFilter(entry, flags))
                    continue;
                const QString name = nameOf(entry);
                if (!passesNameFilter(name, predicate, flags))
                    continue;
                QString text = absolute ? QString::fromStdString(entry.path().native()) : name;
                if (!text.isEmpty())
                    result.push_back(std::move(text));
            }
        } else {
            QString base = QFileInfo(path).absoluteFilePath();
            if (!base.endsWith(QLatin1Char('/')))
                base += QLatin1Char('/');
            for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
                if (!passesTypeFilter(entry, flags))
                    continue;
                const QString filePath = QString::fromStdString(entry.path().native());
                const QString relative = extractRecursiveMatchingName(filePath, base);
                if (!passesNameFilter(relative, predicate, flags))
                    continue;
                QString text = absolute ? filePath : relative;
                if (!text.isEmpty())
                    result.push_back(std::move(text));
            }
        }
    } catch (const std::filesystem::filesystem_error &error) {
        return pefs::Error {pefs::Error::Generic, {}, error.what(), std::nullopt};
    }
    return result;
}

namespace {

std::vector<FileSystem::ListedName> listedNames(const std::vector<pefs::folderread::Name> &names,
                                                int flags)
{
    const bool hidden = flags & FileSystem::Hidden;
    std::vector<FileSystem::ListedName> result;
    result.reserve(names.size());
    for (const pefs::folderread::Name &name : names) {
        QString text = QString::fromStdString(name.path);
        if (text.isEmpty() || (!hidden && text.startsWith(QLatin1Char('.'))))
            continue;
        result.push_back(FileSystem::ListedName {std::move(text), name.kinds.file,
                                                 !name.kinds.file && name.kinds.directory,
                                                 name.kinds.link});
    }
    return result;
}

} // namespace

std::optional<std::vector<FileSystem::ListedName>>
FileSystem::OpenFolder::listWithKinds(const char *relative, int flags) const
{
    if (!isOpen())
        return std::nullopt;
    const auto names = pefs::folderread::readFolderIn(m_handle.get(), relative);
    if (!names)
        return std::nullopt;
    return listedNames(*names, flags);
}

pestd::expected<std::vector<FileSystem::ListedName>, pefs::Error>
FileSystem::doListWithKinds(const QString &path, int flags)
{
    const bool hidden = flags & Hidden;
    if (const auto names = pefs::folderread::readFolder(nativeFolder(path)))
        return listedNames(*names, flags);
    auto found = existingFolder(path);
    if (!found)
        return found.unwrap_error_as();
    const std::filesystem::path &folder = found.unwrap_as();
    std::vector<ListedName> result;
    try {
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            const QString name = nameOf(entry);
            if (name.isEmpty() || (!hidden && name.startsWith(QLatin1Char('.'))))
                continue;
            ListedName listed {name};
            listed.link = entry.is_symlink();
            // Only a link costs a stat here: the folder read gives every other kind.
            listed.file = entry.is_regular_file();
            listed.directory = !listed.file && entry.is_directory();
            result.push_back(std::move(listed));
        }
    } catch (const std::filesystem::filesystem_error &error) {
        return pefs::Error {pefs::Error::Generic, {}, error.what(), std::nullopt};
    }
    return result;
}

FileSystem::Predicate FileSystem::exactly(QStringView text)
{
    return [text](QStringView candidate) { return candidate == text; };
}

FileSystem::Predicate FileSystem::startsWith(QStringView prefix)
{
    PESTD_ASSERT(!prefix.isEmpty());
    return [prefix](QStringView candidate) { return candidate.startsWith(prefix); };
}

FileSystem::Predicate FileSystem::endsWith(QStringView suffix)
{
    PESTD_ASSERT(!suffix.isEmpty());
    return [suffix](QStringView candidate) { return candidate.endsWith(suffix); };
}

FileSystem::Predicate FileSystem::hasExtension(QStringView extension)
{
    PESTD_ASSERT(!extension.isEmpty() && extension.startsWith(QLatin1Char('.')));
    return [extension](QStringView candidate) { return candidate.endsWith(extension); };
}

FileSystem::Predicate FileSystem::matchesGlob(const QString &glob)
{
    return [expression = compileGlob(glob)](QStringView candidate) {
        return expression.match(candidate).hasMatch();
    };
}

FileSystem::Predicate FileSystem::matchesGlobs(const std::vector<QString> &globs)
{
    PESTD_ASSERT(!globs.empty());
    std::vector<QRegularExpression> expressions;
    expressions.reserve(globs.size());
    for (const QString &glob : globs)
        expressions.push_back(compileGlob(glob));
    return [expressions = std::move(expressions)](QStringView candidate) {
        for (const QRegularExpression &expression : expressions) {
            if (expression.match(candidate).hasMatch())
                return true;
        }
        return false;
    };
}

QString FileSystem::fitFileName(const QString &stem, const QString &suffix)
{
    qsizetype room = kMaxFileNameBytes - suffix.toUtf8().size();
    // Cut between whole characters as a reader sees them, so that an accent or the second
    // half of a surrogate pair never stays behind alone.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, stem);
    qsizetype kept = 0;
    for (qsizetype at = boundaries.toNextBoundary(); at > 0 && room >= 0;
         at = boundaries.toNextBoundary()) {
        room -= QStringView(stem).sliced(kept, at - kept).toUtf8().size();
        if (room >= 0)
            kept = at;
    }
    return stem.left(kept) + suffix;
}

QString FileSystem::sanitizeFileName(const QString &name)
{
    static const QRegularExpression unsafe = [] {
        QString characterClass = QStringLiteral("[");
        for (const QChar character : QStringLiteral(".\\/:*?\"<>|"))
            characterClass += QRegularExpression::escape(QString(character));
        characterClass += QLatin1Char(']');
        return QRegularExpression(characterClass);
    }();
    QString cleaned = name;
    cleaned.replace(unsafe, QStringLiteral("_"));
    return cleaned;
}
