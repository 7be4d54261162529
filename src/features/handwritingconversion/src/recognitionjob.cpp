/*
 * Carries one conversion from pages or selected items through to the finished signal. Strokes are
 * split into ranges, a task is made for each range that holds strokes, and the queue runs the
 * tasks one after another. Document pages are read by the worker, whose findings return as queued
 * calls on the GUI thread, where the job builds its tasks. The task send function uses the job's
 * client, so the client and queue depend on each other's lifetime.
 */
#include "handwritingconversion/recognitionjob.h"

#include "handwritingconversion/hwcanalyzer.h"
#include "handwritingconversion/recognitionqueue.h"
#include "handwritingconversion/recognitiontask.h"
#include "handwritingconversion/strokecollection.h"
#include "hwc-log.h"

#include "entry/document.h"
#include "http/client.h"
#include "http/reply.h"
#include "scene/items/sceneitem.h"
#include "scene/model/scene.h"
#include "shared/log.h"
#include "worker/documentworker.h"
#include "worker/page/page.h"
#include "worker/sceneprovider.h"

#include <QCoreApplication>
#include <QPointer>

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kRequestTimeout {70000};
// The progress estimate: 20 s per task in 100 steps, held at 0.95 until the queue ends.
constexpr int kTickMilliseconds = 200;
constexpr int kLastTick = 95;

struct PageToRead
{
    QString id;
    int index;
};

} // namespace

// Reading the pages is asynchronous: the queue starts after the last page has been reported.
// Without a worker the empty queue is started at once, which ends in the NoTasks error. The
// finished signal is then emitted inside the constructor, before outside code can connect, so an
// owner has to look at the status as well.
RecognitionJob::RecognitionJob(const std::shared_ptr<Document> &document, const QList<int> &pages,
                               const QString &language, std::unique_ptr<http::Client> client,
                               std::function<void()> &&beforePage)
    : m_queue(std::make_unique<RecognitionQueue>()),
      m_language(language),
      m_client(std::move(client)),
      m_document(document),
      m_pages(pages)
{
    qRegisterMetaType<TaskDetail>();
    Q_ASSERT(beforePage);
    if (document)
        m_worker = std::dynamic_pointer_cast<DocumentWorker>(
            document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded));
    if (!m_worker) {
        LOG_WARNING(lcRecognizerJob, "Unable to get worker for:{}",
                    document ? document->id().toString() : QString());
        startQueue();
        return;
    }
    connect(this, &RecognitionJob::taskDetailsUpdate, this, [this](const TaskDetail &detail) {
        setupTasks(detail.pageIndex, detail.bounds, detail.lines);
    });
    // The worker is needed for reading the strokes alone, so the job lets go of it before waiting
    // on the network. Writing the text later acquires it again.
    connect(this, &RecognitionJob::taskDetailsFinished, this, [this] {
        startQueue();
        m_worker.reset();
    });
    readPages(std::move(beforePage));
}

// Needs no worker, since the items are already at hand. All strokes count as page 0, and null
// items are left out of the bounds. A selection without usable strokes ends with NoTasks before
// the constructor returns.
RecognitionJob::RecognitionJob(const QList<std::shared_ptr<SceneItem>> &items,
                               const QString &language, std::unique_ptr<http::Client> client)
    : m_queue(std::make_unique<RecognitionQueue>()),
      m_language(language),
      m_client(std::move(client))
{
    QRectF bounds;
    for (const std::shared_ptr<SceneItem> &item : items) {
        if (item)
            bounds |= item->boundingRect();
    }
    setupTasks(0, bounds, hwc::recognisableLines(items));
    startQueue();
}

RecognitionJob::~RecognitionJob()
{
    // Set first, so that a worker still reading stops before its next page. The flag is shared
    // with the callback and outlives the job.
    m_abandoned->store(true);
    m_progressTimer.stop();
    // Dropping the client drops its request under way before the tasks go with the queue.
    m_client.reset();
    m_queue.reset();
}

void RecognitionJob::readPages(std::function<void()> &&beforePage)
{
    // A page named twice is read and converted once: its text would otherwise land twice.
    QList<PageToRead> toRead;
    QList<int> seen;
    for (int index : std::as_const(m_pages)) {
        if (seen.contains(index))
            continue;
        seen.append(index);
        toRead.append({m_worker->pageIdAt(index), index});
    }
    // The job may be deleted while the worker reads: the callback never touches it there.
    // What it found goes to the GUI thread, where the guard is checked before the job is
    // reached.
    QPointer<RecognitionJob> guard(this);
    std::shared_ptr<std::atomic_bool> abandoned = m_abandoned;
    const auto toJob = [guard](std::function<void(RecognitionJob *)> call) {
        // The application object is the receiver, so the worker's thread does not have to reach
        // for a job that may be gone. The guard is tested in the queued call itself, on the thread
        // where the job lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, call = std::move(call)] {
                if (guard)
                    call(guard.data());
            },
            Qt::QueuedConnection);
    };
    m_worker->requestThreadMultipleSceneCallback(
        [toRead, abandoned, toJob, beforePage = std::move(beforePage)](SceneProvider *provider) {
            QStringList described;
            for (const PageToRead &page : toRead)
                described.append(QStringLiteral("(%1, %2)").arg(page.id).arg(page.index));
            LOG_DEBUG(lcRecognizerJob, "multiple scene callback working on pages {}", described);
            for (const PageToRead &page : toRead) {
                // Returning without the finishing call is enough here, as no job is left to hear
                // it.
                if (abandoned->load())
                    return;
                // Runs in the worker's callback, ahead of the page lookup, and so also for a page
                // that is then skipped.
                beforePage();
                // A page the worker cannot provide is skipped.
                LockedPage locked
                    = page.id.isEmpty() ? LockedPage() : provider->lockedPage(page.id);
                if (!locked)
                    continue;
                Scene &scene = locked->scene();
                // Strokes and bounds are gathered while the page is held; the detail then travels
                // to the job without the scene.
                TaskDetail detail {page.index, hwc::getLines(&scene), scene.boundingRect()};
                toJob([detail = std::move(detail)](RecognitionJob *job) {
                    Q_EMIT job->taskDetailsUpdate(detail);
                });
            }
            // Queued calls arrive in the order they were posted, so this one comes after the
            // details of all pages and the queue starts complete.
            toJob([](RecognitionJob *job) { Q_EMIT job->taskDetailsFinished(); });
        });
}

// Tasks and ranges share their index: a stroke in range 1 goes to the second task. Ranges run from
// top to bottom and are queued that way, which gives the parser the lines of a page in reading
// order. Strokes outside the ranges are left out, and tasks without strokes are dropped.
void RecognitionJob::setupTasks(int pageIndex, const QRectF &bounds, const std::vector<Line> &lines)
{
    LOG_DEBUG(lcRecognizerJob, "Creating task for page {}", pageIndex);
    const HwcAnalyzer analyzer(lines, {bounds.top(), bounds.bottom()}, kNominalRangeHeight);
    std::vector<std::unique_ptr<RecognitionTask>> tasks;
    for (qsizetype i = 0; i < analyzer.ranges().size(); ++i)
        tasks.push_back(createTask(pageIndex));
    // Each stroke goes with exactly one range, also one that crosses a cut.
    for (const Line &line : lines) {
        const int range = analyzer.rangeOf(line);
        if (range >= 0)
            tasks[size_t(range)]->addLine(line);
    }
    for (std::unique_ptr<RecognitionTask> &task : tasks) {
        if (task->lineCount() > 0)
            m_queue->enqueue(std::move(task));
    }
}

// The client is looked up and a new request built each time the task starts, so a retry does not
// reuse the earlier request. The function holds the job's address and must not be called once the
// job or its client is gone.
std::unique_ptr<RecognitionTask> RecognitionJob::createTask(int pageIndex)
{
    return std::make_unique<RecognitionTask>(
        pageIndex, m_language,
        [this](const QJsonObject &body, RecognitionTask::ReplyCallback &&callback) {
            http::Request request
                = m_client->createRequest(cloudcalls::convertHandwriting, http::AuthMode::Token);
            request.setJsonPayload(body, QJsonDocument::Compact);
            request.setHeader(http::Header::accept, "application/vnd.myscript.jiix");
            request.setTransferTimeout(kRequestTimeout);
            m_client->send(std::move(request), callback);
        });
}

// An empty queue would emit no finished signal of its own, so that case is settled here. The
// connections come before the start, as starting sends the first request.
void RecognitionJob::startQueue()
{
    if (m_queue->pendingCount() == 0) {
        setStatus(Status::Error);
        setError(ConvertError::NoTasks);
        Q_EMIT finished();
        return;
    }
    connect(m_queue.get(), &RecognitionQueue::finished, this, &RecognitionJob::onQueueFinished);
    connect(m_queue.get(), &RecognitionQueue::failed, this, &RecognitionJob::onTaskFailed);
    connect(m_queue.get(), &RecognitionQueue::subtaskFinished, this, [this] {
        LOG_DEBUG(lcRecognizerJob, "Subtask finished : {}", m_queue->completedCount());
        Q_EMIT subtaskFinished();
    });
    setupProgressTimer();
    m_queue->start();
}

// Three tasks give a tick every 600 ms; 95 ticks take 57 s and bring the estimate to 0.95. It
// follows the clock and not the tasks actually completed.
void RecognitionJob::setupProgressTimer()
{
    const int tasks = m_queue->pendingCount();
    LOG_DEBUG(lcRecognizerJob, "{} tasks, estimated conversion time: {} ms", tasks, tasks * 20000);
    m_progressTimer.setInterval(tasks * kTickMilliseconds);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        ++m_progressTicks;
        setProgress(m_progressTicks * 0.01);
        if (m_progressTicks >= kLastTick)
            m_progressTimer.stop();
    });
    m_progressTimer.start();
}

void RecognitionJob::onQueueFinished()
{
    LOG_DEBUG(lcRecognizerJob, "Queue finished");
    // Tasks can all succeed and still yield no text, for instance from strokes that hold no
    // writing. That counts as an error, not as an empty success.
    if (plainText().isEmpty()) {
        setStatus(Status::Error);
        setError(ConvertError::NoText);
    } else {
        // Progress is complete before the status changes, so a listener of statusChanged already
        // reads 1.0.
        setProgress(1.0);
        m_progressTimer.stop();
        setStatus(Status::Done);
    }
    Q_EMIT finished();
}

// The failed task is still the head of the queue and is started again in place. With a limit of 3,
// the first two failures restart it and the third ends the job; tasks behind it are then not
// started.
void RecognitionJob::onTaskFailed(RecognitionTask *task, ConvertError error)
{
    const int attempts = task->attemptCount();
    const int page = task->pageIndex();
    if (attempts < kMaxAttempts) {
        LOG_DEBUG(lcRecognizerJob, "Failed to convert page {} ({}), restarting task", page, error);
        task->start();
        return;
    }
    LOG_INFO(lcRecognizerJob, "Failed to convert page {} after {} attempts: {}", page, attempts,
             error);
    // Without a network, the task's own error gives way to NetworkError, whatever its class was.
    setError(m_client->networkAvailable() ? error : ConvertError::NetworkError);
    setStatus(Status::Error);
    Q_EMIT finished();
}

void RecognitionJob::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RecognitionJob::setError(ConvertError error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void RecognitionJob::setProgress(double progress)
{
    // A NaN on either side counts as a change.
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressUpdated();
}

// The count is of completed tasks, so a page split into three ranges adds three.
int RecognitionJob::finishedPages() const
{
    return m_queue->completedCount();
}

// The index after the highest page converted: pages 2, 5 and 3 give 6.
int RecognitionJob::newPage() const
{
    // A selection job has no pages; QML may read the property of either kind of job.
    return m_pages.isEmpty() ? 0 : *std::max_element(m_pages.begin(), m_pages.end()) + 1;
}
