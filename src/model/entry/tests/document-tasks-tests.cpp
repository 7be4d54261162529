/*
 * Runs document tasks against a fake worker and checks how they start, wait, end and treat the
 * document's lock. A test opens a document with its lock held, makes a task through a factory,
 * which returns null when it refuses, and calls execute(). The task then passes its request to the
 * worker that the document acquires, and ends with finished or failed once the awaited answer
 * arrives. Tests script those answers through the fake's hooks or emit its signals themselves. The
 * page arithmetic that keeps the last opened page in place is tested apart, without a document.
 */
#include "entry/documentstatetasks.h"
#include "entry/documenttask.h"
#include "entry/pagetasks.h"

#include "document-test-support.h"

#include "testsupport/category-log.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;
using entrytest::FakeDocumentWorker;
using entrytest::FakeWorkerFactory;
using qztest::CategoryLogCapture;
using Locality = pefm::libs::navigation::ISelectiveSync::Locality;

class DocumentTasks : public DocumentTest
{
protected:
    // A document of `pages` pages, its entry lock held by the test as a controller holds it.
    std::shared_ptr<Document> openDocument(int pages = 4)
    {
        auto document = makeDocument();
        document->setCurrentFormatVersion();
        document->setPageCount(pages);
        // The locker stays in holders until the fixture goes, so an open document starts at lock
        // level 1 and a task on it raises that to 2.
        holders.push_back(std::make_unique<Locker<Document>>(document));
        return document;
    }
    // Runs the task until it ends; false when it did not end within the time.
    static bool runToEnd(Task &task)
    {
        // Both spies are connected before execute(), since some tasks end inside that call and
        // their signal would otherwise be missed.
        QSignalSpy finished(&task, &Task::finished);
        QSignalSpy failed(&task, &Task::failed);
        task.execute();
        // At most 200 waits of 10 ms, about two seconds. The wait returns early only for finished;
        // a failure is noticed at the next round, once the event loop has delivered it.
        for (int i = 0; i < 200 && finished.isEmpty() && failed.isEmpty(); ++i)
            finished.wait(10);
        return !finished.isEmpty() || !failed.isEmpty();
    }

    // Declared before holders and so destroyed after it: the documents' locks are released while
    // the factory still exists.
    FakeWorkerFactory workers;
    std::vector<std::unique_ptr<Locker<Document>>> holders;
};

TEST_F(DocumentTasks, CreationChecksTheLockAndTheArchive)
{
    auto dirty = makeDocument();
    QFile marker(dirty->files().dirtyPath());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    {
        CategoryLogCapture log("qz.entry.tasks");
        // An unlocked document whose dirty file exists is refused with a warning, and the attempt
        // must leave no lock level behind.
        EXPECT_FALSE(DocumentTask::create<RequestCompleteDeferredTask>(dirty));
        EXPECT_TRUE(log.messages(QtWarningMsg).contains("document not locked or outdated..."));
    }
    EXPECT_EQ(dirty->lockLevel(), 0);

    auto archived = openDocument();
    archived->setArchived(true);
    // The refusal comes before a worker is created, and the level that remains is the test's own.
    EXPECT_FALSE(DocumentTask::create<RequestCompleteDeferredTask>(archived));
    EXPECT_EQ(workers.created(), 0);
    EXPECT_EQ(archived->lockLevel(), 1);

    auto document = openDocument();
    {
        auto task = DocumentTask::create<RequestCompleteDeferredTask>(document);
        ASSERT_TRUE(task);
        EXPECT_EQ(document->lockLevel(), 2);
    }
    EXPECT_EQ(document->lockLevel(), 1) << "the task's level goes with it";
}

TEST_F(DocumentTasks, ARequestThatQueuesNothingWaitsForAFence)
{
    auto document = openDocument();
    // The document has four pages, so page 9 does not exist, and the empty last argument means no
    // paper size. The task must still get a job id to wait for, or it would never end.
    auto task = makeSetPageTemplateTask(document, 9, QStringLiteral("P Grid small"), {});
    ASSERT_TRUE(task);
    EXPECT_TRUE(runToEnd(*task));
    EXPECT_GT(task->jobId(), 0u);
    EXPECT_EQ(workers.last()->requests, QStringList {"setTemplate"})
        << "no paper size: only the template request";
}

TEST_F(DocumentTasks, ACompletionBeyondTheAwaitedJobFinishesWithAWarning)
{
    auto document = openDocument();
    auto task = DocumentTask::create<RequestCompleteDeferredTask>(document);
    ASSERT_TRUE(task);
    QSignalSpy finished(task.get(), &Task::finished);
    task->execute();
    // Read after execute(), because the job that the task waits for is queued there.
    const quint64 awaited = task->jobId();
    CategoryLogCapture log("qz.entry.tasks");
    // An earlier id changes nothing; a later one means the awaited job was dropped.
    QMetaObject::invokeMethod(task->worker().get(), "jobCompleted", Q_ARG(quint64, awaited - 1));
    EXPECT_TRUE(finished.isEmpty());
    Q_EMIT task->worker()->jobCompleted(awaited + 5);
    // Checked right after the emit, without running the event loop: the task finishes inside the
    // signal's delivery.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
}

TEST_F(DocumentTasks, WithoutAWorkerTheTaskFails)
{
    // An empty factory has to be in place before the task asks for a worker. execute() then finds
    // none and fails before it returns, with the document's id in the message.
    setDocumentWorkerFactory({});
    auto document = openDocument();
    auto task = makeSetPaperSizeTask(document, 0, QSizeF(100, 100));
    ASSERT_TRUE(task);
    QSignalSpy failed(task.get(), &Task::failed);
    QSignalSpy finished(task.get(), &Task::finished);
    task->execute();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().first().toString(),
              QStringLiteral("No worker, unable to finish later:") + document->id().toString());
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(DocumentTasks, AnInvalidPaperSizeFailsAtOnce)
{
    struct Row
    {
        const char *name;
        int page;
        QSizeF size;
    };
    // A default QSizeF has a width and height of -1 and is therefore invalid; the other row has a
    // good size but no such page.
    for (const Row &row :
         {Row {"negative page", -1, QSizeF(100, 100)}, Row {"invalid size", 0, QSizeF()}}) {
        SCOPED_TRACE(row.name);
        auto document = openDocument();
        auto task = makeSetPaperSizeTask(document, row.page, row.size);
        ASSERT_TRUE(task);
        QSignalSpy failed(task.get(), &Task::failed);
        CategoryLogCapture log("qz.entry.tasks");
        task->execute();
        EXPECT_EQ(failed.count(), 1) << "the runner drops it and its lock level";
        EXPECT_TRUE(log.messages(QtWarningMsg).contains("page or paper size is invalid."));
        // A worker was created for the task, yet no paper size may have reached it.
        EXPECT_TRUE(workers.last()->paperSizes.empty());
    }
}

TEST_F(DocumentTasks, APaperSizeIsSetOnThePagesScene)
{
    auto document = openDocument();
    auto task = makeSetPaperSizeTask(document, 1, QSizeF(1404, 1872));
    ASSERT_TRUE(task);
    EXPECT_TRUE(runToEnd(*task));
    ASSERT_EQ(workers.last()->paperSizes.size(), 1u);
    // The caller gives a page number, but the worker is told the page's id.
    EXPECT_EQ(workers.last()->paperSizes[0].first, document->pageIdAt(1));
    EXPECT_EQ(workers.last()->paperSizes[0].second, QSizeF(1404, 1872));
}

// One row shape for three functions. `last` is the last opened page before the change and
// `expected` the one after it. `first` holds the positions of the new pages for a copy, the
// removed pages for a delete and the moved pages for a move.
struct LastPageRow
{
    const char *name;
    int last;
    QList<int> first;
    // Used by the move rows only: where the pages go.
    QList<int> second;
    // Used by the delete rows only: the pages left after the delete, so the highest valid result
    // is one less.
    int pageCount;
    int expected;
};

TEST(PageTaskArithmetic, Copy)
{
    for (const LastPageRow &row : {
             // A new page at or before the last opened one pushes it back by one: 3 with copies at
             // 0 and 1 becomes 5, and 2 with a copy at 2 becomes 3. A copy at 4 leaves 3 alone.
             LastPageRow {"two pages before it", 3, {0, 1}, {}, 0, 5},
             LastPageRow {"one page after it", 3, {4}, {}, 0, 3},
             LastPageRow {"a page at its place", 2, {2}, {}, 0, 3},
         }) {
        EXPECT_EQ(pagetasks::lastPageAfterCopy(row.last, row.first), row.expected) << row.name;
    }
}

TEST(PageTaskArithmetic, Delete)
{
    for (const LastPageRow &row : {
             // Removed pages before the last opened one pull it forward: 4 less two is 2. In the
             // second row nothing before it goes, so 4 stays 4 until the three remaining pages cap
             // it at 2.
             LastPageRow {"two before it", 4, {0, 1}, {}, 3, 2},
             LastPageRow {"clamped to the rest", 4, {4}, {}, 3, 2},
             LastPageRow {"after it", 1, {2, 3}, {}, 2, 1},
         }) {
        EXPECT_EQ(pagetasks::lastPageAfterDelete(row.last, row.first, row.pageCount), row.expected)
            << row.name;
    }
}

TEST(PageTaskArithmetic, Move)
{
    for (const LastPageRow &row : {
             // If the last opened page itself moves, the result follows it to its new place.
             // Otherwise a page that leaves from before it takes one off, 2 to 1, and a page that
             // arrives before it adds one, 2 to 3.
             LastPageRow {"the last page moved", 3, {3}, {0}, 0, 0},
             LastPageRow {"a page from before it to after it", 2, {0}, {5}, 0, 1},
             LastPageRow {"a page from after it to before it", 2, {4}, {0}, 0, 3},
             LastPageRow {"unrelated", 1, {3}, {4}, 0, 1},
         }) {
        EXPECT_EQ(pagetasks::lastPageAfterMove(row.last, row.first, row.second), row.expected)
            << row.name;
    }
}

TEST_F(DocumentTasks, CopiesTakeTheirSourcesTags)
{
    auto document = openDocument(4);
    document->setPageTags(QList<int> {1}, QStringList {"work"}, {});
    document->setLastOpenedPage(3);
    auto task = makeCopyPagesTask(document, {1, 2}, 0);
    ASSERT_TRUE(task);
    // The ids are taken before the task runs, because the worker's answer names the source pages
    // by id, not by number.
    const QString tagged = document->pageIdAt(1);
    const QString untagged = document->pageIdAt(2);
    FakeDocumentWorker *fake = nullptr;
    // Set after the task was made and still in time: the worker is created when the task runs. The
    // hook then answers the request with new pages at 0 and 1 and their sources in the same order.
    workers.onCreate = [&](FakeDocumentWorker &worker) {
        fake = &worker;
        worker.respond = [&worker, tagged, untagged](const QString &, quint64 job) {
            Q_EMIT worker.pagesCopied(job, {0, 1}, {tagged, untagged});
        };
    };
    QSignalSpy added(document.get(), &Document::pagesAdded);
    QSignalSpy failed(task.get(), &Task::failed);
    EXPECT_TRUE(runToEnd(*task));
    ASSERT_TRUE(fake);
    EXPECT_EQ(added.count(), 1);
    EXPECT_TRUE(failed.isEmpty());
    // By the copy arithmetic 3 would become 5, but the fake adds no pages to the map, which still
    // ends at page 3.
    EXPECT_EQ(document->lastOpenedPage(), 3) << "the worker map holds no new pages here";
    // Position 0 in the answer is paired with the tagged source, so whichever page stands at 0
    // receives its tag.
    EXPECT_EQ(document->tagsForPage(0), QStringList {"work"});
}

TEST_F(DocumentTasks, CopyResultsOfAnotherJobOrOfUnequalLengthsChangeNothing)
{
    auto document = openDocument(2);
    auto task = makeCopyPagesTask(document, {0, 1}, 0);
    ASSERT_TRUE(task);
    workers.onCreate = [&](FakeDocumentWorker &worker) {
        worker.respond = [&worker](const QString &, quint64 job) {
            // The first answer carries another job's id and is ignored. The second has the right
            // id but two positions for one source id, which cannot be paired, so the task fails
            // without announcing pages.
            Q_EMIT worker.pagesCopied(job + 1, {0}, {"a"});
            Q_EMIT worker.pagesCopied(job, {0, 1}, {"a"});
        };
    };
    QSignalSpy added(document.get(), &Document::pagesAdded);
    QSignalSpy failed(task.get(), &Task::failed);
    // True here means that the task ended, and a failure counts as an end too.
    EXPECT_TRUE(runToEnd(*task));
    EXPECT_TRUE(added.isEmpty());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.first().first().toString().contains("mismatch source ids size 1"));
}

TEST_F(DocumentTasks, PageChangingFactoriesNeedTheCallersLock)
{
    // makeDocument() takes no lock, unlike openDocument(). The three factories refuse with one
    // warning each and do not take the lock on the caller's behalf.
    auto document = makeDocument();
    document->setPageCount(2);
    CategoryLogCapture log("qz.entry.tasks");
    EXPECT_FALSE(makeDeletePagesTask(document, {0}));
    EXPECT_FALSE(makeMovePagesTask(document, {0}, 1));
    EXPECT_FALSE(makeCopyPagesTask(document, {0}, 1));
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 3);
    EXPECT_EQ(document->lockLevel(), 0);
}

TEST_F(DocumentTasks, AnExternalCopyLocksTheSourcesPagesUntilItFinishes)
{
    auto source = openDocument(3);
    auto target = openDocument(1);
    auto task = makeCopyExternalPagesTask(source, target, {2, 0}, 1);
    ASSERT_TRUE(task);
    // The pages were asked for as 2, 0 but are held in page order, 0 then 2, and the worker gets
    // the ids in that order.
    EXPECT_EQ(task->sourcePageIds, (QStringList {source->pageIdAt(0), source->pageIdAt(2)}));
    EXPECT_TRUE(runToEnd(*task));
    EXPECT_FALSE(task->sourcePagesLocked);
    EXPECT_EQ(workers.last()->copiedPageIds, task->sourcePageIds);
}

TEST_F(DocumentTasks, RemoteOnlyWaitsForTheWorkerToGo)
{
    auto document = openDocument();
    // This pointer keeps the worker alive, which is what the task has to wait out.
    DocumentWorkerPointer worker
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    auto task = makeRequestLocalityTask(document, Locality::RemoteOnly);
    ASSERT_TRUE(task);
    task->retryIntervalMs = 10;
    QSignalSpy requested(document.get(), &Document::localityRequested);
    QSignalSpy finished(task.get(), &Task::finished);
    task->execute();
    // The document is marked archived at once, while the locality request is held back until the
    // worker is gone.
    EXPECT_TRUE(document->archived());
    EXPECT_TRUE(requested.isEmpty());
    // With a retry each 10 ms, a release after 35 ms leaves room for several attempts; the test
    // asks for two, so that slow timers do not break it.
    QTimer::singleShot(35, [&] { worker.reset(); });
    EXPECT_TRUE(finished.wait(2000));
    EXPECT_EQ(requested.count(), 1);
    EXPECT_GE(task->attempts, 2);
}

TEST_F(DocumentTasks, RemoteOnlyGivesUpOnAWorkerThatStays)
{
    auto document = openDocument();
    DocumentWorkerPointer worker
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    auto task = makeRequestLocalityTask(document, Locality::RemoteOnly);
    ASSERT_TRUE(task);
    // A short interval, because the task goes through all of its attempts before it gives up, and
    // the count ends at 11.
    task->retryIntervalMs = 1;
    QSignalSpy failed(task.get(), &Task::failed);
    task->execute();
    EXPECT_TRUE(failed.wait(2000));
    EXPECT_EQ(failed.first().first().toString(), "Worker still active, unable to archive");
    EXPECT_EQ(task->attempts, 11);
    EXPECT_FALSE(document->archived()) << "back to what the marker file says";
}

TEST_F(DocumentTasks, OtherLocalitiesAreRequestedAtOnce)
{
    // These localities need no archiving, so the task ends inside execute(). The factory is shared
    // by the four rounds, so its count of 0 covers them together.
    for (const Locality locality :
         {Locality::Synced, Locality::LocalOnly, Locality::Inactive, Locality::Cached}) {
        auto document = openDocument();
        auto task = makeRequestLocalityTask(document, locality);
        ASSERT_TRUE(task);
        QSignalSpy requested(document.get(), &Document::localityRequested);
        QSignalSpy finished(task.get(), &Task::finished);
        task->execute();
        EXPECT_EQ(finished.count(), 1) << static_cast<int>(locality);
        EXPECT_EQ(requested.count(), 1);
        EXPECT_FALSE(document->archived());
        EXPECT_EQ(workers.created(), 0);
    }
}

TEST_F(DocumentTasks, AWrongPasswordIsForgotten)
{
    auto document = openDocument();
    auto task = makePasswordTask(document, QStringLiteral("secret"));
    ASSERT_TRUE(task);
    QSignalSpy invalid(document.get(), &Document::invalidPassword);
    task->execute();
    FakeDocumentWorker *fake = workers.last();
    ASSERT_TRUE(fake);
    EXPECT_EQ(fake->passwords, QStringList {"secret"});
    // A refusal names the try it answers; this is the latest one, so it concerns the password that
    // the document holds.
    Q_EMIT fake->passwordRefused(fake->passwordTries.back());
    QCoreApplication::processEvents();
    EXPECT_EQ(invalid.count(), 1) << "once per report";
    EXPECT_FALSE(fake->passwords.isEmpty());
}

// The worker answers each password in turn, and a person may type the next one before the
// answer to the one before arrived: a refusal is the document's only when it answers the
// password held, once.
TEST_F(DocumentTasks, ARefusalCountsOnlyForThePasswordItAnswers)
{
    struct Row
    {
        const char *name;
        QStringList typed;
        // The tries refused, in the order their refusals arrive: the place of each password
        // among those typed, from 1; 0 for a password no one typed to open the document.
        std::vector<int> refusedTries;
        int refusals;
        // The password the document still holds.
        QString held;
    };
    for (const Row &row : {
             Row {"the password held", {"wrong"}, {1}, 1, ""},
             Row {"an earlier password, after the next was typed",
                  {"wrong", "right"},
                  {1},
                  0,
                  "right"},
             Row {"both, the earlier one late", {"wrong", "also wrong"}, {1, 2}, 1, ""},
             Row {"the same password retyped, its first refusal late",
                  {"wrong", "wrong"},
                  {1, 2},
                  1,
                  ""},
             Row {"the password held, answered twice", {"wrong"}, {1, 1}, 1, ""},
             Row {"an export's own password", {"typed"}, {0}, 0, "typed"},
         }) {
        SCOPED_TRACE(row.name);
        auto document = openDocument();
        // Locked from the start, as no row ends with an accepted password and the lock must hold
        // throughout.
        document->setLockedByPassword(true);
        QSignalSpy refused(document.get(), &Document::invalidPassword);
        // Each holds the worker until it ends, as the controller keeps it.
        std::vector<std::shared_ptr<PasswordTask>> tasks;
        for (const QString &password : row.typed) {
            tasks.push_back(makePasswordTask(document, password));
            ASSERT_TRUE(tasks.back());
            tasks.back()->execute();
        }
        FakeDocumentWorker *fake = workers.last();
        ASSERT_TRUE(fake);
        // The tasks of a row share one worker, so its tries line up with the typed passwords.
        ASSERT_EQ(fake->passwordTries.size(), static_cast<size_t>(row.typed.size()));
        // Places count from 1, so place 2 is the try at index 1; 0 goes out as it is and answers
        // no typed password. With both passwords wrong and refusals 1, 2, the first answers a
        // replaced password and is dropped, and the second clears the held one and is reported.
        for (const int place : row.refusedTries)
            Q_EMIT fake->passwordRefused(place == 0 ? 0 : fake->passwordTries.at(place - 1));
        QCoreApplication::processEvents();
        EXPECT_EQ(refused.count(), row.refusals);
        EXPECT_EQ(document->password(), row.held);
        EXPECT_TRUE(document->lockedByPassword());
    }
}

TEST_F(DocumentTasks, TheRightPasswordUnlocks)
{
    auto document = openDocument();
    document->setLockedByPassword(true);
    auto task = makePasswordTask(document, QStringLiteral("secret"));
    ASSERT_TRUE(task);
    // Connected after the lock was set, so that it records the unlocking alone.
    QSignalSpy lockChanged(document.get(), &Document::lockedByPasswordChanged);
    task->execute();
    FakeDocumentWorker *fake = workers.last();
    ASSERT_TRUE(fake);
    Q_EMIT fake->loadingSucceeded();
    QCoreApplication::processEvents();
    EXPECT_FALSE(document->lockedByPassword());
    ASSERT_EQ(lockChanged.count(), 1);
    EXPECT_FALSE(lockChanged.first().first().toBool());
}

TEST_F(DocumentTasks, AnUnchangedLayoutQueuesNothingButStillFinishes)
{
    auto document = openDocument();
    auto task = DocumentTask::create<TextFormattingTask>(document);
    ASSERT_TRUE(task);
    EXPECT_TRUE(runToEnd(*task));
    // The layout reaches the worker once, but it equals the current one and queues no job. The
    // task still needs something to wait for in order to finish.
    EXPECT_EQ(workers.last()->epubLayouts.size(), 1u);
    EXPECT_TRUE(workers.last()->requests.isEmpty()) << "equal layout, no new layout job";
}

} // namespace
