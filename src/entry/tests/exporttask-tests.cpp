/*
 * Runs ExportTask against fake workers that record what they are asked to export. The caller's
 * path goes in through the settings, execute() turns it into the final file or folder, and the
 * tests compare that with what the worker received. Results come back by job id, either by calling
 * the task's completion handler directly or by emitting the worker's signal, and are checked
 * through the messages and signals the task sends. The fixture keeps the document alive and shares
 * it between tasks where a test needs that.
 */
#include "entry/exporttask.h"

#include "document-test-support.h"

#include "testsupport/category-log.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;
using entrytest::FakeDocumentWorker;
using entrytest::FakeWorkerFactory;
using Type = DocumentWorkerExportSettings::Type;

class ExportTaskTest : public DocumentTest
{
protected:
    // Replaces the fixture's document, so two calls in one test give two documents of the same
    // name. The dot in that name matters: paths get My_Notes, while messages keep My.Notes.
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
    // A failed assertion in here returns from this helper alone; the calling test is marked as
    // failed but runs on.
    void touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    FakeDocumentWorker *runExport(ExportTask &task)
    {
        task.execute();
        return workers.last();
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
    // The number is the lowest free one: with My_Notes.pdf and My_Notes (1).pdf present, the
    // export becomes My_Notes (2).pdf. Expected paths are relative to root(), which ends in a
    // slash.
    for (const Row &row : {
             Row {"free", {}, "Out/My_Notes.pdf"},
             Row {"taken", {"My_Notes.pdf"}, "Out/My_Notes (1).pdf"},
             Row {"taken twice", {"My_Notes.pdf", "My_Notes (1).pdf"}, "Out/My_Notes (2).pdf"},
         }) {
        SCOPED_TRACE(row.name);
        // Files of the row before would count as taken names, so the folder starts empty for each
        // row.
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
        for (const QString &name : row.existing)
            touch(out() + QLatin1Char('/') + name);
        auto task = makeTask(Type::Pdf, out());
        FakeDocumentWorker *worker = runExport(*task);
        ASSERT_TRUE(worker);
        EXPECT_EQ(task->settings.path, root() + row.expected);
        ASSERT_EQ(worker->exports.size(), 1u);
        EXPECT_EQ(worker->exports[0].path, root() + row.expected);
    }
}

TEST_F(ExportTaskTest, APdfPathThatIsNoFolderIsTheFile)
{
    // Nothing exists at this path, so it is taken as the file itself and no name is made from the
    // document's.
    auto task = makeTask(Type::Pdf, root() + QStringLiteral("chosen.pdf"));
    runExport(*task);
    EXPECT_EQ(task->settings.path, root() + QStringLiteral("chosen.pdf"));
}

TEST_F(ExportTaskTest, PngFoldersWithFilesGetANumberEmptyOnesAreReused)
{
    QDir().mkpath(out() + QStringLiteral("/My_Notes"));
    auto reused = makeTask(Type::Png, out());
    runExport(*reused);
    EXPECT_EQ(reused->settings.path, out() + QStringLiteral("/My_Notes"));

    // One file is enough to make the folder count as used, so the next export gets My_Notes (1),
    // and that folder exists once execute() returns.
    touch(out() + QStringLiteral("/My_Notes/0.png"));
    auto numbered = makeTask(Type::Png, out());
    runExport(*numbered);
    EXPECT_EQ(numbered->settings.path, out() + QStringLiteral("/My_Notes (1)"));
    EXPECT_TRUE(QDir(numbered->settings.path).exists());
}

TEST_F(ExportTaskTest, ABundleWithoutItsFilesEndsWithAMessage)
{
    auto task = makeTask(Type::QzBundle, root() + QStringLiteral("b.qzdoc"));
    // Nothing on disk; store writes the metadata but no content file exists yet.
    QFile::remove(document->files().contentPath());
    QSignalSpy messages(task.get(), &ExportTask::message);
    QSignalSpy finished(task.get(), &Task::finished);
    qztest::CategoryLogCapture log("qz.entry.tasks");
    task->execute();
    if (QFile::exists(document->files().contentPath()))
        GTEST_SKIP() << "the store wrote a content file";
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.first().first().toString(), "Unable to export document");
    // The task still finishes when it has nothing to export, so whoever waits for that signal is
    // not left waiting.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(workers.created(), 0) << "no job queued";
}

TEST_F(ExportTaskTest, ABundleOfTheCurrentFormatCarriesNoPageData)
{
    auto task = makeTask(Type::QzBundle, out());
    QDir().mkpath(out());
    touch(document->files().metadataPath());
    touch(document->files().contentPath());
    // The page data file is on disk, so the empty bytes below come from the document's format and
    // not from a file that could not be read.
    touch(document->files().pageDataPath());
    FakeDocumentWorker *worker = runExport(*task);
    ASSERT_TRUE(worker);
    ASSERT_EQ(worker->exports.size(), 1u);
    EXPECT_EQ(worker->exports[0].path, out() + QStringLiteral("/My_Notes.qzdoc"));
    EXPECT_FALSE(worker->exports[0].metadataBytes.isEmpty());
    EXPECT_TRUE(worker->exports[0].pageDataBytes.isEmpty());
}

TEST_F(ExportTaskTest, OutcomesAreReported)
{
    auto task = makeTask(Type::Svg, out());
    runExport(*task);
    QSignalSpy messages(task.get(), &ExportTask::message);
    QSignalSpy ready(task.get(), &ExportTask::filesReady);
    QSignalSpy aborted(task.get(), &ExportTask::abortedByUser);

    document->setExporting(false);
    // An empty file list means that nothing was exported, and the document's exporting flag
    // decides why: cleared, the user cancelled and no message is sent; still set, the export
    // failed, which gives a message and filesReady.
    task->onExportCompleted(task->jobId(), document->id(), {});
    EXPECT_EQ(aborted.count(), 1) << "cancelled by the user";
    EXPECT_TRUE(ready.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    document->setExporting(true);
    task->onExportCompleted(task->jobId(), document->id(), {});
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().first().toString(), "Unable to export My.Notes as SVG");
    EXPECT_EQ(ready.count(), 1);

    task->onExportCompleted(task->jobId(), document->id(),
                            {task->settings.path + QStringLiteral("/0.svg")});
    EXPECT_EQ(messages.last().first().toString(),
              QStringLiteral("Finished exporting 'My.Notes' to '%1'").arg(task->settings.path));
}

TEST_F(ExportTaskTest, EachExportTakesOnlyItsOwnResult)
{
    auto first = makeTask(Type::Pdf, root() + QStringLiteral("first.pdf"));
    // Built by hand because makeTask would give it a document of its own, and then the two tasks
    // would not share a worker.
    auto second = std::make_shared<ExportTask>();
    second->setDocument(document);
    second->settings.type = Type::Pdf;
    second->settings.path = root() + QStringLiteral("second.pdf");
    FakeDocumentWorker *worker = runExport(*first);
    ASSERT_TRUE(worker);
    ASSERT_EQ(runExport(*second), worker) << "both exports run on the document's one worker";
    ASSERT_NE(first->jobId(), second->jobId());
    QSignalSpy firstMessages(first.get(), &ExportTask::message);
    QSignalSpy firstReady(first.get(), &ExportTask::filesReady);
    QSignalSpy secondMessages(second.get(), &ExportTask::message);
    QSignalSpy secondReady(second.get(), &ExportTask::filesReady);
    const auto finished = [](const QString &path) {
        return QStringLiteral("Finished exporting 'My.Notes' to '%1'").arg(path);
    };

    touch(second->settings.path);
    // The second job is finished first, so a task that took whichever result arrived first would
    // be caught. Both listen to the same worker and document, which leaves the job id to tell the
    // results apart.
    Q_EMIT worker->exportFinished(second->jobId(), document->id(), {second->settings.path});
    EXPECT_TRUE(firstMessages.isEmpty()) << "the second export's file is not the first's";
    EXPECT_TRUE(firstReady.isEmpty());
    ASSERT_EQ(secondMessages.count(), 1);
    EXPECT_EQ(secondMessages.last().first().toString(), finished(second->settings.path));

    touch(first->settings.path);
    Q_EMIT worker->exportFinished(first->jobId(), document->id(), {first->settings.path});
    ASSERT_EQ(firstMessages.count(), 1);
    EXPECT_EQ(firstMessages.last().first().toString(), finished(first->settings.path));
    EXPECT_EQ(secondMessages.count(), 1) << "the first export's file is not the second's";
    EXPECT_EQ(secondReady.count(), 1);
}

} // namespace
