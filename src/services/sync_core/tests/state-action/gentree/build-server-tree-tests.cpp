// The gentree server tree step on its own: what the listings write into the tree, the paths
// of a listing that it refuses, and the failed listings that end it instead of leaving the
// batch waiting.

#include "job/gentree/get-entries-job.h"
#include "state-action/gentree/build-server-tree-action.h"
#include "state-action/network-step-fixture.h"
#include "sync_core/job/gentree/get-files-job.h"

#include "sync_core/hash.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace gentreeservertest {

using namespace qzsync;
namespace gt = qzsync::gentree;

// The tests use this id as an entry the cloud lists; the next one is either left out of the
// listing or serves as a second entry.
const entry::Id kListed(QString("0f8fad5b-d9cb-469f-a165-70867728950e"));
const entry::Id kLocalOnly(QString("7c9e6679-7425-40de-944b-e07fc1f90ae7"));

// The base fixture is built with its default of no running jobs, so whatever the step queues stays
// pending. A test therefore plays the cloud: it calls the step's result handlers directly or emits
// a queued job's failure signal, then reads the two spies and the tree.
class GentreeServerTreeTest : public synctest::NetworkStepFixture
{
protected:
    void TearDown() override
    {
        // The step was built from the locker, the client and the worker, which the base class
        // takes down next, so it has to go first.
        m_step.reset();
        synctest::NetworkStepFixture::TearDown();
    }

    // With its own report when given, whose rate limits start afresh.
    gt::BuildServerTreeAction &step(SyncReport *report = nullptr)
    {
        const StateActionArgs args {&m_context, m_dir.path() + "/", nullptr, *m_locker,
                                    report ? *report : m_report};
        m_step = std::make_unique<gt::BuildServerTreeAction>(args, network(),
                                                             JobContext {"s", 1, 0}, false);
        // Both spies are attached before the test calls execute(), so a signal sent from inside it
        // is counted too. Calling step() again replaces the step and the spies together, and the
        // counts start from zero.
        m_succeeded = std::make_unique<QSignalSpy>(m_step.get(), &StateAction::actionSucceeded);
        m_failed = std::make_unique<QSignalSpy>(m_step.get(), &StateAction::syncFailed);
        return *m_step;
    }

    template<typename Job>
    std::vector<std::shared_ptr<Job>> queued()
    {
        // Picks the pending tasks of one job class in queue order. The result shares ownership, so
        // a job taken from it stays alive after the queue is cleared.
        std::vector<std::shared_ptr<Job>> jobs;
        for (const auto &task : m_worker->pendingTasks()) {
            if (auto job = std::dynamic_pointer_cast<Job>(task))
                jobs.push_back(job);
        }
        return jobs;
    }

    // The hash comes from the id alone, and the size is a fixed 123 that the first test reads back
    // from the tree.
    static gt::Entry record(const entry::Id &id, std::int64_t generation,
                            std::vector<gt::File> files = {})
    {
        gt::Entry entry;
        entry.id = id.toByteArray();
        entry.generation = generation;
        entry.hash = hashData(entry.id);
        entry.sizeBytes = 123;
        entry.files = std::move(files);
        return entry;
    }

    // The hash is that of the path rather than of any contents, so a test can recompute the
    // expected value from the path it listed.
    static gt::File file(const QByteArray &path)
    {
        return gt::File {path, 5, hashData(path), 10, false};
    }

    RootNode &root() { return m_context.m_tree.root; }

    std::unique_ptr<gt::BuildServerTreeAction> m_step;
    std::unique_ptr<QSignalSpy> m_succeeded;
    std::unique_ptr<QSignalSpy> m_failed;
};

TEST_F(GentreeServerTreeTest, listingsFillTheServerSideAndLeaveUnlistedEntriesAsLoaded)
{
    EntryNode &local = root().getOrCreateEntry(kLocalOnly);
    // This entry never appears in the listing below. Its server hash must still be there at the
    // end, which shows that the step does not clear what it is not told about.
    local.hash(Location::Server) = NodeHash(hashData("kept").toByteArray(), 4, 9);
    step().execute();
    ASSERT_EQ(queued<gt::GetEntriesJob>().size(), 1u);

    gt::Entry listed = record(kListed, 42);
    // The 77 given here is the library's generation and comes back from the tree's metadata at the
    // end; the 42 belongs to the entry alone.
    m_step->handleGetEntriesResult(gt::Library {77, std::nullopt}, {listed}, std::nullopt);
    // One listing of files per listed entry only; the step waits for it.
    ASSERT_EQ(queued<gt::GetFilesJob>().size(), 1u);
    EXPECT_EQ(queued<gt::GetFilesJob>()[0]->path(), entry::file::Path(kListed.toByteArray()));
    EXPECT_TRUE(m_succeeded->isEmpty());

    // Listed out of order on purpose: '.' sorts before '/', so the .content file has to come out
    // as the first child although it is listed second.
    listed.files
        = {file(kListed.toByteArray() + "/b.qz"), file(kListed.toByteArray() + ".content")};
    // The entries listing carried a hash but the files listing does not. The entry is then
    // expected with an empty server hash that still has the size 123, so emptiness and size are
    // checked apart.
    listed.hash.reset();
    m_step->handleGetFilesResult(root().getEntry(kListed, PESTD_HERE), {}, listed, std::nullopt);
    ASSERT_EQ(m_succeeded->count(), 1);

    const EntryNode &entry = root().getEntry(kListed, PESTD_HERE);
    EXPECT_EQ(entry.serverGeneration(), 42);
    EXPECT_TRUE(entry.hash(Location::Server).isEmpty());
    EXPECT_EQ(entry.hash(Location::Server).size(), 123);
    // At their sorted places, whatever the listing's order.
    ASSERT_EQ(entry.children().size(), 2u);
    EXPECT_EQ(entry.children()[0]->path(), kListed.toByteArray() + ".content");
    EXPECT_EQ(entry.children()[1]->hash(Location::Server).bytes(),
              hashData(kListed.toByteArray() + "/b.qz").toByteArray());
    EXPECT_TRUE(entry.hash(Location::Local).isEmpty());
    EXPECT_EQ(local.hash(Location::Server).bytes(), hashData("kept").toByteArray());
    // The tree stands for the library at the listing's generation.
    EXPECT_EQ(m_context.m_tree.metadata.generation, 77);
}

TEST_F(GentreeServerTreeTest, aListedPathThatLeavesItsDocumentSetsTheDocumentAside)
{
    const QByteArray id = kListed.toByteArray();
    struct Row
    {
        const char *name;
        QByteArray path;
        bool refused;
    };
    // The last row starts with the full id, so a bare prefix comparison would let it through. The
    // NUL row gives its length of 4 because a plain literal would end at the NUL and lose the "b".
    const std::vector<Row> rows {
        {"a page of the document", id + "/page.qz", false},
        {"a parent folder", id + "/../x.qz", true},
        {"the parent itself", "..", true},
        {"an absolute path", "/etc/" + id, true},
        {"a backslash", id + "\\x.qz", true},
        {"a NUL", id + QByteArray("/a\0b", 4), true},
        {"another entry's file", kLocalOnly.toByteArray() + ".content", true},
        {"a longer id with the same start", id + "0.content", true},
    };
    for (const Row &row : rows) {
        // A fresh tree and a fresh report for each row, so neither a Rollback mark nor a message
        // from the row before can satisfy the checks.
        m_context.m_tree = StateTree();
        SyncReport report {nullptr, SyncReport::engineConfig()};
        step(&report).execute();
        m_step->handleGetEntriesResult({}, {record(kListed, 3)}, std::nullopt);
        m_step->handleGetFilesResult(root().getEntry(kListed, PESTD_HERE), {},
                                     record(kListed, 3, {file(id + ".content"), file(row.path)}),
                                     std::nullopt);
        const EntryNode &entry = root().getEntry(kListed, PESTD_HERE);
        // The step succeeds in the refused rows as well: a bad path costs its document this batch,
        // not the batch itself.
        EXPECT_EQ(m_succeeded->count(), 1) << row.name;
        EXPECT_EQ(entry.isMarked(Marker::Rollback), row.refused) << row.name;
        // The refused file must not become a child node, whereas the accepted page must.
        EXPECT_EQ(entry.findChild(row.path) != nullptr, !row.refused) << row.name;
        EXPECT_EQ(report.messages().size(), row.refused ? 1u : 0u) << row.name;
        if (row.refused && !report.messages().empty()) {
            EXPECT_EQ(report.messages()[0].type,
                      SyncReport::Type(SyncReport::ErrorType::SchemaError))
                << row.name;
            EXPECT_EQ(report.messages()[0].path, entry::file::Path(id)) << row.name;
        }
        // The step was given this row's report, which ends with the loop body, so the step is
        // dropped before it.
        m_step.reset();
        m_worker->clearPending();
    }
}

TEST_F(GentreeServerTreeTest, aListingThatFailsEndsTheStep)
{
    struct Row
    {
        const char *name;
        bool files;
        NetworkJob::ErrorCode code;
        int status;
        Status result;
    };
    // With a request error the status decides the result, and 200 still counts as a communication
    // error: the cloud answered, but the listing could not be used.
    const std::vector<Row> rows {
        {"the entries, by the cloud", false, NetworkJob::ErrorCode::RequestNetworkError, 503,
         Status::CommunicationError},
        {"an entry's files, unreadable", true, NetworkJob::ErrorCode::RequestNetworkError, 200,
         Status::CommunicationError},
        {"an entry's files, unauthorised", true, NetworkJob::ErrorCode::AuthenticationRequired, 0,
         Status::AuthenticationError},
    };
    for (const Row &row : rows) {
        m_context.m_tree = StateTree();
        step().execute();
        std::shared_ptr<NetworkJob> job = queued<gt::GetEntriesJob>().front();
        if (row.files) {
            // Two entries are listed so that a second files job is still outstanding when the
            // first one fails. The step has to end at once rather than wait for it.
            m_step->handleGetEntriesResult({}, {record(kListed, 3), record(kLocalOnly, 4)},
                                           std::nullopt);
            job = queued<gt::GetFilesJob>().front();
        }
        // Emitting the job's own signal, instead of calling a handler, also covers the connection
        // between the queued job and the step.
        Q_EMIT job->jobFailed({job->path(), row.code, row.status, QString(), job->jobId()});
        EXPECT_TRUE(m_succeeded->isEmpty()) << row.name;
        ASSERT_EQ(m_failed->count(), 1) << row.name;
        EXPECT_EQ(m_failed->at(0).at(0).value<Status>(), row.result) << row.name;
        // queued().front() takes the first match, so a job left over from this row could be
        // answered in place of the next row's.
        m_worker->clearPending();
    }
}

TEST_F(GentreeServerTreeTest, anInactiveEntrySitsTheBatchOutAndTheOthersGoOn)
{
    step().execute();
    m_step->handleGetEntriesResult({}, {record(kListed, 3), record(kLocalOnly, 4)}, std::nullopt);
    const auto jobs = queued<gt::GetFilesJob>();
    ASSERT_EQ(jobs.size(), 2u);
    Q_EMIT jobs[0]->jobFailed({jobs[0]->path(), NetworkJob::ErrorCode::InactiveEntryEncountered,
                               402, QString(), jobs[0]->jobId()});
    // Neither signal yet: the inactive entry does not fail the batch, and the other entry's
    // listing is still awaited.
    EXPECT_TRUE(m_failed->isEmpty());
    EXPECT_TRUE(m_succeeded->isEmpty());
    // The ids are read from the jobs, so the test does not depend on which entry was queued first.
    const entry::Id other = jobs[1]->path().entryId();
    m_step->handleGetFilesResult(root().getEntry(other, PESTD_HERE), {}, record(other, 4),
                                 std::nullopt);
    ASSERT_EQ(m_succeeded->count(), 1);
    const EntryNode &inactive = root().getEntry(jobs[0]->path().entryId(), PESTD_HERE);
    EXPECT_TRUE(inactive.isMarked(Marker::Inactive));
    EXPECT_TRUE(inactive.isMarked(Marker::Rollback));
}

} // namespace gentreeservertest
