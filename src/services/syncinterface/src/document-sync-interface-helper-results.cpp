// What the synchroniser reports, applied to the library: status, progress, finished
// documents, deleted paths and failed entries, and the removal of a stale sync state file.

#include "syncinterface/document-sync-interface-helper.h"

#include "sync-texts.h"
#include "syncinterface-log.h"

#include "sync_core/common.h"
#include "sync_core/state-tree.h"

#include "entry/collection.h"
#include "entry/document.h"
#include "entryfile/entry-files.h"
#include "entryfile/id-validation.h"
#include "entryfile/metadatafile.h"
#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "http/manager.h"
#include "library/library.h"
#include "shared/log.h"

#include "pestd/scope_guard.h"

#include <QDataStream>

#include <utility>

namespace pefm::libs::syncinterface {

namespace {

// Characters in a UUID written with hyphens and without braces: 32 digits and 4 hyphens.
constexpr qsizetype kIdLength = 36;
// Lowest tree version that deleteTreeFile leaves on disk.
constexpr qint32 kTreeVersionWithUser = 8;
// The newest deletions are kept: a device offline for longer than this many deletions of
// another is rare, and its changes are kept all the same, only not told of.
constexpr qsizetype kDeletedForGoodKept = 1000;

// Adds a slash only when the base path lacks one, so "/lib" and "/lib/" name the same file.
QString deletedForGoodPath(const QString &basePath)
{
    return basePath + (basePath.endsWith(u'/') ? QString() : QStringLiteral("/"))
        + QStringLiteral(".deleted-for-good");
}

bool endsWith(const entry::file::Path &path, QByteArrayView suffix)
{
    return path.data().endsWith(suffix);
}

} // namespace

// Turns a flat list into one batch per entry, so that each entry is updated once however many of
// its files changed. Paths keep their order within a batch. Names with neither a slash nor a dot,
// and those whose entry id is no UUID, are dropped.
std::map<entry::Id, entry::file::Paths> groupPathsByEntry(const entry::file::Paths &paths)
{
    std::map<entry::Id, entry::file::Paths> byEntry;
    for (const entry::file::Path &path : paths) {
        if (!path.data().contains('/') && !path.data().contains('.'))
            continue;
        const entry::Id id = path.entryId();
        if (!id.isUuid())
            continue;
        byEntry[id].push_back(path);
    }
    return byEntry;
}

// Expects the entry id, a slash and then the page's file name. The page id is the 36 characters
// from position 37, so the ending is not part of it. "<id>.content" has a dot at position 36 and
// yields nothing, as does a file in the entry's folder with another ending than .qz or .json.
std::optional<QString> pageIdFromPath(const entry::file::Path &path)
{
    const QByteArray &bytes = path.data();
    if (bytes.size() <= kIdLength || bytes.at(kIdLength) != '/')
        return std::nullopt;
    if (!bytes.endsWith(".qz") && !bytes.endsWith(".json"))
        return std::nullopt;
    return QString::fromUtf8(bytes.mid(kIdLength + 1, kIdLength));
}

// A fingerprint of the cover, made to be compared and not shown: page "p1" with template "Blank"
// gives "p1:Blank". It changes when another page becomes the cover or the cover's template
// changes. An entry that is no document gives an empty string.
QString coverPageInfo(const Document *document)
{
    if (!document)
        return QString();
    const int cover = document->coverPageNumber();
    return QStringLiteral("%1:%2").arg(document->pageIdAt(cover), document->templateForPage(cover));
}

// Built from the stored status and network state rather than from a stored text, so it can be made
// again in another language. The time of the next try is included only for a status that is tried
// again.
QString DocumentSyncInterfaceHelper::failureReasonNow() const
{
    return synctexts::failureReason(m_lastErrorStatus, m_lastErrorNetworkAvailable,
                                    isTriedAgain(m_lastErrorStatus) ? pendingRetry()
                                                                    : std::nullopt);
}

// Rebuilds the reason after a language change. An empty m_lastError means there is no failure text
// to translate, and an unchanged text is not announced.
void DocumentSyncInterfaceHelper::retranslate()
{
    if (m_lastError.isEmpty())
        return;
    const QString reason = failureReasonNow();
    if (reason == m_lastError)
        return;
    m_lastError = reason;
    Q_EMIT hasFailureChanged();
}

// Any status but Syncing ends the run. The state is brought up to date first and the signals
// follow, so a listener that asks for the failure reason gets the new one. Updates held back by a
// lock are tried last.
void DocumentSyncInterfaceHelper::onSyncStatusChanged(qzsync::Status status, const QString &detail)
{
    LOG_DEBUG(lcDocumentSync, "Got sync status: {:s}: {}", status, detail);
    m_isSyncing = status == qzsync::Status::Syncing;
    bool reasonChanged = false;
    if (!m_isSyncing) {
        // Before the reason, which says when the next try comes.
        scheduleRetry(status);
        // The exchange clears the flag while reading it, so one hand-over of the whole library
        // vouches for one successful run at most.
        if (status == qzsync::Status::Success) {
            // A reconnect trusts this time to skip the sync of the whole library: an entry
            // stored at start-up, synced before that sync ran, must not stand for it.
            if (std::exchange(m_wholeLibraryHandedOver, false))
                m_lastSuccessfulSync = Clock::now();
            m_lastError.clear();
        } else {
            m_wholeLibraryHandedOver = false;
            m_lastSuccessfulSync.reset();
            // The detail is the engine's text for the log (logged above); a person is told
            // why in words of the program's own.
            m_lastErrorStatus = status;
            // The network state is kept as it was at the moment of failure; retranslate uses it
            // later, when the connection may have changed.
            m_lastErrorNetworkAvailable = m_httpManager.networkAvailable();
            const QString reason = failureReasonNow();
            reasonChanged = reason != m_lastError;
            m_lastError = reason;
            if (status != qzsync::Status::Aborted && !detail.isEmpty())
                Q_EMIT error(reason);
            endTransfers();
        }
        const bool wasFailing = m_hasFailure;
        // An aborted run is not a failure for the flag, though finished still reports it as
        // unsuccessful.
        setHasFailure(status != qzsync::Status::Success && status != qzsync::Status::Aborted);
        // A failure that follows another within one request keeps the flag set: its reason
        // is announced all the same.
        if (wasFailing && m_hasFailure && reasonChanged)
            Q_EMIT hasFailureChanged();
        Q_EMIT finished(status == qzsync::Status::Success);
        if (status == qzsync::Status::UpdateRequired)
            Q_EMIT updateRequired();
    }
    Q_EMIT isSyncingChanged(m_isSyncing);
    Q_EMIT syncStatusChanged(status, detail);
    // Updates that met a locked entry during the run wait for this point.
    if (!m_isSyncing)
        retryDeferredUpdates();
}

void DocumentSyncInterfaceHelper::onDocumentProgress(const entry::Id &id, double progress,
                                                     qzsync::ProgressType progressType)
{
    std::shared_ptr<Entry> entry = m_library.entry(id);
    if (!entry)
        return;
    // Both ends of the range mean that nothing is moving: 0.0 and 1.0 clear the marks, 0.5 sets
    // one. Each id put in m_inTransfer here is what endTransfers later cleans up if the run breaks
    // off.
    if (progress <= 0.0 || progress >= 1.0) {
        entry->setUploading(false);
        entry->setDownloading(false);
        m_inTransfer.erase(id);
    } else if (progressType == qzsync::ProgressType::Upload) {
        entry->setUploading(true);
        m_inTransfer.insert(id);
    } else {
        entry->setDownloading(true);
        m_inTransfer.insert(id);
    }
    entry->setSyncProgress(progress);
}

void DocumentSyncInterfaceHelper::endTransfers()
{
    // A run that did not succeed moves nothing more: a document it left part way must not
    // go on showing an upload or download until some later run reaches it.
    for (const entry::Id &id : std::exchange(m_inTransfer, {})) {
        std::shared_ptr<Entry> entry = m_library.entry(id);
        if (!entry || !(entry->isUploading() || entry->isDownloading()))
            continue;
        entry->setUploading(false);
        entry->setDownloading(false);
        entry->setSyncProgress(0.0);
    }
}

// Deletions are applied before updates. The entry is looked up only afterwards, because a deleted
// metadata file has it purged on the way and there may be none left to finish.
void DocumentSyncInterfaceHelper::onDocumentFinished(const entry::Id &id,
                                                     const entry::file::Paths &updatedPaths,
                                                     const entry::file::Paths &deletedPaths)
{
    if (!deletedPaths.empty())
        onPathsDeleted(deletedPaths);
    processUpdatedPaths(updatedPaths);
    m_inTransfer.erase(id);
    if (std::shared_ptr<Entry> entry = m_library.entry(id))
        entry->finishTransfer();
}

// Takes the id out of m_inTransfer as well, so endTransfers does not handle it a second time.
void DocumentSyncInterfaceHelper::onEntryFailed(const entry::Id &id)
{
    m_inTransfer.erase(id);
    if (std::shared_ptr<Entry> entry = m_library.entry(id)) {
        entry->setSyncError(true);
        entry->finishTransfer();
    }
}

// Claims a metadata change to make onEntryUpdate read the entry from disk again.
void DocumentSyncInterfaceHelper::onLocalityRequestAborted(const entry::Id &id)
{
    EntryUpdate update;
    update.id = id;
    update.metadataChanged = true;
    onEntryUpdate(update);
}

// Sorts each path by its ending into one EntryUpdate per entry. For example "<id>.content" and
// "<id>/<page>.qz" together give one update with contentChanged set and one updated page.
void DocumentSyncInterfaceHelper::processUpdatedPaths(const entry::file::Paths &paths)
{
    if (paths.empty())
        return;
    const auto byEntry = groupPathsByEntry(paths);
    LOG_DEBUG(lcDocumentSync, "got updates for {} entries", byEntry.size());
    for (const auto &[id, entryPaths] : byEntry) {
        EntryUpdate update;
        update.id = id;
        for (const entry::file::Path &path : entryPaths) {
            if (endsWith(path, ".metadata")) {
                update.metadataChanged = true;
            } else if (endsWith(path, ".content")) {
                update.contentChanged = true;
            } else if (endsWith(path, ".pagedata")) {
                // A conflict copy such as "<id>/<page>.qz.remote" is not taken for a page, since
                // it no longer ends in .qz, and so reaches the conflict branch below.
                update.pagedataChanged = true;
            } else if (const std::optional<QString> page = pageIdFromPath(path)) {
                update.updatedPages.insert(*page);
            } else if (endsWith(path, ".remote")) {
                update.conflicts.append(path.toString());
            } else {
                update.payloadChanged = true;
                LOG_DEBUG(lcDocumentSync, "got payload file {}", path);
            }
        }
        onEntryUpdate(update);
    }
}

// Counterpart of processUpdatedPaths for files that are gone. Files that are neither metadata,
// resource nor page set nothing, yet their entry still gets an update.
void DocumentSyncInterfaceHelper::onPathsDeleted(const entry::file::Paths &deletedPaths)
{
    for (const auto &[id, entryPaths] : groupPathsByEntry(deletedPaths)) {
        EntryUpdate update;
        update.id = id;
        for (const entry::file::Path &path : entryPaths) {
            // Losing the metadata means losing the entry, whatever else is in the list. Pages and
            // resources gathered so far are dropped, and the rest of the paths need no look.
            if (endsWith(path, ".metadata")) {
                update.deleted = true;
                update.deletedResources.clear();
                update.deletedPages.clear();
                break;
            }
            // Tried before the page test: in a path of three parts the middle one names the
            // resource.
            if (const auto parts = entry::file::splitThreePartPath(path.toString())) {
                update.deletedResources.insert(parts->middle.toString());
            } else if (const std::optional<QString> page = pageIdFromPath(path)) {
                update.deletedPages.insert(*page);
            }
        }
        onEntryUpdate(update);
    }
}

// All changes to an entry meet here. The order matters: lock, settle conflicts, mark pages dirty,
// drop the dirty token, then load, purge or refresh the entry. Conflicts come before the refresh
// because they can replace the very files it reads.
void DocumentSyncInterfaceHelper::onEntryUpdate(const EntryUpdate &update)
{
    LOG_DEBUG(lcDocumentSync, "onEntryUpdate: id:{} meta:{} pages:{} conflicts:{}", update.id,
              update.metadataChanged, update.updatedPages.size(), update.conflicts.size());
    const QString basePath = m_library.basePath();
    const std::shared_ptr<Entry> entry = m_library.entry(update.id);
    bool locked = false;
    if (entry) {
        locked = entry->lock();
        if (!locked) {
            // Another holder keeps the entry's files: rebuilding its state now would read
            // them half written, or rewrite them under that holder. The files are the
            // cloud's already; the update is applied once a later run has ended.
            LOG_WARNING(lcDocumentSync, "Unable to lock {}; its update waits for the next run",
                        update.id);
            entry->setSyncError(true);
            m_deferredUpdates[update.id] = update;
            return;
        }
    }
    // Covers each return below. For an unknown entry locked stays false, so the null pointer is
    // not touched.
    pestd::scope_guard unlock([&] {
        if (locked)
            entry->unlock();
    });
    Document *document = qobject_cast<Document *>(entry.get());
    // A collection has no pages to lock and counts as locked, so its conflicts are settled too.
    const bool pagesLocked = document ? document->lockPages() : true;

    bool reload = false;
    bool reupload = false;
    if (entry && !update.conflicts.isEmpty() && pagesLocked) {
        LOG_DEBUG(lcDocumentSync, "Check {} conflicts in {}", update.conflicts.size(), update.id);
        for (const QString &conflict : update.conflicts) {
            const SyncConflict::Choice choice = resolveConflict(update.id, conflict);
            reload = reload || choice == SyncConflict::None;
            // The local version won, so the cloud does not have it yet; the flag leads to a new
            // sync request at the end.
            reupload
                = reupload || choice == SyncConflict::Ours || choice == SyncConflict::MergedOurs;
        }
    }
    if (document) {
        if (pagesLocked) {
            for (const QString &page : update.updatedPages)
                document->setPageDirty(page);
            document->unLockPages();
        } else {
            LOG_WARNING(lcDocumentSync, "have document, but no lock: {}", update.id);
        }
    }

    FileSystem &fileSystem = FileSystem::instance();
    const QString dirty = entry::Files(basePath, update.id).dirtyPath();
    if (fileSystem.exists(dirty)) {
        LOG_DEBUG(lcDocumentSync, "{} has dirty token, now removing it.", update.id);
        fileSystem.remove(dirty);
    }

    // The library does not know this id, so there is no state to refresh and the entry has to be
    // loaded. The check for a returned deletion runs first, and is skipped when the update is
    // itself a deletion.
    if (!entry) {
        if (!update.deleted)
            tellIfDeletedForGoodCameBack(update.id);
        Q_EMIT m_library.requestLoadEntry(update.id);
        return;
    }
    // Nothing after this applies to a purged entry; the shared pointer taken above keeps the
    // object alive until the lock is released.
    if (update.deleted) {
        m_library.purgeEntry(update.id);
        return;
    }
    // Must be read before updateFromDisk and loadPagedata, which can change the cover or its
    // template; taken later, the comparison at the end would find no difference.
    const QString coverBefore = coverPageInfo(document);
    if (update.metadataChanged || update.contentChanged || update.payloadChanged || reload) {
        entry->updateFromDisk();
        entry->processConflictingPathsAndUpdateState();
        // The metadata just read may name another parent than the collection the entry sits in. An
        // entry without any parent asks for one too.
        const std::shared_ptr<Collection> parent = entry->parent();
        if (!parent || parent->id() != entry->metadataParentId())
            Q_EMIT entry->reparentNeeded();
    }
    if (!document)
        return;
    if (!update.updatedPages.isEmpty())
        document->updatedPages(QStringList(update.updatedPages.begin(), update.updatedPages.end()));
    if (!update.deletedResources.empty())
        document->deleteMarkedResources(
            std::vector<QString>(update.deletedResources.begin(), update.deletedResources.end()));
    document->deleteThumbnails(
        QList<QString>(update.deletedPages.begin(), update.deletedPages.end()),
        Document::ThumbnailDeleteMode::ExceptCover);
    if (update.pagedataChanged)
        document->loadPagedata();
    // Compared once pages and page data are up to date: "p1:Blank" before and "p2:Blank" now
    // passes true, an unchanged cover passes false.
    document->requestCoverThumbnail(coverPageInfo(document) != coverBefore);
    if (reupload)
        requestEntrySync(update.id);
}

// The map is swapped out first because onEntryUpdate puts an entry back when it is still locked.
// Such an entry lands in the new map and waits for the next run, instead of being visited again in
// this loop.
void DocumentSyncInterfaceHelper::retryDeferredUpdates()
{
    std::map<entry::Id, EntryUpdate> deferred;
    deferred.swap(m_deferredUpdates);
    for (const auto &[id, update] : deferred) {
        const std::shared_ptr<Entry> entry = m_library.entry(id);
        // Clears the mark set when the update was deferred; a lock that fails again sets it anew.
        if (entry)
            entry->setSyncError(false);
        onEntryUpdate(update);
    }
}

// Removal is the default and keeping is the exception. A file that cannot be opened or read, or
// whose version is below 8, is deleted when the guard runs: version 7 goes, version 8 stays.
void DocumentSyncInterfaceHelper::deleteTreeFile()
{
    const QString path = qzsync::treeFilePath(m_library.basePath());
    FileSystem &fileSystem = FileSystem::instance();
    std::unique_ptr<File> file = fileSystem.openFile(path);
    // Declared after file, so it runs while file still exists and can close it before the path is
    // removed.
    pestd::scope_guard removal([&] {
        LOG_INFO(lcDocumentSync, "Removing tree file");
        if (file && file->isOpen())
            file->close();
        fileSystem.remove(path);
    });
    if (!file || !file->open(File::Read)) {
        LOG_WARNING(lcDocumentSync, "Unable to open tree file for cleanup: {}", path);
        return;
    }
    QDataStream stream(file->device().get());
    const auto metadata = qzsync::loadMetadata(0, std::nullopt, stream);
    if (!metadata) {
        LOG_WARNING(lcDocumentSync, "Unable to load tree metadata for deletion: {}",
                    metadata.unwrap_error_as());
        return;
    }
    if (metadata->version >= kTreeVersionWithUser) {
        LOG_INFO(lcDocumentSync, "Leaving tree file v{}", metadata->version);
        // The single way to keep the file; each earlier return leaves the guard armed.
        removal.dismiss();
    }
}

// Reads the list on first use and serves it from memory afterwards, even when it is empty. Callers
// get the list itself and must write the file after changing it. Lines that are no valid entry id
// are skipped.
QStringList &DocumentSyncInterfaceHelper::deletedForGood()
{
    if (!m_deletedForGood) {
        const QString path = deletedForGoodPath(m_library.basePath());
        FileSystem &fileSystem = FileSystem::instance();
        const QByteArray kept = fileSystem.exists(path)
            ? fileSystem.readFile(path, (kIdLength + 1) * kDeletedForGoodKept)
            : QByteArray();
        QStringList ids;
        for (const QByteArray &line : kept.split('\n')) {
            const QByteArray id = line.trimmed();
            if (entry::isValidEntryId(id))
                ids.append(QString::fromLatin1(id));
        }
        m_deletedForGood = std::move(ids);
    }
    return *m_deletedForGood;
}

// Newest ids stand last. Removing the id before appending it avoids a duplicate and makes a
// repeated deletion the newest.
void DocumentSyncInterfaceHelper::rememberDeletedForGood(const entry::Id &id)
{
    QStringList &ids = deletedForGood();
    ids.removeAll(id.toString());
    ids.append(id.toString());
    if (ids.size() > kDeletedForGoodKept)
        ids.remove(0, ids.size() - kDeletedForGoodKept);
    if (!FileSystem::instance().writeFile(deletedForGoodPath(m_library.basePath()),
                                          ids.join(u'\n').toLatin1()))
        LOG_WARNING(lcDocumentSync, "Unable to keep the deletion of {}", id);
}

// Called for an id the library has not loaded, so the name for the notice is read straight from
// the metadata file on disk.
void DocumentSyncInterfaceHelper::tellIfDeletedForGoodCameBack(const entry::Id &id)
{
    QStringList &ids = deletedForGood();
    if (!ids.contains(id.toString()))
        return;
    const std::unique_ptr<MetadataFile> metadata = MetadataFile::load(
        FileSystem::instance(), entry::Files(m_library.basePath(), id).metadataPath());
    // Without its metadata it is no entry yet; a later update brings it.
    if (!metadata)
        return;
    // Forgotten before the notice goes out, so later updates of the same entry do not announce it
    // again.
    ids.removeAll(id.toString());
    if (!FileSystem::instance().writeFile(deletedForGoodPath(m_library.basePath()),
                                          ids.join(u'\n').toLatin1()))
        LOG_WARNING(lcDocumentSync, "Unable to forget the deletion of {}", id);
    LOG_INFO(lcDocumentSync, "{}, deleted for good here, came back changed by another device", id);
    Q_EMIT notice(synctexts::deletedEntryCameBack(metadata->visibleName()));
}

} // namespace pefm::libs::syncinterface
