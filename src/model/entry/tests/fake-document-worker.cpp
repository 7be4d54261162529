#include "fake-document-worker.h"

#include "filesystem/file-system.h"

#include <future>

namespace entrytest {

FakeDocumentWorker::FakeDocumentWorker(Setup initial) : setup(std::move(initial)) { }

FakeDocumentWorker::~FakeDocumentWorker()
{
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
        m_held = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FakeDocumentWorker::start()
{
    startedOn = QThread::currentThread();
    m_started = true;
    m_thread = std::thread([this] { run(); });
}

void FakeDocumentWorker::run()
{
    std::unique_lock guard(m_mutex);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stopping || (!m_jobs.empty() && !m_held); });
        if (m_stopping)
            return;
        auto [id, job] = std::move(m_jobs.front());
        m_jobs.pop_front();
        guard.unlock();
        job();
        Q_EMIT jobCompleted(id);
        guard.lock();
        if (m_jobs.empty()) {
            guard.unlock();
            Q_EMIT aboutToSleep();
            guard.lock();
        }
    }
}

quint64 FakeDocumentWorker::enqueue(std::function<void()> job)
{
    std::lock_guard guard(m_mutex);
    m_jobs.emplace_back(m_nextJob, std::move(job));
    m_wake.notify_all();
    return m_nextJob++;
}

quint64 FakeDocumentWorker::enqueueRequest(const QString &name)
{
    requests.append(name);
    std::lock_guard guard(m_mutex);
    const quint64 id = m_nextJob++;
    m_jobs.emplace_back(id, [this, name, id] {
        if (respond)
            respond(name, id);
    });
    m_wake.notify_all();
    return id;
}

quint64 FakeDocumentWorker::requestAddPage(int insert, const DocumentWorkerPageSettings &settings)
{
    Q_UNUSED(insert);
    addedPages.push_back(settings);
    return enqueueRequest(QStringLiteral("addPage"));
}

quint64 FakeDocumentWorker::requestCopyPages(const QList<int> &, int)
{
    return enqueueRequest(QStringLiteral("copyPages"));
}

quint64 FakeDocumentWorker::requestCopyExternalPages(const entry::Files &,
                                                     const QStringList &pageIds,
                                                     const QStringList &templates, int)
{
    copiedPageIds = pageIds;
    copiedTemplates = templates;
    return enqueueRequest(QStringLiteral("copyExternalPages"));
}

quint64 FakeDocumentWorker::requestDeletePages(const QList<int> &)
{
    return enqueueRequest(QStringLiteral("deletePages"));
}

quint64 FakeDocumentWorker::requestMovePages(const QList<int> &, int)
{
    return enqueueRequest(QStringLiteral("movePages"));
}

quint64 FakeDocumentWorker::requestRestorePages(const QStringList &, const QStringList &)
{
    return enqueueRequest(QStringLiteral("restorePages"));
}

quint64 FakeDocumentWorker::requestSetTemplate(int page, const QString &templateName)
{
    templateChanges.emplace_back(page, templateName);
    return enqueueRequest(QStringLiteral("setTemplate"));
}

quint64 FakeDocumentWorker::requestSetExplicitPaperSize(const QString &pageId, const QSizeF &size)
{
    paperSizes.emplace_back(pageId, size);
    return enqueueRequest(QStringLiteral("paperSize"));
}

quint64 FakeDocumentWorker::requestExportDocument(const DocumentWorkerExportSettings &settings)
{
    exports.push_back(settings);
    return enqueueRequest(QStringLiteral("export"));
}

quint64 FakeDocumentWorker::requestLoadTableOfContents()
{
    return enqueueRequest(QStringLiteral("tableOfContents"));
}

quint64 FakeDocumentWorker::setEpubLayout(const entry::file::EpubLayout &layout)
{
    epubLayouts.push_back(layout);
    if (layout == currentLayout)
        return 0;
    currentLayout = layout;
    return enqueueRequest(QStringLiteral("epubLayout"));
}

void FakeDocumentWorker::hold()
{
    std::lock_guard guard(m_mutex);
    m_held = true;
}

void FakeDocumentWorker::release()
{
    {
        std::lock_guard guard(m_mutex);
        m_held = false;
    }
    m_wake.notify_all();
}

quint64 FakeDocumentWorker::requestLoadDocument(DocumentLoadType type)
{
    loads.push_back(type);
    return enqueue([this] {
        if (loadChangesPages)
            Q_EMIT pagesChanged();
    });
}

quint64 FakeDocumentWorker::requestThreadCallback(std::function<void()> callback)
{
    return enqueue(std::move(callback));
}

quint64 FakeDocumentWorker::requestUpdatePages(const QStringList &pageIds)
{
    updatedPages.push_back(pageIds);
    return enqueue([] {});
}

quint64 FakeDocumentWorker::requestMarkPagesForResourceDeletion(const std::vector<QString> &pageIds)
{
    return enqueue([this, pageIds] {
        markedPages.push_back(pageIds);
        if (onMarked)
            onMarked(pageIds);
    });
}

bool FakeDocumentWorker::requestResolveConflict(const QString &pageId)
{
    if (setup.pageMap.indexOf(pageId) < 0)
        return false;
    enqueue([this, pageId] {
        if (!setup.pageLock(true))
            return;
        FileSystem::instance().remove(setup.files.pageLinesPath(pageId) + QLatin1String(".remote"));
        resolvedConflicts.push_back(pageId);
        setup.pageLock(false);
    });
    return true;
}

quint64 FakeDocumentWorker::requestCleanStaleResources(const std::vector<QString> &pageIds)
{
    return enqueue([this, pageIds] {
        staleCleanups.push_back(pageIds);
        // As the worker does: without the lock the job ends without a word.
        if (!setup.pageLock(true))
            return;
        setup.pageLock(false);
        Q_EMIT cleanupStaleResourcesCompleted(true);
    });
}

bool FakeDocumentWorker::completeJobs()
{
    if (!m_started && QThread::currentThread() == thread())
        return false;
    std::promise<void> fence;
    std::future<void> passed = fence.get_future();
    enqueue([&fence] { fence.set_value(); });
    // From another thread, a worker not yet started is waited for: the hazard a caller off
    // the GUI thread must avoid.
    passed.wait();
    return true;
}

bool FakeDocumentWorker::pageHasContent(int index)
{
    contentAsked.push_back(index);
    return pagesHaveContent;
}

void FakeDocumentWorker::setDocumentError(bool, DocumentIO::LoadErrorType) { }

void FakeDocumentWorker::setPendingPageMap(const PageMap &)
{
    ++pendingPageMaps;
}

FakeWorkerFactory::FakeWorkerFactory()
{
    setDocumentWorkerFactory([this](IDocumentWorker::Setup setup) {
        auto *worker = new FakeDocumentWorker(std::move(setup));
        worker->onMarked = [this](const std::vector<QString> &pages) {
            std::lock_guard guard(m_mutex);
            m_marked.push_back(pages);
        };
        if (onCreate)
            onCreate(*worker);
        std::lock_guard guard(m_mutex);
        m_workers.emplace_back(worker);
        return worker;
    });
}

FakeWorkerFactory::~FakeWorkerFactory()
{
    setDocumentWorkerFactory({});
}

std::vector<std::vector<QString>> FakeWorkerFactory::markedPages() const
{
    std::lock_guard guard(m_mutex);
    return m_marked;
}

std::vector<QPointer<FakeDocumentWorker>> FakeWorkerFactory::workers() const
{
    std::lock_guard guard(m_mutex);
    return m_workers;
}

} // namespace entrytest
