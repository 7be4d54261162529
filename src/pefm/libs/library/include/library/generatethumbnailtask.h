#pragma once

// One missing page thumbnail, drawn and written by the document's worker. The task holds a
// level of the document's entry lock from the moment it is given the document until it is
// destroyed, and finishes when the worker reports the job that wrote the file (or, for a
// page the worker cannot map, an empty job queued behind everything else). GUI thread.

#include "entry/document.h"
#include "entry/locker.h"

#include "shared/task.h"

#include <QMetaObject>

#include <atomic>
#include <memory>

namespace pefm::libs::library {

class GenerateThumbnailTask : public Task
{
    Q_OBJECT

public:
    GenerateThumbnailTask();
    ~GenerateThumbnailTask() override;

    void setDocument(std::shared_ptr<Document> document) { m_document = std::move(document); }
    const std::shared_ptr<Document> &document() const { return m_document.object(); }
    void setPage(int page) { m_page = page; }
    int page() const { return m_page; }

    void execute() override;

private:
    void onJobCompleted(quint64 jobId);

    Locker<Document> m_document;
    DocumentWorkerPointer m_worker;
    std::atomic<quint64> m_awaitedJob = 0;
    QMetaObject::Connection m_jobConnection;
    int m_page = -1;
};

} // namespace pefm::libs::library
