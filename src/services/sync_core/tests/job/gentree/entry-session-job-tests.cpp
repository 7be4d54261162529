// The gentree entry session against the local cloud on 127.0.0.1: its uploads run inside the
// open session even when the worker runs one job at a time, and the session ends once, with
// the library's new generation or with the reason it could not complete.

#include "job/gentree/entry-session-job.h"
#include "sync_core/job/gentree/get-files-job.h"

#include "job/cloud-job-fixture.h"

#include "gentree/rolling-checksum.h"
#include "sync_core/hash.h"
#include "sync_core/network-worker.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using ErrorCode = qzsync::NetworkJob::ErrorCode;
namespace gt = qzsync::gentree;

class EntrySessionTest : public synctest::CloudJobFixture
{
protected:
    using Files = std::vector<std::pair<QString, QByteArray>>;

    static QByteArray hexOf(const QByteArray &contents)
    {
        return QByteArray::fromStdString(qzsync::hashData(contents).toString());
    }

    // The entry's hash as the protocol has it: the rolling sum of its files' hashes.
    static QByteArray entryHash(const Files &files)
    {
        qzsync::RollingChecksum sum;
        for (const auto &[path, contents] : files) {
            const QByteArray bytes = qzsync::hashData(contents).toByteArray();
            sum += std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size()));
        }
        return QByteArray::fromStdString(sum.toHash().toString());
    }

    // A session creating the files of the entry (each written to the library first, unless
    // its contents are empty: then it is missing on disk) and deleting the paths given.
    std::shared_ptr<gt::EntrySessionJob>
    session(const QString &entry, const Files &files, std::int64_t generation = 0,
            const QStringList &deletes = {},
            gt::EntrySessionJob::OperationType type = gt::EntrySessionJob::OperationType::Create)
    {
        auto job = worker->makeJob<gt::EntrySessionJob>(context(), entry::Id(entry),
                                                        entryHash(files), generation, worker.get());
        for (const auto &[name, contents] : files) {
            const QString path = entry + name;
            const QString local
                = contents.isEmpty() ? dir.filePath("absent") : dir.writeFile(path, contents);
            job->addFileOperation(type,
                                  worker->makeJob<gt::PutFileJob>(
                                      context(), hexOf(contents.isEmpty() ? "x" : contents),
                                      entry::file::Path(path.toUtf8()),
                                      contents.isEmpty() ? 1 : contents.size(), local,
                                      std::string()));
        }
        for (const QString &name : deletes)
            job->addDeleteOperation((entry + name).toUtf8());
        return job;
    }

    // The generations the sessions told, run together through the worker until all ended.
    std::vector<std::unique_ptr<synctest::JobProbe>>
    runAll(const std::vector<std::shared_ptr<gt::EntrySessionJob>> &jobs,
           std::vector<std::int64_t> &generations)
    {
        std::vector<std::unique_ptr<synctest::JobProbe>> probes;
        for (const auto &job : jobs) {
            probes.push_back(std::make_unique<synctest::JobProbe>(*job));
            QObject::connect(job.get(), &gt::EntrySessionJob::sessionComplete,
                             [&generations](std::int64_t g) { generations.push_back(g); });
        }
        for (const auto &job : jobs)
            worker->enqueue(job);
        QElapsedTimer clock;
        clock.start();
        const auto ended = [&probes] {
            return std::all_of(probes.begin(), probes.end(), [](const auto &probe) {
                return probe->finished + static_cast<int>(probe->failures.size()) > 0;
            });
        };
        while (!ended() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Late second outcomes would arrive through the queue.
        QCoreApplication::processEvents();
        return probes;
    }

    std::vector<gt::File> serverFiles(const QString &entry)
    {
        std::vector<gt::File> files;
        auto job = worker->makeJob<gt::GetFilesJob>(context(), 0, entry::Id(entry));
        QObject::connect(
            job.get(), &gt::GetFilesJob::downloaded,
            [&files](gt::Library, gt::Entry got, std::optional<qint64>) { files = got.files; });
        const auto probe = runJob(job);
        EXPECT_EQ(probe->finished, 1) << failureText(*probe);
        return files;
    }

    const QString a = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const QString b = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
};

TEST_F(EntrySessionTest, sessionsRunTheirUploadsEvenWhenTheWorkerRunsOneJobAtATime)
{
    // Both sessions start before any upload: with one place, a session holding it while it
    // waits for its uploads would wait for ever.
    worker = std::make_unique<qzsync::NetworkWorker>(client.get(), 1);
    const Files filesA {{".content", "a content"}, {"/p1.qz", QByteArray(70000, 'p')}};
    const Files filesB {{".content", "b content"}, {".metadata", "{}"}, {"/p2.qz", "page"}};
    std::vector<std::int64_t> generations;
    const auto probes = runAll({session(a, filesA), session(b, filesB)}, generations);
    for (const auto &probe : probes) {
        EXPECT_EQ(probe->finished, 1) << failureText(*probe);
        EXPECT_TRUE(probe->failures.empty());
    }
    ASSERT_EQ(generations.size(), 2u);
    EXPECT_GT(generations[0], 0);
    EXPECT_NE(generations[0], generations[1]);
    EXPECT_FALSE(worker->isRunningTasks());
    EXPECT_EQ(serverFiles(a).size(), 2u);
    EXPECT_EQ(serverFiles(b).size(), 3u);
}

TEST_F(EntrySessionTest, updatesAndDeletionsOfAnEntryGoThroughOneSessionAtItsGeneration)
{
    std::vector<std::int64_t> generations;
    runAll({session(a, {{".content", "v1"}, {"/old.qz", "old"}})}, generations);
    ASSERT_EQ(generations.size(), 1u);

    struct Row
    {
        const char *name;
        bool stale;
        Files files;
        QStringList deletes;
        ErrorCode code;
        std::size_t filesAfter;
    };
    // Each row starts from what the rows before it left on the server.
    const std::vector<Row> rows {
        {"a stale generation is refused as a changed library",
         true,
         Files {{".content", "v2"}},
         {},
         ErrorCode::RootHashGenerationMismatch,
         2},
        {"an update and a deletion",
         false,
         Files {{".content", "v2"}},
         {"/old.qz"},
         ErrorCode::NoError,
         1},
        {"deletions only complete without an upload",
         false,
         {},
         {".content"},
         ErrorCode::NoError,
         0},
    };
    for (const Row &row : rows) {
        const std::int64_t at = generations.back();
        auto job = session(a, row.files, row.stale ? at - 1 : at, row.deletes,
                           gt::EntrySessionJob::OperationType::Update);
        std::vector<std::int64_t> told;
        const auto probes = runAll({job}, told);
        const auto &probe = *probes.front();
        if (row.code == ErrorCode::NoError) {
            EXPECT_EQ(probe.finished, 1) << row.name << ": " << failureText(probe);
            ASSERT_EQ(told.size(), 1u) << row.name;
            EXPECT_GT(told[0], at) << row.name;
            generations.push_back(told[0]);
        } else {
            ASSERT_EQ(probe.failures.size(), 1u) << row.name;
            EXPECT_EQ(probe.failures[0].code, row.code) << row.name;
            EXPECT_EQ(probe.failures[0].domainError, 412) << row.name;
            EXPECT_TRUE(told.empty()) << row.name;
        }
        EXPECT_EQ(serverFiles(a).size(), row.filesAfter) << row.name;
    }
}

TEST_F(EntrySessionTest, aSessionThatCannotCompleteFailsOnceWithItsReason)
{
    struct Row
    {
        const char *name;
        Files files;
        std::string details;
    };
    const std::vector<Row> rows {
        {"no operation sends nothing", {}, "EntrySession has no operations"},
        // The second upload cannot open its file: the cloud keeps the session open and no
        // upload ever completes it.
        {"an upload that fails", Files {{".content", "here"}, {"/gone.qz", ""}},
         "EntrySession never recieved session complete"},
    };
    for (const Row &row : rows) {
        auto job = session(a, row.files);
        EXPECT_EQ(job->hasOperations(), !row.files.empty()) << row.name;
        std::vector<std::int64_t> told;
        const auto probes = runAll({job}, told);
        const auto &probe = *probes.front();
        EXPECT_EQ(probe.finished, 0) << row.name;
        ASSERT_EQ(probe.failures.size(), 1u) << row.name;
        EXPECT_EQ(probe.failures[0].code, ErrorCode::UploadError) << row.name;
        EXPECT_EQ(probe.failures[0].path, entry::file::Path(a.toUtf8())) << row.name;
        EXPECT_EQ(qzsync::detailsText(probe.failures[0].details).toStdString(), row.details)
            << row.name;
        EXPECT_TRUE(told.empty()) << row.name;
        EXPECT_FALSE(worker->isRunningTasks()) << row.name;
    }
}

TEST_F(EntrySessionTest, anAbortedSessionAbortsItsWaitingUploadsAndEndsOnce)
{
    worker = std::make_unique<qzsync::NetworkWorker>(client.get(), 1);
    setFault({{"kind", "delay"}, {"path", "/gentree/v1/PutFile"}, {"milliseconds", 3000}});
    auto job = session(a, {{".content", "first"}, {"/p.qz", "second"}});
    QObject::connect(worker.get(), &qzsync::NetworkWorker::jobScheduled,
                     [&job](const entry::file::Path &path) {
                         // The first upload is on its way: the session is open and waiting.
                         if (path.data().endsWith(".content"))
                             QMetaObject::invokeMethod(
                                 job.get(), [&job] { job->abort(); }, Qt::QueuedConnection);
                     });
    std::vector<std::int64_t> told;
    const auto probes = runAll({job}, told);
    const auto &probe = *probes.front();
    // No upload reached the cloud, so none completed the session.
    EXPECT_EQ(probe.finished, 0);
    ASSERT_EQ(probe.failures.size(), 1u);
    EXPECT_EQ(qzsync::detailsText(probe.failures[0].details),
              "EntrySession never recieved session complete");
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(worker->isRunningTasks());
}

} // namespace
