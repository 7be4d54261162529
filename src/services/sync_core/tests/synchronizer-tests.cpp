/*
 * Runs the sync engine through whole batches with its network steps replaced by scripted ones, so
 * that the order of steps, failures, disk limits, aborts and batching can be checked. A test gets
 * an engine from the fixture, stores lambdas under the states it cares about, calls execute and
 * then turns the event loop until a result arrives. The engine asks for a new action at each
 * state, and the override there hands the matching lambda to the step. The engine's signals fill
 * vectors in the fixture, which the tests compare with what they expect.
 */
#include "job/job-fixture.h"
#include "state-action/network-action.h"
#include "state-action/simple-actions.h"
#include "sync_core/network-worker.h"
#include "sync_core/synchronizer.h"

#include "filesystem/file-system.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace qzsync;

// Every step but Ready is a network step whose behaviour the test chooses; by default it
// goes on to the next step, and Finished ends the batch.
class ScriptedStep : public NetworkAction
{
public:
    using Script = std::function<void(ScriptedStep &)>;
    ScriptedStep(const StateActionArgs &args, NetworkPair pair, JobContext context, State state,
                 Script script)
        : NetworkAction(args, pair, std::move(context)), m_state(state), m_script(std::move(script))
    { }
    State state() const override { return m_state; }
    void execute() override
    {
        // A script takes over completely: unless it finishes or fails the step itself, the batch
        // stays at this state. The disk and abort tests rely on that, so that what they do to the
        // engine is what ends the sync.
        if (m_script)
            m_script(*this);
        else if (m_state == last(m_state.mode()))
            finishEarly();
        else
            finishAndContinue();
    }

    using StateAction::failSync;
    using StateAction::finishAndContinue;
    using StateAction::finishEarly;
    // The context is handed out by reference, so a script reads and changes the tree and request
    // of the running batch itself.
    SyncContext &context() { return *m_context; }
    EntryLocker &locker() { return m_lockedEntries; }

private:
    State m_state;
    Script m_script;
};

// Swaps the steps but inherits the rest of the engine: queueing of requests, transitions, settings
// and results are the real code under test.
class ScriptedSynchronizer : public Synchronizer
{
public:
    using Synchronizer::Synchronizer;
    // Looked up when the engine creates the step for a state, so a script must be stored before
    // the sync reaches it. It stays for later batches, which run it again.
    std::map<State, ScriptedStep::Script> scripts;
    std::vector<JobContext> contexts;

protected:
    std::unique_ptr<StateAction> createStateAction(SyncContext *context, State state) override
    {
        // The first state keeps its real action, as it belongs to the engine's own handling of
        // requests and batches.
        if (isFirst(state))
            return Synchronizer::createStateAction(context, state);
        StateActionArgs args = actionArgs();
        args.context = context;
        // One entry for each scripted step, in order of creation: front() comes from the first
        // batch and back() from the latest one.
        contexts.push_back(jobContext());
        const auto found = scripts.find(state);
        // The step gets its own copy of the script, or none, which selects the default behaviour
        // in execute().
        return std::make_unique<ScriptedStep>(args, networkPair(), jobContext(), state,
                                              found == scripts.end() ? nullptr : found->second);
    }
};

class UserIdStub : public pefm::libs::user::IUserId
{
public:
    std::string userId() const override { return "auth0|me"; }
};

// Gives ids in a fixed order by number: engineDoc(1) is 00000000-0000-4000-8000-000000000101, the
// sum 101 padded with zeros to twelve digits.
entry::Id engineDoc(int n)
{
    return entry::Id(fmt::format("00000000-0000-4000-8000-{:012}", n + 100));
}

class SynchronizerTest : public synctest::ClientFixture
{
protected:
    void SetUp() override
    {
        synctest::ClientFixture::SetUp();
        qRegisterMetaType<qzsync::Status>();
        qRegisterMetaType<qzsync::State>();
    }
    void TearDown() override
    {
        // The engine was built on the base fixture's client, so it has to go before the base tears
        // down.
        m_engine.reset();
        synctest::ClientFixture::TearDown();
    }

    // Each call destroys the engine of the call before, and references to that one dangle. The
    // recorded vectors are not cleared here: a test that runs a second engine clears those it
    // compares or waits on.
    ScriptedSynchronizer &engine(SyncMode mode = SyncMode::Sync1_5)
    {
        m_engine = std::make_unique<ScriptedSynchronizer>(*client, m_user, mode);
        QObject::connect(m_engine.get(), &Synchronizer::syncStatusChanged,
                         [this](Status status, const QString &detail) {
                             statuses.push_back(status);
                             details.push_back(detail);
                         });
        QObject::connect(m_engine.get(), &Synchronizer::stateTransition,
                         [this](State, State to) { transitions.push_back(to); });
        return *m_engine;
    }

    // Runs the event loop until the sync reports its result.
    void waitForResult()
    {
        // Stops at the first moment the latest status is a result, so an old result still in the
        // vector ends the wait at once. The 2000 turns bound a sync that hangs, and the assertions
        // below then fail.
        for (int i = 0; i < 2000 && (statuses.empty() || statuses.back() == Status::Syncing); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_FALSE(statuses.empty());
        ASSERT_NE(statuses.back(), Status::Syncing);
        // Let the deferred deletions and a queued next batch run.
        QCoreApplication::processEvents();
    }

    FileSystem m_fs;
    qztest::TempDir m_dir;
    UserIdStub m_user;
    std::unique_ptr<ScriptedSynchronizer> m_engine;
    // Filled by the same signal as details, so equal indexes belong together. transitions keeps
    // just the state entered, not the one left.
    std::vector<Status> statuses;
    std::vector<QString> details;
    std::vector<State> transitions;
};

TEST_F(SynchronizerTest, BatchWalksEveryStepOfEachProtocol)
{
    for (const SyncMode mode : {SyncMode::Sync1_5, SyncMode::GenTree}) {
        transitions.clear();
        statuses.clear();
        ScriptedSynchronizer &sync = engine(mode);
        QSignalSpy deleted(&sync, &Synchronizer::pathsDeleted);
        sync.execute(m_dir.path(), {});
        waitForResult();
        std::vector<State> expected;
        // The check comes after the push, so the last state is included; the return to the first
        // state is added after the loop.
        for (State s = next(first(mode));; s = next(s)) {
            expected.push_back(s);
            if (s == last(mode))
                break;
        }
        expected.push_back(first(mode));
        EXPECT_EQ(transitions, expected) << fmt::format("{}", mode);
        EXPECT_EQ(statuses, (std::vector<Status> {Status::Syncing, Status::Success}));
        EXPECT_EQ(deleted.size(), 1);
        EXPECT_TRUE(sync.isReady());
        // The jobs of the first batch send batch number 1.
        ASSERT_FALSE(sync.contexts.empty());
        EXPECT_EQ(sync.contexts.front().batchNumber, 1);
        EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(".cache")));
    }
}

TEST_F(SynchronizerTest, NothingToSyncSkipsToTheSaveStep)
{
    ScriptedSynchronizer &sync = engine();
    sync.scripts[sync1_5::State::ResolveTree] = [](ScriptedStep &step) { step.finishEarly(); };
    sync.execute(m_dir.path(), {});
    waitForResult();
    // Index 0 is the state after Ready, so ResolveTree at 5 is the sixth step. Finishing it early
    // must put SavePreviousTree right behind it, with at least one more transition to follow.
    ASSERT_GE(transitions.size(), 8u);
    EXPECT_EQ(transitions[5], State(sync1_5::State::ResolveTree));
    EXPECT_EQ(transitions[6], State(sync1_5::State::SavePreviousTree));
}

TEST_F(SynchronizerTest, FailuresKeepTheWorstResult)
{
    ScriptedSynchronizer &sync = engine();
    // The script fails without finishing, so the failure alone must bring the engine back to
    // Ready, with the status and detail it was given.
    sync.scripts[sync1_5::State::BuildServerTree]
        = [](ScriptedStep &step) { step.failSync(Status::NetworkError, "gone"); };
    sync.execute(m_dir.path(), {});
    waitForResult();
    EXPECT_EQ(statuses.back(), Status::NetworkError);
    EXPECT_EQ(details.back(), "gone");
    EXPECT_EQ(transitions.back(), State(sync1_5::State::Ready));
}

// A failure that reaches an idle engine reports the sync's own result, not a full disk.
TEST_F(SynchronizerTest, LateFailureReportsTheResultItHas)
{
    ScriptedSynchronizer &sync = engine();
    // The failure is queued to the engine, and the batch ends before it arrives.
    sync.scripts[sync1_5::State::Finished] = [](ScriptedStep &step) {
        Q_EMIT step.syncFailed(Status::GenericError, "late");
        step.finishEarly();
    };
    sync.execute(m_dir.path(), {});
    waitForResult();
    // waitForResult may return on Success, before the queued failure is delivered; these extra
    // turns let it arrive.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(statuses,
              (std::vector<Status> {Status::Syncing, Status::Success, Status::GenericError}));
    EXPECT_EQ(details.back(), "late");
}

TEST_F(SynchronizerTest, BlockedDisk)
{
    ScriptedSynchronizer &sync = engine();
    sync.setAvailableDiskSpace(64ll * 1024 * 1024);
    sync.execute(m_dir.path(), {});
    // Checked without turning the event loop: the refusal comes from within execute, and no
    // Syncing precedes it.
    ASSERT_EQ(statuses, std::vector<Status> {Status::DiskFull});

    statuses.clear();
    ScriptedSynchronizer &running = engine();
    // Space runs out inside a step that never finishes, so the DiskFull result has to come from
    // the engine stopping the batch.
    running.scripts[sync1_5::State::TransfersAndRemoval]
        = [&running](ScriptedStep &) { running.setAvailableDiskSpace(1024); };
    running.execute(m_dir.path(), {});
    waitForResult();
    EXPECT_EQ(statuses.back(), Status::DiskFull);
    EXPECT_TRUE(running.isReady());
}

TEST_F(SynchronizerTest, AbortRequests)
{
    ScriptedSynchronizer &sync = engine();
    // With no sync running, an abort must report nothing.
    sync.requestAbortAndCleanup();
    EXPECT_TRUE(statuses.empty());
    sync.scripts[sync1_5::State::BuildLocalTree] = [&sync](ScriptedStep &) {
        // Queued, so the abort arrives from the event loop after the step's execute has returned,
        // while the step is still open.
        QMetaObject::invokeMethod(&sync, &Synchronizer::requestAbortAndCleanup,
                                  Qt::QueuedConnection);
    };
    sync.execute(m_dir.path(), {});
    waitForResult();
    EXPECT_EQ(statuses.back(), Status::Aborted);
}

// A pending sync of the whole library is not narrowed by a later request for one entry.
TEST_F(SynchronizerTest, PendingWholeLibraryStaysWhole)
{
    ScriptedSynchronizer &sync = engine();
    std::vector<bool> minimal;
    ExecuteRequest one;
    one.toSync.insert(engineDoc(1));
    sync.scripts[sync1_5::State::BuildServerTree] = [&](ScriptedStep &step) {
        // An empty toSync stands for the whole library, so true here means a sync narrowed to
        // named entries.
        minimal.push_back(!step.context().request().toSync.empty());
        if (minimal.size() == 1) {
            // Both requests arrive during the first batch and have to be merged: whole library
            // plus one entry must remain whole, which gives false on the second run.
            sync.execute(m_dir.path(), {});
            sync.execute(m_dir.path(), one);
        }
        step.finishAndContinue();
    };
    sync.execute(m_dir.path(), one);
    waitForResult();
    EXPECT_EQ(minimal, (std::vector<bool> {true, false}));
}

// The lock limit cuts a batch; the next one keeps the sync id, and the status comes once.
TEST_F(SynchronizerTest, LockLimitStartsAnotherBatch)
{
    ScriptedSynchronizer &sync = engine();
    Settings settings = sync.settings();
    settings.maxLockCountValue = 1;
    sync.setSettings(settings);
    int batches = 0;
    sync.scripts[sync1_5::State::BuildLocalTree] = [&batches](ScriptedStep &step) {
        ++batches;
        RootNode &root = step.context().tree().root;
        for (int i = 0; i < 2; ++i)
            root.getOrCreateEntry(engineDoc(i));
        // With a limit of one lock, the second document is refused, and that refusal calls for
        // another batch. The second batch asks for no locks, so the sync ends there.
        if (batches == 1) {
            EXPECT_TRUE(step.locker().tryLockChecked(engineDoc(0)));
            EXPECT_FALSE(step.locker().tryLockChecked(engineDoc(1)));
        }
        step.finishAndContinue();
    };
    sync.execute(m_dir.path(), {});
    waitForResult();
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(statuses, (std::vector<Status> {Status::Syncing, Status::Success}));
    ASSERT_GE(sync.contexts.size(), 2u);
    EXPECT_EQ(sync.contexts.front().syncId, sync.contexts.back().syncId);
    EXPECT_EQ(sync.contexts.back().batchNumber, 2);
}

TEST_F(SynchronizerTest, SettingsAndArchiveRequests)
{
    ScriptedSynchronizer &sync = engine();
    {
        qztest::CategoryLogCapture log("qz.synchronizer", true);
        sync.setSettings(sync.settings());
        EXPECT_EQ(log.messages(), std::vector<QString> {"Updated settings with no changes"});
    }
    Settings refused = sync.settings();
    refused.maxJobCountValue = 3;
    sync.scripts[sync1_5::State::TransfersAndRemoval] = [&](ScriptedStep &step) {
        // Called from a running step, where the engine must not take the change: the job count is
        // still 16 at the end, not 3.
        sync.setSettings(refused);
        step.finishAndContinue();
    };

    // Archive and unarchive of one entry cancel out; under the limited flag archive requests
    // are dropped with one documentFinished naming the metadata file.
    ExecuteRequest archive;
    archive.toArchive.insert(engineDoc(1));
    archive.toArchive.insert(engineDoc(2));
    ExecuteRequest unarchive;
    unarchive.toUnarchive.insert(engineDoc(1));
    sync.setProtocolFlag(uint(ProtocolFlag::Limited));
    QSignalSpy finished(&sync, &Synchronizer::documentFinished);
    qRegisterMetaType<entry::file::Paths>();
    // Too little space to start a batch, so both requests stay pending and can meet: archiving 1
    // and 2 and unarchiving 1 leaves just 2 to archive.
    sync.setAvailableDiskSpace(64ll * 1024 * 1024);
    {
        qztest::CategoryLogCapture log("qz.synchronizer");
        sync.execute(m_dir.path(), archive);
        sync.execute(m_dir.path(), unarchive);
        EXPECT_TRUE(log.messages(QtWarningMsg).filter("cancelled requests for").size() == 1);
    }
    // A result left from the blocked requests would make waitForResult return before the next sync
    // has run.
    statuses.clear();
    sync.setAvailableDiskSpace(4ll * 1024 * 1024 * 1024);
    // The empty request adds nothing of its own; with space available, the sync takes up the
    // pending archive request for document 2.
    sync.execute(m_dir.path(), {});
    waitForResult();
    EXPECT_EQ(sync.settings().maxJobCount(), 16);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].value<entry::Id>(), engineDoc(2));
    const auto paths = finished[0][1].value<entry::file::Paths>();
    EXPECT_EQ(paths, entry::file::Paths {engineDoc(2) + u".metadata"});
}

// On a full disk a batch only archives, which frees space; the rest stays pending.
TEST_F(SynchronizerTest, FullDiskBatchOnlyArchives)
{
    ScriptedSynchronizer &sync = engine();
    sync.setAvailableDiskSpace(300ll * 1024 * 1024);
    ExecuteRequest seen;
    sync.scripts[sync1_5::State::BuildServerTree] = [&seen](ScriptedStep &step) {
        // Copied, since it is compared after the batch has ended.
        seen = step.context().request();
        step.finishAndContinue();
    };
    ExecuteRequest request;
    request.toArchive.insert(engineDoc(1));
    request.toSync.insert(engineDoc(2));
    sync.execute(m_dir.path(), request);
    waitForResult();
    EXPECT_EQ(seen.toArchive, ExecuteRequest::IdSet {engineDoc(1)});
    // The archived document is also named in toSync, which keeps the batch narrowed to it; an
    // empty set would mean the whole library. Document 2 is held back.
    EXPECT_EQ(seen.toSync, ExecuteRequest::IdSet {engineDoc(1)});
    EXPECT_EQ(statuses.back(), Status::Success);
}

} // namespace
