#pragma once

// A one-shot operation on one open document, run on the GUI thread: it hands its real work
// to the document's worker as one queued job and ends when the worker reports that job
// done. While it exists the task holds one level of the document's cross-process entry
// lock, the lock the synchroniser competes for, so the document's files are not taken over
// in the middle of the operation.
//
// The worker's ids grow strictly and its jobs run in queue order, each result signal
// queued to the GUI thread before the job's jobCompleted: a task's result slot therefore
// always runs before its finish. A completion id above the awaited one means the awaited
// job was dropped from the queue, and the task finishes all the same.

#include "entry/document.h"
#include "entry/documentworker.h"
#include "entry/locker.h"

#include "shared/task.h"

#include <QMetaObject>

#include <atomic>
#include <functional>
#include <memory>

class DocumentTask : public Task
{
    Q_OBJECT

public:
    DocumentTask();
    ~DocumentTask() override;

    // Empty when the document is not locked by this process, carries its dirty marker, or
    // is cloud-archived; otherwise the task holds one level of the document's entry lock.
    template<typename T>
    static std::shared_ptr<T> create(std::shared_ptr<Document> document)
    {
        Locker<Document> local(document);
        if (!acceptsDocument(*document))
            return {};
        auto task = std::make_shared<T>();
        task->setDocument(std::move(document));
        return task;
    }

    // Whether the caller holds the document's entry lock, as the page-changing factories
    // require.
    static bool checkEditability(Document &document);

    // Gives the task the document and one level of its entry lock.
    void setDocument(std::shared_ptr<Document> document);
    const std::shared_ptr<Document> &document() const { return m_document.object(); }
    const DocumentWorkerPointer &worker() const { return m_worker; }
    quint64 jobId() const { return m_jobId.load(); }

protected:
    // For tasks that hold a worker before they run.
    void setWorker(DocumentWorkerPointer worker) { m_worker = std::move(worker); }
    // False, with failed emitted, when the document has no worker and none can be made.
    bool initWorker();
    // Finishes the task after the job that request queues, or after an empty job queued
    // behind everything else when there is no request or it queued nothing.
    void finishLater(std::function<quint64()> request);
    bool isAwaitedJob(quint64 id) const { return id == m_jobId.load(); }

    Locker<Document> m_document;

private:
    static bool acceptsDocument(Document &document);
    void jobCompleted(quint64 id);

    DocumentWorkerPointer m_worker;
    std::atomic<quint64> m_jobId = 0;
    QMetaObject::Connection m_completion;
};
