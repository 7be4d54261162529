#pragma once

// Reading the library folder off the GUI thread. LibraryLoader owns the thread
// "LibraryLoader" and a LoadWorker living on it; the library asks for work only through the
// loader's request signals and gets the loaded entries back through LoadConsumer, called on
// the loader thread. Every entry handed over has been moved to the application's thread.
//
// A full load lists the "<id>.metadata" files under the cross-process library enumeration
// lock (and only the listing: entries load without it), loads every entry with one scan of
// the folder, and hands them over sorted: templates, then folders, then documents; within a
// kind top-level entries first, then by id. A single-entry load takes that entry's own lock.

#include "entry/entry.h"

#include "entryfile/entry-id.h"

#include "crdt/uuid.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <tuple>
#include <unordered_set>
#include <vector>

class FileSystem;
class LibraryCache;
class MetadataFile;

namespace pefm::libs::library {

struct LibraryConfig
{
    // The library folder, ending in "/".
    QString basePath;
    // How long a single-entry load waits for an entry lock held elsewhere.
    qint64 lockTimeout = 10000;
};

using ResultType = std::shared_ptr<Entry>;

struct LoadConsumer
{
    virtual ~LoadConsumer();
    virtual void setThreadedLoadResults(std::vector<std::shared_ptr<Entry>> &&results) = 0;
    virtual void setThreadedAppendResults(const std::shared_ptr<Entry> &entry) = 0;
};

struct EnumerationResult
{
    // Metadata files listed, 0 when the listing failed.
    int total = 0;
    std::vector<std::shared_ptr<Entry>> entries;
};

// Makes the entry of a custom template; the program registers the template entry kind.
// Without one, template metadata loads nothing.
using TemplateEntryFactory
    = std::function<std::shared_ptr<Entry>(const entry::Id &id, const QString &basePath)>;
void setTemplateEntryFactory(TemplateEntryFactory factory);

class LoadWorker : public QObject
{
    Q_OBJECT

public:
    LoadWorker(const LibraryConfig &config, LoadConsumer *consumer);
    ~LoadWorker() override;

    // Asked from the GUI thread at shutdown: a full load stops between two entries and
    // hands nothing over.
    void interrupt() { m_interrupted.store(true); }

    // The sort order of a full load's result: by the key, which sorting thousands of entries
    // makes once an entry rather than once a comparison.
    using LoadOrderKey = std::tuple<int, bool, entry::Id>;
    static LoadOrderKey loadOrderKey(const Entry &entry);

Q_SIGNALS:
    void invalidEntry(pefm::libs::library::ResultType invalid);
    void entryLoaded(pefm::libs::library::ResultType entry);
    void requestUnlock(entry::Id id);
    void loadFailed(entry::Id id);
    // Of a full load: at its start, at each hundredth of the entries loaded, at its end.
    void progress(int index, int total);
    void staleResources(std::unordered_set<entry::Id> docUUIDs);

public Q_SLOTS:
    void loadLibrary();
    void loadEntry(entry::Id id);
    void setAuthorId(crdt::Uuid authorId);

private:
    // One id of the listing and the entry loaded for it.
    struct PendingLoad
    {
        entry::Id id;
        // Metadata names with this id.
        int names = 0;
        std::shared_ptr<Entry> entry;
    };

    EnumerationResult enumerateUnderLock(FileSystem &fileSystem, LibraryCache &cache);
    void loadInParallel(std::vector<PendingLoad> &pending, const LibraryCache &cache, int total);
    std::shared_ptr<Entry> loadEntryWithCache(const entry::Id &id, const LibraryCache &cache);
    // The entry object for the kind its metadata file names, or null after loadFailed.
    // The cache, when it holds a listing, answers the check for links.
    std::shared_ptr<Entry> makeEntry(const entry::Id &id, const QString &metadataPath,
                                     std::unique_ptr<MetadataFile> &metadata,
                                     const LibraryCache &cache);
    std::shared_ptr<Entry> finishLoad(std::shared_ptr<Entry> entry,
                                      std::unique_ptr<MetadataFile> metadata,
                                      const LibraryCache &cache);
    static void handOverToApplicationThread(Entry &entry);

    QString m_basePath;
    qint64 m_lockTimeout;
    crdt::Uuid m_authorId;
    LoadConsumer *m_consumer;
    std::atomic<bool> m_interrupted = false;
};

class LibraryLoader : public QObject
{
    Q_OBJECT

public:
    LibraryLoader(const LibraryConfig &config, LoadConsumer *consumer);
    // Waits for a running load to end: the worker is never destroyed while it runs.
    ~LibraryLoader() override;

    // How long the destructor waits before it warns that a load still runs.
    static void setShutdownWarningDelay(std::chrono::milliseconds delay);

Q_SIGNALS:
    void requestLoadLibrary();
    void requestLoadEntry(entry::Id id);
    void progress(int index, int total);
    void invalidEntry(pefm::libs::library::ResultType invalid);
    void requestUnlock(entry::Id id);
    void loadFailed(entry::Id id);
    void setAuthorId(crdt::Uuid authorId);
    void staleResources(std::unordered_set<entry::Id> docUUIDs);

private:
    QThread m_thread;
    LoadWorker m_worker;
};

} // namespace pefm::libs::library

Q_DECLARE_METATYPE(pefm::libs::library::ResultType)
Q_DECLARE_METATYPE(std::unordered_set<entry::Id>)
