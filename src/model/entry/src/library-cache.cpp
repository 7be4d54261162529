#include "entry/library-cache.h"

#include "entry-log.h"

#include "entryfile/path.h"
#include "filesystem/file-system.h"
#include "shared/helper-threads.h"

#include <atomic>
#include <optional>
#include <vector>

namespace {

// The name of the folder that holds the file, empty for a file at the top.
QStringView holdingFolder(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    const qsizetype before = path.lastIndexOf(QLatin1Char('/'), slash - 1);
    return path.mid(before + 1, slash - before - 1);
}

QStringView fileNameOf(QStringView path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Up to the first ".".
QStringView baseNameOf(QStringView path)
{
    const QStringView name = fileNameOf(path);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void logListingFailure(const QString &libraryPath, const pefs::Error &error)
{
    LOG_WARNING(lcLibraryCacheDebug, "Oh no! Failed to extract files from {}: {}", libraryPath,
                error);
}

} // namespace

LibraryCache::LibraryCache(const QString &libraryPath)
    : m_basePath(libraryPath.isEmpty() || libraryPath.endsWith(u'/') ? libraryPath
                                                                     : libraryPath + u'/')
{
    buildCache(libraryPath);
}

LibraryCache::LibraryCache(const QString &libraryPath,
                           const std::vector<FileSystem::ListedName> &top)
    : m_basePath(libraryPath.endsWith(u'/') ? libraryPath : libraryPath + u'/')
{
    noteListing(top);
    buildBelow(top, libraryPath);
}

LibraryCache::~LibraryCache() = default;

bool LibraryCache::hasConflict(const entry::Id &id) const
{
    const Entry *entry = record(id);
    return entry && entry->conflict;
}

bool LibraryCache::hasFailure(const entry::Id &id) const
{
    const Entry *entry = record(id);
    return entry && entry->fail;
}

bool LibraryCache::answersConflict(const entry::Id &id) const
{
    return contains(id) || (m_complete && exists(m_basePath + id.toString()) == false);
}

bool LibraryCache::answersFailure(const entry::Id &id) const
{
    return contains(id) || m_complete;
}

QList<QString> LibraryCache::pageFiles(const entry::Id &id) const
{
    const Entry *entry = record(id);
    return entry ? entry->pageFiles : QList<QString>();
}

QList<QString> LibraryCache::deletedPages(const entry::Id &id) const
{
    const Entry *entry = record(id);
    return entry ? entry->deletedPages.values() : QList<QString>();
}

std::unordered_set<entry::Id> LibraryCache::staleEntries() const
{
    std::unordered_set<entry::Id> ids;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->stale)
            ids.insert(it.key());
    }
    return ids;
}

void LibraryCache::noteListing(const std::vector<FileSystem::ListedName> &listing)
{
    m_listedKinds.clear();
    m_listedNames.clear();
    m_anyLink = false;
    m_listedKinds.reserve(static_cast<qsizetype>(listing.size()));
    m_listedNames.reserve(listing.size());
    for (const FileSystem::ListedName &listed : listing) {
        // What is neither a link nor a file nor a folder (a socket, say) exists all the same.
        const bool existing = listed.link ? listed.file || listed.directory : true;
        m_anyLink = m_anyLink || listed.link;
        // A copy shares the name's characters, which stay where they are while it lives.
        m_listedNames.push_back(listed.name);
        m_listedKinds.insert(
            QStringView(m_listedNames.back()),
            static_cast<quint8>((existing ? Existing : 0) | (listed.link ? Link : 0)));
    }
    m_listed = true;
}

std::optional<quint8> LibraryCache::listedKinds(QStringView path) const
{
    if (!m_listed || m_basePath.isEmpty() || !path.startsWith(m_basePath))
        return std::nullopt;
    const QStringView name = path.mid(m_basePath.size());
    // Hidden names are not listed, and deeper paths not read.
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/'))
        return std::nullopt;
    return m_listedKinds.value(name, 0);
}

std::optional<bool> LibraryCache::isLink(QStringView path) const
{
    const std::optional<quint8> kinds = listedKinds(path);
    return kinds ? std::optional<bool>((*kinds & Link) != 0) : std::nullopt;
}

std::optional<bool> LibraryCache::exists(QStringView path) const
{
    const std::optional<quint8> kinds = listedKinds(path);
    return kinds ? std::optional<bool>((*kinds & Existing) != 0) : std::nullopt;
}

const LibraryCache::Entry *LibraryCache::record(const entry::Id &id) const
{
    const auto found = m_entries.constFind(id);
    return found == m_entries.cend() ? nullptr : &*found;
}

LibraryCache::Entry &LibraryCache::recordFor(QStringView id)
{
    return m_entries[entry::Id(id)];
}

QString LibraryCache::conflictId(QStringView relativePath)
{
    const QStringView name = fileNameOf(relativePath);
    const qsizetype last = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype middle = last > 0 ? name.lastIndexOf(QLatin1Char('.'), last - 1) : -1;
    if (middle < 0 || name.mid(last) != QLatin1String(".remote"))
        return {};
    const QStringView middlePart = name.mid(middle, last - middle);
    if (middlePart == QLatin1String(".qz")
        || (middlePart == QLatin1String(".json") && name.contains(QLatin1String("-metadata.json"))))
        return holdingFolder(relativePath).toString();
    return baseNameOf(relativePath).toString();
}

void LibraryCache::buildCache(const QString &libraryPath)
{
    if (libraryPath.isEmpty())
        return;
    // Files only: names starting with "." (the work area, the sync state) are left out at
    // the top, as in one recursive listing. The folders below the top, one an entry, are
    // read on several threads (each reading costs system calls more than anything) and
    // their paths taken in the top listing's order, as one walk would give them; links to
    // folders are not entered, as such a walk does not.
    auto top = FileSystem::instance().listWithKinds(libraryPath);
    if (!top) {
        logListingFailure(libraryPath, top.unwrap_error_as());
        return;
    }
    buildBelow(top.unwrap_as(), libraryPath);
}

void LibraryCache::buildBelow(const std::vector<FileSystem::ListedName> &top,
                              const QString &libraryPath)
{
    FileSystem &fileSystem = FileSystem::instance();
    std::vector<QString> subtrees;
    for (const FileSystem::ListedName &listed : top) {
        if (listed.directory && !listed.link)
            subtrees.push_back(listed.name);
    }
    const QString &base = m_basePath;
    using Listing = pestd::expected<std::vector<QString>, pefs::Error>;
    std::vector<std::optional<Listing>> below(subtrees.size());
    std::atomic<size_t> next = 0;
    runWithHelpers(helperThreadCount(subtrees.size(), 256, 7), [&](bool) {
        for (size_t index = next.fetch_add(1); index < subtrees.size(); index = next.fetch_add(1)) {
            below[index] = fileSystem.listRecursive(base + subtrees[index], {},
                                                    FileSystem::Files | FileSystem::Recursive
                                                        | FileSystem::Hidden);
        }
    });

    for (const FileSystem::ListedName &listed : top) {
        if (listed.file)
            note(listed.name);
    }
    for (size_t index = 0; index < subtrees.size(); ++index) {
        const Listing &listing = *below[index];
        if (!listing) {
            // A folder removed since the top was read holds nothing any more.
            if (listing.unwrap_error_as().type == pefs::Error::NotFound)
                continue;
            logListingFailure(libraryPath, listing.unwrap_error_as());
            m_entries.clear();
            return;
        }
        const QString prefix = subtrees[index] + u'/';
        for (const QString &path : listing.unwrap_as())
            note(prefix + path);
    }
    m_complete = m_listed;
}

void LibraryCache::note(const QString &path)
{
    if (path.endsWith(QLatin1String(".qz"))) {
        recordFor(holdingFolder(path)).pageFiles.append(fileNameOf(path).toString());
    } else if (path.endsWith(QLatin1String(".remote"))) {
        recordFor(conflictId(path)).conflict = true;
    } else if (path.endsWith(QLatin1String(".failure"))) {
        recordFor(baseNameOf(path)).fail = true;
    } else if (path.endsWith(QLatin1String(".staleresources"))) {
        const QStringView name = fileNameOf(path);
        const QStringView page = name.left(name.lastIndexOf(QLatin1Char('.')));
        const QStringView folder = holdingFolder(path);
        if (entry::file::isUuidString(page) && entry::file::isUuidString(folder))
            recordFor(folder).stale = true;
    } else if (path.endsWith(QLatin1String(".deleted"))) {
        // "<document>/<page>/<resource>.deleted" with two ids of 36 characters.
        constexpr qsizetype kIdLength = 36;
        const QStringView text(path);
        if (text.lastIndexOf(QLatin1Char('/')) != 2 * kIdLength + 1)
            return;
        const QStringView document = text.left(kIdLength);
        const QStringView page = text.mid(kIdLength + 1, kIdLength);
        if (entry::file::isUuidString(document) && entry::file::isUuidString(page))
            recordFor(document).deletedPages.insert(page.toString());
    }
}
