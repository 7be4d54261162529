#include "library/loadworker.h"

#include "library-log.h"

#include "entry/collection.h"
#include "entry/document.h"
#include "entry/library-cache.h"

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"
#include "entryfile/id-validation.h"
#include "entryfile/metadatafile.h"

#include "filesystem/file-locker.h"
#include "filesystem/file-system.h"

#include "shared/helper-threads.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaEnum>

#include <algorithm>

#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pefm::libs::library {

namespace {

std::mutex g_templateFactoryMutex;
TemplateEntryFactory g_templateFactory;

std::atomic<qint64> g_shutdownWarningDelayMs = 5000;

qint64 elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                 - since)
        .count();
}

Entry::Type entryTypeOf(MetadataFile::Type type)
{
    switch (type) {
    case MetadataFile::DocumentType:
        return Entry::Type::Document;
    case MetadataFile::CollectionType:
        return Entry::Type::Collection;
    case MetadataFile::TemplateType:
        return Entry::Type::Template;
    default:
        return Entry::Type::Invalid;
    }
}

std::string entryTypeText(Entry::Type type)
{
    const char *name = QMetaEnum::fromType<Entry::Type>().valueToKey(static_cast<int>(type));
    return fmt::format("{}::{}", "Type", name ? name : "Invalid");
}

std::shared_ptr<Entry> makeTemplateEntry(const entry::Id &id, const QString &basePath)
{
    std::lock_guard guard(g_templateFactoryMutex);
    return g_templateFactory ? g_templateFactory(id, basePath) : nullptr;
}

// The first of the entry's own files and folders that is a symbolic link, empty when none
// is. Such an entry is not loaded: its pages, thumbnails and files would be read, written and
// at last removed in the folder the link points to, outside the library. A cache with a
// listing of the folder answers for the names directly in it, the file system for the rest.
QString linkedEntryPath(FileSystem &fileSystem, const entry::Files &files,
                        const LibraryCache &cache)
{
    // Every one of these names lies directly in the library folder: a listing that answers
    // for one of them and saw no link at all answers that none is.
    if (!cache.mayHoldLinks() && cache.isLink(files.documentPath()).has_value())
        return {};
    QStringList paths = files.documentFilePaths();
    paths << files.documentPath() << files.thumbnailsDirectoryPath()
          << files.textConversionDirectoryPath() << files.highlightsDirectoryPath();
    for (const QString &path : paths) {
        const std::optional<bool> listed = cache.isLink(path);
        if (listed ? *listed : fileSystem.isSymLink(path))
            return path;
    }
    return {};
}

void lowerLoaderThreadPriority()
{
    // Linux nice values are per thread: this touches the loader thread alone.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19) != 0)
        LOG_WARNING(lcLibraryLoader, "Could not lower the loader thread's priority");
}

} // namespace

LoadConsumer::~LoadConsumer() = default;

void setTemplateEntryFactory(TemplateEntryFactory factory)
{
    std::lock_guard guard(g_templateFactoryMutex);
    g_templateFactory = std::move(factory);
}

LoadWorker::LoadWorker(const LibraryConfig &config, LoadConsumer *consumer)
    : m_basePath(config.basePath), m_lockTimeout(config.lockTimeout), m_consumer(consumer)
{ }

LoadWorker::~LoadWorker() = default;

LoadWorker::LoadOrderKey LoadWorker::loadOrderKey(const Entry &entry)
{
    // Kinds from the highest value down, top-level entries first, then by id.
    return {-static_cast<int>(entry.type()), !entry.parentId().isEmpty(), entry.id()};
}

void LoadWorker::setAuthorId(crdt::Uuid authorId)
{
    m_authorId = authorId;
}

void LoadWorker::loadLibrary()
{
    LOG_DEBUG(lcLibraryLoader, "LoadWorker::loadEntries, authorId={}", m_authorId);
    const auto t0 = std::chrono::steady_clock::now();
    LibraryCache cache;
    if (m_authorId.isNull())
        LOG_CRITICAL(lcLibraryLoader, "Missing author id!");

    EnumerationResult result = enumerateUnderLock(FileSystem::instance(), cache);
    if (m_interrupted.load()) {
        LOG_INFO(lcLibraryLoader, "load interrupted, path={}.", m_basePath);
        return;
    }
    Q_EMIT staleResources(cache.staleEntries());
    // Freed before the hand-over, not beside the tree being built: its names were allocated
    // on the helpers, and freeing them contends for those heaps with the GUI thread's work.
    cache = LibraryCache();
    Q_EMIT progress(static_cast<int>(result.entries.size()), result.total);
    m_consumer->setThreadedLoadResults(std::move(result.entries));
    LOG_INFO(lcLibraryLoader, "loaded in {}ms, path={}.", elapsedMs(t0), m_basePath);
}

EnumerationResult LoadWorker::enumerateUnderLock(FileSystem &fileSystem, LibraryCache &cache)
{
    FileLocker locker(entry::file::libraryEnumerationLockPath());
    locker.lock();
    if (!locker.ownsLock()) {
        LOG_CRITICAL(lcLibraryLoader, "Failed to acquire library enumeration lock with error {}!",
                     static_cast<int>(locker.error()));
        return {};
    }
    // One read of the folder gives the metadata files, the links, the files that exist and
    // the folders the cache reads, so that every entry loaded below was there when its files
    // were looked for.
    auto listing = fileSystem.listWithKinds(m_basePath);
    locker.unlock();
    if (!listing) {
        LOG_CRITICAL(lcLibraryLoader, "Failed loading library! {}", listing.unwrap_error_as());
        return {};
    }
    const auto t0 = std::chrono::steady_clock::now();
    cache = LibraryCache(m_basePath, listing.unwrap_as());
    LOG_DEBUG(lcLibraryLoader, "Library cached ({} entries) constructed in {}ms", cache.size(),
              elapsedMs(t0));
    std::vector<QString> names;
    for (FileSystem::ListedName &listed : listing.unwrap_as()) {
        if (listed.file && listed.name.endsWith(u".metadata"))
            names.push_back(std::move(listed.name));
    }

    const int total = static_cast<int>(names.size());
    LOG_DEBUG(lcLibraryLoader, "Found {} ids to load", total);
    Q_EMIT progress(0, total);

    // One slot per id, in the order the listing first names it. A second name with the same
    // id ("<id>.copy.metadata") loads the same files again in the same slot, after the first,
    // and only the first entry loaded is kept.
    std::vector<PendingLoad> pending;
    {
        QHash<entry::Id, size_t> slotOfId;
        for (const QString &name : names) {
            const entry::Id id(FileSystem::baseName(name));
            // A name that is no entry id ("{...}", "notes") names no entry: its file set
            // would be invalid, and the clean-up must never take it for one.
            if (!entry::acceptEntryId(id, "library folder")) {
                LOG_WARNING(lcLibraryLoader, "Skipping {:?}: not an entry's metadata file", name);
                continue;
            }
            if (const auto found = slotOfId.constFind(id); found != slotOfId.cend()) {
                ++pending[*found].names;
                continue;
            }
            slotOfId.insert(id, pending.size());
            pending.push_back(PendingLoad {id, 1, nullptr});
        }
    }
    loadInParallel(pending, cache, total);
    if (m_interrupted.load())
        return {};

    std::vector<std::pair<LoadOrderKey, std::shared_ptr<Entry>>> keyed;
    keyed.reserve(pending.size());
    for (PendingLoad &load : pending) {
        if (load.entry)
            keyed.emplace_back(loadOrderKey(*load.entry), std::move(load.entry));
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    EnumerationResult result;
    result.total = total;
    result.entries.reserve(keyed.size());
    for (auto &[key, entry] : keyed)
        result.entries.push_back(std::move(entry));
    return result;
}

void LoadWorker::loadInParallel(std::vector<PendingLoad> &pending, const LibraryCache &cache,
                                int total)
{
    // The entries share nothing but the read-only cache, so the parsing spreads over the
    // cores, the helpers at the loader's low priority; a small library is not worth them.
    // Slots are taken in listing order from one counter, and only this thread reports
    // progress, so it never goes back.
    constexpr size_t kEntriesPerHelper = 64;
    constexpr int kMostHelpers = 7;
    if (pending.empty())
        return;
    std::atomic<size_t> next = 0;
    std::atomic<int> stored = 0;
    int shownPercent = 0;
    const auto loadSlots = [&](bool reportsProgress) {
        for (;;) {
            if (m_interrupted.load())
                return;
            const size_t index = next.fetch_add(1);
            if (index >= pending.size())
                return;
            PendingLoad &load = pending[index];
            for (int name = 0; name < load.names; ++name) {
                std::shared_ptr<Entry> entry = loadEntryWithCache(load.id, cache);
                if (entry && !load.entry) {
                    load.entry = std::move(entry);
                    stored.fetch_add(1);
                }
            }
            // Once a hundredth: a signal an entry would wake the GUI thread thousands of
            // times for a count that no one reads that finely.
            const int count = stored.load();
            const auto percent = static_cast<int>(static_cast<qint64>(count) * 100 / total);
            if (reportsProgress && percent != shownPercent) {
                shownPercent = percent;
                Q_EMIT progress(count, total);
            }
        }
    };
    runWithHelpers(helperThreadCount(pending.size(), kEntriesPerHelper, kMostHelpers), loadSlots);
    const int count = stored.load();
    if (!m_interrupted.load()
        && static_cast<int>(static_cast<qint64>(count) * 100 / total) != shownPercent)
        Q_EMIT progress(count, total);
}

std::shared_ptr<Entry> LoadWorker::makeEntry(const entry::Id &id, const QString &metadataPath,
                                             std::unique_ptr<MetadataFile> &metadata,
                                             const LibraryCache &cache)
{
    FileSystem &fileSystem = FileSystem::instance();
    if (const QString linked = linkedEntryPath(fileSystem, entry::Files(m_basePath, id), cache);
        !linked.isEmpty()) {
        LOG_WARNING(lcLibraryLoader, "Refusing entry {}: {} is a symbolic link", id, linked);
        Q_EMIT loadFailed(id);
        return nullptr;
    }
    metadata = MetadataFile::load(fileSystem, metadataPath);
    if (!metadata) {
        LOG_WARNING(lcLibraryLoader, "could not load metadata for {} {}", id, metadataPath);
        Q_EMIT loadFailed(id);
        return nullptr;
    }
    const Entry::Type type = entryTypeOf(metadata->type());
    std::shared_ptr<Entry> entry;
    switch (type) {
    case Entry::Type::Document:
        entry = std::make_shared<Document>(id, m_basePath, m_authorId);
        break;
    case Entry::Type::Collection:
        entry = std::make_shared<Collection>(id, m_basePath);
        break;
    case Entry::Type::Template:
        entry = makeTemplateEntry(id, m_basePath);
        break;
    case Entry::Type::Invalid:
        break;
    }
    if (!entry) {
        LOG_WARNING(lcLibraryLoader, "Could not load entry {} with type {}", id,
                    entryTypeText(type));
        Q_EMIT loadFailed(id);
        return nullptr;
    }
    // Until the library takes the entry in, nothing hears its own lock ask for the file: the
    // sync, which may take the file again between this worker's look and the entry's lock
    // (as it does while documents arrive in numbers), is asked through the worker instead.
    connect(entry.get(), &Entry::lockContested, this, &LoadWorker::requestUnlock,
            Qt::DirectConnection);
    return entry;
}

std::shared_ptr<Entry> LoadWorker::finishLoad(std::shared_ptr<Entry> entry,
                                              std::unique_ptr<MetadataFile> metadata,
                                              const LibraryCache &cache)
{
    const entry::Id id = entry->id();
    if (!entry->load(std::move(metadata), cache)) {
        LOG_WARNING(lcLibraryLoader, "Failed to load document {}", id);
        Q_EMIT invalidEntry(entry);
        Q_EMIT loadFailed(id);
        return nullptr;
    }
    const QList<QString> deleted = cache.deletedPages(id);
    entry->deleteMarkedResources(std::vector<QString>(deleted.begin(), deleted.end()));
    return entry;
}

void LoadWorker::handOverToApplicationThread(Entry &entry)
{
    // The library's relay asks for the entry's lock from now on.
    QObject::disconnect(&entry, &Entry::lockContested, nullptr, nullptr);
    if (QCoreApplication *application = QCoreApplication::instance())
        entry.moveToThread(application->thread());
}

std::shared_ptr<Entry> LoadWorker::loadEntryWithCache(const entry::Id &id,
                                                      const LibraryCache &cache)
{
    LOG_DEBUG(lcLibraryLoader, "loading {}", id);
    const QString path = entry::Files(m_basePath, id).metadataPath();
    std::unique_ptr<MetadataFile> metadata;
    std::shared_ptr<Entry> entry = makeEntry(id, path, metadata, cache);
    if (!entry)
        return nullptr;
    entry = finishLoad(std::move(entry), std::move(metadata), cache);
    if (entry)
        handOverToApplicationThread(*entry);
    return entry;
}

void LoadWorker::loadEntry(entry::Id id)
{
    if (!entry::acceptEntryId(id, "load request")) {
        Q_EMIT loadFailed(id);
        return;
    }
    const QString lockPath = entry::Files::lockFilePath(id);
    {
        FileLocker locker(lockPath);
        LOG_DEBUG(lcLibraryLoader, "entry {} was not locked by us", id);
        if (!locker.try_lock()) {
            LOG_DEBUG(lcLibraryLoader, "entry {} was locked by another process, requesting release",
                      id);
            Q_EMIT requestUnlock(id);
            if (!locker.try_lock_for(std::chrono::milliseconds(m_lockTimeout))) {
                LOG_WARNING(lcLibraryLoader, "failed locking {}: {}", lockPath, 1);
                Q_EMIT loadFailed(id);
                return;
            }
        }
    }
    // The entry holds its lock itself: a load that repairs the entry's files takes the
    // entry's own lock, which a second lock object on the same file would keep from it.
    LOG_DEBUG(lcLibraryLoader, "loading {}", id);
    const QString path = entry::Files(m_basePath, id).metadataPath();
    std::unique_ptr<MetadataFile> metadata;
    std::shared_ptr<Entry> entry = makeEntry(id, path, metadata, LibraryCache());
    if (!entry)
        return;
    if (!entry->lock()) {
        LOG_WARNING(lcLibraryLoader, "failed locking {}: {}", lockPath, 1);
        Q_EMIT loadFailed(id);
        return;
    }
    // Read again under the lock: the file may have changed since the lock was free.
    metadata = MetadataFile::load(FileSystem::instance(), path);
    std::shared_ptr<Entry> loaded;
    if (metadata && entryTypeOf(metadata->type()) == entry->type()) {
        loaded = finishLoad(entry, std::move(metadata), LibraryCache());
    } else {
        LOG_WARNING(lcLibraryLoader, "could not load metadata for {} {}", id, path);
        Q_EMIT loadFailed(id);
    }
    entry->unlock();
    if (loaded) {
        handOverToApplicationThread(*loaded);
        m_consumer->setThreadedAppendResults(loaded);
    }
}

LibraryLoader::LibraryLoader(const LibraryConfig &config, LoadConsumer *consumer)
    : m_worker(config, consumer)
{
    qRegisterMetaType<entry::Id>();
    qRegisterMetaType<crdt::Uuid>();
    qRegisterMetaType<ResultType>();
    qRegisterMetaType<std::unordered_set<entry::Id>>();

    m_thread.setObjectName(QStringLiteral("LibraryLoader"));
    m_worker.moveToThread(&m_thread);
    connect(this, &LibraryLoader::requestLoadLibrary, &m_worker, &LoadWorker::loadLibrary);
    connect(this, &LibraryLoader::requestLoadEntry, &m_worker, &LoadWorker::loadEntry);
    connect(this, &LibraryLoader::setAuthorId, &m_worker, &LoadWorker::setAuthorId);
    connect(&m_worker, &LoadWorker::progress, this, &LibraryLoader::progress);
    connect(&m_worker, &LoadWorker::loadFailed, this, &LibraryLoader::loadFailed);
    connect(&m_worker, &LoadWorker::requestUnlock, this, &LibraryLoader::requestUnlock,
            Qt::DirectConnection);
    connect(&m_worker, &LoadWorker::staleResources, this, &LibraryLoader::staleResources);
    // Idle priority is SCHED_IDLE on Linux: on a busy machine the thread would not run at
    // all. The lowest nice value lets the interface go first and the load still progress.
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_worker, [] { lowerLoaderThreadPriority(); }, Qt::QueuedConnection);
}

void LibraryLoader::setShutdownWarningDelay(std::chrono::milliseconds delay)
{
    g_shutdownWarningDelayMs.store(delay.count());
}

LibraryLoader::~LibraryLoader()
{
    // A load still running ends between two entries; one waiting for the enumeration lock
    // or reading one large entry ends when that does. The worker's members are in use
    // until then, so it is not destroyed before the thread has finished.
    m_worker.interrupt();
    m_thread.quit();
    if (!m_thread.wait(QDeadlineTimer(g_shutdownWarningDelayMs.load()))) {
        LOG_WARNING(lcLibraryLoader, "Library loader still busy after {}ms, waiting for it",
                    g_shutdownWarningDelayMs.load());
        m_thread.wait();
    }
}

} // namespace pefm::libs::library
