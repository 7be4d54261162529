#pragma once

// One item of the library: a document, a folder or a custom template. It holds the
// entry's metadata file, the status flags the library shows, its nested cross-process lock,
// the upload request timer and its sync-error and conflict state. Entries are shared
// objects (always held by std::shared_ptr) that live on the GUI thread; the library loader
// makes and first loads them on its own thread and then moves them there.
//
// The lock, the getters of ids, paths and metadata values may be used from any thread;
// everything that emits a signal runs on the entry's own thread.

#include "entryfile/entry-files.h"
#include "entryfile/entry-id.h"
#include "entryfile/entrytags.h"
#include "entryfile/metadatafile.h"

#include "filesystem/file-locker.h"

#include "shared/enum-format.h"

#include <QFlags>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Collection;
class LibraryCache;
class QmlEntryWrapper;
class Timer;

// Who loads an entry and why. InitalNoLocking is the library loader's first load, made
// without the entry lock; Update follows a sync that changed the entry's files.
#define QZ_LOAD_MODES(X) X(Normal, 0) X(InitalNoLocking, 1) X(Update, 2)
enum class LoadMode { QZ_LOAD_MODES(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(LoadMode, QZ_LOAD_MODES)
#undef QZ_LOAD_MODES

class Entry : public QObject, public std::enable_shared_from_this<Entry>
{
    Q_OBJECT

public:
    enum class Type { Invalid = 0, Document = 1, Collection = 2, Template = 3 };
    Q_ENUM(Type)
    enum class Status {
        Unknown = 1,
        Ok = 2,
        Uploading = 4,
        Downloading = 8,
        Exporting = 16,
        DocumentError = 32,
        SyncError = 64,
        ExcludedFromSync = 128,
        Archived = 256,
    };
    Q_ENUM(Status)
    Q_DECLARE_FLAGS(State, Status)
    Q_FLAG(State)
    enum class ConflictHandling { NoAction = 0, Retry = 1, KeepLocal = 2 };
    Q_ENUM(ConflictHandling)

    Entry(const entry::Id &id, const QString &rootDirectory);
    ~Entry() override;

    // Identity and metadata, read without locking.
    const entry::Id &id() const { return m_files.id(); }
    const entry::Files &files() const { return m_files; }
    QString visibleName() const;
    // Empty while the entry is marked as an orphan.
    entry::Id parentId() const;
    entry::Id metadataParentId() const;
    std::shared_ptr<Collection> parent() const;
    bool isMarkedAsOrphan() const { return m_markedAsOrphan; }
    qint64 createdTime() const;
    bool isNew() const;
    bool isPinned() const;
    QString source() const;
    bool isTrashed() const { return m_trashed; }
    double syncProgress() const { return m_syncProgress; }
    // 0 while no export runs.
    double exportProgress() const;
    bool isExcludedFromSync() const { return m_excludedFromSync; }
    bool isDownloading() const { return m_downloading; }
    bool isUploading() const { return m_uploading; }
    bool isExporting() const { return m_exporting; }
    // True while the worker's own end of an export clears the exporting flag: the
    // exportCanceled sent then is the end's echo, not a person's cancel.
    bool isEndingExport() const { return m_endingExport; }
    bool hasDocumentError() const { return m_documentError; }
    bool hasSyncError() const { return m_syncError; }
    QString createdText() const;
    // The ancestors' names, outermost first, joined by "/"; the entry's own name is not in it.
    QString fullPathName() const;
    QString baseFilePath() const;
    QJsonObject metadataJson() const;
    const MetadataFile &metadata() const { return *m_metadata; }
    bool isPracticaContent() const;
    QString eventSource() const;
    bool isValid() const;

    static QString typeToString(Type type);
    static Type typeFromString(const QString &text);

    // Metadata setters: each acts only when the value changes.
    void setVisibleName(const QString &name);
    void setPinned(bool pinned);
    // Clears the orphan mark first, always.
    void setParentId(const entry::Id &parentId);
    void setNew(bool isNew);
    // The source's id text ("com.corvantine.windows", ...).
    void setSource(const QString &sourceId);
    void setLastModified(qint64 milliseconds);
    void setCreatedTime(qint64 milliseconds);

    // Transient state: nothing is stored.
    void setMarkedAsOrphan(bool orphan);
    void setSyncProgress(double progress);
    void setExporting(bool exporting);
    void setDownloading(bool downloading);
    void setUploading(bool uploading);
    void setExcludedFromSync(bool excluded);
    void setDocumentError(bool error);
    void setSyncError(bool error);
    // A transfer ended: neither uploading nor downloading, progress full.
    void finishTransfer();

    // Set and cleared by the collection that holds the entry as a child.
    void setParentCollection(const std::shared_ptr<Collection> &parent);

    // The wrapper the library made for QML; the entry does not own it.
    QmlEntryWrapper *wrapper() const;
    void setWrapper(QmlEntryWrapper *wrapper);

    // The lock. lock() takes one nesting level; the first level takes the lock file and may
    // wait for the two waits (1 s, then 30 s by default) with the entry's mutex held.
    bool lock();
    bool ownsLock();
    // The lock file is held and nothing changed the files behind the loaded entry.
    bool isLockedAndClean();
    bool hasDirtyMarker() const;
    // Runs the callable under the entry's mutex while a level is held; false otherwise.
    bool runIfLocked(const std::function<void()> &callable);
    int lockLevel() const { return m_lockCount.load(); }
    static void setLockTimeouts(std::chrono::milliseconds firstWait,
                                std::chrono::milliseconds secondWait);

    // Loading and storing.
    bool load();
    // The library loader's first load, with the metadata file it read and its cache.
    bool load(std::unique_ptr<MetadataFile> metadata, const LibraryCache &cache);
    bool updateFromDisk();
    std::unique_ptr<MetadataFile> loadMetadataFileFromDisk();
    bool writeMetadata();
    void markChanged();
    void clearChanged();
    bool isChanged() const { return m_changed.load(); }
    bool isLoading() const { return m_loading; }
    void stopUploadTimer();
    void setMetadata(const QJsonObject &object);
    void touchType();

    // Tags.
    void addEntryTag(const QString &name);
    void deleteEntryTag(const QString &name);
    void setEntryTags(const QStringList &tags, const QStringList &keepTags);
    QStringList tagNames() const;
    std::vector<TagMoment> tagList() const;

    // Sync errors and conflicts.
    bool hasConflict(const LibraryCache &cache) const;
    bool hasFailure(const LibraryCache &cache) const;
    void setDownloadErrorOnConflict(const LibraryCache &cache);

    // Virtual operations that the kinds of entries refine.
    virtual Type type() const;
    virtual int count() const;
    virtual QString subtext() const;
    virtual QString progressText() const;
    virtual QString lastModifiedText() const;
    virtual bool deleteFiles();
    virtual State state() const;
    virtual QString statusAdditionalText() const;
    virtual qint64 lastModified() const;
    virtual void processConflictingPathsAndUpdateState();
    virtual bool store();
    // The marked resources of the given pages; only documents have any.
    virtual void deleteMarkedResources(const std::vector<QString> &pageIds);
    virtual bool loadAuxiliaryData(LoadMode mode, const LibraryCache &cache) = 0;
    virtual bool storeAuxiliaryData() = 0;
    virtual const EntryTags &tags() const = 0;
    virtual EntryTags &tags() = 0;

public Q_SLOTS:
    virtual void setTrashed(bool trashed);
    virtual void markCreated();
    void setExportProgress(double progress);
    virtual void handleSyncError(Entry::ConflictHandling handling);
    void setExportingActive();
    void setExportingInactive();
    bool unlock();
    void requestUploadLater();
    void stopUploadRequest();
    // Stores and requests an upload under a lock level of its own.
    void storeChangesAndUpload();
    // Asks, through requestStoreChangesAndUpload, for a store and an upload on the entry's
    // own thread. While nothing listens (the library wires an entry only once the loader
    // has handed it over) the request is held for takeHeldStoreRequest.
    void askForStoreAndUpload();
    // True once for a request that was held.
    bool takeHeldStoreRequest();

Q_SIGNALS:
    void parentIdChanged();
    void parentChanged(std::shared_ptr<Collection> parent);
    void isValidChanged();
    void isTrashedChanged();
    void syncProgressChanged();
    void exportProgressChanged();
    void subtextChanged();
    void progressTextChanged();
    void lastModifiedTextChanged();
    void createdTextChanged();
    void thumbnailChanged();
    void lastModifiedChanged();
    void createdTimeChanged();
    void visibleNameChanged(QString name);
    void excludedFromSyncChanged();
    void isPinnedChanged();
    void uploadRequested();
    void downloadRequested();
    void statusChanged();
    void downloadingChanged(bool downloading);
    void exportCanceled();
    void resetPageSelection();
    void reparentNeeded();
    void metadataStored();
    void lockContested(entry::Id id);
    void requestStoreChangesAndUpload();
    void entryTagsChanged();
    void conflictingFiles(entry::Id id, QStringList entries);
    void isNewChanged(bool isNew);
    void sourceChanged(QString source);

protected:
    // Called at the end of a successful load so that a kind of entry announces its own
    // properties.
    virtual void emitPropertiesChanged();
    // statusChanged, then the parent collection works its cached state out again.
    void updateStatus();
    void emitAllChanged();
    // True on the thread the entry object belongs to.
    bool onOwnThread() const;
    // Runs the callable on the entry's own thread: at once when already there, else queued,
    // and only while the entry still exists.
    void runOnOwnThread(std::function<void()> callable);
    MetadataFile &mutableMetadata() { return *m_metadata; }
    // Now on the cloud's clock, which the other devices of the account share.
    static qint64 now();
    // A person changed the metadata field of that JSON key just now.
    void stampEdit(const QString &metadataKey);
    // Whether one of the entry's files exists. During a load with the library loader's cache,
    // its listing of the folder answers for the files directly in it (thousands of entries
    // would otherwise ask the disk for each); the file system answers otherwise.
    bool fileExists(const QString &path) const;

private:
    // The metadata file's type for this kind of entry.
    MetadataFile::Type metadataType() const;
    // The lock file could not be made because its folder takes no writes.
    bool lockFolderIsReadOnly() const;
    bool internalLoad(LoadMode mode, const LibraryCache &cache,
                      std::unique_ptr<MetadataFile> metadata);
    bool handleMetadataLoad(std::unique_ptr<MetadataFile> loaded);
    void removeDirtyToken();
    void checkUpload();
    static QString relativeTimeText(qint64 time);

    entry::Files m_files;
    bool m_loading = false;
    // The cache of the load under way, on the loading thread; null otherwise.
    const LibraryCache *m_loadCache = nullptr;
    std::atomic<bool> m_changed = false;
    std::atomic<bool> m_heldStoreRequest = false;
    bool m_markedAsOrphan = false;
    std::unique_ptr<MetadataFile> m_metadata;
    std::weak_ptr<Collection> m_parentCollection;
    bool m_trashed = false;
    double m_syncProgress = 0.0;
    double m_exportProgress = 0.0;
    bool m_excludedFromSync = false;
    bool m_downloading = false;
    bool m_uploading = false;
    bool m_exporting = false;
    bool m_endingExport = false;
    bool m_documentError = false;
    bool m_syncError = false;
    std::unique_ptr<Timer> m_uploadTimer;
    std::mutex m_entryMutex;
    std::atomic<int> m_lockCount = 0;
    // Made by the first lock, under m_entryMutex: an entry that is only loaded and shown
    // never touches the lock folder.
    std::unique_ptr<FileLocker> m_fileLocker;
    // The levels held are held without the lock file, which the folder cannot take.
    bool m_lockedWithoutFile = false;
    QPointer<QmlEntryWrapper> m_wrapper;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Entry::State)

using EntryPointer = std::shared_ptr<Entry>;
