#pragma once

// A document worker for the tests: a real thread that runs queued jobs in order, records
// what it was asked, and does the little of each job that the document's side relies on
// (it takes the page lock around the page jobs, removes conflict copies it resolves, and
// answers stale-resource clean-ups as the real one does, silently when the lock fails).

#include "entry/documentworker.h"

#include <QPointer>
#include <QSizeF>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace entrytest {

class FakeDocumentWorker : public IDocumentWorker
{
    Q_OBJECT

public:
    explicit FakeDocumentWorker(Setup setup);
    ~FakeDocumentWorker() override;

    void start() override;
    quint64 requestLoadDocument(DocumentLoadType type) override;
    quint64 requestThreadCallback(std::function<void()> callback) override;
    quint64 requestUpdatePages(const QStringList &pageIds) override;
    quint64 requestMarkPagesForResourceDeletion(const std::vector<QString> &pageIds) override;
    bool requestResolveConflict(const QString &pageId) override;
    quint64 requestCleanStaleResources(const std::vector<QString> &pageIds) override;
    // As the worker does, nothing is queued for an index beyond the page map.
    quint64 requestStoreThumbnail(int pageIndex) override
    {
        thumbnails.push_back(pageIndex);
        if (pageIndex < 0 || pageIndex >= setup.pageMap.pageCount())
            return 0;
        return enqueue([] {});
    }
    bool completeJobs() override;
    void interrupt() override { ++interrupts; }
    bool pageHasContent(int index) override;
    void setOrientation(int orientation) override { orientations.push_back(orientation); }
    void setDocumentError(bool failed, DocumentIO::LoadErrorType error) override;
    void setPendingPageMap(const PageMap &pageMap) override;

    void onExportCanceled() override { ++exportCancels; }
    void setVisibleName(const QString &name) override { visibleNames.append(name); }

    // The document tasks' requests. Each is recorded by name and queues a job that runs
    // respond (when set) on the worker thread with the request's name and the job's id, so
    // that a test can emit the request's result signals before the job completes.
    quint64 requestAddPage(int insert, const DocumentWorkerPageSettings &settings) override;
    quint64 requestCopyPages(const QList<int> &pages, int position) override;
    quint64 requestCopyExternalPages(const entry::Files &source, const QStringList &pageIds,
                                     const QStringList &templates, int position) override;
    quint64 requestDeletePages(const QList<int> &pages) override;
    quint64 requestMovePages(const QList<int> &pages, int position) override;
    quint64 requestRestorePages(const QStringList &pageIds, const QStringList &order) override;
    quint64 requestSetTemplate(int page, const QString &templateName) override;
    quint64 requestSetExplicitPaperSize(const QString &pageId, const QSizeF &size) override;
    // As the worker does, the stores still waiting are queued now.
    void requestDeferredCompleted() override
    {
        requests.append(QStringLiteral("deferred"));
        if (deferredStore)
            enqueue(std::exchange(deferredStore, {}));
    }
    quint64 requestExportDocument(const DocumentWorkerExportSettings &settings) override;
    quint64 requestLoadTableOfContents() override;
    void setPassword(const QString &password, quint64 tried) override
    {
        passwords.append(password);
        passwordTries.push_back(tried);
    }
    quint64 setEpubLayout(const entry::file::EpubLayout &layout) override;
    QString pageIdAt(int index) const override { return setup.pageMap.pageIdAt(index); }

    // Runs on the worker thread.
    std::function<void(const QString &request, quint64 job)> respond;
    // A page store that waits after an edit; it runs on the worker thread once it is flushed.
    std::function<void()> deferredStore;
    // Names of the task requests in the order they were made (GUI thread).
    QStringList requests;
    QStringList passwords;
    std::vector<quint64> passwordTries;
    std::vector<DocumentWorkerExportSettings> exports;
    std::vector<DocumentWorkerPageSettings> addedPages;
    std::vector<std::pair<QString, QSizeF>> paperSizes;
    std::vector<std::pair<int, QString>> templateChanges;
    std::vector<entry::file::EpubLayout> epubLayouts;
    // What the external copy was asked for.
    QStringList copiedPageIds;
    QStringList copiedTemplates;
    entry::file::EpubLayout currentLayout;

    bool isStarted() const { return m_started; }
    // Blocks the worker thread's next job until released.
    void hold();
    void release();

    const Setup setup;
    // Written on the worker thread or the caller's, read by the test once jobs have run.
    std::vector<DocumentLoadType> loads;
    std::vector<QStringList> updatedPages;
    std::vector<std::vector<QString>> markedPages;
    std::vector<QString> resolvedConflicts;
    std::vector<std::vector<QString>> staleCleanups;
    std::vector<int> orientations;
    std::vector<int> thumbnails;
    std::vector<int> contentAsked;
    QStringList visibleNames;
    int exportCancels = 0;
    int interrupts = 0;
    int pendingPageMaps = 0;
    bool pagesHaveContent = false;
    // The initial load reports page changes, as a load that repaired pages does.
    bool loadChangesPages = false;
    QThread *startedOn = nullptr;
    // Also told of markings, which outlive the worker.
    std::function<void(const std::vector<QString> &)> onMarked;

private:
    quint64 enqueue(std::function<void()> job);
    quint64 enqueueRequest(const QString &name);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<quint64, std::function<void()>>> m_jobs;
    quint64 m_nextJob = 1;
    std::atomic<bool> m_started = false;
    bool m_stopping = false;
    bool m_held = false;
    std::thread m_thread;
};

// Makes every document's worker a FakeDocumentWorker for as long as it lives, and keeps
// track of them.
class FakeWorkerFactory
{
public:
    FakeWorkerFactory();
    ~FakeWorkerFactory();

    int created() const { return static_cast<int>(m_workers.size()); }
    FakeDocumentWorker *last() const
    {
        return m_workers.empty() ? nullptr : m_workers.back().data();
    }
    // Everything created so far, the deleted ones as null.
    std::vector<QPointer<FakeDocumentWorker>> workers() const;
    // While set, creation behaves like this for every new worker.
    std::function<void(FakeDocumentWorker &)> onCreate;
    // The pages every worker was asked to mark for resource deletion, in order.
    std::vector<std::vector<QString>> markedPages() const;

private:
    mutable std::mutex m_mutex;
    std::vector<QPointer<FakeDocumentWorker>> m_workers;
    std::vector<std::vector<QString>> m_marked;
};

} // namespace entrytest
