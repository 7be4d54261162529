#include "library/documentimporter.h"

#include "documentimporter-job.h"

#include "library/library.h"

#include "executor.h"
#include "library-log.h"
#include "librarycontrollers-log.h"

#include "entry/documentworker.h"

#include "entryfile/filekinds.h"

#include "filesystem/file-system.h"
#include "filesystem/native-path.h"

#include "navigation/entitysource.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMetaEnum>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace pefm::libs::library {

namespace {

QString lowerSuffixOf(const QUrl &url)
{
    return FileSystem::suffix(url.fileName()).toLower();
}

} // namespace

bool isIntegrationSource(const QString &sourceId)
{
    // Calendar sources share the integration prefix but are a kind of their own.
    return sourceId.startsWith(navigation::integrationPrefix())
        && !sourceId.startsWith(navigation::calendarPrefix());
}

namespace importer {

bool SlumberInhibit::canSlumber() const
{
    if (m_importer->isImporting() || m_importer->hasQueuedImports()) {
        LOG_DEBUG(lcSuspendLibrary, "Can't slumber, document importer has running tasks");
        return false;
    }
    return true;
}

bool JobInterrupter::interrupt()
{
    const bool first = m_flag.interrupt();
    std::lock_guard lock(m_workerMutex);
    if (m_worker)
        m_worker->interrupt();
    return first;
}

void JobInterrupter::setWorker(IDocumentWorker *worker)
{
    std::lock_guard lock(m_workerMutex);
    m_worker = worker;
    if (m_worker && m_flag.isInterrupted())
        m_worker->interrupt();
}

bool JobInterrupter::begin()
{
    Begun no = Begun::No;
    return m_begun.compare_exchange_strong(no, Begun::Yes);
}

bool JobInterrupter::preventBegin()
{
    Begun no = Begun::No;
    return m_begun.compare_exchange_strong(no, Begun::Prevented);
}

bool JobInterrupter::claimResult()
{
    Fate running = Fate::Running;
    return m_fate.compare_exchange_strong(running, Fate::Claimed);
}

bool JobInterrupter::abandon()
{
    Fate running = Fate::Running;
    if (!m_fate.compare_exchange_strong(running, Fate::Abandoned))
        return false;
    // The job keeps its pool thread until it ends: the pool may start one more meanwhile, so
    // that the imports after it, and every other job of the pool, still get a thread.
    QThreadPool::globalInstance()->releaseThread();
    return true;
}

void JobInterrupter::end()
{
    if (isAbandoned())
        QThreadPool::globalInstance()->reserveThread();
    m_ended = true;
}

void JobInterrupter::setMadeFiles(const QStringList &paths)
{
    std::lock_guard lock(m_workerMutex);
    m_madeFiles = paths;
}

void JobInterrupter::removeMadeFiles()
{
    std::lock_guard lock(m_workerMutex);
    FileSystem &fileSystem = FileSystem::instance();
    for (const QString &path : std::as_const(m_madeFiles)) {
        if (fileSystem.exists(path))
            fileSystem.remove(path);
    }
}

bool moveToMainThread(QObject &object)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        LOG_DEBUG(lcDocumentImporter, "could not get the main thread");
        return false;
    }
    object.moveToThread(application->thread());
    return true;
}

} // namespace importer

std::atomic<int> DocumentImporter::s_jobsLeftRunning = 0;

DocumentImporter::DocumentImporter(Library *library)
    : m_library(library), m_slumberInhibit(std::make_unique<importer::SlumberInhibit>(this))
{
    qRegisterMetaType<std::shared_ptr<Document>>();
    qRegisterMetaType<std::shared_ptr<Collection>>();
    if (m_library)
        connect(this, &DocumentImporter::imported, m_library,
                [library = m_library](const std::shared_ptr<Document> &document,
                                      const std::shared_ptr<Collection> &parent,
                                      const QUrl &) { library->onImported(document, parent); });
    m_jobDeadline.setSingleShot(true);
    connect(&m_jobDeadline, &QTimer::timeout, this, [this] {
        if (m_jobInterrupter && m_jobInterrupter->interrupt())
            LOG_WARNING(lcDocumentImporter, "Import of {} ran out of time",
                        m_runningRequest.url.fileName());
        m_jobGrace.start(JobEndGrace);
    });
    m_jobGrace.setSingleShot(true);
    connect(&m_jobGrace, &QTimer::timeout, this, &DocumentImporter::abandonRunningJob);
    connect(&m_jobWatcher, &QFutureWatcherBase::finished, this, [this] {
        m_jobDeadline.stop();
        m_jobGrace.stop();
        if (m_jobAbandoned)
            return;
        JobResult result;
        if (m_job.resultCount() > 0)
            result = m_job.result();
        else
            result.problem = Problem::Unreadable;
        importCompleted(m_runningRequest, result);
    });
}

DocumentImporter::~DocumentImporter()
{
    m_shuttingDown = true;
    // The running job's end has not reached this thread yet: it may never, once the event
    // loop has stopped, or its result is dropped by the cancel below.
    const bool runningUnreported = m_running.load() > 0 && m_jobInterrupter;
    m_queue.clear();
    m_jobDeadline.stop();
    m_jobGrace.stop();
    std::vector<std::shared_ptr<importer::JobInterrupter>> jobs = std::move(m_leftJobs);
    if (m_job.isValid() && !m_job.isFinished() && !m_jobAbandoned && m_jobInterrupter) {
        m_job.cancel();
        if (!m_jobInterrupter->preventBegin())
            jobs.push_back(m_jobInterrupter);
    }
    // What a job reads next, it reads no more: quitting must not wait for a long file.
    for (const auto &job : jobs)
        job->interrupt();
    const auto allEnded = [&jobs] {
        return std::all_of(jobs.begin(), jobs.end(),
                           [](const auto &job) { return job->hasEnded(); });
    };
    // A job may wait for a document worker that this thread starts from its event queue, so
    // the wait runs this thread's events; without an application there is no such start,
    // and the worker gives up at once.
    const QCoreApplication *application = QCoreApplication::instance();
    const bool onApplicationThread
        = application && QThread::currentThread() == application->thread();
    const QDeadlineTimer deadline(JobEndAtExit);
    while (!allEnded() && !deadline.hasExpired()) {
        if (onApplicationThread) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        } else {
            QThread::msleep(10);
        }
    }
    // A job stuck in a call that polls nothing would keep the program for as long as that
    // call lasts, minutes for some books: it is left to end with the process, which must then
    // not wait for the pool's threads, and what it made goes now.
    for (const auto &job : jobs) {
        // One given up at its deadline is still stuck.
        if (job->hasEnded() || (!job->isAbandoned() && !job->abandon()))
            continue;
        LOG_WARNING(lcDocumentImporter, "An import does not stop; the program ends without it");
        job->removeMadeFiles();
        ++s_jobsLeftRunning;
    }
    // A job that made its document before it learnt of the end leaves it in the library
    // folder, where the next start finds it: whoever would import the file again learns that
    // it was imported.
    if (runningUnreported && m_jobInterrupter->hasClaimedResult())
        reportSucceeded(m_runningRequest);
    m_slumberInhibit.reset();
    m_completed.clear();
}

void DocumentImporter::abandonRunningJob()
{
    // A job that has ended, or has claimed its document, hands its result over as usual.
    if (!m_jobInterrupter || m_job.isFinished() || !m_jobInterrupter->abandon())
        return;
    LOG_WARNING(lcDocumentImporter, "Import of {} does not stop; it is given up",
                m_runningRequest.url.fileName());
    m_jobAbandoned = true;
    std::erase_if(m_leftJobs, [](const auto &job) { return job->hasEnded(); });
    m_leftJobs.push_back(m_jobInterrupter);
    importCompleted(m_runningRequest, {nullptr, Problem::TooSlow});
}

bool DocumentImporter::isSupportedFormat(QUrl url) const
{
    const QString suffix = lowerSuffixOf(url);
    return entry::kinds::fileKindForImportSuffix(entry::kinds::sv(suffix))
        || suffix == QLatin1String("qzdoc");
}

bool DocumentImporter::containsValidDocument(const QObject *dragEvent)
{
    if (!dragEvent) {
        LOG_WARNING(lcDocumentImporter, "Passed null object");
        return false;
    }
    const QList<QUrl> urls = dragEvent->property("urls").value<QList<QUrl>>();
    for (const QUrl &url : urls) {
        if (isSupportedFormat(url))
            return true;
    }
    return false;
}

bool DocumentImporter::importFromUrls(QList<QUrl> urls, entry::Id parentId)
{
    if (!m_library) {
        LOG_WARNING(lcDocumentImporter, "Library not set");
        return false;
    }
    const auto parent = std::dynamic_pointer_cast<Collection>(m_library->entry(parentId));
    bool any = false;
    for (const QUrl &url : urls) {
        if (!isSupportedFormat(url)) {
            LOG_DEBUG(lcDocumentImporter, "unsupported file type: {}", url.url());
            continue;
        }
        enqueue(url, url.fileName(QUrl::FullyDecoded), parent, std::nullopt, false);
        any = true;
    }
    return any;
}

void DocumentImporter::enqueue(const QUrl &url, const QString &visualName,
                               const std::shared_ptr<Collection> &parent, const Source &source,
                               bool deleteSourceAfterImport)
{
    LOG_DEBUG(lcDocumentImporter, "enqueueing {}", url.url());
    for (const ImportRequest &queued : std::as_const(m_queue)) {
        if (queued.url == url) {
            LOG_WARNING(lcDocumentImporter, "tried to enqueue same document twice");
            return;
        }
    }
    m_queue.append({url, visualName, parent, source, deleteSourceAfterImport});
    Q_EMIT started(visualName, url);
    checkQueue();
}

DocumentImporter::LibrarySnapshot DocumentImporter::snapshot() const
{
    if (!m_library)
        return {};
    return {true, m_library->basePath(), m_library->authorId()};
}

void DocumentImporter::checkQueue()
{
    if (m_shuttingDown || m_running.load() > 0 || m_queue.isEmpty())
        return;
    ++m_running;
    const ImportRequest request = m_queue.takeFirst();
    const LibrarySnapshot library = snapshot();
    auto interrupter = std::make_shared<importer::JobInterrupter>();
    auto job = [library, request, interrupter] {
        JobResult result = runJob(library, request, *interrupter);
        interrupter->end();
        return result;
    };
    m_jobInterrupter = interrupter;
    m_jobAbandoned = false;
    std::erase_if(m_leftJobs, [](const auto &left) { return left->hasEnded(); });
    m_job = Executor<JobResult, decltype(job)>::run(std::move(job), 0);
    m_runningRequest = request;
    m_jobDeadline.start(m_timeBudget);
    m_jobWatcher.setFuture(m_job);
}

void DocumentImporter::importCompleted(const ImportRequest &request, const JobResult &result)
{
    if (m_shuttingDown) {
        --m_running;
        return;
    }
    const bool succeeded = result.document != nullptr;
    if (succeeded) {
        m_completed.push_back({result.document, request.parent, request.url});
        reportSucceeded(request);
    } else {
        LOG_DEBUG(lcDocumentImporter, "Something went wrong when importing {}", request.url.url());
        Q_EMIT failed(request.url);
    }
    if (result.problem != Problem::None) {
        LOG_INFO(lcDocumentImporter, "Import of {} told as {}", request.url.fileName(),
                 QMetaEnum::fromType<Problem>().valueToKey(int(result.problem)));
        Q_EMIT problemReported(
            problemText(result.problem, request.url.fileName(QUrl::FullyDecoded)), request.url);
    }
    --m_running;
    if (m_running.load() == 0 && m_queue.isEmpty()) {
        std::list<CompletedImport> completed;
        completed.swap(m_completed);
        for (const CompletedImport &import : completed)
            Q_EMIT imported(import.document, import.parent, import.url);
    }
    QMetaObject::invokeMethod(this, &DocumentImporter::checkQueue, Qt::QueuedConnection);
}

void DocumentImporter::reportSucceeded(const ImportRequest &request)
{
    Q_EMIT finished(request.url);
    // Only here, once the document is in the library: a failed import leaves the user's file
    // alone, whatever the request asked.
    if (request.deleteSourceAfterImport)
        FileSystem::instance().remove(request.url.toLocalFile());
}

DocumentImporter::JobResult DocumentImporter::runJob(const LibrarySnapshot &library,
                                                     const ImportRequest &request,
                                                     importer::JobInterrupter &interrupter)
{
    JobResult result;
    if (!interrupter.begin()) {
        result.problem = Problem::TooSlow;
        return result;
    }
    ImportedDocument imported = doImport(library, request.url, request.visualName, request.source,
                                         interrupter, result.problem);
    if (imported && !interrupter.claimResult()) {
        // Given up while it finished: nobody takes the document any more.
        imported->object()->deleteFiles();
        imported.reset();
    }
    if (!imported && interrupter.isInterrupted()) {
        // What it made is gone; the importer tells apart a quit from a budget spent.
        result.problem = Problem::TooSlow;
        return result;
    }
    if (!imported) {
        if (result.problem == Problem::None || importedInPart(result.problem))
            result.problem = Problem::Unreadable;
        return result;
    }
    result.document = imported->object();
    // The import's lock level goes here, on the job's thread, before the document is
    // handed over.
    imported.reset();
    return result;
}

bool DocumentImporter::hasEnoughSpace(const QString &basePath)
{
    return Library::hasEnoughFreeSpaceAt(basePath);
}

DocumentImporter::ImportedDocument
DocumentImporter::doImport(const LibrarySnapshot &library, const QUrl &url,
                           const QString &visualName, const Source &source,
                           importer::JobInterrupter &interrupter, Problem &problem)
{
    problem = Problem::Unreadable;
    if (!hasEnoughSpace(library.basePath)) {
        LOG_DEBUG(lcDocumentImporter, "Not enough free space to download");
        problem = Problem::NoSpace;
        return {};
    }
    if (!url.isLocalFile()) {
        LOG_DEBUG(lcDocumentImporter, "Tried to drop a non-local file");
        problem = Problem::NotLocal;
        return {};
    }
    // A name that is not UTF-8 is opened by its bytes, as long as the import runs.
    const LocalFileReach reach(url);
    const QString localPath = reach.path();
    if (reach.missing() || (!reach.notRegularFile() && !FileSystem::instance().exists(localPath))) {
        LOG_DEBUG(lcDocumentImporter, "Dropped non-existent file");
        problem = Problem::Missing;
        return {};
    }
    // Opening a pipe or a device for reading waits for a writer that may never come, and no
    // interruption reaches a blocked open: the import, and every one queued after it, would
    // hang.
    if (reach.notRegularFile() || !FileSystem::instance().isFile(localPath)) {
        LOG_DEBUG(lcDocumentImporter, "Dropped something that is not a regular file");
        problem = Problem::NotRegularFile;
        return {};
    }
    const QString suffix = lowerSuffixOf(url);
    if (!library.hasLibrary) {
        LOG_DEBUG(lcDocumentImporter, "Unable to import document due to no Library set");
        return {};
    }
    if (suffix == QLatin1String("qzdoc"))
        return importBundle(library, url, localPath, source, interrupter.flag(), problem);
    return importDocument(suffix, url, localPath, visualName, library.basePath, library.authorId,
                          source, interrupter, problem);
}

QString DocumentImporter::problemText(Problem problem, const QString &fileName)
{
    const auto refused = [&fileName](const QString &why) {
        return tr("\"%1\" could not be imported: %2").arg(fileName, why);
    };
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::NoSpace:
        return refused(tr("there is not enough free space on this computer"));
    case Problem::NotLocal:
        return refused(tr("it is not a file on this computer"));
    case Problem::Missing:
        return refused(tr("the file is no longer there"));
    case Problem::NotRegularFile:
        return refused(tr("it is not a regular file"));
    case Problem::Unsupported:
        return refused(tr("files of this type cannot be imported"));
    case Problem::Empty:
        return refused(tr("the file is empty"));
    case Problem::NotPdf:
        return refused(tr("it is not a PDF file"));
    case Problem::NotEpub:
        return refused(tr("it is not an EPUB book"));
    case Problem::NotBundle:
        return refused(tr("it is not a document bundle"));
    case Problem::Damaged:
        return refused(tr("the file is damaged or incomplete"));
    case Problem::TooLarge:
        return refused(tr("a file inside it is too large"));
    case Problem::TooManyFiles:
        return refused(tr("it holds too many files"));
    case Problem::TooComplex:
        return refused(tr("its pages are too many or nested too deeply"));
    case Problem::UnsupportedPacking:
        return refused(tr("its files are compressed in a way that EPUB books may not be"));
    case Problem::TooSlow:
        return refused(tr("reading it took too long"));
    case Problem::OutsidePaths:
        return refused(tr("it names files outside itself"));
    case Problem::Unreadable:
        return refused(tr("the file could not be read"));
    case Problem::LeftOutParts:
        return tr("\"%1\" was imported without parts that lie outside it").arg(fileName);
    case Problem::MissingChapters:
        return tr("\"%1\" was imported without chapters that it names but does not hold")
            .arg(fileName);
    case Problem::EncryptedChapters:
        return tr("\"%1\" holds encrypted chapters that cannot be shown").arg(fileName);
    case Problem::FixedLayout:
        return tr("\"%1\" was imported, but its fixed pages are shown as flowing text")
            .arg(fileName);
    case Problem::VerticalWriting:
        return tr("\"%1\" was imported, but its vertical text is shown horizontally").arg(fileName);
    }
    return {};
}

} // namespace pefm::libs::library
