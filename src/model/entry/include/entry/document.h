#pragma once

// One document of the library: a notebook, an imported PDF or an imported EPUB. Beside what
// every entry has it holds the page list (a page map, or the plain lists of the older
// content format), the view settings its content file stores, the metadata of an imported
// file, its load-error, password and archive state, page tags, and a weak link to its
// worker thread. Documents live on the GUI thread and are shared (std::make_shared).
//
// Threads: the page map handed over by the worker is guarded by its own mutex, the worker
// link by another, the page lock by a third; none is held while another is taken, except
// that creating the worker merges the pending page map under the worker link's mutex. The
// entry lock comes before the page mutex.

#include "entry/documentchapter.h"
#include "entry/documentio.h"
#include "entry/documentworker.h"
#include "entry/entry.h"
#include "entry/epublayout.h"
#include "entry/localmetadata.h"
#include "entry/pagetagsreport.h"

#include "entryfile/filekinds.h"
#include "entryfile/pageidlist.h"
#include "entryfile/pagemap.h"
#include "entryfile/pagetag.h"

#include "crdt/uuid.h"
#include "navigation/iselectivesync.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DocumentExtraMetadata;
class DocumentLoadState;
class DocumentPageList;
class DocumentTags;
class DocumentViewSettings;
class EpubLayoutState;
class PageLock;
class PasswordHold;
class StaleCleanupAnswer;
class WorkerLink;
class QThread;

class Document : public Entry
{
    Q_OBJECT

public:
    // Its row in entry::kinds::kFileKinds says what the type means everywhere.
    using FileType = entry::kinds::FileType;
    enum class ZoomMode { BestFit = 0, FitToWidth = 1, FitToHeight = 2, CustomFit = 3 };
    Q_ENUM(ZoomMode)
    enum class WorkerAcquireBehavior { CreateIfNeeded = 0, ExistingOnly = 1, CreateAndLoad = 2 };
    Q_ENUM(WorkerAcquireBehavior)
    enum DirectoryFlag { Thumbnails = 1, TextConversion = 2, Highlights = 4, Pages = 8 };
    Q_ENUM(DirectoryFlag)
    static constexpr int AllDirectories = Thumbnails | TextConversion | Highlights | Pages;
    enum class ThumbnailDeleteMode { AllPages = 0, ExceptCover = 1 };
    Q_ENUM(ThumbnailDeleteMode)

    static constexpr int CurrentFormatVersion = 2;

    struct CloneConfig
    {
        QString visibleName;
        // Empty: the source's library root.
        QString rootDirectory;
        // Only the imported file, with fresh pages for it.
        bool clean = false;
        // Empty: a new random id.
        std::optional<entry::Id> id;
    };

    Document(const entry::Id &id, const QString &rootDirectory, const crdt::Uuid &authorId);
    ~Document() override;

    // The type's key: "notebook", "pdf", "epub"; "undefined" for Undefined.
    static QString fileTypeToString(FileType type);
    // Undefined for any other text.
    static FileType fileTypeFromString(const QString &text);

    // Properties.
    FileType fileType() const { return m_fileType; }
    bool isImported() const;
    qint64 sizeInBytes() const { return m_sizeInBytes; }
    int formatVersion() const { return m_formatVersion; }
    const entry::file::EpubLayout &epubLayout() const;
    // The layout's margins, 125 without any.
    double margins() const;
    double layoutProgress() const;
    int orientation() const;
    ZoomMode zoomMode() const;
    double customZoomScale() const;
    QPointF customZoomCenter() const;
    QSizeF customZoomPageSize() const;
    int customZoomOrientation() const;
    const QString &viewBackgroundFilter() const;
    DocumentIO::LoadErrorType loadError() const;
    QString loadErrorDescription() const;
    bool archived() const;
    bool lockedByPassword() const;
    const QString &password() const;
    const crdt::Uuid &authorId() const { return m_authorId; }
    const QMap<QString, QVariant> &documentMetadata() const;
    QJsonObject documentMetadataJson() const;
    QJsonObject extraMetadata() const;
    QString extraMetadataValue(const QString &key, const QString &fallback = {}) const;
    const QJsonObject &keyboardMetadata() const;
    qint64 lastOpened() const;
    bool isJotleaf() const;
    static QString jotleafName();
    bool storesContent() const { return m_storeContent; }
    bool isSizeInBytesDirty() const { return m_sizeInBytesDirty; }
    int coverPageNumberSetting() const { return m_coverPageNumber; }

    void setFileType(FileType type);
    void setCoverPageNumber(int page);
    void setZoomMode(ZoomMode mode);
    void setCustomZoom(double scale, QPointF center, QSizeF pageSize);
    void setOrientation(int orientation);
    void setViewBackgroundFilter(const QString &filter);
    void setEpubLayout(const entry::file::EpubLayout &layout);
    void setExtraMetadata(const QString &key, const QString &value);
    void setLayoutProgress(double progress);
    void setLockedByPassword(bool locked);
    void setArchived(bool archived);
    void setLastOpened(qint64 milliseconds);
    void updateLastOpened();
    // A try of the password, the worker's answer to which names the number returned.
    quint64 setPassword(const QString &password, int timeoutMs);
    // The number of the try that gave the password held.
    quint64 passwordTry() const;
    void commitEpubLayout(const entry::file::EpubLayout &format);
    void recalculateSizeInBytes();
    void updateArchived();
    void requestLocality(pefm::libs::navigation::ISelectiveSync::Locality locality);

    // The worker.
    DocumentWorkerPointer acquireDocumentWorker(WorkerAcquireBehavior behavior);
    // Keeps the worker alive until everything queued on it so far has run.
    void retainWorkerUntilCompleted(DocumentWorkerPointer &&worker);
    // For shutdown: interrupts the worker and waits for its queued jobs.
    DocumentWorkerPointer finishDocumentWorker();

    // A copy with new page ids, or a clean copy of the imported file.
    std::shared_ptr<Document> clone(const CloneConfig &config);

    // Pages.
    bool hasPageMap() const;
    bool hasValidPageIdList() const;
    QString pageIdAt(int index) const;
    QStringList pageIds() const;
    int pageNumberFromId(const QString &id) const;
    std::function<QString(int)> pageIdFromPageNumberFunction() const;
    std::function<int(const QString &)> pageNumberFromIdFunction() const;
    int pageCount() const;
    int lastOpenedPage() const;
    int coverPageNumber() const;
    int originalPageCount() const;
    QList<int> redirectionPageMap() const;
    bool isNotepage(int index) const;
    QStringList templates() const;
    std::optional<double> scrollPosition(int index) const;
    bool hasContentsOnPage(int index);
    QString pageLinesPath(const QString &pageId) const;
    QString pageLinesPath(int index) const;
    const PageMap &pageMap() const;
    const PageIdList &pageIdList() const;
    void setLastOpenedPage(int page);
    void setScrollPosition(int index, double position);
    void setTemplateCount(int count);
    void setPageAndTemplateLists(const QStringList &ids, const QStringList &templateNames,
                                 const QList<int> &redirections);
    void ensurePageMap();
    void applyPendingPageMap();
    void setPageDirty(const QString &pageId);
    bool clearPageDirty(const QString &pageId);
    bool isPageDirty(const QString &pageId) const;
    void updatedPages(const QStringList &pageIds);

    // Files and directories.
    bool createDirectories(int flags);
    bool deleteDirectories(int flags);
    bool deleteFiles() override;
    void deleteMarkedResources(const std::vector<QString> &pageIds) override;
    void deleteThumbnails(const QList<QString> &pageIds, ThumbnailDeleteMode mode);
    QString externalDocumentPath(bool epubAsPdf = false) const;
    QString pageThumbnailPath(const QString &pageId) const;
    QString thumbnailPath(int index) const;
    // The thumbnail file of a page as it is; nothing while there is none.
    std::optional<QString> existingThumbnailForPage(int index) const;
    // The same, and a page in range without one has it made (missingThumbnailRequested).
    std::optional<QString> thumbnailForPage(int index) const;
    void requestCoverThumbnail(bool force);

    // The page lock: one level of the entry lock, then the page mutex. Re-entrant for the
    // thread that holds it; given back in the reverse order.
    bool lockPages();

    // Status texts and templates.
    QString subtext() const override;
    QString progressText() const override;
    QString templateForPage(int index) const;

    // The content file.
    QJsonObject contentMetadataJson() const;
    bool setContentMetadata(const QJsonObject &content);
    bool loadOrCreateContentMetadata();
    bool loadContentMetadataFile();
    bool storeContentMetadataFile();
    bool loadOrCreatePagedata();
    bool loadPagedata();
    bool storePagedata();

    // Format versions and the repair of page files.
    bool setFormatVersion(int version);
    bool setCurrentFormatVersion();
    void verifyFormatVersion(bool initialLoad);
    // Whether the initial load found the document downgraded, answered once: the library
    // tells the window about every downgraded document it loads.
    bool takeDetectedDowngrade() { return m_downgradeDetected.exchange(false); }
    bool moveIndexedLinesToUuid(const std::vector<int> &pageNumbers);
    bool recoverUnmappedPages(const std::vector<QString> &fileNames);

    // Tags.
    QStringList tagLabels(bool includeDocumentTags, const QStringList &selection = {}) const;
    QStringList tagsForPage(int page) const;
    bool hasPageTags(int page) const;
    std::vector<PageTag> pageTagsForPages(const QList<int> &pages) const;
    std::vector<PageTag> allPageTags() const;
    std::vector<PageTag> validPageTags() const;
    void setPageTags(const QList<int> &pages, const QStringList &tags, const QStringList &keepTags);
    void setPageTags(const QStringList &pageIds, const QStringList &tags,
                     const QStringList &keepTags);
    QJsonArray pageTagsAsJson() const;
    std::vector<tags::PageTagsReport> tagsByPageReports() const;

    // Entry operations.
    Type type() const override;
    int count() const override;
    State state() const override;
    void processConflictingPathsAndUpdateState() override;
    bool loadAuxiliaryData(LoadMode mode, const LibraryCache &cache) override;
    bool storeAuxiliaryData() override;
    const EntryTags &tags() const override;
    EntryTags &tags() override;

public Q_SLOTS:
    bool unLockPages();
    void setPageCount(int pageCount);
    bool hasContentsOnAnyPage();
    void onInvalidPassword();
    // The worker refused the password of the given try.
    void onPasswordRefused(quint64 tried);
    // The worker opened the document: the password held, if any, was the right one.
    void onLoadingSucceeded();
    void setPendingPageMap(PageMap map);
    void setDocumentMetadata(QMap<QString, QVariant> metadata);
    void setLoadError(DocumentIO::LoadErrorType error);
    void clearLoadError();
    void markSizeInBytesDirty();
    void markStoreContent();
    void setLinesStoredTriggersUpload(bool value);
    void resetPassword();
    void markCreated() override;
    void setKeyboardUsedDuringSession();
    void onCleanupStaleResourcesCompleted(bool success);
    void onCleanupStaleResources();

Q_SIGNALS:
    void cleanupStaleResourcesCompleted(entry::Id docUUID, bool success);
    void pageCountChanged(int newPageCount, int oldPageCount);
    void fileTypeChanged();
    void lastOpenedChanged();
    void lastOpenedPageChanged(int page);
    void coverPageNumberChanged(int page);
    void orientationChanged();
    void zoomModeChanged();
    void customZoomChanged();
    void viewBackgroundFilterChanged();
    void thumbnailUpdated(int pageNumber);
    void missingThumbnailRequested(int pageNumber) const;
    void pageMoved(int from, int to);
    void pageUpdated(int pageIndex);
    void hasPendingStoreLines(bool pending);
    void unsavedChangesChanged(bool unsaved);
    void lockedByPasswordChanged(bool locked);
    void invalidPassword();
    void loadingSucceeded();
    void tableOfContentsUpdated(QList<DocumentChapter> results);
    void pageAdded(int pageNum);
    void pagesAdded(QList<int> pageIndexes);
    void pagesMoved(QList<int> from, QList<int> to);
    void pagesRemoved(QList<int> removedPages);
    void pageTagsChanged(QStringList pageIds);
    void pageMapChanged();
    void templateMapChanged();
    void epubLayoutChanged(entry::file::EpubLayout format);
    void layoutProgressChanged();
    void documentMetadataChanged();
    void loadErrorChanged();
    void sizeInBytesChanged();
    void localityRequested(entry::Id id, pefm::libs::navigation::ISelectiveSync::Locality locality);

protected:
    void timerEvent(QTimerEvent *event) override;
    void emitPropertiesChanged() override;

private:
    // Under the worker link's mutex.
    DocumentWorkerPointer createWorker(bool unconditionalLoad);
    // Answers the link to the handler of the initial load's page changes.
    QMetaObject::Connection connectWorker(IDocumentWorker *worker);
    void onLinesStored(int page, const QString &pageId, qlonglong size);
    void onInitialLoadPagesChanged();
    // Repairs of the page files that a load makes; each holds an entry lock level.
    void repairPageFiles(LoadMode mode, const LibraryCache &cache, bool hadLegacyLines);
    bool convertLegacyLinesOnce();
    // Moves an unreadable content file aside so that its repair loses nothing.
    void setAsideUnreadableContent();
    void renamePageFiles(const QString &fromStem, const QString &toStem);
    void deferOntoApplicationThread(std::function<void(Document &)> work);

    bool m_storeContent = true;
    // Why the last read of the content file refused it; empty once a read succeeds.
    QString m_contentRefusal;
    QList<int> m_pendingChanges;
    std::unique_ptr<DocumentPageList> m_pages;
    std::unique_ptr<DocumentViewSettings> m_view;
    FileType m_fileType = FileType::Undefined;
    qint64 m_sizeInBytes = 0;
    // Set by the worker thread's lines-stored signal.
    std::atomic<bool> m_sizeInBytesDirty = false;
    // Set on the loader thread, taken on the GUI thread.
    std::atomic<bool> m_downgradeDetected = false;
    int m_coverPageNumber = -1;
    int m_formatVersion = 1;
    std::unique_ptr<EpubLayoutState> m_epubLayout;
    std::unique_ptr<DocumentLoadState> m_loadState;
    bool m_linesStoredTriggersUpload = true;
    std::unique_ptr<DocumentExtraMetadata> m_extras;
    LocalMetadata m_localMetadata;
    QJsonObject m_rawContent;
    std::unique_ptr<DocumentTags> m_tags;

    std::unique_ptr<WorkerLink> m_workerLink;
    // Set while the worker holds changes that could not be stored.
    DocumentWorkerPointer m_workerHeldForUnsaved;

    std::unique_ptr<PageLock> m_pageLock;

    std::unique_ptr<StaleCleanupAnswer> m_staleCleanup;

    std::unique_ptr<PasswordHold> m_passwordHold;
    crdt::Uuid m_authorId;
};

using DocumentPointer = std::shared_ptr<Document>;

// The content file's version-1 page-data file: one template name a line.
bool writePageDataFile(FileSystem &fileSystem, const QString &path, const QStringList &templates);
// Page numbers of the page files named by number ("0.qz"), from the names or, when there
// are none, from a listing of the folder.
std::vector<int> pageFileNumbers(const QString &directory, const std::vector<QString> &fileNames);
// The names of the folder's ".qz" files.
std::vector<QString> listPageFiles(const QString &directory);
