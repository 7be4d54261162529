#pragma once

// What the document's kind and its renderer read of their worker, and the worker's signals
// they send.

#include "worker/documentkind.h"
#include "worker/documentrenderer.h"
#include "worker/documentworker.h"
#include "worker/textlayoutkind.h"

#include <QMetaObject>

class DocumentWorker::KindHost : public DocumentKind::Host,
                                 public DocumentRendererHost,
                                 public TextLayoutHost
{
public:
    explicit KindHost(DocumentWorker &worker) : m_worker(worker) { }

    const entry::Files &files() const override { return m_worker.m_files; }

    // DocumentKind::Host.
    bool runningOnDevice() const override { return m_worker.m_settings.runningOnDevice; }
    std::unique_ptr<DocumentRenderer> createRenderer(const QString &type) override
    {
        return m_worker.createRenderer(type);
    }
    void loadFailed(DocumentIO::LoadErrorType error) override { m_worker.reportLoadFailure(error); }
    void contentsUpdated() override { Q_EMIT m_worker.contentsUpdated(); }
    void layoutProgress(double progress) override
    {
        Q_EMIT m_worker.epubLayoutProgressChanged(progress);
    }

    // DocumentRendererHost.
    QString password() const override { return m_worker.password(); }

    // TextLayoutHost.
    entry::file::EpubLayout textLayout() const override
    {
        const TextLayoutKind *layouts = m_worker.m_kind->textLayout();
        return layouts ? layouts->layout() : entry::file::EpubLayout();
    }
    // A renderer reports from the worker's thread: the worker sends each report on from the
    // thread it lives on, as it sends a signal of its own connected to one of the renderer's.
    void commitTextLayout(const entry::file::EpubLayout &layout) override
    {
        relay([&worker = m_worker, layout] { Q_EMIT worker.commitEpubLayout(layout); });
    }
    void textLayoutProgress(double progress) override
    {
        relay(
            [&worker = m_worker, progress] { Q_EMIT worker.epubLayoutProgressChanged(progress); });
    }

private:
    template<typename Report>
    void relay(Report report)
    {
        QMetaObject::invokeMethod(&m_worker, std::move(report), Qt::AutoConnection);
    }

    DocumentWorker &m_worker;
};
