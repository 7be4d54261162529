// The sync1_5 steps around the root hash: what a root reply changes in the batch, and how the
// missing-hashes step splits its checks and marks what the cloud lacks.

#include "job/check-missing-files-job.h"
#include "state-action/network-step-fixture.h"
#include "state-action/request-missing-hashes-action.h"
#include "state-action/request-server-root-hash-action.h"
#include "sync-test-support.h"

#include "http/client.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace qzsync;
using RootReply = DownloadRootHashJob::RootHashSpec;

// Fields that are not passed keep the defaults of RootReply, so a reply built here carries no
// directives. An absent schema stays an empty optional, which is not the same as a schema of 0.
RootReply rootReply(qint64 generation, const QByteArray &hash, bool missing = false,
                    std::optional<std::int32_t> schema = {})
{
    RootReply root;
    root.generation = generation;
    root.hash = hash;
    root.hasMissingHashes = missing;
    root.schemaVersion = schema;
    return root;
}

// The number is padded with zeros to twelve digits: stepDoc(1) ends in 000000000701. The same n
// gives the same id, so a test can find an entry that fillLibrary made by asking for its number
// again.
entry::Id stepDoc(int n)
{
    return entry::Id(fmt::format("00000000-0000-4000-8000-{:012}", n + 700));
}

class RootHashStepTest : public synctest::NetworkStepFixture
{
protected:
    // The extra arguments follow the three that the steps share. RequestServerRootHashAction takes
    // none, RequestMissingHashesAction takes a bool.
    template<typename Step, typename... Extra>
    std::unique_ptr<Step> makeStep(Extra... extra)
    {
        return std::make_unique<Step>(stepArgs(), network(), JobContext {"s", 1, 0}, extra...);
    }
};

TEST_F(RootHashStepTest, aRootReplyAppliesToTheBatchOnlyWhatItCarries)
{
    struct Row
    {
        const char *name;
        RootReply root;
        // Whether the reply's generation and hash replace those of the tree. If not, the tree
        // keeps generation 3 and an empty Server hash.
        bool treeTaken;
        std::optional<SchemaVersion> requested;
        DeletedImmutableAction action;
        // The test sets the worker's limit to 0 before the reply, so 0 here means that the reply
        // left the limit alone.
        int jobs;
        http::HttpVersion http;
    };
    const QByteArray hash(64, 'a');
    const auto d = DeletedImmutableAction::None;
    const auto h2 = http::HttpVersion::AllowHttp2;
    const std::vector<Row> rows {
        {"new account", RootReply {}, false, {}, d, 0, h2},
        {"a root", rootReply(5, hash, true), true, {}, d, 0, h2},
        {"schema upgrade", rootReply(5, hash, false, 4), true, SchemaVersion::hashOfSchemaV4, d, 0,
         h2},
        {"schema downgrade", rootReply(5, hash, false, 1), true, {}, d, 0, h2},
        {"directives",
         RootReply {5, hash, false, {}, true, 64, DeletedImmutableAction::ReDownload},
         true,
         {},
         DeletedImmutableAction::ReDownload,
         64,
         http::HttpVersion::Http2Disabled},
    };
    for (const Row &row : rows) {
        m_context.m_tree = StateTree();
        // A generation that no row's reply carries, so a tree left alone and a tree taken over can
        // be told apart.
        m_context.m_tree.metadata.generation = 3;
        m_context.m_settings = Settings();
        // Starts as the opposite of what the reply says. The check below then proves that the step
        // wrote the flag, for false as well as for true.
        m_context.missingHashes = !row.root.hasMissingHashes;
        // 0 keeps the job queued: the test answers it.
        m_worker->setMaxConcurrent(0);
        // The rows share one client, so the version is set again here before each reply.
        client->setHttpVersion(http::HttpVersion::AllowHttp2);
        auto step = makeStep<RequestServerRootHashAction>();
        QSignalSpy succeeded(step.get(), &StateAction::actionSucceeded);
        step->execute();
        ASSERT_EQ(m_worker->pendingTasks().size(), 1u) << row.name;
        // The reply is handed to the step directly while its job is still queued. The job is
        // dropped afterwards, or the next row would count two pending tasks.
        step->onServerRootHashAvailable(row.root);
        m_worker->clearPending();
        EXPECT_EQ(succeeded.size(), 1) << row.name;
        const auto &tree = m_context.m_tree;
        EXPECT_EQ(tree.metadata.generation, row.treeTaken ? row.root.generation : 3) << row.name;
        EXPECT_EQ(tree.root.hash(Location::Server).toHex(), row.treeTaken ? hash : QByteArray())
            << row.name;
        EXPECT_EQ(m_context.missingHashes, row.root.hasMissingHashes) << row.name;
        // Of the rows with a schema, only version 4 leaves a request in the settings. Version 1
        // ends like a reply that names none: the root is taken and nothing is requested.
        EXPECT_EQ(m_context.m_settings.cloudRequestedVersion, row.requested) << row.name;
        EXPECT_EQ(m_context.m_settings.deletedImmutableAction, row.action) << row.name;
        EXPECT_EQ(m_worker->maxConcurrent(), row.jobs) << row.name;
        EXPECT_EQ(client->httpVersion(), row.http) << row.name;
    }
}

// A library whose root, entries and files together carry `nodes` Server hashes.
void fillLibrary(RootNode &root, int nodes)
{
    root.hash(Location::Server) = NodeHash(synctest::digest('r'), 0, 0);
    // Counts the hashes set so far, with the root as the first, and also seeds the next one, so
    // the nodes get different hashes. For 1200 nodes the root takes 1 and each full entry 10
    // (itself and nine files): 119 full entries make 1191, and the 120th gets only eight files.
    int made = 1;
    for (int e = 0; made < nodes; ++e) {
        EntryNode &entry = root.getOrCreateEntry(stepDoc(e));
        entry.hash(Location::Server)
            = NodeHash(hashData(QByteArray::number(made++)).toByteArray(), 1, 1);
        for (int f = 0; f < 9 && made < nodes; ++f) {
            Node &file
                = entry.getOrCreateChild(stepDoc(e).toByteArray() + "/" + QByteArray::number(f));
            file.hash(Location::Server)
                = NodeHash(hashData(QByteArray::number(made++)).toByteArray(), 1, 1);
        }
    }
}

// Keeps the order of the queue and skips tasks of other types. The logout test relies on that
// order when it expects the short request last.
std::vector<std::shared_ptr<CheckMissingFilesJob>> checkJobs(const NetworkWorker &worker)
{
    std::vector<std::shared_ptr<CheckMissingFilesJob>> jobs;
    for (const auto &task : worker.pendingTasks())
        if (auto job = std::dynamic_pointer_cast<CheckMissingFilesJob>(task))
            jobs.push_back(job);
    return jobs;
}

TEST_F(RootHashStepTest, aLogoutChecksTheWholeLibraryInRequestsOfFiveHundred)
{
    // 1200 hashes split into 500, 500 and the remaining 200.
    fillLibrary(m_context.m_tree.root, 1200);
    m_context.m_request.isLogout = true;
    auto step = makeStep<RequestMissingHashesAction>(true);
    QSignalSpy succeeded(step.get(), &StateAction::actionSucceeded);
    step->execute();
    const auto jobs = checkJobs(*m_worker);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0]->fileCount(), 500);
    EXPECT_EQ(jobs[1]->fileCount(), 500);
    EXPECT_EQ(jobs[2]->fileCount(), 200);
    for (const auto &job : jobs)
        EXPECT_EQ(job->entryId(), entry::Id("."));

    // A file of the second entry is missing upstream; answers come in any order, and the
    // step ends with the last one.
    EntryNode &entry = *m_context.m_tree.root.findEntry(stepDoc(1));
    // The third file of the entry, which has a hash of its own, so exactly one node matches the
    // reply.
    Node &file = *entry.children().at(2);
    // The jobs are answered in the order 2, 0, 1. The entry id is the same "." for all three, so
    // only the job id tells the answers apart.
    step->onMissingHashesAvailable({}, entry::Id("."), jobs[2]->jobId());
    // No node carries the hash "feed". The step has to pass over it and still mark the file.
    step->onMissingHashesAvailable({file.hash(Location::Server).toHex(), "feed"}, entry::Id("."),
                                   jobs[0]->jobId());
    // Two of three answers are in: a step that ended on the first answer, or on the first with
    // missing hashes, fails here.
    EXPECT_TRUE(succeeded.isEmpty());
    step->onMissingHashesAvailable({}, entry::Id("."), jobs[1]->jobId());
    m_worker->clearPending();
    EXPECT_EQ(succeeded.size(), 1);
    EXPECT_TRUE(file.isMarked(Marker::MissingUpstream));
    // The mark stays on the file whose hash was named and does not spread to its document.
    EXPECT_FALSE(entry.isMarked(Marker::MissingUpstream));
    EXPECT_TRUE(m_context.missingHashes);
    // The minimal batch takes the document in.
    EXPECT_EQ(m_context.m_request.toSync, ExecuteRequest::IdSet {stepDoc(1)});
}

// The step asks the cloud in the one row where the setting is on and the cloud says that hashes
// are missing. In the other rows it has to succeed inside execute(), because no answer will ever
// come to end it.
TEST_F(RootHashStepTest, aBatchWithNothingToAskEndsAtOnce)
{
    struct Row
    {
        const char *name;
        bool archive;
        bool checkSetting;
        bool cloudSaysMissing;
        std::size_t jobs;
    };
    const std::vector<Row> rows {
        {"nothing due", false, true, false, 0},
        {"setting off", false, false, true, 0},
        {"archive of a document not on the cloud", true, false, false, 0},
        {"cloud list", false, true, true, 1},
    };
    for (const Row &row : rows) {
        m_context.m_tree = StateTree();
        m_context.m_request = ExecuteRequest();
        if (row.archive)
            m_context.m_request.toArchive.insert(stepDoc(1));
        m_context.m_settings.checkMissingHashes = row.checkSetting;
        m_context.missingHashes = row.cloudSaysMissing;
        auto step = makeStep<RequestMissingHashesAction>(false);
        QSignalSpy succeeded(step.get(), &StateAction::actionSucceeded);
        step->execute();
        EXPECT_EQ(m_worker->pendingTasks().size(), row.jobs) << row.name;
        // With a job queued the step is still waiting, so it must not have reported success yet.
        EXPECT_EQ(succeeded.size(), row.jobs == 0 ? 1 : 0) << row.name;
        m_worker->clearPending();
    }
}

} // namespace

namespace {

// A root that names no schema, or that has no generation to publish on, cannot be read: it
// is no new account's, whose tree would be published over the cloud's.
TEST_F(RootHashStepTest, aRootThatCannotBeReadFailsTheBatch)
{
    struct Row
    {
        const char *name;
        RootReply root;
    };
    // 64 hex characters are a well-formed hash. The rows break it by length (4 or 66 characters),
    // by a character outside hex, or by a generation that is zero or negative.
    const QByteArray hash(64, 'a');
    const std::vector<Row> rows {
        {"a short hash", rootReply(5, "abcd")},
        {"a hash that is no hex", rootReply(5, QByteArray(64, 'g'))},
        {"a long hash", rootReply(5, QByteArray(66, 'a'))},
        {"a hash without generation", rootReply(0, hash, true)},
        {"a hash with a negative generation", rootReply(-3, hash)},
    };
    for (const Row &row : rows) {
        // A fresh tree has generation 0 and no Server hash. Finding both unchanged at the end
        // shows that the bad reply was refused before anything of it was stored.
        m_context.m_tree = StateTree();
        m_worker->setMaxConcurrent(0);
        auto step = makeStep<RequestServerRootHashAction>();
        QSignalSpy failed(step.get(), &StateAction::syncFailed);
        step->execute();
        step->onServerRootHashAvailable(row.root);
        m_worker->clearPending();
        // Must stop the test when it fails, since the next lines read the first signal's
        // arguments: the status, then the message.
        ASSERT_EQ(failed.size(), 1) << row.name;
        EXPECT_EQ(failed[0][0].value<Status>(), Status::CommunicationError) << row.name;
        EXPECT_EQ(failed[0][1].value<std::string>(),
                  "Unable to retrieve root hash info: Corrupt root hash")
            << row.name;
        EXPECT_TRUE(m_context.m_tree.root.hash(Location::Server).isEmpty()) << row.name;
        EXPECT_EQ(m_context.m_tree.metadata.generation, 0) << row.name;
    }
}

// The list of missing hashes is not vital to the batch: when the request for it fails, the step
// reports success and no sync failure.
TEST_F(RootHashStepTest, aFailedMissingHashesRequestLetsTheBatchGoOn)
{
    m_context.missingHashes = true;
    auto step = makeStep<RequestMissingHashesAction>(false);
    QSignalSpy succeeded(step.get(), &StateAction::actionSucceeded);
    QSignalSpy failed(step.get(), &StateAction::syncFailed);
    step->execute();
    ASSERT_EQ(m_worker->pendingTasks().size(), 1u);
    auto job = std::dynamic_pointer_cast<NetworkJob>(m_worker->pendingTasks().front());
    ASSERT_TRUE(job);
    // The job never runs. Its failure signal is emitted by hand, with the job's own id, and
    // reaches the step through the connection made in execute().
    Q_EMIT job->jobFailed(NetworkJob::Failure {entry::file::Path("."),
                                               NetworkJob::ErrorCode::RequestNetworkError, 500,
                                               QString(), job->jobId()});
    m_worker->clearPending();
    EXPECT_EQ(succeeded.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
}

} // namespace
