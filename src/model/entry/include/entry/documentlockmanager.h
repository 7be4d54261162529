#pragma once

// Keeps the open document from uploading after every stored page. While the view shows a
// document the manager switches the document's own upload-on-store off, watches its worker,
// and asks for one upload only after the document has been quiet for a timeout that grows
// with the unsent page data. When the document is let go, the manager is destroyed or the
// device sleeps, a completion task makes the worker finish its deferred page stores and lets
// the entry store its changes and request the upload. GUI thread.
//
// Despite its name it holds no entry lock while a document is open: each completion task
// holds one for its own life.

#include "entry/docsyncstats.h"
#include "entry/documenttask.h"
#include "entry/qmldocumentwrapper.h"

#include "shared/tasktracker.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class Timer;

class DocumentLockManagerTask : public DocumentTask
{
    Q_OBJECT

public:
    DocumentLockManagerTask(std::shared_ptr<Document> document, DocumentWorkerPointer worker);
    void execute() override;
};

class DocumentLockManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlDocumentWrapper *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(TaskTracker *taskTracker READ taskTracker WRITE setTaskTracker)
    Q_PROPERTY(bool onDevice READ onDevice WRITE setOnDevice)

public:
    explicit DocumentLockManager(QObject *parent = nullptr);
    // The last edits still go up: the held document's completion runs, and its own
    // upload-on-store comes back on.
    ~DocumentLockManager() override;

    QmlDocumentWrapper *document() const { return m_wrapper; }
    void setDocument(QmlDocumentWrapper *wrapper);
    TaskTracker *taskTracker() const { return m_taskTracker; }
    void setTaskTracker(TaskTracker *tracker);
    bool onDevice() const { return m_onDevice; }
    void setOnDevice(bool onDevice) { m_onDevice = onDevice; }

    // The quiet period before an upload: DOCUMENT_UPLOAD_TIMEOUT milliseconds when set
    // above 0, else three minutes.
    static std::chrono::milliseconds getTimeout();
    // Grows with the pending bytes beyond 1 MiB, up to four times the base.
    static std::chrono::milliseconds calculateUploadTimeout(qint64 pendingBytes);

    const DocSyncStats &syncStats() const { return m_stats; }
    const Timer *uploadTimer() const { return m_uploadTimer.get(); }

public Q_SLOTS:
    void setSleepState(bool sleep);
    void pageModified();
    void linesStored(int page, QString pageId, qlonglong size);

Q_SIGNALS:
    void documentChanged();

private:
    void timeout();
    void clearDocumentAndWorker();
    void completeAndSaveChanges();

    QmlDocumentWrapper *m_wrapper = nullptr;
    std::shared_ptr<Document> m_document;
    DocumentWorkerPointer m_worker;
    QPointer<TaskTracker> m_taskTracker;
    bool m_onDevice = false;
    bool m_sleeping = false;
    std::unique_ptr<Timer> m_uploadTimer;
    DocSyncStats m_stats;
};
