/*
 * Runs export tasks against a fake worker that records the jobs it is given. makeTask builds a
 * document and a task, and runExport executes it: the task settles the final path, writes it back
 * to its settings and queues a job on the document's worker. The tests then emit the worker's
 * signals themselves, with the task's job id, and check the messages, signals and folders that
 * result. The job id ties a result to its task, so it can be used only after the task has run.
 */
#include "entry/exporttask.h"

#include "document-test-support.h"
#include "failing-file-system.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace {

using entrytest::DocumentTest;
using entrytest::FakeDocumentWorker;
using entrytest::FakeWorkerFactory;
using Type = DocumentWorkerExportSettings::Type;

class ExportTaskTest : public DocumentTest
{
protected:
    // Each call replaces the fixture's document, so a second task for the same document has to be
    // built by hand. The dot in "My.Notes" shows where the name is adapted: file names get
    // "My_Notes", messages keep the name as it is.
    std::shared_ptr<ExportTask> makeTask(Type type, const QString &path)
    {
        document = makeDocument();
        document->setVisibleName(QStringLiteral("My.Notes"));
        document->setCurrentFormatVersion();
        auto task = std::make_shared<ExportTask>();
        task->setDocument(document);
        task->settings.type = type;
        task->settings.path = path;
        return task;
    }
    QString out() const { return root() + QStringLiteral("Out"); }
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves just this helper,
    // not the test that called it.
    void touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // The result is the last worker the factory made. If the document already has one, the task
    // reuses it and this returns that same worker.
    FakeDocumentWorker *runExport(ExportTask &task)
    {
        task.execute();
        return workers.last();
    }

    // The end of an export as the worker sends it, from its own thread: the document and the
    // task hear of it queued, the document first.
    void endOnWorkerThread(FakeDocumentWorker &worker, quint64 jobId, const QStringList &paths,
                           bool nothing)
    {
        const entry::Id id = document->id();
        // The lambda may capture by reference because join waits for it before any of the captured
        // variables goes away.
        std::thread([&] {
            if (nothing)
                Q_EMIT worker.exportFoundNothing(jobId, id);
            Q_EMIT worker.exportFinished(jobId, id, paths);
        }).join();
        // Signals sent from another thread wait in the event queue of the receivers' thread;
        // without this call the task would not have heard of the end when the checks run.
        QCoreApplication::processEvents();
    }

    FakeWorkerFactory workers;
    std::shared_ptr<Document> document;
};

TEST_F(ExportTaskTest, PdfNamesAreUniqueInTheFolder)
{
    QDir().mkpath(out());
    struct Row
    {
        const char *name;
        QStringList existing;
        QString expected;
    };
    for (const Row &row : {
             Row {"free", {}, "Out/My_Notes.pdf"},
             Row {"taken", {"My_Notes.pdf"}, "Out/My_Notes (1).pdf"},
             Row {"taken twice", {"My_Notes.pdf", "My_Notes (1).pdf"}, "Out/My_Notes (2).pdf"},
         }) {
        SCOPED_TRACE(row.name);
        // The folder starts out empty for each row, so files from the row before cannot raise the
        // number.
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
        for (const QString &name : row.existing)
            touch(out() + QLatin1Char('/') + name);
        auto task = makeTask(Type::Pdf, out());
        FakeDocumentWorker *worker = runExport(*task);
        ASSERT_TRUE(worker);
        // The caller learns the chosen name from the task's settings, and the worker has to be
        // given the same path. With "My_Notes.pdf" and "My_Notes (1).pdf" taken, both hold
        // "My_Notes (2).pdf".
        EXPECT_EQ(task->settings.path, root() + row.expected);
        ASSERT_EQ(worker->exports.size(), 1u);
        EXPECT_EQ(worker->exports[0].path, root() + row.expected);
    }
}

// Only an existing folder gets a generated name; any other path is used exactly as given.
TEST_F(ExportTaskTest, APdfPathThatIsNoFolderIsTheFile)
{
    auto task = makeTask(Type::Pdf, root() + QStringLiteral("chosen.pdf"));
    runExport(*task);
    EXPECT_EQ(task->settings.path, root() + QStringLiteral("chosen.pdf"));
}

// A name longer than the file system takes: the file is still made, with the name shortened
// and the counter and extension kept.
TEST_F(ExportTaskTest, ALongNameIsShortenedToWhatTheFileSystemTakes)
{
    QDir().mkpath(out());
    // Each repeat is 4 characters but 6 bytes in UTF-8, so the name has 240 characters and 360
    // bytes. It breaks a limit of 255 bytes although it would pass one of 255 characters.
    const QString name = QString::fromUtf8("\xC3\xA9t\xC3\xA9 ").repeated(60);
    struct Row
    {
        Type type;
        QString suffix;
        bool taken;
    };
    for (const Row &row : {Row {Type::Pdf, ".pdf", false}, Row {Type::Pdf, " (1).pdf", true},
                           Row {Type::QzBundle, ".qzdoc", false}, Row {Type::Png, "", false}}) {
        SCOPED_TRACE(row.suffix.toStdString() + " " + std::to_string(int(row.type)));
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
        auto task = makeTask(row.type, out());
        document->setVisibleName(name);
        // This is the shortened path the task would choose in the empty folder; creating that file
        // forces the task on to " (1)".
        const QString first = ExportTask::uniqueFilePath(out(), name, QStringLiteral("pdf"));
        if (row.taken)
            touch(first);
        runExport(*task);
        const QString made = QFileInfo(task->settings.path).fileName();
        EXPECT_LE(made.toUtf8().size(), 255) << made.toStdString();
        EXPECT_TRUE(made.endsWith(row.suffix)) << made.toStdString();
        // What is left before the suffix must be a beginning of the name, which also shows that no
        // character was cut in the middle of its bytes.
        EXPECT_TRUE(name.startsWith(made.chopped(row.suffix.size()))) << made.toStdString();
        // Opening the file proves that the file system accepts the name. For PNG the target is a
        // folder, which the task has already made.
        if (row.type != Type::Png) {
            QFile file(task->settings.path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
        } else {
            EXPECT_TRUE(QDir(task->settings.path).exists());
        }
    }
}

// The first task reuses the empty folder that is there. Once it holds "0.png", the next task makes
// "My_Notes (1)", so pages of two exports do not mix.
TEST_F(ExportTaskTest, PngFoldersWithFilesGetANumberEmptyOnesAreReused)
{
    QDir().mkpath(out() + QStringLiteral("/My_Notes"));
    auto reused = makeTask(Type::Png, out());
    runExport(*reused);
    EXPECT_EQ(reused->settings.path, out() + QStringLiteral("/My_Notes"));

    touch(out() + QStringLiteral("/My_Notes/0.png"));
    auto numbered = makeTask(Type::Png, out());
    runExport(*numbered);
    EXPECT_EQ(numbered->settings.path, out() + QStringLiteral("/My_Notes (1)"));
    EXPECT_TRUE(QDir(numbered->settings.path).exists());
}

TEST_F(ExportTaskTest, ABundleWithoutItsFilesEndsWithAMessage)
{
    auto task = makeTask(Type::QzBundle, root() + QStringLiteral("b.qzdoc"));
    // The store before the export cannot write the content file, and none was there.
    QFile::remove(document->files().contentPath());
    fstest::FailingFileSystem fileSystem;
    fileSystem.fail(fstest::FailingFileSystem::Operation::WriteFile,
                    QStringLiteral(".content.tmp"));
    // The spies have to exist before execute, because the task gives up and finishes within that
    // call, before any worker is involved.
    QSignalSpy messages(task.get(), &ExportTask::message);
    QSignalSpy finished(task.get(), &Task::finished);
    qztest::CategoryLogCapture log("qz.entry.tasks");
    task->execute();
    // This confirms the setup: had the store managed to write the content file, the bundle would
    // have had what it needs.
    ASSERT_FALSE(QFile::exists(document->files().contentPath()));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.first().first().toString(), "Unable to export document");
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(workers.created(), 0) << "no job queued";
}

// The page data file is put on disk on purpose, so its absence from the job follows from the
// document's format version and not from a missing file.
TEST_F(ExportTaskTest, ABundleOfTheCurrentFormatCarriesNoPageData)
{
    auto task = makeTask(Type::QzBundle, out());
    // The folder must exist before the task runs, or the path would be taken as the bundle's own
    // file name.
    QDir().mkpath(out());
    touch(document->files().metadataPath());
    touch(document->files().contentPath());
    touch(document->files().pageDataPath());
    FakeDocumentWorker *worker = runExport(*task);
    ASSERT_TRUE(worker);
    ASSERT_EQ(worker->exports.size(), 1u);
    EXPECT_EQ(worker->exports[0].path, out() + QStringLiteral("/My_Notes.qzdoc"));
    EXPECT_FALSE(worker->exports[0].metadataBytes.isEmpty());
    EXPECT_TRUE(worker->exports[0].pageDataBytes.isEmpty());
}

// Each outcome on a task of its own, as the worker reports it once per export. The folder the
// task made for the files stays only when files came into it.
TEST_F(ExportTaskTest, OutcomesAreReported)
{
    enum class Outcome { Cancelled, Failed, NothingToExport, Written };
    // filesReady does not mean success: it is also sent when nothing was written or there was
    // nothing to export. Only a cancel holds it back, and then abortedByUser is sent and no
    // message.
    struct Row
    {
        const char *name;
        Type type;
        Outcome outcome;
        QString message;
        bool ready;
        bool folderStays;
        // The document hears of the worker's end before the worker's thread has marked it
        // for the task: the order a loaded machine can give the two.
        bool documentHearsFirst = false;
        bool lockedByPassword = false;
    };
    for (const Row &row : {
             Row {"cancelled by the user", Type::Svg, Outcome::Cancelled, QString(), false, false},
             Row {"nothing written", Type::Svg, Outcome::Failed, "Unable to export My.Notes as SVG",
                  true, false},
             Row {"nothing written, heard first by the document", Type::Svg, Outcome::Failed,
                  "Unable to export My.Notes as SVG", true, false, true},
             Row {"nothing written, the document locked by its password", Type::Svg,
                  Outcome::Failed,
                  "Unable to export My.Notes: it needs its password. Open it with its password, "
                  "then export it again.",
                  true, false, false, true},
             Row {"no text", Type::Html, Outcome::NothingToExport,
                  "'My.Notes' has no text to export as HTML", true, false},
             Row {"no text, heard first by the document", Type::Html, Outcome::NothingToExport,
                  "'My.Notes' has no text to export as HTML", true, false, true},
             Row {"written", Type::Svg, Outcome::Written, "Finished exporting 'My.Notes' to '%1'",
                  true, true},
         }) {
        SCOPED_TRACE(row.name);
        // The folder is removed and not made again, so the one asserted after the run was created
        // by the task, which is the kind it removes when the export leaves it empty.
        QDir(out()).removeRecursively();
        auto task = makeTask(row.type, out());
        // With the lock set, the same empty result is explained by the missing password instead of
        // the general message.
        document->setLockedByPassword(row.lockedByPassword);
        FakeDocumentWorker *worker = runExport(*task);
        ASSERT_TRUE(worker);
        ASSERT_TRUE(QDir(task->settings.path).exists());
        QSignalSpy messages(task.get(), &ExportTask::message);
        QSignalSpy ready(task.get(), &ExportTask::filesReady);
        QSignalSpy aborted(task.get(), &ExportTask::abortedByUser);

        // The worker's start marks the document as exporting; its end clears that again
        // before the task hears of it, as in the program.
        Q_EMIT worker->exportStarted(task->settings.path);
        // The person's cancel clears it while the worker still runs.
        if (row.outcome == Outcome::Cancelled)
            document->setExporting(false);
        // An empty list is how the worker reports that nothing was written. For a written export
        // the file is really created, so the folder has something in it when the task looks.
        QStringList paths;
        if (row.outcome == Outcome::Written) {
            paths = {task->settings.path + QStringLiteral("/0.svg")};
            touch(paths.first());
        }
        // This ends the exporting state without counting as a cancel: the rows that use it expect
        // no abortedByUser, unlike setExporting(false) above.
        if (row.documentHearsFirst)
            document->setExportingInactive();
        endOnWorkerThread(*worker, task->jobId(), paths, row.outcome == Outcome::NothingToExport);

        EXPECT_EQ(aborted.count(), row.outcome == Outcome::Cancelled ? 1 : 0);
        EXPECT_EQ(ready.count(), row.ready ? 1 : 0);
        if (row.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.count(), 1);
            // The "%1" stands for the target path, which is known only once the task has run.
            EXPECT_EQ(messages.last().first().toString(),
                      row.message.contains("%1") ? row.message.arg(task->settings.path)
                                                 : row.message);
        }
        EXPECT_EQ(QDir(task->settings.path).exists(), row.folderStays);
    }
}

// An export asked for without a password opens the document with the one its worker has,
// the one the person typed to open it: an empty one given to the worker would lock it out of
// the document for this export and every render after it.
TEST_F(ExportTaskTest, AnExportWithoutAPasswordKeepsTheWorkersOwn)
{
    struct Row
    {
        const char *name;
        QString given;
        QStringList told;
    };
    for (const Row &row : {
             Row {"none given", QString(), {"typed"}},
             Row {"one given", "given", {"typed", "given"}},
         }) {
        SCOPED_TRACE(row.name);
        auto task = makeTask(Type::Pdf, root() + QStringLiteral("out.pdf"));
        // Taking the worker first and holding on to it makes the export run on the one that
        // already has the typed password; the check on runExport's result confirms that.
        DocumentWorkerPointer held
            = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
        ASSERT_TRUE(held);
        FakeDocumentWorker *worker = workers.last();
        worker->setPassword(QStringLiteral("typed"), 1);
        task->settings.password = row.given;
        ASSERT_EQ(runExport(*task), worker);
        ASSERT_EQ(worker->exports.size(), 1u);
        // The fake keeps the passwords in the order it was told them. With none given the list
        // stays at "typed", and a given one is added after it.
        EXPECT_EQ(worker->passwords, row.told);
    }
}

// A folder the person had already made, empty, is theirs: a failed export leaves it.
TEST_F(ExportTaskTest, AFailedExportKeepsAnEmptyFolderThatWasThere)
{
    // The folder is there before the task runs, so the task reuses it and may not treat it as its
    // own when the export fails.
    QDir().mkpath(out() + QStringLiteral("/My_Notes"));
    auto task = makeTask(Type::Png, out());
    FakeDocumentWorker *worker = runExport(*task);
    ASSERT_TRUE(worker);
    Q_EMIT worker->exportStarted(task->settings.path);
    // No paths and no signal about missing text: a plain failure.
    endOnWorkerThread(*worker, task->jobId(), {}, false);
    EXPECT_TRUE(QDir(out() + QStringLiteral("/My_Notes")).exists());
}

TEST_F(ExportTaskTest, EachExportTakesOnlyItsOwnResult)
{
    auto first = makeTask(Type::Pdf, root() + QStringLiteral("first.pdf"));
    // Built by hand, because makeTask would give this task a new document and with it another
    // worker.
    auto second = std::make_shared<ExportTask>();
    second->setDocument(document);
    second->settings.type = Type::Pdf;
    second->settings.path = root() + QStringLiteral("second.pdf");
    FakeDocumentWorker *worker = runExport(*first);
    ASSERT_TRUE(worker);
    ASSERT_EQ(runExport(*second), worker) << "both exports run on the document's one worker";
    // Both tasks listen to the same worker, so different job ids are all that lets them tell the
    // results apart.
    ASSERT_NE(first->jobId(), second->jobId());
    QSignalSpy firstMessages(first.get(), &ExportTask::message);
    QSignalSpy firstReady(first.get(), &ExportTask::filesReady);
    QSignalSpy secondMessages(second.get(), &ExportTask::message);
    QSignalSpy secondReady(second.get(), &ExportTask::filesReady);
    const auto finished = [](const QString &path) {
        return QStringLiteral("Finished exporting 'My.Notes' to '%1'").arg(path);
    };

    touch(second->settings.path);
    // The second job ends first, so a task that took whatever result came next would show up here.
    // The signal is sent from the test's own thread and reaches the task directly, without
    // processing events.
    Q_EMIT worker->exportFinished(second->jobId(), document->id(), {second->settings.path});
    EXPECT_TRUE(firstMessages.isEmpty()) << "the second export's file is not the first's";
    EXPECT_TRUE(firstReady.isEmpty());
    ASSERT_EQ(secondMessages.count(), 1);
    EXPECT_EQ(secondMessages.last().first().toString(), finished(second->settings.path));

    touch(first->settings.path);
    Q_EMIT worker->exportFinished(first->jobId(), document->id(), {first->settings.path});
    ASSERT_EQ(firstMessages.count(), 1);
    EXPECT_EQ(firstMessages.last().first().toString(), finished(first->settings.path));
    // The second task has already finished, and the later result must not make it report again.
    EXPECT_EQ(secondMessages.count(), 1) << "the first export's file is not the second's";
    EXPECT_EQ(secondReady.count(), 1);
}

} // namespace
