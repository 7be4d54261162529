// A document's files beside its metadata: the content file, the page-data file of the older
// format and the per-device local metadata. Loading also brings the page files on disk in
// line with the page list. Every repair that writes holds a level of the entry lock, also
// during the library loader's load, which otherwise takes none: another process (sync) may
// be working on the same files.

#include "entry/contentmetadata.h"
#include "entry/document.h"

#include "document/document-parts.h"
#include "entry/legacylines.h"
#include "entry/library-cache.h"
#include "entry/locker.h"

#include "entryfile/helper-functions.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>

#include <fmt/ranges.h>

namespace {

constexpr const char *kUnreadableFolder = ".unreadable";

} // namespace

bool Document::loadAuxiliaryData(LoadMode mode, const LibraryCache &cache)
{
    LOG_DEBUG(lcEntry, "Document::loadAuxiliaryData({}, cache={})", mode, cache.size());
    // A document read from disk holds what is stored there: only what its load repairs
    // (which marks it again) is for the next store. Left set, the first store after a look
    // at the document would rewrite its synced files on whichever device read them. A
    // reload keeps what its own edits still have to store.
    if (mode != LoadMode::Update)
        m_storeContent = false;
    m_localMetadata.load(fileExists(m_localMetadata.path()));
    if (!loadOrCreateContentMetadata() || !loadOrCreatePagedata()) {
        LOG_CRITICAL(lcEntry, "cannot load required files");
        return false;
    }
    DocumentWorkerPointer worker = acquireDocumentWorker(WorkerAcquireBehavior::ExistingOnly);
    if (worker) {
        LOG_DEBUG(lcEntry, " active worker during load of {}, load mode:{}", id(), mode);
        if (mode != LoadMode::Update) {
            worker->completeJobs();
            worker.reset();
        }
    }
    if (m_formatVersion > CurrentFormatVersion) {
        setLoadError(DocumentIO::LoadErrorType::UnsupportedFormatVersion);
        return true;
    }
    updateArchived();
    if (archived()) {
        if (const DocumentWorkerPointer active
            = acquireDocumentWorker(WorkerAcquireBehavior::ExistingOnly)) {
            LOG_WARNING(lcEntry, "Active worker for archive document during load: {}", id());
            active->setDocumentError(m_loadState->failed(), loadError());
        }
        return true;
    }

    const bool hadLegacyLines = convertLegacyLinesOnce();
    repairPageFiles(mode, cache, hadLegacyLines);
    if (m_formatVersion == CurrentFormatVersion || hasPageMap()) {
        ensurePageMap();
    } else if (m_pages->fillListsToCount()) {
        m_storeContent = true;
        askForStoreAndUpload();
    }
    if (hasPageMap() && worker && mode == LoadMode::Update) {
        LOG_DEBUG(lcEntry, "- update pagemap during load of {}", id());
        applyPendingPageMap();
        worker->setPendingPageMap(m_pages->pageMap());
    }
    verifyFormatVersion(mode == LoadMode::InitalNoLocking);
    return true;
}

bool Document::convertLegacyLinesOnce()
{
    const bool hadLegacyLines = fileExists(files().legacyLinesPath());
    if (metadata().convertLegacyFailed()) {
        LOG_WARNING(lcEntry, "{} has already failed converting legacy lines before - skipping",
                    id());
        setLoadError(DocumentIO::LoadErrorType::LegacyLinesConversionFailed);
        return hadLegacyLines;
    }
    if (!hadLegacyLines)
        return false;
    const ScopedLockLevel<Entry> level(*this);
    if (!level.isLocked()) {
        LOG_WARNING(lcEntry, "Cannot lock {} to convert its legacy lines; a later load tries again",
                    id());
        return hadLegacyLines;
    }
    const std::optional<bool> converted = convertLegacyLines(files());
    if (!converted) {
        LOG_WARNING(lcEntry, "No converter for the legacy lines of {}; a later load tries again",
                    id());
    } else if (!*converted) {
        setLoadError(DocumentIO::LoadErrorType::LegacyLinesConversionFailed);
        mutableMetadata().setConvertLegacyFailed(true);
        writeMetadata();
    }
    return hadLegacyLines;
}

void Document::repairPageFiles(LoadMode, const LibraryCache &cache, bool hadLegacyLines)
{
    const QList<QString> cached = cache.pageFiles(id());
    const std::vector<QString> cachedNames(cached.cbegin(), cached.cend());
    const std::vector<int> numbers = pageFileNumbers(
        files().documentPath(), hadLegacyLines ? std::vector<QString>() : cachedNames);
    if (moveIndexedLinesToUuid(numbers)) {
        LOG_WARNING(lcEntry, "Finishing moving index lines {} in {}", numbers, id());
        m_pendingChanges.append(0);
        m_storeContent = true;
        askForStoreAndUpload();
    }
    if (recoverUnmappedPages(cachedNames)) {
        LOG_INFO(lcEntry, "Recovered unmapped UUID page files in {}", id());
        m_pendingChanges.append(0);
        m_storeContent = true;
        askForStoreAndUpload();
    }
}

bool Document::loadOrCreateContentMetadata()
{
    if (loadContentMetadataFile())
        return true;
    LOG_WARNING(lcEntry, "failed to load content metadata - create it");
    const ScopedLockLevel<Entry> level(*this);
    if (!level.isLocked()) {
        LOG_CRITICAL(lcEntry, "failed to create content metadata");
        return false;
    }
    // Written over, an unreadable file would take the page order, tags and settings with it.
    setAsideUnreadableContent();
    if (!storeContentMetadataFile()) {
        LOG_CRITICAL(lcEntry, "failed to create content metadata");
        return false;
    }
    if (!loadContentMetadataFile()) {
        LOG_CRITICAL(lcEntry, "failed to load newly created content metadata");
        return false;
    }
    return true;
}

void Document::setAsideUnreadableContent()
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString path = files().contentPath();
    if (!fileSystem.exists(path))
        return;
    // A hidden folder of the library: neither the entry's file set nor sync lists it.
    const QString folder = files().rootPath() + QLatin1String(kUnreadableFolder);
    const QString target = folder + QLatin1Char('/') + id().toString() + QLatin1String(".content-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    if (fileSystem.mkpath(folder) && fileSystem.rename(path, target))
        LOG_WARNING(lcEntry, "Moved the unreadable content file of {} to {}", id(), target);
    else
        LOG_WARNING(lcEntry, "Could not move the unreadable content file of {} aside", id());
    // The repaired document lost its page order and settings: that, not the lower format
    // version its new content file has, is what the user is told, and a retry of the sync
    // error brings the cloud's copy back. UTF-8, as the status text reads it back.
    if (m_contentRefusal.isEmpty())
        return;
    if (!fileSystem.exists(files().failurePath()))
        fileSystem.writeFile(files().failurePath(), m_contentRefusal.toUtf8());
    setSyncError(true);
}

bool Document::loadContentMetadataFile()
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString path = files().contentPath();
    // A missing content file is made anew: a listing taken before the file was written must
    // not have that happen, so only the file system says it is missing.
    if (!fileExists(path) && !fileSystem.exists(path)) {
        LOG_WARNING(lcEntry, "Required content file missing for {}", id());
        return false;
    }
    const QByteArray bytes = fileSystem.readFile(path, FileSystem::MaxReadSize);
    if (bytes.isEmpty()) {
        LOG_WARNING(lcEntry, "Empty content file for {}", id());
        m_contentRefusal = fileSystem.size(path) > FileSystem::MaxReadSize
            ? tr("Content file larger than %1 bytes").arg(FileSystem::MaxReadSize)
            : tr("Content file cannot be read");
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        LOG_WARNING(lcEntry, "Could not parse info: {}", error.errorString());
        m_contentRefusal = error.error == QJsonParseError::DeepNesting
            ? tr("Content file nested too deeply")
            : tr("Content file is not valid JSON: %1").arg(error.errorString());
        return false;
    }
    m_contentRefusal.clear();
    // A top-level array reads as an empty object.
    return setContentMetadata(document.object());
}

bool Document::storeContentMetadataFile()
{
    const QByteArray bytes = QJsonDocument(contentMetadataJson()).toJson(QJsonDocument::Indented);
    if (bytes.isEmpty()) {
        LOG_WARNING(lcEntry, "Failed to generate content:{}", id());
        return false;
    }
    return FileSystem::instance().durableReplace(files().contentPath(), bytes, {})
        == pefs::ReplaceResult::Replaced;
}

bool Document::loadOrCreatePagedata()
{
    return loadPagedata();
}

bool Document::loadPagedata()
{
    if (m_formatVersion == 2) {
        LOG_DEBUG(lcEntry, "Skipping template/pagedata file loading for version 2");
        return true;
    }
    // A missing file reads as empty text.
    FileSystem &fileSystem = FileSystem::instance();
    const QString path = files().pageDataPath();
    const QByteArray bytes
        = fileExists(path) ? fileSystem.readFile(path, FileSystem::MaxReadSize) : QByteArray();
    m_pages->readPageData(QString::fromUtf8(bytes).split(QLatin1Char('\n')));
    return true;
}

bool Document::storeAuxiliaryData()
{
    LOG_DEBUG(lcEntry, "store document files for {}", id());
    // A size that changed now is for the next store.
    const bool storeContent = m_storeContent;
    if (m_sizeInBytesDirty.exchange(false))
        recalculateSizeInBytes();
    if (!storeContent)
        return true;
    const bool pageDataStored = storePagedata();
    const bool contentStored = storeContentMetadataFile();
    // What did not reach the disk stays marked, so that the next store writes it.
    if (pageDataStored && contentStored)
        m_storeContent = false;
    return pageDataStored && contentStored;
}

bool Document::storePagedata()
{
    if (m_formatVersion == 2)
        return true;
    const QStringList names = templates();
    FileSystem &fileSystem = FileSystem::instance();
    if (names.isEmpty()) {
        fileSystem.remove(files().pageDataPath());
        return true;
    }
    return writePageDataFile(fileSystem, files().pageDataPath(), names);
}

bool writePageDataFile(FileSystem &fileSystem, const QString &path, const QStringList &templates)
{
    QByteArray bytes;
    for (const QString &name : templates) {
        bytes += name.toUtf8();
        bytes += '\n';
    }
    // Through a temporary file: a failed write must not leave the templates cut short.
    if (fileSystem.durableReplace(path, bytes, {}) != pefs::ReplaceResult::Replaced) {
        LOG_WARNING(lcEntry, "Failed to write template to file");
        return false;
    }
    return true;
}
