/*
 * Forwards calls made through an abstract host interface to private members of DocumentWorker. The
 * reading overrides return references into the worker, the page calls go to the worker's own page
 * functions, and the notifications are emitted as the worker's signals. Changes to the page map
 * pass through withPageMap, which runs a callback under the worker's mutex. The adapter holds no
 * state besides a reference to the worker.
 */
#pragma once

// What the page operations read and edit of their worker, and the worker's signals they send.

#include "worker/documentworker.h"
#include "worker/page/pageio.h"

#include "jobqueue.h"
#include "pageoperations.h"
#include "pageresources.h"

#include <mutex>

class DocumentWorker::PageOperationsHost : public PageOperations::Host
{
public:
    explicit PageOperationsHost(DocumentWorker &worker) : m_worker(worker) { }

    const entry::Files &files() const override { return m_worker.m_files; }
    const DocumentWorkerSettings &settings() const override { return m_worker.m_settings; }
    // The reference given to edit is good only during the call: kept beyond it, the map would be
    // used without m_workerMutex.
    void withPageMap(const std::function<void(PageMap &)> &edit) override
    {
        std::lock_guard lock(m_worker.m_workerMutex);
        edit(m_worker.m_pageMap);
    }
    std::shared_ptr<Page> pageAt(int index) override { return m_worker.pageAt(index); }
    QString pageIdAt(int index) const override { return m_worker.pageIdAt(index); }
    bool loadLines(Page &page, int index, const QString &pageId) override
    {
        return m_worker.loadLinesForPage(page, index, pageId);
    }
    void initPage(Page &page, int index, const QString &pageId, bool freshAuthor) override
    {
        m_worker.initPage(page, index, pageId, freshAuthor);
    }
    const std::function<bool(bool)> &documentLockHook() const override
    {
        return m_worker.m_documentLockHook;
    }
    PageIO::StorePageResult storePage(const PageHandle &handle) override
    {
        return PageIO::storePage(m_worker.m_resources.get(), handle);
    }
    void deferStore(const QString &pageId) override { m_worker.deferStore(pageId); }
    void pageModified(const QString &pageId) override { m_worker.onModifiedPageId(pageId); }
    // The same source gives the job id that processPageJob sends with tileReady.
    quint64 runningJobId() const override { return m_worker.m_jobs->currentId(); }

    // The signals from here on take no lock. A directly connected slot runs inside the emit, so
    // sending one from within withPageMap would run that slot with the mutex held.
    void pageMapChanged(const PageMap &map) override { Q_EMIT m_worker.pageMapChanged(map); }
    void pageAdded(quint64 jobId, int index) override { Q_EMIT m_worker.pageAdded(jobId, index); }
    void pagesCopied(quint64 jobId, const QList<int> &newPages,
                     const QStringList &sourceIds) override
    {
        Q_EMIT m_worker.pagesCopied(jobId, newPages, sourceIds);
    }
    void pagesMoved(quint64 jobId, const QList<int> &from, const QList<int> &to) override
    {
        Q_EMIT m_worker.pagesMoved(jobId, from, to);
    }
    void pagesRemoved(quint64 jobId, const QList<int> &pages, const QStringList &pageIds) override
    {
        Q_EMIT m_worker.pagesRemoved(jobId, pages, pageIds);
    }
    void pagesRestored(quint64 jobId, const QList<int> &pages, const QStringList &pageIds) override
    {
        Q_EMIT m_worker.pagesRestored(jobId, pages, pageIds);
    }
    void pagesChanged() override { Q_EMIT m_worker.pagesChanged(); }

private:
    // Not owned: the worker must outlive this host.
    DocumentWorker &m_worker;
};
