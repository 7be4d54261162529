#include "sync_core/local-tree-builder.h"

#include "hash-helper.h"
#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"
#include "walk-ahead.h"

#include "entryfile/entry-files.h"
#include "entryfile/filekinds.h"
#include "entryfile/helper-functions.h"
#include "filesystem/file-locker.h"
#include "filesystem/file-system.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <array>

namespace qzsync {
namespace {

// The lists hold suffixes that sync leaves out; they stay in the lists, filtered, so that
// their order matches the entry file layout: every kind's source files stand between the
// metadata and the replicated state.
constexpr std::u16string_view kFilesBeforeSources[] = {u".content", u".pagedata", u".metadata"};
constexpr std::u16string_view kFilesAfterSources[] = {u".crdt", u".local", u".template"};
constexpr auto kTopLevelSuffixes = [] {
    std::array<QStringView,
               std::size(kFilesBeforeSources) + entry::kinds::kSourceFileSuffixes.size()
                   + std::size(kFilesAfterSources)>
        suffixes {};
    std::size_t count = 0;
    const auto append = [&](std::u16string_view suffix) {
        suffixes[count++] = QStringView(suffix.data(), static_cast<qsizetype>(suffix.size()));
    };
    for (std::u16string_view suffix : kFilesBeforeSources)
        append(suffix);
    for (std::u16string_view suffix : entry::kinds::kSourceFileSuffixes)
        append(suffix);
    for (std::u16string_view suffix : kFilesAfterSources)
        append(suffix);
    return suffixes;
}();
constexpr std::array<QStringView, 4> kDirectorySuffixes
    = {u"", u".thumbnails", u".textconversion", u".highlights"};

bool isSyncedSuffix(QStringView suffix)
{
    return !entry::Files::isDeviceLocalSuffix(suffix);
}

// What the cloud holds of the document is what the last sync left, with nothing marked on the
// way: only such a document can be taken as it is without its lock.
bool isSyncedAsBefore(const EntryNode &entry)
{
    const NodeHash &previous = entry.hash(Location::Previous);
    return entry.markers() == 0 && hasUsablePreviousHash(entry)
        && previous == entry.hash(Location::Server);
}

// As entry::file::isUuidString of the id's text, without making the text: asked of every new
// document of the library in every batch. An id of other than 36 bytes, or with a byte that is
// not ASCII, has no text of 36 hex digits and dashes.
bool isUuidText(QByteArrayView id)
{
    return id.size() == 36 && !QUuid::fromString(QLatin1StringView(id)).isNull();
}

// Times a section into an accumulator of nanoseconds.
class SectionTimer
{
public:
    explicit SectionTimer(qint64 &accumulator) : m_accumulator(accumulator) { m_timer.start(); }
    ~SectionTimer() { m_accumulator += m_timer.nsecsElapsed(); }

private:
    qint64 &m_accumulator;
    QElapsedTimer m_timer;
};

bool hasStaleResources(const QString &documentFolder)
{
    FileSystem &fileSystem = FileSystem::instance();
    if (!fileSystem.isDir(documentFolder))
        return false;
    const auto names = fileSystem.listRecursive(
        documentFolder, FileSystem::hasExtension(u".staleresources"), FileSystem::Files);
    return names && !names.unwrap_as().empty();
}

// The page's resources without a deleted marker, and its resource tombstone markers.
pestd::expected<entry::file::Paths, pefs::Error>
findResourcesForPage(const QString &basePath, const entry::Id &id, const QString &name)
{
    entry::file::Paths paths;
    if (!name.endsWith(u".qz"))
        return paths;
    const QString page = name.chopped(3);
    const QString folder = basePath + id.toString() + u'/' + page + u'/';
    FileSystem &fileSystem = FileSystem::instance();
    if (!fileSystem.isDir(folder))
        return paths;
    auto names = fileSystem.listRecursive(folder, {}, FileSystem::Files);
    if (!names)
        return pestd::make_unexpected(names.unwrap_error_as());
    std::sort(names.unwrap_as().begin(), names.unwrap_as().end());
    const QByteArray prefix = id.toByteArray() + '/' + page.toUtf8() + '/';
    for (const QString &file : names.unwrap_as()) {
        const qsizetype lastDot = file.lastIndexOf(u'.');
        const bool resource = lastDot == 36
            && entry::file::isUuidString(QStringView(file).first(36))
            && !fileSystem.exists(folder + file + QStringLiteral(".deleted"));
        if (resource || file.endsWith(u".tombstone"))
            paths.emplace_back(prefix + file.toUtf8());
    }
    return paths;
}

} // namespace

LocalTreeBuilder::LocalTreeBuilder(Config config) : m_config(std::move(config))
{
    PESTD_ASSERT(m_config.basePath.endsWith(QLatin1Char('/')),
                 "m_config.basePath.endsWith(QLatin1Char('/'))");
    PESTD_ASSERT(m_config.protocolFlag != ProtocolFlag::None,
                 "m_config.protocolFlag != ProtocolFlag::None");
}

LocalTreeBuilder::~LocalTreeBuilder() = default;

void LocalTreeBuilder::stopHashing()
{
    m_hasher.reset();
}

entry::Id LocalTreeBuilder::currentEntryId() const
{
    return m_currentEntryIndex < m_entries->size()
        ? entry::Id(QByteArrayView((*m_entries)[m_currentEntryIndex]))
        : entry::Id();
}

pestd::expected<void, LocalTreeBuilder::Error> LocalTreeBuilder::populateEntries()
{
    PESTD_ASSERT(!m_readyForProcess, "!m_readyForProcess");
    const SectionTimer timer(fsIterationTime);
    const QString lockPath = entry::file::libraryEnumerationLockPath();
    FileLocker lock(lockPath);
    if (!lock.lock()) {
        LOG_WARNING(lcSyncTree, "Unable to acquire library lock: {} with error: '{}'", lockPath,
                    static_cast<int>(lock.error()));
        return pestd::make_unexpected(Error::FailedToLockLibrary);
    }
    LibraryListing &listing = m_config.listing ? *m_config.listing : m_ownListing;
    if (listing.isReadFor(m_config.basePath) && listing.refreshIsCheaper()) {
        listing.refreshTouched();
    } else if (auto read = listing.read(m_config.basePath); !read) {
        LOG_CRITICAL(lcSyncTree, "Failed to scan {} for entries: {}", m_config.basePath,
                     read.unwrap_error_as());
        return pestd::make_unexpected(Error::FileSystem);
    }
    // Shared with the listing, not copied: neither changes while the builder works, and a copy
    // of the documents' ids would touch every id of the library in every batch.
    m_topLevel = listing.names();
    m_entries = &listing.documents();
    m_libraryFolder.emplace(m_config.basePath);
    m_readyForProcess = true;
    return {};
}

namespace {

// Every name of the library's folder that the builder looks up for a document in its listing
// (the document's files and folders, their conflict copies and its markers): what a listing
// refreshed for the document must read again. A lookup of another name needs it here too.
std::vector<QString> namesLookedUpFor(const QString &basePath, const entry::Id &id)
{
    const QString stem = id.toString();
    std::vector<QString> names;
    names.reserve(kTopLevelSuffixes.size() * 2 + kDirectorySuffixes.size() + 2);
    for (const QStringView suffix : kTopLevelSuffixes) {
        if (!isSyncedSuffix(suffix))
            continue;
        names.push_back(stem + suffix.toString());
        names.push_back(names.back() + QStringLiteral(".remote"));
    }
    for (const QStringView suffix : kDirectorySuffixes) {
        if (isSyncedSuffix(suffix))
            names.push_back(stem + suffix.toString());
    }
    const entry::Files files(basePath, id);
    for (const QString &marker : {files.failurePath(), files.cloudArchivePath()}) {
        if (marker.size() > basePath.size() && marker.startsWith(basePath))
            names.push_back(marker.mid(basePath.size()));
    }
    return names;
}

} // namespace

pestd::expected<void, pefs::Error> LibraryListing::read(const QString &basePath)
{
    m_read = false;
    m_names.clear();
    m_documents.clear();
    m_touched.clear();
    // The same read gives what the documents checked without their locks are made of: a look
    // at each of their names would cost a call each.
    auto listed = FileSystem::instance().listWithKinds(basePath, FileSystem::Hidden);
    if (!listed)
        return pestd::make_unexpected(listed.unwrap_error_as());
    std::vector<QString> names;
    m_names.reserve(static_cast<qsizetype>(listed.unwrap_as().size()));
    for (FileSystem::ListedName &name : listed.unwrap_as()) {
        if (!name.file && !name.directory)
            continue;
        if (name.file && name.name.endsWith(u".metadata"))
            names.push_back(name.name);
        m_names.insert(std::move(name.name), name.directory);
    }
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        if (name == u".metadata") {
            LOG_WARNING(lcSyncTree, "Invalid metadata name: {}", name);
            continue;
        }
        const QByteArray id = name.chopped(9).toUtf8();
        if (!isUuidText(id))
            LOG_WARNING(lcSyncTree, "Entry id is not valid uuid: {}", id);
        m_documents.push_back(id);
    }
    m_basePath = basePath;
    m_read = true;
    return {};
}

bool LibraryListing::refreshIsCheaper() const
{
    // A document read again is a look at each of the twenty-odd names it may have, most of
    // them missing; a folder's read gives many names for the cost of one such look. Measured
    // on a memory file system, where a missing name costs the most, a document read again
    // costs as much as some two hundred names of the folder's read; a third of that leaves
    // room for file systems that remember missing names.
    constexpr qsizetype kNamesPerDocument = 64;
    return qsizetype(m_touched.size()) * kNamesPerDocument < m_names.size();
}

void LibraryListing::refreshTouched()
{
    // Each name is looked at from the folder itself: a look from the root of the file system
    // walks every folder above the library's again, for each of the twenty-odd names of each
    // document. A folder that cannot be opened is looked at by its path.
    const FileSystem::OpenFolder folder(m_basePath);
    for (const entry::Id &id : std::exchange(m_touched, {}))
        refresh(id, folder);
}

namespace {

bool isAsciiText(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a's metadata file comes before b's in the order of the folder's read, which sorts
// the names as text (by UTF-16 code units). Asked a dozen times for each document that a
// batch touched: for ids of ASCII bytes, whose code units are their bytes, the names are
// compared where they lie, without making them.
bool metadataNameBefore(const QByteArray &a, const QByteArray &b)
{
    if (!isAsciiText(a) || !isAsciiText(b))
        return QString::fromUtf8(a + ".metadata") < QString::fromUtf8(b + ".metadata");
    constexpr QByteArrayView suffix(".metadata");
    const auto at = [suffix](const QByteArray &id, qsizetype i) {
        return static_cast<unsigned char>(i < id.size() ? id[i] : suffix[i - id.size()]);
    };
    const qsizetype shorter = std::min(a.size(), b.size()) + suffix.size();
    for (qsizetype i = 0; i < shorter; ++i) {
        if (at(a, i) != at(b, i))
            return at(a, i) < at(b, i);
    }
    return a.size() < b.size();
}

} // namespace

void LibraryListing::refresh(const entry::Id &id, const FileSystem::OpenFolder &folder)
{
    FileSystem &fileSystem = FileSystem::instance();
    // As the folder's read tells them: a link by what it points to, a dangling one not at all.
    for (const QString &name : namesLookedUpFor(m_basePath, id)) {
        const FileSystem::Stamp stamp = folder.isOpen()
            ? folder.stamp(QFile::encodeName(name).constData())
            : fileSystem.stamp(m_basePath + name);
        if (stamp.file || stamp.directory)
            m_names.insert(name, !stamp.file);
        else
            m_names.remove(name);
    }
    const QByteArray document = id.toByteArray();
    // In the order of the read: by the metadata files' names.
    const auto place
        = std::lower_bound(m_documents.begin(), m_documents.end(), document, metadataNameBefore);
    const bool listed = place != m_documents.end() && *place == document;
    const auto metadata = m_names.constFind(id.toString() + QStringLiteral(".metadata"));
    const bool present = metadata != m_names.cend() && !metadata.value();
    if (present && !listed)
        m_documents.insert(place, document);
    else if (!present && listed)
        m_documents.erase(place);
}

bool LocalTreeBuilder::isDone() const
{
    return m_readyForProcess && m_currentEntryIndex == m_entries->size()
        && m_currentChildIndex == 0;
}

void LocalTreeBuilder::process()
{
    PESTD_ASSERT(!isDone(), "!isDone()");
    PESTD_ASSERT(m_readyForProcess, "m_readyForProcess");
    PESTD_ASSERT(callback_lock, "callback_lock");
    PESTD_ASSERT(callback_finalizeLockedEntry, "callback_finalizeLockedEntry");
    PESTD_ASSERT(callback_release, "callback_release");
    if (!m_entryNode) {
        beginEntry();
        return;
    }
    if (m_entryNode->isMarked(Marker::Rollback)) {
        PESTD_ASSERT(!m_hasher.isHashing(), "!m_hasher.isHashing()");
        finishEntry();
        return;
    }
    if (m_hasher.isHashing()) {
        hashChunk();
        return;
    }
    if (m_currentChildIndex < m_entryNode->children().size()) {
        m_child = m_entryNode->children()[m_currentChildIndex].get();
        processCurrentChild();
        ++m_currentChildIndex;
        return;
    }
    finishEntry();
}

void LocalTreeBuilder::beginEntry()
{
    PESTD_ASSERT(!m_entryNode, "!m_entryNode");
    PESTD_ASSERT(m_currentChildIndex == 0, "m_currentChildIndex == 0");
    // Named by the listing's bytes until the document needs an id of its own: most of a later
    // batch's documents were settled by an earlier one, and a copy of each one's name would
    // be an allocation for every document of the library in every batch.
    const QByteArrayView name((*m_entries)[m_currentEntryIndex]);
    if (SettledEntries::Item *held = heldSettled(name)) {
        if (takesHeldSettled(*held->entry)) {
            m_settledTaken.push_back(held->entry.get());
            nextEntry();
            return;
        }
        // Whatever else it is, it takes the whole way in the tree, and so do all the others.
        putBackHeldSettled();
    }
    m_entryNode = &entryNodeFor(name);
    const bool sameUpstream = isSyncedAsBefore(*m_entryNode);
    if (const NodeHash *local = sameUpstream && callback_unchangedInThisSync
            ? callback_unchangedInThisSync(*m_entryNode)
            : nullptr) {
        LOG_DEBUG(lcSyncTree, " - {} unchanged since an earlier batch", m_entryNode->path());
        takePrevious(*m_entryNode, *local);
        nextEntry();
        return;
    }
    const entry::Id id(name);
    if (m_entryNode->hash(Location::Server).isEmpty() && !isUuidText(name)) {
        LOG_WARNING(lcSyncTree, "Unable to convert entry id to uuid {:?} - skip locking",
                    id.toString());
        m_entryNode->mark(Marker::Rollback);
        return;
    }
    bool locked = false;
    if (!sameUpstream && callback_locksFull && callback_locksFull()) {
        // The lock is refused (and the refusal noted for another batch) before the document's
        // folder is listed: late in a large library that listing is most of a batch's time.
        const SectionTimer timer(lockingTime);
        locked = callback_lock(id);
        if (!locked) {
            m_entryNode->mark(Marker::Rollback);
            return;
        }
    }
    // A document that may be taken as it is, unlocked, is read from the listings.
    const bool checkUnlocked = !locked && sameUpstream && callback_mayCheckUnlocked;
    const Listing folder = checkUnlocked ? listDocumentFolder(id) : Listing();
    const bool stale = checkUnlocked
        ? std::any_of(folder.keyBegin(), folder.keyEnd(),
                      [&folder](const QString &name) {
                          return name.endsWith(u".staleresources") && !folder.value(name);
                      })
        : hasStaleResources(m_config.basePath + id.toString());
    if (stale) {
        if (callback_report)
            callback_report(SyncReport::Msg {
                SyncReport::InfoType::StaleResourceMarker, entry::file::Path(id.toByteArray()),
                QStringLiteral("Document has stale resources and will be rolled back"),
                QDateTime::currentMSecsSinceEpoch()});
        LOG_INFO(lcSynchronizer, "uuid {} has stale resources - skip locking", id);
        m_entryNode->mark(Marker::Rollback);
        return;
    }
    if (checkUnlocked && callback_mayCheckUnlocked(*m_entryNode)
        && takeUnchanged(*m_entryNode, folder)) {
        LOG_DEBUG(lcSyncTree, " - {} unchanged since its last sync", id);
        if (callback_takenUnchanged)
            callback_takenUnchanged(*m_entryNode);
        nextEntry();
        return;
    }
    if (!locked) {
        const SectionTimer timer(lockingTime);
        locked = callback_lock(id);
    }
    if (!locked) {
        m_entryNode->mark(Marker::Rollback);
        return;
    }
    pestd::expected<entry::file::Paths, std::string> files = entry::file::Paths();
    {
        const SectionTimer timer(fsIterationTime);
        files = findFilesInEntry(m_config.basePath, id);
    }
    if (!files) {
        LOG_CRITICAL(lcSyncTree, "{}", files.unwrap_error_as());
        m_entryNode->mark(Marker::Rollback);
        return;
    }
    if (files.unwrap_as().empty()) {
        LOG_WARNING(lcSynchronizer, "No files, releasing entry: {} tombstone:{} prev:{} server:{}",
                    m_entryNode->path(),
                    FileSystem::instance().exists(m_config.basePath + id.toString()
                                                  + QStringLiteral(".tombstone")),
                    hasUsablePreviousHash(*m_entryNode),
                    !m_entryNode->hash(Location::Server).isEmpty());
        callback_release(id, entry::file::Path(m_entryNode->path()),
                         QStringLiteral("no files in entry"));
        return;
    }
    for (const entry::file::Path &path : files.unwrap_as()) {
        if (!path.data().endsWith(".tombstone")) {
            m_foundFiles.insert(path.data());
            m_entryNode->getOrCreateChild(path.toByteArrayView());
            continue;
        }
        const Node *resource = m_entryNode->findChild(QByteArrayView(path.data()).chopped(10));
        if (!resource || resource->hash(Location::Server).isEmpty()) {
            LOG_DEBUG(lcSynchronizer, "Delete tombstone marker {}", path);
            (void)FileSystem::instance().remove(m_config.basePath + path.toString());
        }
    }
}

pestd::expected<entry::file::Paths, std::string>
LocalTreeBuilder::findFilesInEntry(const QString &basePath, const entry::Id &id)
{
    PESTD_ASSERT(basePath.endsWith(QLatin1Char('/')), "basePath.endsWith(QLatin1Char('/'))");
    PESTD_ASSERT(!id.data().contains('/'), "!id.data().contains('/')");
    FileSystem &fileSystem = FileSystem::instance();
    const QString stem = basePath + id.toString();
    entry::file::Paths paths;
    for (const QStringView suffix : kTopLevelSuffixes) {
        if (isSyncedSuffix(suffix) && fileSystem.isFile(stem + suffix.toString()))
            paths.push_back(id + suffix);
    }
    for (const QStringView suffix : kDirectorySuffixes) {
        const QString folder = stem + suffix.toString();
        if (!isSyncedSuffix(suffix) || !fileSystem.isDir(folder))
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

LocalTreeBuilder::Listing LocalTreeBuilder::listDocumentFolder(const entry::Id &id) const
{
    Listing folder;
    const QString name = id.toString();
    if (!m_topLevel.value(name))
        return folder;
    std::optional<std::vector<FileSystem::ListedName>> listed;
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

pestd::expected<entry::file::Paths, std::string>
LocalTreeBuilder::findFilesListed(const entry::Id &id, const Listing &folder)
{
    const QString stem = id.toString();
    // Each name looked up is the stem and a suffix, made in one buffer for all of them.
    QString name = stem;
    name.reserve(stem.size() + 16);
    const auto lookUp = [&](QStringView suffix) {
        name.truncate(stem.size());
        name.append(suffix);
        return m_topLevel.constFind(name);
    };
    entry::file::Paths paths;
    for (const QStringView suffix : kTopLevelSuffixes) {
        if (!isSyncedSuffix(suffix))
            continue;
        const auto found = lookUp(suffix);
        if (found != m_topLevel.cend() && !found.value())
            paths.push_back(id + suffix);
    }
    for (const QStringView suffix : kDirectorySuffixes) {
        if (!isSyncedSuffix(suffix))
            continue;
        const auto found = lookUp(suffix);
        if (found == m_topLevel.cend() || !found.value())
            continue;
        std::vector<QString> names;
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

bool LocalTreeBuilder::canReuseHash(const Node &child, qint64 modified, qint64 size) const
{
    const NodeHash &previous = child.hash(Location::Previous);
    if (previous.size() != size) {
        LOG_DEBUG(lcSyncTree, "{} sizes differ, not reusing; {} {}", child.path(), size,
                  previous.size());
        return false;
    }
    if (previous.stamp() != 0 && previous.stamp() != modified) {
        LOG_DEBUG(lcSyncTree, "{} timestamps differ, not reusing; {} {}", child.path(), modified,
                  previous.stamp());
        return false;
    }
    if (previous.stamp() != 0 && !m_config.lowResolutionFSModifiedTime)
        return true;
    const qint64 toleranceSeconds = m_config.treeVersion < 4 ? 1800 : 5;
    const qint64 threshold = m_config.previousSyncTime - toleranceSeconds * 1000;
    if (modified < threshold)
        return true;
    LOG_DEBUG(lcSyncTree, "{} file newer than tree, not reusing; {} {}", child.path(), modified,
              threshold);
    return false;
}

void LocalTreeBuilder::processCurrentChild()
{
    PESTD_ASSERT(m_entryNode, "m_entryNode");
    PESTD_ASSERT(m_child, "m_child");
    const entry::Id id = m_entryNode->id();
    const entry::file::Path childPath(m_child->path());
    const QString absolute = m_config.basePath + childPath.toString();
    FileSystem &fileSystem = FileSystem::instance();
    const FileSystem::Stamp info = fileSystem.stamp(absolute);
    if (!info.exists) {
        if (m_foundFiles.contains(m_child->path())) {
            LOG_WARNING(lcSyncTree, "Expected file {} is missing, releasing entry", childPath);
            callback_release(id, childPath, QStringLiteral("file missing during processing"));
        } else {
            LOG_DEBUG(lcSyncTree, "skipping child {}, not present", childPath);
        }
        return;
    }
    if (fileSystem.exists(absolute + QStringLiteral(".remote"))) {
        LOG_WARNING(lcSyncTree, " - found unresolved conflict for {}, stopping processing",
                    m_entryNode->path());
        PESTD_ASSERT(callback_unresolved_conflict, "callback_unresolved_conflict");
        callback_unresolved_conflict(id, childPath + u".remote");
        return;
    }
    const qint64 modified = info.modified;
    bool needHash = true;
    if (m_entryNode->isMarked(Marker::ForceSchemaUpload)) {
        LOG_INFO(lcSyncTree, "Entry {} is marked ForceSchemaUpload, file {} will be rehashed", id,
                 childPath);
    } else if (hasUsablePreviousHash(*m_child)) {
        LOG_DEBUG(
            lcSyncTree,
            "reuse hash comparison for {}: previous sync {}, file modified: {}, node modified: {}",
            childPath, m_config.previousSyncTime, modified,
            m_child->hash(Location::Previous).stamp());
        if (canReuseHash(*m_child, modified, info.size)) {
            m_child->hash(Location::Local) = m_child->hash(Location::Previous);
            LOG_DEBUG(lcSyncTree, " - skipping hash computing of {}", childPath);
            needHash = false;
        }
    }
    if (needHash
        || (m_entryNode->isMarked(Marker::Inactive)
            && m_config.protocolFlag != ProtocolFlag::Limited)) {
        (void)m_hasher.startHash(absolute);
        hashChunk();
    }
}

void LocalTreeBuilder::hashChunk()
{
    PESTD_ASSERT(m_child, "m_child");
    const SectionTimer timer(fileHashingTime);
    if (m_hasher.isHashing())
        m_hasher.hashChunk();
    if (m_hasher.isHashing())
        return;
    const entry::file::Path childPath(m_child->path());
    if (m_hasher.hasResult()) {
        m_child->hash(Location::Local) = m_hasher.result();
        LOG_DEBUG(lcSyncTree, " - hashed {} to {} at {}", childPath,
                  m_child->hash(Location::Local).toHex(), m_child->hash(Location::Local).stamp());
        return;
    }
    LOG_CRITICAL(lcSyncTree, "unable to hash {} for {}! rolling back entry", childPath,
                 m_entryNode->path());
    callback_release(m_entryNode->id(), childPath, QStringLiteral("hashing failed"));
}

void LocalTreeBuilder::finishEntry()
{
    PESTD_ASSERT(m_entryNode, "m_entryNode");
    m_hasher.reset();
    EntryNode *entry = m_entryNode;
    if (!entry->isMarked(Marker::Rollback)) {
        {
            const SectionTimer timer(dirHashingTime);
            entry->hash(Location::Local) = computeParentHash(
                *entry, Location::Local, m_config.syncMode, m_config.schemaVersion);
        }
        callback_finalizeLockedEntry(*entry);
    }
    nextEntry();
}

std::size_t LocalTreeBuilder::placeOf(QByteArrayView key) const
{
    // The library's listing and the tree are in the same order for the ids documents have:
    // the node is at or a little after the one found last, past the documents of the tree
    // that the library lacks (in a download, those still to come, between nearly any two
    // documents of the library). It is looked for in steps that double from there, which
    // passes over a run of them for a few comparisons where a search over the whole tree
    // would cost a miss in memory for each of its steps, for every document of the library
    // in every batch. A key before the last one found is looked for from the start.
    const RootNode::Entries &entries = m_config.root.entriesBesideSettled();
    const auto before = [key](const std::unique_ptr<EntryNode> &node) {
        return QByteArrayView(node->path()).compare(key) < 0;
    };
    // Every node before `low` is before the key; its place is below `high`.
    std::size_t low = std::min(m_entryHint, entries.size());
    std::size_t high = entries.size();
    if (low > 0 && !before(entries[low - 1])) {
        high = low;
        low = 0;
    } else {
        for (std::size_t step = 1; low < high; step *= 2) {
            const std::size_t probe = std::min(low + step - 1, high - 1);
            if (!before(entries[probe])) {
                high = probe + 1;
                break;
            }
            low = probe + 1;
        }
    }
    return std::size_t(std::partition_point(entries.begin() + std::ptrdiff_t(low),
                                            entries.begin() + std::ptrdiff_t(high), before)
                       - entries.begin());
}

EntryNode &LocalTreeBuilder::entryNodeFor(QByteArrayView key)
{
    RootNode::Entries &entries = m_config.root.entriesBesideSettled();
    const auto isAt = [&entries, key](std::size_t place) {
        return place < entries.size() && QByteArrayView(entries[place]->path()) == key;
    };
    // Mostly the node right after the one found last: the tree's paths are sorted and each is
    // there once, so a node of the key's path there is the key's place, without the search
    // that would compare the same two paths again.
    if (isAt(m_entryHint))
        return *entries[m_entryHint++];
    std::size_t place = placeOf(key);
    if (!isAt(place) && !m_entryNodesMade) {
        // A node made here would move every node after it, and a sync that sends many new
        // documents makes again, in each batch, the node of every one still to come, between
        // the ones settled: from the first document the tree lacks on, all the nodes the walk
        // would make are made in one pass instead. The nodes are the same, only made earlier.
        m_entryNodesMade = true;
        makeEntryNodes(m_currentEntryIndex);
        m_entryHint = 0;
        place = placeOf(key);
    }
    m_entryHint = place + 1;
    if (isAt(place))
        return *entries[place];
    return **entries.insert(entries.begin() + std::ptrdiff_t(place),
                            m_config.root.waitingOrNewEntry(key));
}

void LocalTreeBuilder::makeEntryNodes(std::size_t from)
{
    RootNode::Entries &entries = m_config.root.entriesBesideSettled();
    const SettledEntries &settled = m_config.root.settled();
    std::vector<QByteArrayView> missing;
    const std::size_t settledHint = m_settledHint;
    for (auto it = m_entries->begin() + std::ptrdiff_t(from); it != m_entries->end(); ++it) {
        const QByteArray &id = *it;
        const std::size_t place = placeOf(id);
        const bool found = place < entries.size() && QByteArrayView(entries[place]->path()) == id;
        m_entryHint = place + (found ? 1 : 0);
        // A settled one held beside the tree has its node there.
        if (!found && (settled.empty() || heldPlaceOf(id) == settled.size()))
            missing.push_back(id);
    }
    m_settledHint = settledHint;
    m_entryHint = 0;
    if (missing.empty())
        return;
    const auto less = [](QByteArrayView a, QByteArrayView b) { return a.compare(b) < 0; };
    std::sort(missing.begin(), missing.end(), less);
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    RootNode::Entries merged;
    merged.reserve(entries.size() + missing.size());
    auto next = missing.cbegin();
    for (std::unique_ptr<EntryNode> &entry : entries) {
        for (; next != missing.cend() && less(*next, QByteArrayView(entry->path())); ++next)
            merged.push_back(m_config.root.waitingOrNewEntry(*next));
        merged.push_back(std::move(entry));
    }
    for (; next != missing.cend(); ++next)
        merged.push_back(m_config.root.waitingOrNewEntry(*next));
    entries = std::move(merged);
}

SettledEntries::Item *LocalTreeBuilder::heldSettled(QByteArrayView name)
{
    SettledEntries &settled = m_config.root.settled();
    if (settled.empty())
        return nullptr;
    if (settled.phase() != SettledEntries::Phase::ServerBuilt) {
        // Held past a server build that did not take them: the whole way, from the tree.
        m_config.root.restoreSettled();
        return nullptr;
    }
    const std::size_t place = heldPlaceOf(name);
    if (place == settled.size())
        return nullptr;
    // The walk meets the held documents in their order, each read for its path and its
    // Previous hash: the ones a few names ahead are asked for now.
    const std::vector<SettledEntries::Item> &items = settled.items();
    constexpr std::size_t kStage = 4;
    if (place + 2 * kStage < items.size())
        walkahead::fetchEntry(*items[place + 2 * kStage].entry);
    if (place + kStage < items.size())
        __builtin_prefetch(items[place + kStage].entry->path().constData());
    return &settled.items()[place];
}

std::size_t LocalTreeBuilder::heldPlaceOf(QByteArrayView name)
{
    const std::vector<SettledEntries::Item> &items = m_config.root.settled().items();
    const auto pathAt
        = [&items](std::size_t at) { return QByteArrayView(items[at].entry->path()); };
    // In the order of the listing, which is the tree's for the ids documents have: the name's
    // place is mostly right where the last one's was, which two comparisons tell.
    std::size_t place = std::min(m_settledHint, items.size());
    const bool after = place == 0 || pathAt(place - 1).compare(name) < 0;
    const bool before = place == items.size() || name.compare(pathAt(place)) <= 0;
    if (!after || !before)
        place = std::size_t(
            std::partition_point(items.begin(), items.end(),
                                 [name](const SettledEntries::Item &item) {
                                     return QByteArrayView(item.entry->path()).compare(name) < 0;
                                 })
            - items.begin());
    if (place < items.size() && pathAt(place) == name) {
        m_settledHint = place + 1;
        return place;
    }
    m_settledHint = place;
    return items.size();
}

bool LocalTreeBuilder::takesHeldSettled(const EntryNode &entry) const
{
    // As beginEntry takes it in the tree, where the server build gave it its Previous hashes
    // as the cloud's (no marks, a usable Previous hash, the same upstream); its Local hash is
    // then the one noted, which must be its Previous one for it to stay as it is.
    if (!callback_unchangedInThisSync)
        return false;
    const NodeHash *local = callback_unchangedInThisSync(entry);
    return local && NodeHash::identical(*local, entry.hash(Location::Previous));
}

void LocalTreeBuilder::putBackHeldSettled()
{
    m_config.root.restoreSettled();
    for (EntryNode *entry : std::exchange(m_settledTaken, {}))
        takePrevious(*entry, entry->hash(Location::Previous));
    m_entryHint = 0;
}

void LocalTreeBuilder::nextEntry()
{
    m_currentChildIndex = 0;
    m_entryNode = nullptr;
    m_child = nullptr;
    ++m_currentEntryIndex;
    m_foundFiles.clear();
    if (isDone()) {
        // A held settled document the library did not list is one the walk left as the
        // server build left it.
        SettledEntries &settled = m_config.root.settled();
        if (!settled.empty()) {
            if (m_settledTaken.size() == settled.size())
                settled.setPhase(SettledEntries::Phase::LocalBuilt);
            else
                putBackHeldSettled();
        }
        const SectionTimer timer(dirHashingTime);
        m_config.root.hash(Location::Local) = computeParentHash(
            m_config.root, Location::Local, m_config.syncMode, m_config.schemaVersion);
    }
}

bool LocalTreeBuilder::takeUnchanged(EntryNode &entry, const Listing &folder)
{
    const entry::Id id = entry.id();
    pestd::expected<entry::file::Paths, std::string> files = entry::file::Paths();
    {
        const SectionTimer timer(fsIterationTime);
        files = findFilesListed(id, folder);
    }
    // The same files as at the last sync, one for each node: a file that came or went, a
    // tombstone or a file the cloud has and the library lacks takes the locked way.
    if (!files || files.unwrap_as().size() != entry.children().size())
        return false;
    FileSystem &fileSystem = FileSystem::instance();
    const QString folderPrefix = id.toString() + u'/';
    // A conflict's copy lies beside its file: in one of the folders read, or deeper.
    const auto hasConflictCopy = [&](const QString &relative) {
        const QString copy = relative + QStringLiteral(".remote");
        if (!relative.contains(u'/'))
            return m_topLevel.contains(copy);
        if (relative.startsWith(folderPrefix) && relative.indexOf(u'/', folderPrefix.size()) < 0)
            return folder.contains(copy.mid(folderPrefix.size()));
        return fileSystem.exists(m_config.basePath + copy);
    };
    for (const entry::file::Path &path : files.unwrap_as()) {
        const Node *child = entry.findChild(path.toByteArrayView());
        if (!child || child->markers() != 0 || !hasUsablePreviousHash(*child))
            return false;
        const QString relative = path.toString();
        const FileSystem::Stamp info = m_libraryFolder && m_libraryFolder->isOpen()
            ? m_libraryFolder->stamp(path.data().constData())
            : fileSystem.stamp(m_config.basePath + relative);
        if (!info.exists || hasConflictCopy(relative)
            || !canReuseHash(*child, info.modified, info.size))
            return false;
    }
    return takePrevious(entry);
}

void LocalTreeBuilder::takePrevious(EntryNode &entry, const NodeHash &local)
{
    // The files' hashes are the ones the entry's hash was computed from: computing it again,
    // for every document of the library in every batch, would give it again.
    for (const auto &child : entry.children())
        child->hash(Location::Local) = child->hash(Location::Previous);
    entry.hash(Location::Local) = local;
}

bool LocalTreeBuilder::takePrevious(EntryNode &entry)
{
    const NodeHash &previous = entry.hash(Location::Previous);
    for (const auto &child : entry.children())
        child->hash(Location::Local) = child->hash(Location::Previous);
    {
        const SectionTimer timer(dirHashingTime);
        entry.hash(Location::Local)
            = computeParentHash(entry, Location::Local, m_config.syncMode, m_config.schemaVersion);
    }
    if (entry.hash(Location::Local) == previous)
        return true;
    // The locked way starts from nothing, as for any other document.
    for (const auto &child : entry.children())
        child->hash(Location::Local) = NodeHash();
    entry.hash(Location::Local) = NodeHash();
    return false;
}

} // namespace qzsync
