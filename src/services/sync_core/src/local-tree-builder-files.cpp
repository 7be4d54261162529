// What the local tree's build reads of a document's files: the names its folders hold, and
// whether a file's hash from before still holds.

#include "sync_core/local-tree-builder.h"

#include "local-tree-names.h"
#include "sync-log.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"
#include "filesystem/file-system.h"

#include <algorithm>

namespace qzsync {

namespace {

// The page's resources without a deleted marker, and its resource tombstone markers.
pestd::expected<entry::file::Paths, pefs::Error>
findResourcesForPage(const QString &basePath, const entry::Id &id, const QString &name)
{
    entry::file::Paths paths;
    // Only a page file ending in ".qz" can have resources; for other names the result is empty,
    // which callers must not take for a failure.
    if (!name.endsWith(u".qz"))
        return paths;
    const QString page = name.chopped(3);
    // The page's folder is named after the page without its ending: for the name "p.qz" it is the
    // document's folder, then "p/".
    const QString folder = basePath + id.toString() + u'/' + page + u'/';
    FileSystem &fileSystem = FileSystem::instance();
    // A page without such a folder simply has no resources, so this is told apart from a listing
    // that fails below.
    if (!fileSystem.isDir(folder))
        return paths;
    auto names = fileSystem.listRecursive(folder, {}, FileSystem::Files);
    if (!names)
        return pestd::make_unexpected(names.unwrap_error_as());
    std::sort(names.unwrap_as().begin(), names.unwrap_as().end());
    // The paths returned are relative to the library's folder, as the nodes' paths are, while the
    // folder above is the absolute place to read.
    const QByteArray prefix = id.toByteArray() + '/' + page.toUtf8() + '/';
    for (const QString &file : names.unwrap_as()) {
        // A UUID's text takes 36 characters, so a last dot at index 36 means the name is a UUID
        // and one extension. It also makes first(36) valid. "<uuid>.png.deleted" has its last dot
        // at 40 and is passed over. The look for a marker costs a file system call, so it comes
        // last.
        const qsizetype lastDot = file.lastIndexOf(u'.');
        const bool resource = lastDot == 36
            && entry::file::isUuidString(QStringView(file).first(36))
            && !fileSystem.exists(folder + file + QStringLiteral(".deleted"));
        // A marker such as "<uuid>.png.tombstone" fails the test above and is taken by its ending;
        // takeEntryFiles cuts that ending off to find the resource's node.
        if (resource || file.endsWith(u".tombstone"))
            paths.emplace_back(prefix + file.toUtf8());
    }
    return paths;
}

} // namespace

// Reads the disk itself, not the listings, for takeEntryFiles, which runs under the document's
// lock. One failed read fails the whole call: a partial list would make the files left out look
// absent.
pestd::expected<entry::file::Paths, std::string>
LocalTreeBuilder::findFilesInEntry(const QString &basePath, const entry::Id &id)
{
    // The id is joined to basePath with no separator, so without the closing slash each path below
    // would name something outside the folder.
    PESTD_ASSERT(basePath.endsWith(QLatin1Char('/')), "basePath.endsWith(QLatin1Char('/'))");
    PESTD_ASSERT(!id.data().contains('/'), "!id.data().contains('/')");
    FileSystem &fileSystem = FileSystem::instance();
    const QString stem = basePath + id.toString();
    entry::file::Paths paths;
    for (const QStringView suffix : localtree::kTopLevelSuffixes) {
        if (localtree::isSyncedSuffix(suffix) && fileSystem.isFile(stem + suffix.toString()))
            paths.push_back(id + suffix);
    }
    for (const QStringView suffix : localtree::kDirectorySuffixes) {
        const QString folder = stem + suffix.toString();
        if (!localtree::isSyncedSuffix(suffix) || !fileSystem.isDir(folder))
            continue;
        auto names = fileSystem.listRecursive(folder, &entry::Files::isSyncedFolderFile,
                                              FileSystem::Files);
        if (!names)
            return pestd::make_unexpected(fmt::format("Failed retrieving files from {:?}: {}",
                                                      folder, names.unwrap_error_as()));
        for (const QString &name : names.unwrap_as()) {
            paths.push_back(id + (suffix.toString() + u'/' + name));
            auto resources = findResourcesForPage(basePath, id, name);
            if (!resources)
                return pestd::make_unexpected(
                    fmt::format("Failed retrieving resources for \"{}/{}\": {}", folder, name,
                                resources.unwrap_error_as()));
            for (auto &resource : resources.unwrap_as())
                paths.push_back(std::move(resource));
        }
    }
    return paths;
}

// Maps each name in the document's folder to whether it is a directory. A missing or unreadable
// folder gives an empty map; findFilesListed then finds none of the folder's files, and a document
// that had some fails takeUnchanged's count.
LocalTreeBuilder::Listing LocalTreeBuilder::listDocumentFolder(const entry::Id &id) const
{
    Listing folder;
    const QString name = id.toString();
    // value() gives false both for a name not listed and for a plain file, so one test covers
    // both.
    if (!m_topLevel.value(name))
        return folder;
    std::optional<std::vector<FileSystem::ListedName>> listed;
    // The name is looked up from the folder already open; if that gives nothing, the full path is
    // tried.
    if (m_libraryFolder)
        listed = m_libraryFolder->listWithKinds(id.data().constData());
    if (!listed) {
        auto read = FileSystem::instance().listWithKinds(m_config.basePath + name);
        if (!read)
            return folder;
        listed = std::move(read).unwrap_as();
    }
    folder.reserve(qsizetype(listed->size()));
    for (FileSystem::ListedName &listedName : *listed) {
        if (listedName.file || listedName.directory)
            folder.insert(std::move(listedName.name), listedName.directory);
    }
    return folder;
}

// The counterpart of findFilesInEntry for a document not locked: top-level names come from
// m_topLevel and the document's own from folder, which must be listDocumentFolder's result for the
// same id.
pestd::expected<entry::file::Paths, std::string>
LocalTreeBuilder::findFilesListed(const entry::Id &id, const Listing &folder)
{
    const QString stem = id.toString();
    // Each name looked up is the stem and a suffix, made in one buffer for all of them.
    QString name = stem;
    name.reserve(stem.size() + 16);
    const auto lookUp = [&](QStringView suffix) {
        // Cutting back to the stem drops the suffix of the lookup before.
        name.truncate(stem.size());
        name.append(suffix);
        return m_topLevel.constFind(name);
    };
    entry::file::Paths paths;
    for (const QStringView suffix : localtree::kTopLevelSuffixes) {
        if (!localtree::isSyncedSuffix(suffix))
            continue;
        const auto found = lookUp(suffix);
        if (found != m_topLevel.cend() && !found.value())
            paths.push_back(id + suffix);
    }
    for (const QStringView suffix : localtree::kDirectorySuffixes) {
        if (!localtree::isSyncedSuffix(suffix))
            continue;
        const auto found = lookUp(suffix);
        if (found == m_topLevel.cend() || !found.value())
            continue;
        std::vector<QString> names;
        // The empty suffix stands for the document's own folder, already listed. Hash order is
        // arbitrary, which suits takeUnchanged: it compares the count and looks each path up.
        if (suffix.isEmpty()) {
            for (auto it = folder.cbegin(); it != folder.cend(); ++it) {
                if (!it.value() && entry::Files::isSyncedFolderFile(it.key()))
                    names.push_back(it.key());
            }
        } else {
            const QString path = m_config.basePath + stem + suffix.toString();
            auto listed = FileSystem::instance().listRecursive(
                path, &entry::Files::isSyncedFolderFile, FileSystem::Files);
            if (!listed)
                return pestd::make_unexpected(fmt::format("Failed retrieving files from {:?}: {}",
                                                          path, listed.unwrap_error_as()));
            names = std::move(listed).unwrap_as();
        }
        for (const QString &name : names) {
            paths.push_back(id + (suffix.toString() + u'/' + name));
            // A page's resources lie in a folder of the page's name in the document's folder.
            if (suffix.isEmpty() && (!name.endsWith(u".qz") || !folder.value(name.chopped(3))))
                continue;
            auto resources = findResourcesForPage(m_config.basePath, id, name);
            if (!resources)
                return pestd::make_unexpected(
                    fmt::format("Failed retrieving resources for \"{}{}/{}\": {}", stem, suffix,
                                name, resources.unwrap_error_as()));
            for (auto &resource : resources.unwrap_as())
                paths.push_back(std::move(resource));
        }
    }
    return paths;
}

// Decides from size and time alone, without reading the file; any doubt answers false, which costs
// a new hash or, in takeUnchanged, the locked way.
bool LocalTreeBuilder::canReuseHash(const Node &child, qint64 modified, qint64 size) const
{
    const NodeHash &previous = child.hash(Location::Previous);
    if (previous.size() != size) {
        LOG_DEBUG(lcSyncTree, "{} sizes differ, not reusing; {} {}", child.path(), size,
                  previous.size());
        return false;
    }
    // A stamp of 0 means no time to compare, and leaves the decision to the threshold below. The
    // test is for a difference, not for newer, so a file put back with an older time is hashed
    // again too.
    if (previous.stamp() != 0 && previous.stamp() != modified) {
        LOG_DEBUG(lcSyncTree, "{} timestamps differ, not reusing; {} {}", child.path(), modified,
                  previous.stamp());
        return false;
    }
    // Where times are coarse, a later write can carry the same time as the hashed one, so an equal
    // stamp is not enough and the file must also be older than the threshold.
    if (previous.stamp() != 0 && !m_config.lowResolutionFSModifiedTime)
        return true;
    // With previousSyncTime 10,000,000 ms and treeVersion 4, the threshold is 9,995,000: a file
    // modified at 9,994,999 keeps its hash, one at 9,995,000 does not. With treeVersion 3 the
    // threshold falls to 8,200,000.
    const qint64 toleranceSeconds = m_config.treeVersion < 4 ? 1800 : 5;
    const qint64 threshold = m_config.previousSyncTime - toleranceSeconds * 1000;
    if (modified < threshold)
        return true;
    LOG_DEBUG(lcSyncTree, "{} file newer than tree, not reusing; {} {}", child.path(), modified,
              threshold);
    return false;
}

} // namespace qzsync
