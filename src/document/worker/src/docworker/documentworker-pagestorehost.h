/*
 * Gives the page store its access to the worker through an abstract host interface. Settings,
 * files, author and the lock hook are read straight from the worker, page set-up and deferred
 * stores are passed back to it, and the outcome of loads and stores leaves as the worker's
 * signals. It keeps nothing but a reference to the worker, so each answer reflects the worker at
 * the time of the call.
 */
#pragma once

// What the page store reads of its worker, and the worker's signals it sends.

#include "worker/documentrenderer.h"
#include "worker/documentworker.h"
#include "worker/page/pageio.h"

#include "pageresources.h"
#include "pagestore.h"

class DocumentWorker::PageStoreHost : public PageStore::Host
{
public:
    explicit PageStoreHost(DocumentWorker &worker) : m_worker(worker) { }

    const entry::Files &files() const override { return m_worker.m_files; }
    const DocumentWorkerSettings &settings() const override { return m_worker.m_settings; }
    QUuid author() const override { return m_worker.m_author; }
    const std::function<bool(bool lock)> &documentLockHook() const override
    {
        return m_worker.m_documentLockHook;
    }
    // False both when no hook is set and when the hook itself answers false; the caller can't tell
    // the two apart.
    bool clearPageDirty(const QString &pageId) override
    {
        return m_worker.m_pageDirtyHook && m_worker.m_pageDirtyHook(pageId);
    }
    // Empty when the document has no backing document, when the page's redirection is negative, as
    // for a notebook page put into a document, or while no renderer is open.
    std::optional<QSizeF> backingPageSize(int index) override
    {
        const int backingPage
            = m_worker.hasBackingDocument() ? m_worker.documentPageIndex(index) : -1;
        if (backingPage < 0 || !m_worker.m_renderer)
            return std::nullopt;
        return m_worker.m_renderer->pageSize(backingPage);
    }
    // Read atomically, without m_workerMutex. This is the worker's overall orientation, not that
    // of a single page.
    bool landscape() const override { return m_worker.m_orientation.load() == Qt::Horizontal; }
    bool isPageCached(const QString &pageId) const override
    {
        return m_worker.isPageCached(pageId);
    }
    void initPage(Page &page, int index, const QString &pageId, bool freshAuthor) override
    {
        m_worker.initPage(page, index, pageId, freshAuthor);
    }
    PageIO::StorePageResult storePage(const PageHandle &handle) override
    {
        return PageIO::storePage(m_worker.m_resources.get(), handle);
    }
    void deferStore(const QString &pageId) override { m_worker.deferStore(pageId); }

    void statusChanged(const QString &pageId, const Page::Status &status) override
    {
        Q_EMIT m_worker.pageStatusChanged(pageId, status);
    }
    void linesReady(int index) override { Q_EMIT m_worker.pageLinesReady(index); }
    void linesStored(int index, const QString &pageId, qint64 size) override
    {
        Q_EMIT m_worker.linesStored(index, pageId, size);
    }
    void errorOccurred() override { Q_EMIT m_worker.errorOccurred(); }
    void unsavedChangesChanged(bool unsaved) override
    {
        Q_EMIT m_worker.unsavedChangesChanged(unsaved);
    }

private:
    DocumentWorker &m_worker;
};
