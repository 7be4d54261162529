// Loading an entry from its files, storing it back, and the upload request that follows a
// store: a zero-interval timer, so that any number of requests in one pass of the event
// loop give one uploadRequested, and never while the entry is locked.

#include "entry/entry.h"

#include "entry/library-cache.h"
#include "entry/locker.h"

#include "entry-log.h"

#include "filesystem/file-system.h"
#include "timer/timer.h"

#include <QMetaMethod>
#include <QScopeGuard>

bool Entry::load()
{
    return internalLoad(LoadMode::Normal, LibraryCache(), loadMetadataFileFromDisk());
}

bool Entry::load(std::unique_ptr<MetadataFile> metadata, const LibraryCache &cache)
{
    return internalLoad(LoadMode::InitalNoLocking, cache, std::move(metadata));
}

bool Entry::updateFromDisk()
{
    std::unique_ptr<MetadataFile> metadata = loadMetadataFileFromDisk();
    if (!metadata) {
        LOG_WARNING(lcEntry, "failed to update - metadata not found.");
        return false;
    }
    return internalLoad(LoadMode::Update, LibraryCache(), std::move(metadata));
}

std::unique_ptr<MetadataFile> Entry::loadMetadataFileFromDisk()
{
    const QString path = m_files.metadataPath();
    LOG_DEBUG(lcEntry, "loading metadata file from disk: {}", path);
    std::unique_ptr<MetadataFile> metadata = MetadataFile::load(FileSystem::instance(), path);
    if (!metadata)
        LOG_WARNING(lcEntry, "unable to load metadata file for {} {}", id(), path);
    return metadata;
}

bool Entry::handleMetadataLoad(std::unique_ptr<MetadataFile> loaded)
{
    const bool dirty = m_metadata->isDirty();
    if (!loaded) {
        if (!dirty) {
            LOG_WARNING(lcEntry, "no metadata for existing entry {}", id());
            return false;
        }
        LOG_DEBUG(lcEntry, "no metadata found - but is dirty {}", id());
        if (writeMetadata())
            return true;
        LOG_WARNING(lcEntry, "unable to store metadata file for {}", id());
        return false;
    }
    if (dirty)
        LOG_WARNING(lcEntry, "loading metadata into dirty state");
    m_metadata = std::move(loaded);
    return true;
}

bool Entry::internalLoad(LoadMode mode, const LibraryCache &cache,
                         std::unique_ptr<MetadataFile> metadata)
{
    LOG_DEBUG(lcEntry, "Entry::load({}, cache={})", mode, cache.size());
    m_loading = mode == LoadMode::InitalNoLocking;
    // Only a first load, of an entry no other thread sees yet, lets the cache answer.
    const bool cacheAnswers = mode == LoadMode::InitalNoLocking;
    if (cacheAnswers)
        m_loadCache = &cache;
    const auto forgetCache = qScopeGuard([this, cacheAnswers] {
        if (cacheAnswers)
            m_loadCache = nullptr;
    });
    const bool metadataLoaded = handleMetadataLoad(std::move(metadata));
    if (metadataLoaded) {
        if (m_metadata->type() == MetadataFile::UnknownType) {
            LOG_WARNING(lcEntry, "metadata contains invalid type - default to {}", type());
            m_metadata->setType(metadataType());
        }
        // A load sets the error but never clears it.
        if (!loadAuxiliaryData(mode, cache))
            m_documentError = true;
        if (m_documentError)
            LOG_WARNING(lcEntry, "Document error detected for {:?}", id());
    } else {
        LOG_CRITICAL(lcEntry, "failed to load metadata for {}", id());
        m_documentError = true;
        LOG_WARNING(lcEntry, "Document error detected for {:?}", id());
    }
    m_syncError = m_syncError || hasFailure(cache);
    if (mode != LoadMode::Update)
        setDownloadErrorOnConflict(cache);
    removeDirtyToken();
    updateStatus();
    if (metadataLoaded)
        emitAllChanged();
    m_loading = false;
    return !m_documentError;
}

bool Entry::fileExists(const QString &path) const
{
    if (m_loadCache) {
        if (const std::optional<bool> listed = m_loadCache->exists(path))
            return *listed;
    }
    return FileSystem::instance().exists(path);
}

void Entry::removeDirtyToken()
{
    const QString path = m_files.dirtyPath();
    if (!fileExists(path))
        return;
    LOG_WARNING(lcEntry, "Removing dirty token during load: {}", id());
    FileSystem::instance().remove(path);
}

bool Entry::store()
{
    const bool auxiliaryStored = storeAuxiliaryData();
    const bool metadataStored = !m_metadata->isDirty() || writeMetadata();
    return auxiliaryStored && metadataStored;
}

bool Entry::writeMetadata()
{
    m_metadata->setType(metadataType());
    return m_metadata->writeToFile(FileSystem::instance(), m_files.metadataPath(), 0);
}

void Entry::storeChangesAndUpload()
{
    const std::shared_ptr<Entry> self = shared_from_this();
    bool stored = false;
    {
        Locker<Entry> locker(self);
        if (!locker.isLocked()) {
            LOG_WARNING(lcEntry, "Failed to lock entry {} for storing changes", id());
            return;
        }
        stored = store();
    }
    // An upload of files that did not reach the disk would send the old ones or none. What
    // failed keeps its unsaved mark, and the entry stays changed so that the next release of
    // its lock tries again.
    if (!stored) {
        LOG_WARNING(lcEntry, "Failed to store {}, upload not requested", id());
        markChanged();
        return;
    }
    requestUploadLater();
}

void Entry::askForStoreAndUpload()
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&Entry::requestStoreChangesAndUpload))) {
        LOG_DEBUG(lcEntry, "Holding the store request of {} until the entry is wired", id());
        m_heldStoreRequest = true;
        return;
    }
    Q_EMIT requestStoreChangesAndUpload();
}

bool Entry::takeHeldStoreRequest()
{
    return m_heldStoreRequest.exchange(false);
}

void Entry::markChanged()
{
    m_changed = true;
}

void Entry::clearChanged()
{
    m_changed = false;
}

void Entry::requestUploadLater()
{
    if (!m_uploadTimer) {
        m_uploadTimer = std::make_unique<Timer>(std::chrono::milliseconds(0), Timer::Type::Normal,
                                                "entryUploadTimer");
        m_uploadTimer->timeout.subscribe([this] { checkUpload(); });
    }
    LOG_DEBUG(lcEntry, "Starting upload timer for {}", id());
    m_uploadTimer->start(std::chrono::milliseconds(0));
}

void Entry::stopUploadRequest()
{
    if (!m_uploadTimer || !m_uploadTimer->isActive())
        return;
    LOG_DEBUG(lcEntry, "Stopping upload timer for {}", id());
    m_uploadTimer->stop();
}

void Entry::stopUploadTimer()
{
    if (m_uploadTimer)
        m_uploadTimer->stop();
}

void Entry::checkUpload()
{
    if (runIfLocked([this] { m_changed = true; })) {
        // The last release of the lock stores the entry and starts the timer again.
        LOG_DEBUG(lcEntry, "entry {} is locked, delaying upload request", id());
        return;
    }
    Q_EMIT uploadRequested();
}

void Entry::setMetadata(const QJsonObject &object)
{
    // The keys only: the values hold the user's names.
    LOG_DEBUG(lcEntry, "setting metadata: {}", object.keys());
    m_metadata->fromJson(object);
    m_metadata->setType(metadataType());
}

void Entry::touchType()
{
    m_metadata->setType(metadataType());
    setLastModified(now());
}
