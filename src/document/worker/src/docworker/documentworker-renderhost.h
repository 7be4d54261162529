/*
 * Lets the code that draws tiles and thumbnails ask the worker for what it needs, through an
 * abstract host interface. Most answers are passed on from the worker's members or functions; the
 * template name is read here under the worker's mutex, because the page map is shared between
 * threads. It stores only a reference to the worker.
 */
#pragma once

// What the page pictures read of their worker, and the worker's signal they send.

#include "worker/documentkind.h"
#include "worker/documentworker.h"

#include "documentworker-kindhost.h"
#include "jobqueue.h"
#include "pagerenders.h"

#include <mutex>

class DocumentWorker::RenderHost : public PageRenders::Host
{
public:
    explicit RenderHost(DocumentWorker &worker) : m_worker(worker) { }

    const entry::Files &files() const override { return m_worker.m_files; }
    const DocumentWorkerSettings &settings() const override { return m_worker.m_settings; }
    // Null until a document has been opened, and gone once run ends, so the pointer shouldn't be
    // kept.
    DocumentRenderer *renderer() override { return m_worker.m_renderer.get(); }
    bool hasBackingDocument() const override { return m_worker.hasBackingDocument(); }
    int documentPageIndex(int index) override { return m_worker.documentPageIndex(index); }
    QString templateAt(int index) const override
    {
        std::lock_guard lock(m_worker.m_workerMutex);
        return m_worker.m_pageMap.templateAt(index);
    }
    bool isPageLandscape(int index) override { return m_worker.isPageLandscape(index); }
    const std::function<bool(bool)> &documentLockHook() const override
    {
        return m_worker.m_documentLockHook;
    }
    // Belongs to the running job, whereas renderInterrupted below reads the worker's own
    // interrupter, which setEpubLayout sets. A picture can be stopped through either.
    std::shared_ptr<Interrupter> jobInterrupter() const override
    {
        return m_worker.m_jobs->currentInterrupter();
    }
    bool renderInterrupted() const override { return m_worker.m_renderInterrupter.isInterrupted(); }
    QString coverSource() override { return m_worker.m_kind->coverSource(*m_worker.m_kindHost); }
    void thumbnailUpdated(int index) override { Q_EMIT m_worker.thumbnailUpdated(index); }

private:
    DocumentWorker &m_worker;
};
