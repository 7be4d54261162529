#pragma once

// What a document needs of its worker: the thread that runs every page load and store,
// scene edit, render and export of that document as jobs, one at a time, in the order they
// were queued. The worker itself is built on the page and scene code; the document knows it
// only through this interface, and makes one through the factory that the program
// registers. Every request returns the 64-bit id of the job it queued.
//
// A document holds only a weak link to its worker: whoever works with the worker holds it by
// a shared pointer with DocumentWorkerDeleter, which ends it on the GUI thread.

#include "entry/documentchapter.h"
#include "entry/documentio.h"
#include "entry/documentworker-requests.h"
#include "entry/epublayout.h"

#include "entryfile/entry-files.h"
#include "entryfile/pagemap.h"

#include "crdt/uuid.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class IDocumentWorker : public QObject
{
    Q_OBJECT

public:
    enum class DocumentLoadType { Unconditional = 0, NotIfPreviouslyFailed = 1 };
    Q_ENUM(DocumentLoadType)

    // Called on the worker thread around every job that touches page files: with true
    // before (the job runs only when it returns true), with false after a true.
    using PageLockCallback = std::function<bool(bool lock)>;
    // Called on the worker thread when a page's lines were read from its file; true when
    // the page had been marked as changed on disk.
    using ClearDirtyCallback = std::function<bool(const QString &pageId)>;

    // What a new worker is given before it starts.
    struct Setup
    {
        entry::Files files;
        QString visibleName;
        bool imported = false;
        // "notebook", "pdf", "epub" or "undefined".
        QString fileType;
        entry::file::EpubLayout epubLayout;
        // The layout of the PDF already printed from the book: a worker whose layout is
        // unchanged does not lay the book out again.
        entry::file::EpubLayout generatedPdfLayout;
        PageMap pageMap;
        bool loadFailed = false;
        DocumentIO::LoadErrorType loadError = DocumentIO::LoadErrorType::None;
        PageLockCallback pageLock;
        ClearDirtyCallback clearDirty;
        QString password;
        // The document's number of the try that gave the password (see setPassword).
        quint64 passwordTry = 0;
        crdt::Uuid author;
        int orientation = 2;
    };

    using QObject::QObject;
    ~IDocumentWorker() override;

    // Starts the worker thread at the lowest priority.
    virtual void start() = 0;

    virtual quint64 requestLoadDocument(DocumentLoadType type) = 0;
    // Runs the callable on the worker thread after the jobs queued before it.
    virtual quint64 requestThreadCallback(std::function<void()> callback) = 0;
    virtual quint64 requestUpdatePages(const QStringList &pageIds) = 0;
    // The pages' resources that carry a deleted marker go when the worker thread ends.
    virtual quint64 requestMarkPagesForResourceDeletion(const std::vector<QString> &pageIds) = 0;
    // Merges the page's conflict copy into the page and removes it; false for a page the
    // worker's page map does not hold.
    virtual bool requestResolveConflict(const QString &pageId) = 0;
    // Removes the resources the pages no longer reference and clears their stale markers.
    // Ends with exactly one cleanupStaleResourcesCompleted per request.
    virtual quint64 requestCleanStaleResources(const std::vector<QString> &pageIds) = 0;
    // Draws the page and writes its thumbnail file, replacing a request for the same page
    // still queued; 0, with nothing queued, for an index that names no page.
    virtual quint64 requestStoreThumbnail(int pageIndex) = 0;
    // Blocks until every job queued before has run. Called on the worker object's own
    // thread while the worker thread is not running, it returns false at once.
    virtual bool completeJobs() = 0;
    // Interrupts the running job and a running export.
    virtual void interrupt() = 0;
    // Takes the page object of that page (blocking while the worker holds it), asks
    // whether it has content and gives it back. A page whose scene is not loaded counts as
    // having content.
    virtual bool pageHasContent(int index) = 0;
    virtual void setOrientation(int orientation) = 0;
    virtual void setDocumentError(bool failed, DocumentIO::LoadErrorType error) = 0;
    // Applied by the worker's pending-page-map job.
    virtual void setPendingPageMap(const PageMap &pageMap) = 0;

    // The page operations and document jobs that the document tasks run. Each result signal
    // below carries the id of the job that produced it.
    virtual quint64 requestAddPage(int insert, const DocumentWorkerPageSettings &settings) = 0;
    virtual quint64 requestCopyPages(const QList<int> &pages, int position) = 0;
    virtual quint64 requestCopyExternalPages(const entry::Files &source, const QStringList &pageIds,
                                             const QStringList &templates, int position)
        = 0;
    virtual quint64 requestDeletePages(const QList<int> &pages) = 0;
    virtual quint64 requestMovePages(const QList<int> &pages, int position) = 0;
    // Brings back pages that this worker deleted, with their files, at the places they had,
    // then puts the pages named in `order` back in that order (an empty order moves none).
    virtual quint64 requestRestorePages(const QStringList &pageIds, const QStringList &order) = 0;
    virtual quint64 requestSetTemplate(int page, const QString &templateName) = 0;
    // Sets the explicit paper size of the page's scene on the worker thread.
    virtual quint64 requestSetExplicitPaperSize(const QString &pageId, const QSizeF &size) = 0;
    // Queues at once the thumbnail and page stores that wait for their deferral timers.
    virtual void requestDeferredCompleted() = 0;
    virtual quint64 requestExportDocument(const DocumentWorkerExportSettings &settings) = 0;
    virtual quint64 requestLoadTableOfContents() = 0;
    // The password the renderer opens the document with, and the document's number of the
    // try that gave it, which a refusal of it names; 0 for a password that is no try of the
    // document's, as an export's own.
    virtual void setPassword(const QString &password, quint64 tried) = 0;
    // Queues a new layout of the book when the layout differs; 0 when nothing was queued.
    virtual quint64 setEpubLayout(const entry::file::EpubLayout &layout) = 0;
    // Empty for an index out of range.
    virtual QString pageIdAt(int index) const = 0;

public Q_SLOTS:
    virtual void onExportCanceled() = 0;
    virtual void setVisibleName(const QString &name) = 0;

Q_SIGNALS:
    void linesStored(int page, QString pageId, qlonglong size);
    void thumbnailUpdated(int page);
    void hasPendingChanged(bool pending);
    // Some page's changes could not be written and live only in memory until a later store
    // succeeds (true), or every such page has been stored since (false).
    void unsavedChangesChanged(bool unsaved);
    void contentsUpdated();
    void commitEpubLayout(entry::file::EpubLayout layout);
    void epubLayoutProgressChanged(double progress);
    // Emitted on the worker thread.
    void pageMapChanged(PageMap pageMap);
    void pageMapMerged();
    // A load was refused the password of the try named (see setPassword). Emitted on the
    // worker thread.
    void passwordRefused(quint64 tried);
    void loadingSucceeded();
    void exportProgress(double progress);
    void errorOccurred();
    void documentError(DocumentIO::LoadErrorType error);
    void documentMetadataAvailable(QMap<QString, QVariant> metadata);
    void exportStarted(QString path);
    // Before an exportFinished without paths: the document held nothing the format exports.
    void exportFoundNothing(quint64 jobId, entry::Id id);
    void exportFinished(quint64 jobId, entry::Id id, QStringList paths);
    void cleanupStaleResourcesCompleted(bool success);
    void pagesChanged();
    // The queue ran empty.
    void aboutToSleep();
    // A page of the document was changed; its store and thumbnail are deferred.
    void modified(bool changed);
    void pageAdded(qulonglong jobId, int page);
    void pagesRemoved(qulonglong jobId, QList<int> pages, QStringList pageIds);
    void pagesMoved(qulonglong jobId, QList<int> from, QList<int> to);
    void pagesCopied(qulonglong jobId, QList<int> newPages, QStringList sourceIds);
    // The indices, ascending, of the pages brought back.
    void pagesRestored(qulonglong jobId, QList<int> pages, QStringList pageIds);
    void tableOfContentsUpdated(QList<DocumentChapter> results);
    // Emitted on the worker thread after each job; ids grow in queue order.
    void jobCompleted(quint64 jobId);
};

// Ends a worker on the application's thread: at once there, later from anywhere else.
struct DocumentWorkerDeleter
{
    void operator()(IDocumentWorker *worker) const;
};

using DocumentWorkerPointer = std::shared_ptr<IDocumentWorker>;

// Makes the worker of a document, not started and without a parent, on the calling
// thread; the program registers the one that runs jobs. Without one no worker is made.
using DocumentWorkerFactory = std::function<IDocumentWorker *(IDocumentWorker::Setup setup)>;
void setDocumentWorkerFactory(DocumentWorkerFactory factory);
IDocumentWorker *createDocumentWorker(IDocumentWorker::Setup setup);
