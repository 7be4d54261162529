/*
 * Delays the upload of an open document until editing has paused. The worker's signals drive a
 * timer: a modified page stops it, stored lines start it again with a time that grows with the
 * bytes waiting, and its end requests the upload. Closing or changing the document, or going to
 * sleep, does not wait for the timer but runs a task that completes the deferred work and has the
 * entry stored.
 */
#include "entry/documentlockmanager.h"

#include "entry/qmldocumentwrapper.h"

#include "entry-log.h"

#include "timer/timer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtGlobal>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kDefaultUploadTimeout {180000};
constexpr qint64 kUnscaledPendingBytes = 0x100000;
constexpr double kScaleStepBytes = 5242880.0;
constexpr double kMaximumScale = 4.0;

// The completion must run to its end even with no tracker: dropped at once, its lock level
// would store the entry before the worker stored the pages still waiting, and the time of
// those edits would stay in memory. This one outlives every manager, as the application does.
TaskTracker &fallbackTaskTracker()
{
    static QPointer<TaskTracker> tracker;
    // The tracker is a child of the application object and dies with it; the QPointer then reads
    // null, and a later application object gets a new tracker.
    if (!tracker)
        tracker = new TaskTracker(QCoreApplication::instance());
    return *tracker;
}

} // namespace

DocumentLockManagerTask::DocumentLockManagerTask(std::shared_ptr<Document> document,
                                                 DocumentWorkerPointer worker)
{
    setDocument(document);
    setWorker(std::move(worker));
    // The release of this task's lock level then stores the entry and requests its upload,
    // also when the task fails.
    if (document)
        document->markChanged();
}

void DocumentLockManagerTask::execute()
{
    if (!worker()) {
        LOG_WARNING(lcDocumentLockManager, "Worker missing during execute: {}",
                    document() ? document()->id() : entry::Id());
        Q_EMIT failed(QStringLiteral("Unable to request deferred, no worker"));
        return;
    }
    // With no request given, finishLater queues an empty callback and the task ends when the
    // worker reports it done.
    worker()->requestDeferredCompleted();
    finishLater({});
}

DocumentLockManager::DocumentLockManager(QObject *parent) : QObject(parent) { }

DocumentLockManager::~DocumentLockManager()
{
    // Needed so that destroying the manager still hands over the last edits and gives the document
    // back its own upload trigger.
    clearDocumentAndWorker();
}

void DocumentLockManager::setTaskTracker(TaskTracker *tracker)
{
    if (m_taskTracker != tracker)
        m_taskTracker = tracker;
}

std::chrono::milliseconds DocumentLockManager::getTimeout()
{
    // A missing or non-numeric variable reads as 0, so it gives the default, as zero and negative
    // values do. It is read on every call.
    const int overridden = qEnvironmentVariableIntValue("DOCUMENT_UPLOAD_TIMEOUT");
    if (overridden > 0) {
        LOG_WARNING(lcDocumentLockManager, "Override upload timeout: {} ms ", overridden);
        return std::chrono::milliseconds(overridden);
    }
    return kDefaultUploadTimeout;
}

// Negative sizes count as 0. With the default base of 180000 ms, up to 1048576 bytes keep that
// base; 5242880 bytes give factor 2 and 360000 ms; from 15728640 bytes on the factor stays at 4,
// which is 720000 ms.
std::chrono::milliseconds DocumentLockManager::calculateUploadTimeout(qint64 pendingBytes)
{
    const std::chrono::milliseconds base = getTimeout();
    const auto pending = static_cast<quint64>(std::max<qint64>(pendingBytes, 0));
    if (pending <= static_cast<quint64>(kUnscaledPendingBytes))
        return base;
    const double factor
        = std::min(kMaximumScale, static_cast<double>(pending) / kScaleStepBytes + 1.0);
    const auto result = std::chrono::milliseconds(
        static_cast<quint64>(static_cast<double>(base.count()) * factor));
    LOG_DEBUG(lcDocumentLockManager, "Pending sync of {} bytes, increase timeout by x{} to {}",
              pending, factor, result.count());
    return result;
}

// A null wrapper closes the current document. Setting the document already held changes nothing
// and emits nothing.
void DocumentLockManager::setDocument(QmlDocumentWrapper *wrapper)
{
    std::shared_ptr<Document> document = wrapper ? wrapper->document() : nullptr;
    if (document == m_document)
        return;
    // Must run before the members are replaced, because the completion works on the old document
    // and worker.
    clearDocumentAndWorker();
    m_stats.reset();
    m_document = std::move(document);
    m_wrapper = wrapper;
    if (m_uploadTimer)
        m_uploadTimer->stop();
    if (m_document) {
        // The timer is made once, with the first document, and reused; its type follows m_onDevice
        // at that moment.
        if (!m_uploadTimer) {
            m_uploadTimer = std::make_unique<Timer>(
                getTimeout(), m_onDevice ? Timer::Type::Rtc : Timer::Type::Normal,
                "lockUploadTimer");
            m_uploadTimer->timeout.subscribe([this] { timeout(); });
        }
        // While the manager holds the document, the timer decides about uploads;
        // clearDocumentAndWorker turns the trigger back on.
        m_document->setLinesStoredTriggersUpload(false);
        LOG_INFO(lcDocumentLockManager, "Opening document in unlocked mode: {}", m_document->id());
        m_worker
            = m_document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
        if (m_worker) {
            connect(m_worker.get(), &IDocumentWorker::modified, this,
                    &DocumentLockManager::pageModified);
            connect(m_worker.get(), &IDocumentWorker::linesStored, this,
                    &DocumentLockManager::linesStored);
        }
        // This listens to the entry's own signal, so uploads requested elsewhere reach the
        // statistics too.
        connect(m_document.get(), &Entry::uploadRequested, this,
                [this] { m_stats.syncTriggered(); });
    }
    Q_EMIT documentChanged();
}

void DocumentLockManager::clearDocumentAndWorker()
{
    // Signals are cut first, so nothing that happens during the completion can start the timer
    // again. The task holds its own pointers to document and worker, so the resets at the end do
    // not cut it short.
    if (m_worker)
        disconnect(m_worker.get(), nullptr, this, nullptr);
    if (m_document) {
        LOG_DEBUG(lcDocumentLockManager, "complete and save changes for document {} ",
                  m_document->id());
        disconnect(m_document.get(), nullptr, this, nullptr);
        completeAndSaveChanges();
        m_document->setLinesStoredTriggersUpload(true);
    }
    m_worker.reset();
    m_document.reset();
}

void DocumentLockManager::completeAndSaveChanges()
{
    if (m_uploadTimer)
        m_uploadTimer->stop();
    auto task = std::make_shared<DocumentLockManagerTask>(m_document, m_worker);
    if (!m_taskTracker) {
        LOG_WARNING(lcDocumentLockManager, "No task tracker, completing {} on the fallback one",
                    m_document->id());
        fallbackTaskTracker().execute(std::move(task));
        return;
    }
    m_taskTracker->execute(std::move(task));
}

void DocumentLockManager::pageModified()
{
    // The countdown starts again only when lines are stored, so no timeout falls between an edit
    // and its storing.
    if (m_uploadTimer && m_uploadTimer->isActive())
        m_uploadTimer->stop();
}

void DocumentLockManager::linesStored(int page, QString pageId, qlonglong size)
{
    Q_UNUSED(page);
    m_stats.setPageSize(pageId, size);
    // Each store restarts the wait with the new total. During sleep the size is still recorded,
    // but the timer stays off.
    if (m_uploadTimer && !m_sleeping)
        m_uploadTimer->start(calculateUploadTimeout(m_stats.pendingSize()));
}

void DocumentLockManager::timeout()
{
    if (m_document)
        m_document->requestUploadLater();
    else
        LOG_WARNING(lcDocumentLockManager, "No document when timing out");
}

void DocumentLockManager::setSleepState(bool sleep)
{
    // Set before the document check, so a document opened during sleep also keeps its timer off.
    m_sleeping = sleep;
    if (!m_document) {
        LOG_DEBUG(lcDocumentLockManager, "No document, ignore sleep state change");
        return;
    }
    if (sleep) {
        LOG_INFO(lcDocumentLockManager, "Going to sleep, trigger upload timeout for doc {}",
                 m_document->id());
        completeAndSaveChanges();
        return;
    }
    LOG_DEBUG(lcDocumentLockManager,
              "Waking up from sleep, setting upload timeout to {} for doc {}", getTimeout().count(),
              m_document->id());
}
