/*
 * Hands failed network jobs to a step and checks what it makes of them: a failed batch with a
 * status and message, a failed document, a request to sync again, or nothing. The step under test
 * is a probe that starts no work, so each outcome comes from the failure handling it inherits.
 * Signal spies record the outcomes, while the inactive case reads the tree and the lock instead.
 * The last test puts real jobs in the worker to see what aborting does to running and queued ones.
 */
#include "state-action/network-action.h"
#include "state-action/network-step-fixture.h"
#include "sync-test-support.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace qzsync;
using Code = NetworkJob::ErrorCode;

const entry::Id kNetDoc("00000000-0000-4000-8000-000000000002");

// execute() does nothing, so the step queues no jobs of its own, and the counter shows how often
// the abort hook ran.
class NetworkStepProbe : public NetworkAction
{
public:
    using NetworkAction::NetworkAction;
    State state() const override { return sync1_5::State::TransfersAndRemoval; }
    void execute() override { }
    int aborts = 0;

protected:
    void onAbort() override { ++aborts; }
};

class NetworkActionTest : public synctest::NetworkStepFixture
{
protected:
    // Two running slots, unlike the base default of none: the abort test needs two jobs under way
    // and a third still waiting.
    NetworkActionTest() : synctest::NetworkStepFixture(2) { }

    void SetUp() override
    {
        synctest::NetworkStepFixture::SetUp();
        // The document must be in the tree before a failure names it; the inactive test
        // dereferences the result of findEntry.
        m_context.m_tree.root.getOrCreateEntry(kNetDoc);
    }

    std::unique_ptr<NetworkStepProbe> makeStep()
    {
        return std::make_unique<NetworkStepProbe>(stepArgs(), network(),
                                                  JobContext {"sync", 3, 99});
    }
};

TEST_F(NetworkActionTest, FailurePolicy)
{
    const QByteArray docFile = kNetDoc.data() + "/p.qz";
    // An empty status means the batch goes on. documentFailed and resync are separate signals, so
    // a row can expect a document to fail while the batch does not.
    struct Row
    {
        const char *name;
        Code code;
        int domainError;
        QByteArray path;
        bool online;
        std::optional<Status> status;
        std::string message;
        bool documentFailed;
        bool resync;
    };
    // The first three rows share one code. Offline gives NetworkError even with error 7; online, 7
    // gives CommunicationError with the number in the message, and 0 gives NetworkError with no
    // message.
    const std::vector<Row> rows = {
        {"no network", Code::RequestNetworkError, 7, "root", false, Status::NetworkError, "", false,
         false},
        {"network failure", Code::RequestNetworkError, 7, "root", true, Status::CommunicationError,
         "Network failure: 7", false, false},
        {"network level", Code::RequestNetworkError, 0, "root", true, Status::NetworkError, "",
         false, false},
        {"cannot open", Code::CannotOpenFileError, 5, docFile, true, Status::DiskError,
         "Unable to open file: 5", false, false},
        {"download", Code::DownloadError, 0, docFile, true, std::nullopt, "", true, false},
        {"no schema", Code::NoSchemaError, 404, docFile, true, std::nullopt, "", true, false},
        {"generation", Code::RootHashGenerationMismatch, 412, "root", true, Status::Syncing, "",
         false, true},
        {"root hash", Code::RootHashError, 0, "root", true, Status::CommunicationError,
         "Unable to retrieve root hash info: bad", false, false},
        {"auth", Code::AuthenticationRequired, 0, "root", true, Status::AuthenticationError, "",
         false, false},
        {"update", Code::UpdateRequiredError, 0, "root", true, Status::UpdateRequired, "bad", false,
         false},
        {"no error", Code::NoError, 0, "root", true, std::nullopt, "", false, false},
        {"cloud full", Code::CloudStorageFull, 507, docFile, true, Status::CloudFull,
         "The cloud has no room: 507", false, false},
        // A 402 on the root's own request names no document: the batch fails instead of the
        // process.
        {"inactive root", Code::InactiveEntryEncountered, 402, "root", true,
         Status::CommunicationError, "Inactive entry encountered: root", false, false},
    };
    for (const Row &row : rows) {
        // Set for every row because the rows share the manager, and the offline state of the first
        // would otherwise carry over.
        manager->setAvailability(row.online ? LinkProvider::Online : LinkProvider::Offline);
        // A step reports just its first batch failure, as the next test shows, so each row needs a
        // new one.
        auto step = makeStep();
        QSignalSpy failed(step.get(), &StateAction::syncFailed);
        QSignalSpy entryFailed(step.get(), &StateAction::entryFailed);
        QSignalSpy resync(step.get(), &StateAction::requestSync);
        step->onNetworkJobFailed(
            {entry::file::Path(row.path), row.code, row.domainError, QStringLiteral("bad"), 1});
        ASSERT_EQ(failed.size(), row.status ? 1 : 0) << row.name;
        if (row.status) {
            EXPECT_EQ(failed[0][0].value<Status>(), *row.status) << row.name;
            EXPECT_EQ(failed[0][1].value<std::string>(), row.message) << row.name;
        }
        // A document's path does not by itself make this a document failure: the rows for a file
        // that cannot be opened and for a full cloud name the document and still end the batch.
        EXPECT_EQ(entryFailed.size(), row.documentFailed ? 1 : 0) << row.name;
        EXPECT_EQ(resync.size(), row.resync ? 1 : 0) << row.name;
    }
}

TEST_F(NetworkActionTest, OnlyTheFirstBatchFailureCounts)
{
    auto step = makeStep();
    QSignalSpy failed(step.get(), &StateAction::syncFailed);
    step->onNetworkJobFailed({entry::file::Path("root"), Code::AuthenticationRequired, 0, {}, 1});
    // Online or not, this second failure would give a status other than AuthenticationError, so a
    // step that let the later one win would be caught.
    step->onNetworkJobFailed({entry::file::Path("root"), Code::RequestNetworkError, 0, {}, 2});
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].value<Status>(), Status::AuthenticationError);
}

TEST_F(NetworkActionTest, InactiveDocumentIsRolledBackAndMarked)
{
    // Locked beforehand so that the check below can show the rollback giving the lock back.
    ASSERT_TRUE(m_locker->tryLock(kNetDoc));
    auto step = makeStep();
    step->onNetworkJobFailed(
        {entry::file::Path(kNetDoc.data() + "/p.qz"), Code::InactiveEntryEncountered, 402, {}, 1});
    const EntryNode &entry = *m_context.m_tree.root.findEntry(kNetDoc);
    // Compared as a whole set, so an extra marker fails the test as well as a missing one.
    EXPECT_EQ(entry.markers(), Marker::Rollback | Marker::Rehash | Marker::Inactive);
    EXPECT_TRUE(entry.isDirty());
    EXPECT_FALSE(m_locker->isLocked(kNetDoc));
}

TEST_F(NetworkActionTest, AbortDropsQueuedJobsAndAbortsRunningOnes)
{
    auto step = makeStep();
    std::vector<std::shared_ptr<synctest::ProbeJob>> jobs;
    // One job more than there are slots: the first two are handed to running slots and the third
    // stays in the queue.
    for (int i = 0; i < 3; ++i) {
        auto job = m_worker->makeJob<synctest::ProbeJob>(step->jobContext(), QByteArray("h"));
        job->hold = true;
        jobs.push_back(job);
        m_worker->enqueue(job);
    }
    step->abortJobs();
    EXPECT_EQ(step->aborts, 1);
    // The running jobs are told to abort, while the queued one is dropped without ever having run.
    EXPECT_TRUE(jobs[0]->isAborted());
    EXPECT_TRUE(jobs[1]->isAborted());
    EXPECT_EQ(jobs[2]->runs, 0);
    // The step's job id goes back to 0, but a job already made keeps the batch number 3 it was
    // created with.
    EXPECT_EQ(step->jobContext().jobId, 0u);
    EXPECT_EQ(jobs[0]->batchNumber(), 3);
}

} // namespace
