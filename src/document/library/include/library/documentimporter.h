#pragma once

// Turns files that the user drops, picks or hands over into documents of the library: PDF
// and EPUB files, and document bundles (".qzdoc"). Requests wait in a first-in, first-out
// queue and run one at a time as jobs on Qt's global thread pool; the documents of the
// imports that succeeded are handed to the library together once the queue has run empty.
//
// The queue, the signals and everything but the job itself run on the GUI thread. A job
// works from a copy of its request and of what it needs of the library (folder and author
// id), so it never reaches the importer or the library; the importer's destructor still
// waits for a running job, running this thread's events meanwhile, since the job may wait
// for a document worker that this thread starts.

#include "library/library.h"
#include "library/slumberinhibit.h"

#include "entry/collection.h"
#include "entry/document.h"
#include "entry/locker.h"

#include "entryfile/entry-id.h"

#include "crdt/uuid.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class DocumentRenderer;
class Interrupter;

namespace pefm::libs::library {

class Library;
class DocumentImporter;

namespace importer {

// While imports run or wait.
class SlumberInhibit : public ISlumberInhibit
{
public:
    explicit SlumberInhibit(const DocumentImporter *importer) : m_importer(importer) { }

    bool canSlumber() const override;
    std::string name() const override { return "pelloma.library.importer"; }

private:
    const DocumentImporter *m_importer;
};

class JobInterrupter;

} // namespace importer

class DocumentImporter : public QObject
{
    Q_OBJECT

public:
    // The text form of where a document came from, as the entry's metadata keeps it
    // ("com.corvantine.windows", "com.corvantine.integration.<navigation>.<entity>", ...).
    using Source = std::optional<QString>;

    struct ImportRequest
    {
        QUrl url;
        QString visualName;
        std::shared_ptr<Collection> parent;
        Source source;
        // The user's file goes once its import has succeeded, never after a failure.
        bool deleteSourceAfterImport = false;
    };

    struct CompletedImport
    {
        std::shared_ptr<Document> document;
        std::shared_ptr<Collection> parent;
        QUrl url;
    };

    // What a job needs of the library, read on the GUI thread when the job starts.
    struct LibrarySnapshot
    {
        bool hasLibrary = false;
        QString basePath;
        crdt::Uuid authorId;
    };

    // A new document with one level of its entry lock held by the import; null on failure.
    using ImportedDocument = std::unique_ptr<Locker<Document>>;

    // Why an import was refused, or what an import left out: the person who gave the file is
    // told, with its name, in the window.
    enum class Problem {
        None,
        NoSpace,
        NotLocal,
        Missing,
        // A pipe, a device or a socket: nothing an import may wait on.
        NotRegularFile,
        Unsupported,
        Empty,
        NotPdf,
        NotEpub,
        NotBundle,
        // Of its type, but damaged or cut short: nothing of it can be shown.
        Damaged,
        // A part of it holds more than a document of its type may.
        TooLarge,
        // It is made of more files than a document of its type may be.
        TooManyFiles,
        // More pages, or pages nested deeper, than a document may cost to read.
        TooComplex,
        // Its parts are packed in a way that files of its type may not be.
        UnsupportedPacking,
        // Reading it took longer than an import may.
        TooSlow,
        // A bundle that names files outside itself, or links.
        OutsidePaths,
        Unreadable,
        // Imported, but without parts that the file names outside itself.
        LeftOutParts,
        // Imported, but without chapters that the book names and does not hold.
        MissingChapters,
        // Imported with chapters that the book holds encrypted, shown blank.
        EncryptedChapters,
        // Imported, but not laid out as its maker asked: fixed pages flowed as text, vertical
        // text set horizontally.
        FixedLayout,
        VerticalWriting,
    };
    Q_ENUM(Problem)

    // Whether the problem is of a document imported showing less than its file holds.
    static bool importedInPart(Problem problem)
    {
        return problem == Problem::LeftOutParts || problem == Problem::MissingChapters
            || problem == Problem::EncryptedChapters || problem == Problem::FixedLayout
            || problem == Problem::VerticalWriting;
    }

    // The sentence the window shows for an import of the file named `fileName`; empty for
    // Problem::None.
    static QString problemText(Problem problem, const QString &fileName);

    // How long one import may read its file before it is refused.
    static constexpr std::chrono::milliseconds DefaultTimeBudget = std::chrono::minutes(5);

    explicit DocumentImporter(Library *library);
    ~DocumentImporter() override;

    // How long a job that ran out of time, or is interrupted by the importer's end, may take
    // to stop before it is given up.
    static constexpr std::chrono::milliseconds JobEndGrace = std::chrono::seconds(2);
    static constexpr std::chrono::milliseconds JobEndAtExit = std::chrono::seconds(2);

    // How many jobs importers left stuck in a call that nothing interrupts when they ended:
    // while any is, the process must end without waiting for the pool's threads.
    static int jobsLeftRunning() { return s_jobsLeftRunning.load(); }

    // For the imports that start from now on.
    void setTimeBudget(std::chrono::milliseconds budget) { m_timeBudget = budget; }

    void enqueue(const QUrl &url, const QString &visualName,
                 const std::shared_ptr<Collection> &parent, const Source &source,
                 bool deleteSourceAfterImport);
    bool isImporting() const { return m_running.load() > 0; }
    bool hasQueuedImports() const { return !m_queue.isEmpty(); }
    const ISlumberInhibit *slumberInhibit() const { return m_slumberInhibit.get(); }

    Q_INVOKABLE bool isSupportedFormat(QUrl url) const;

Q_SIGNALS:
    void imported(std::shared_ptr<Document> document, std::shared_ptr<Collection> parent, QUrl url);
    void failed(QUrl url);
    void started(QString displayName, QUrl url);
    // Also from the destructor, for a document that the running job made as the importer
    // ended: it is in the library folder for the next start, not in the library.
    void finished(QUrl url);
    // After failed(url), or after finished(url) of a document read only in part: what the
    // window tells the person, with the file's name and why.
    void problemReported(QString message, QUrl url);

public Q_SLOTS:
    bool containsValidDocument(const QObject *dragEvent);
    bool importFromUrls(QList<QUrl> urls, entry::Id parentId);

private Q_SLOTS:
    void checkQueue();

private:
    // What a job hands back to this thread.
    struct JobResult
    {
        std::shared_ptr<Document> document;
        Problem problem = Problem::None;
    };

    void importCompleted(const ImportRequest &request, const JobResult &result);
    // The request's document is in the library folder.
    void reportSucceeded(const ImportRequest &request);
    // Past its deadline and grace: the request is refused and the queue goes on, while the
    // job ends by itself whenever it can.
    void abandonRunningJob();
    static JobResult runJob(const LibrarySnapshot &library, const ImportRequest &request,
                            importer::JobInterrupter &interrupter);
    LibrarySnapshot snapshot() const;

    // One import on the calling thread, as a job runs it: it reaches neither the importer nor
    // the library. `problem` says why it gave no document, or what the document lacks; a
    // failure that sets nothing more precise leaves Problem::Unreadable.
    static ImportedDocument doImport(const LibrarySnapshot &library, const QUrl &url,
                                     const QString &visualName, const Source &source,
                                     importer::JobInterrupter &interrupter, Problem &problem);
    static bool hasEnoughSpace(const QString &basePath);
    // `localPath` reaches the file that `url` names, which names the document.
    static ImportedDocument importBundle(const LibrarySnapshot &library, const QUrl &url,
                                         const QString &localPath, const Source &source,
                                         Interrupter &interrupter, Problem &problem);
    static ImportedDocument importDocument(const QString &suffix, const QUrl &url,
                                           const QString &localPath, const QString &visualName,
                                           const QString &basePath, const crdt::Uuid &authorId,
                                           const Source &source,
                                           importer::JobInterrupter &interrupter, Problem &problem);
    // The one check of a PDF's or book's file on every road into the library: the renderer
    // of its type reads the file as far as an import needs. Whether it asks for a password,
    // or empty with the refusal's reason in `problem`.
    static std::optional<bool> readSource(DocumentRenderer &renderer, const QString &suffix,
                                          const QString &path, Interrupter &interrupter,
                                          Problem &problem);

    std::atomic<int> m_running = 0;
    QList<ImportRequest> m_queue;
    std::list<CompletedImport> m_completed;
    Library *m_library;
    std::unique_ptr<importer::SlumberInhibit> m_slumberInhibit;
    QFuture<JobResult> m_job;
    // The running job's end reaches this thread through a watcher this importer owns: a
    // continuation with the importer as its context would fire on the pool thread while the
    // importer is being destroyed.
    QFutureWatcher<JobResult> m_jobWatcher;
    // The running job's; shared with it, since the job may outlive the importer's wait.
    std::shared_ptr<importer::JobInterrupter> m_jobInterrupter;
    QTimer m_jobDeadline;
    QTimer m_jobGrace;
    bool m_jobAbandoned = false;
    // Jobs given up that may still run: the importer's end interrupts them too.
    std::vector<std::shared_ptr<importer::JobInterrupter>> m_leftJobs;
    static std::atomic<int> s_jobsLeftRunning;
    std::chrono::milliseconds m_timeBudget = DefaultTimeBudget;
    ImportRequest m_runningRequest;
    bool m_shuttingDown = false;
};

// True for the text form of an integration's source, which pins what it imports.
bool isIntegrationSource(const QString &sourceId);

} // namespace pefm::libs::library

Q_DECLARE_METATYPE(std::shared_ptr<Document>)
