// Leftovers of earlier runs: transfer files, temporary files of interrupted writes, failure
// markers of entries that are gone, folders whose entry lost its metadata file, the source
// files and lock of an import cut short before it stored its metadata, the work area of
// interrupted copies, and the documents whose page resources were marked stale.
//
// The start-up clean-up runs before the loader lists the folder, but another process (the
// synchroniser) may be writing a new entry meanwhile: it holds the library enumeration lock
// for the whole clean-up, and leaves alone everything of an entry whose lock someone holds.

#include "library/library.h"

#include "library/workarea.h"

#include "library-log.h"

#include "entryfile/entry-files.h"
#include "entryfile/filekinds.h"
#include "entryfile/helper-functions.h"
#include "entryfile/id-validation.h"

#include "filesystem/file-locker.h"
#include "filesystem/file-system.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <mutex>

namespace pefm::libs::library {

using namespace Qt::StringLiterals;

namespace {

std::mutex g_recoveryMutex;
std::vector<WorkAreaRecovery> g_recoveries;

// The entry a leftover belongs to: "<id>.failure", "<id>_<n>.downloading", "<id>.thumbnails".
entry::Id leftoverOwner(const QString &path)
{
    QString stem = FileSystem::baseName(path);
    if (const qsizetype underscore = stem.indexOf(u'_'); underscore >= 0)
        stem.truncate(underscore);
    return entry::Id(stem);
}

// Runs the removal while nobody holds the entry's lock; an entry being written by another
// process (or by a live entry of this one) keeps its files.
bool removeUnlessLocked(const entry::Id &owner, const QString &path)
{
    if (!entry::isValidEntryId(owner))
        return FileSystem::instance().remove(path);
    FileLocker entryLock(entry::Files::lockFilePath(owner));
    if (!entryLock.try_lock()) {
        LOG_INFO(lcLibrary, "Leaving {} alone: entry {} is locked", path, owner);
        return false;
    }
    return FileSystem::instance().remove(path);
}

// "<id>.metadata.tmp" and its like: what a write through a temporary file left when it was
// cut short before its rename. Nothing reads them, and a later write replaces them only if it
// comes. The legacy lines file's temporary copy is not among them: its converter reads it
// when the lines file itself is gone.
bool isInterruptedEntryFileWrite(const QString &basePath, const QString &name)
{
    if (!name.endsWith(".tmp"_L1))
        return false;
    const entry::Id id(FileSystem::baseName(name));
    if (!entry::isValidEntryId(id))
        return false;
    const QStringView target = QStringView(name).chopped(4);
    const QStringList paths = entry::Files(basePath, id).documentFilePaths();
    return std::any_of(paths.begin(), paths.end(), [target](const QString &path) {
        return FileSystem::fileName(path) == target;
    });
}

// The listing of the library says which metadata files exist, so only an entry it finds none
// for costs a check, made again just before a removal: the entry may have been written since.
// The id is a valid one: its metadata file is "<id>.metadata" in the library folder.
bool hasMetadata(const QString &basePath, const entry::Id &id, const QSet<QString> &metadataNames)
{
    return metadataNames.contains(id.toString() + ".metadata"_L1)
        || FileSystem::instance().exists(entry::Files(basePath, id).metadataPath());
}

// What follows the last "." of a name of the library folder, as QFileInfo's suffix gives it;
// the names of a listing hold no "/".
QStringView suffixOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : name.sliced(dot + 1);
}

// Up to the first ".", as QFileInfo's baseName gives it.
QStringView baseNameOf(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.first(dot);
}

// The file an import copies in before anything else ("<id>.pdf", "<id>.epub": the first
// source file of a kind that imports); "<id>.content" and "<id>.pagedata", which it writes
// before its document's first page is drawn and its metadata file last; and "<id>.lock",
// which the import holds meanwhile, when the lock folder is the library's.
bool isImportedFileSuffix(QStringView suffix)
{
    for (const entry::kinds::FileKind &kind : entry::kinds::kFileKinds) {
        const entry::kinds::Suffixes &source = kind.sourceFiles.value;
        if (!kind.importSuffixes.value.empty() && !source.empty()
            && entry::kinds::qs(source.front()).sliced(1) == suffix)
            return true;
    }
    return false;
}

bool isImportLeftover(const QString &basePath, const QString &name, QStringView suffix)
{
    if (!isImportedFileSuffix(suffix) && suffix != "content"_L1 && suffix != "pagedata"_L1
        && suffix != "lock"_L1)
        return false;
    const entry::Id id(QStringView(name).chopped(suffix.size() + 1));
    if (!entry::isValidEntryId(id))
        return false;
    if (suffix != "lock"_L1)
        return true;
    return QFileInfo(entry::Files::lockFilePath(id)).canonicalFilePath()
        == QFileInfo(QDir(basePath).absoluteFilePath(name)).canonicalFilePath();
}

// Of an entry without a metadata file.
void importLeftoverCleanup(const QString &basePath, const std::vector<QString> &paths,
                           const QSet<QString> &metadataNames)
{
    for (const QString &path : paths) {
        const entry::Id id(FileSystem::completeBaseName(path));
        if (hasMetadata(basePath, id, metadataNames))
            continue;
        if (FileSystem::suffix(path) != "lock"_L1) {
            LOG_WARNING(lcLibrary, "Removing {}: no entry names it", path);
            // Its lock goes with it, once released.
            removeUnlessLocked(id, path);
            continue;
        }
        // Released, a lock file is removed by its holder; a live holder keeps it.
        FileLocker leftover(path);
        if (leftover.try_lock()) {
            LOG_WARNING(lcLibrary, "Removing lock {}: no entry names it", path);
            leftover.unlock();
        }
    }
}

void workAreaCleanup(const QString &basePath)
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString workArea = entry::file::workAreaPath(basePath);
    if (!fileSystem.exists(workArea))
        return;
    std::vector<WorkAreaRecovery> recoveries;
    {
        std::lock_guard guard(g_recoveryMutex);
        recoveries = g_recoveries;
    }
    if (recoveries.empty()
        && (!entry::file::listDocumentCopyMarkers(basePath).empty()
            || !entry::file::listPageCopyMarkers(basePath).empty())) {
        // Without the recovery the markers are all that tells finished copies from
        // unfinished ones.
        LOG_WARNING(lcLibrary, "Keeping work area {}: interrupted copies cannot be recovered",
                    workArea);
        return;
    }
    for (const WorkAreaRecovery &recovery : recoveries)
        recovery(basePath);
    if (!fileSystem.remove(workArea))
        LOG_WARNING(lcLibrary, "Unable to clear work area {}", workArea);
}

// Folders, by their names in the library folder, of entries that have no metadata file.
void directoryCleanup(const QString &basePath, const std::vector<QString> &directories,
                      const QSet<QString> &metadataNames)
{
    const QDir folder(basePath);
    for (const QString &name : directories) {
        const entry::Id id(baseNameOf(name));
        // A folder that names no entry ("{...}", anything of the user's) is none of ours.
        if (!entry::isValidEntryId(id)) {
            LOG_WARNING(lcLibrary, "Skipping folder {}: its name is not an entry id",
                        folder.absoluteFilePath(name));
            continue;
        }
        if (hasMetadata(basePath, id, metadataNames))
            continue;
        const QString directory = folder.absoluteFilePath(name);
        LOG_WARNING(lcLibrary, "Removing folder {} due to missing metadata file", directory);
        removeUnlessLocked(id, directory);
    }
}

} // namespace

void setWorkAreaRecoveries(std::vector<WorkAreaRecovery> recoveries)
{
    std::lock_guard guard(g_recoveryMutex);
    g_recoveries = std::move(recoveries);
}

void Library::cleanupIntermediateFiles()
{
    FileSystem &fileSystem = FileSystem::instance();
    if (!fileSystem.exists(m_basePath))
        return;
    std::unique_lock enumeration(m_enumerationLock);
    if (!m_enumerationLock.ownsLock()) {
        LOG_WARNING(lcLibrary, "Skipping the clean-up of {}: library enumeration lock not taken",
                    m_basePath);
        return;
    }
    // One read of the folder serves every check below; the name patterns match as the
    // folder listing's wildcards always have, without regard to case.
    auto listing = fileSystem.listWithKinds(m_basePath);
    std::vector<FileSystem::ListedName> names;
    if (listing) {
        names = std::move(listing.unwrap_as());
    } else {
        LOG_WARNING(lcLibrary, "Failed listing orphaned directories: {}. Will not cleanup {:?}",
                    listing.unwrap_error_as(), m_basePath);
    }
    const QDir folder(m_basePath);
    // A name ends in ".zip", without regard to case, when what follows its last "." is "zip".
    const auto isAnyOf = [](QStringView suffix, std::initializer_list<QLatin1String> suffixes) {
        return std::any_of(suffixes.begin(), suffixes.end(), [suffix](QLatin1String candidate) {
            return suffix.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    QSet<QString> metadataNames;
    std::vector<QString> leftovers;
    std::vector<QString> failures;
    std::vector<QString> importLeftovers;
    std::vector<QString> directories;
    for (FileSystem::ListedName &listed : names) {
        QString &name = listed.name;
        const QStringView suffix = suffixOf(name);
        if (listed.directory) {
            // What exists(), which follows links, took for a metadata file too.
            if (name.endsWith(".metadata"_L1))
                metadataNames.insert(name);
            directories.push_back(std::move(name));
        } else if (!listed.file) {
            continue;
        } else if (isAnyOf(suffix, {"zip"_L1, "glyphs"_L1, "downloading"_L1, "uploading"_L1})) {
            leftovers.push_back(folder.absoluteFilePath(name));
        } else if (isInterruptedEntryFileWrite(m_basePath, name)) {
            leftovers.push_back(folder.absoluteFilePath(name));
        } else if (isAnyOf(suffix, {"failure"_L1})) {
            failures.push_back(folder.absoluteFilePath(name));
        } else if (isImportLeftover(m_basePath, name, suffix)) {
            importLeftovers.push_back(folder.absoluteFilePath(name));
        } else if (name.endsWith(".metadata"_L1)) {
            metadataNames.insert(std::move(name));
        }
    }
    for (const QString &path : leftovers)
        removeUnlessLocked(leftoverOwner(path), path);
    for (const QString &path : failures) {
        const entry::Id id(FileSystem::baseName(path));
        if (!entry::isValidEntryId(id)) {
            LOG_WARNING(lcLibrary, "Skipping {}: its name is not an entry id", path);
            continue;
        }
        if (!fileSystem.exists(entry::Files(m_basePath, id).metadataPath()))
            removeUnlessLocked(id, path);
    }
    importLeftoverCleanup(m_basePath, importLeftovers, metadataNames);
    workAreaCleanup(m_basePath);
    directoryCleanup(m_basePath, directories, metadataNames);
}

void Library::cleanInvalidEntry(std::shared_ptr<Entry> entry)
{
    if (!entry) {
        LOG_WARNING(lcLibrary, "Asked to remove null entry");
        return;
    }
    LOG_DEBUG(lcLibrary, "Cleaning files for invalid entry {} {}", entry->id(),
              entry->visibleName());
    if (!entry->lock()) {
        LOG_WARNING(lcLibrary, "Unable to lock entry {}", entry->id());
        return;
    }
    entry->files().deleteIntermediateFiles();
    entry->unlock();
}

void Library::onStaleResources(std::unordered_set<entry::Id> docUUIDs)
{
    std::lock_guard guard(m_staleMutex);
    m_staleResourceIds.insert(docUUIDs.begin(), docUUIDs.end());
}

void Library::cleanupNextStaleResource()
{
    // An id that names no document is dropped and the chain goes on with the next one:
    // nothing else would start the ids still pending.
    for (;;) {
        entry::Id id;
        {
            std::lock_guard guard(m_staleMutex);
            if (m_staleResourceIds.empty())
                return;
            const auto first = m_staleResourceIds.begin();
            id = *first;
            m_staleResourceIds.erase(first);
            LOG_DEBUG(lcLibrary, "Signalling cleanup of next stale doc: {} ({} remaining)", id,
                      m_staleResourceIds.size());
        }
        const std::shared_ptr<Entry> found = entry(id);
        if (found && found->type() == Entry::Type::Document) {
            Q_EMIT cleanupStaleResources(id);
            std::static_pointer_cast<Document>(found)->onCleanupStaleResources();
            return;
        }
        LOG_WARNING(lcLibrary, "stale resource marker on a non-document uuid={}. Ignored", id);
    }
}

void Library::onCleanupStaleResourcesCompleted(entry::Id docUUID, bool success)
{
    Q_EMIT cleanupStaleResourcesCompleted(docUUID, success);
    cleanupNextStaleResource();
}

} // namespace pefm::libs::library
