/*
 * Drives single sync steps by hand against a fake context and checks the outcome they signal, the
 * marks and hashes left in the state tree, and the files on disk. StepProbe opens the base class's
 * outcome methods so that a test ends a step when it chooses, while the two real steps run through
 * execute(). The fixture seeds one document whose server and final hashes differ, and its steps
 * work on that tree through one shared locker. A release has an effect only on a held lock, so the
 * tests lock the document first.
 */
#include "fake-sync-context.h"
#include "state-action/simple-actions.h"
#include "sync-test-support.h"
#include "sync_core/state-action/state-action.h"
#include "sync_core/state-tree.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace qzsync;
using synctest::digest;

const entry::Id kStepDoc("00000000-0000-4000-8000-000000000001");

// The state is the test's choice because releaseEntryLock acts on it: CheckDownloads rolls the
// entry back, UpdateServerRootHash just unlocks it, and BuildServerTree ends the process.
class StepProbe : public StateAction
{
public:
    StepProbe(const StateActionArgs &args, State state) : StateAction(args), m_state(state) { }
    State state() const override { return m_state; }
    void execute() override { }

    using StateAction::failSync;
    using StateAction::finishAndContinue;
    using StateAction::finishEarly;

    // Counts calls of the two hooks below. A release in CheckDownloads brings both to 1; one in
    // UpdateServerRootHash leaves aborted at 0.
    int aborted = 0;
    int released = 0;

protected:
    void abortEntry(EntryNode &) override { ++aborted; }
    void onEntryLockReleased(EntryNode &) override { ++released; }

private:
    State m_state;
};

class UserId : public pefm::libs::user::IUserId
{
public:
    std::string userId() const override { return id; }
    std::string id = "auth0|me";
};

class StateActionTest : public ::testing::Test
{
protected:
    StateActionTest()
        : m_locker({m_dir.path() + "/", 8, &m_context.m_tree, false, &m_context.m_request}),
          m_report(nullptr, SyncReport::engineConfig())
    {
        // QSignalSpy keeps signal arguments as QVariant, so Status has to be known to the
        // meta-type system before a spy records syncFailed.
        qRegisterMetaType<qzsync::Status>();
        EntryNode &entry = m_context.m_tree.root.getOrCreateEntry(kStepDoc);
        // Server and Final differ in digest and in size, 10 against 11, so a rollback that copies
        // one over the other can be seen.
        entry.hash(Location::Server) = NodeHash(digest('s'), 10, 1);
        entry.hash(Location::Final) = NodeHash(digest('f'), 11, 2);
        Node &file = entry.getOrCreateChild(kStepDoc.data() + "/p.qz");
        file.hash(Location::Server) = NodeHash(digest('t'), 5, 3);
        file.hash(Location::Final) = NodeHash(digest('u'), 6, 4);
        file.mark(Marker::ForUpload);
    }

    StateActionArgs args() { return {&m_context, m_dir.path() + "/", nullptr, m_locker, m_report}; }

    FileSystem m_fs;
    // Members are built in this order, whatever the constructor's list says. The locker takes the
    // folder's path and addresses inside m_context, so both must stay declared above it.
    qztest::TempDir m_dir;
    synctest::FakeSyncContext m_context;
    EntryLocker m_locker;
    SyncReport m_report;
};

TEST_F(StateActionTest, EndsOnce)
{
    // The first outcome wins, whichever it is. Two finishAndContinue calls give one
    // actionSucceeded, and NetworkError followed by DiskFull leaves NetworkError as the one
    // failure.
    StepProbe step(args(), sync1_5::State::ResolveTree);
    QSignalSpy succeeded(&step, &StateAction::actionSucceeded);
    QSignalSpy failed(&step, &StateAction::syncFailed);
    step.finishAndContinue();
    step.finishAndContinue();
    ASSERT_EQ(succeeded.size(), 1);
    EXPECT_EQ(succeeded[0][0].value<StateAction::SyncCompleted>(), StateAction::SyncCompleted::No);
    EXPECT_TRUE(step.isDone());
    // The other outcome after the first is dropped, and the process lives on.
    step.failSync(Status::GenericError, "x");
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(succeeded.size(), 1);

    StepProbe failing(args(), sync1_5::State::ResolveTree);
    QSignalSpy failures(&failing, &StateAction::syncFailed);
    failing.failSync(Status::NetworkError, "a");
    failing.failSync(Status::DiskFull, "b");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].value<Status>(), Status::NetworkError);
    // This spy starts after the step has failed, so it could only catch a signal from finishEarly,
    // which must send none.
    QSignalSpy lateSuccess(&failing, &StateAction::actionSucceeded);
    failing.finishEarly();
    EXPECT_TRUE(lateSuccess.isEmpty());
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(fmt::format("{}", StateAction::SyncCompleted::Yes), "SyncCompleted::Yes");
}

TEST_F(StateActionTest, ReleaseRollsBackWhileTheStepMay)
{
    EntryNode &entry = *m_context.m_tree.root.findEntry(kStepDoc);
    // Archived has to outlive the rollback and ForUpload must not, which is why both are set
    // before the release.
    entry.mark(markerBits(Marker::Archived) | Marker::ForUpload);
    m_context.m_archived[kStepDoc] = {};
    ASSERT_TRUE(m_locker.tryLock(kStepDoc));

    StepProbe step(args(), sync1_5::State::CheckDownloads);
    step.releaseEntryLock(kStepDoc);
    EXPECT_EQ(entry.hash(Location::Final), entry.hash(Location::Server));
    // 10 is the server's size; Final held 11 before the release.
    EXPECT_EQ(entry.hash(Location::Final).size(), 10);
    EXPECT_EQ(entry.markers(), Marker::Rollback | Marker::Rehash | Marker::Archived);
    const Node &file = *entry.children()[0];
    EXPECT_EQ(file.hash(Location::Final).bytes(), digest('t'));
    EXPECT_EQ(file.markers(), 0u);
    // The rollback marks the root as well as the entry, while the file below ends with no marks at
    // all.
    EXPECT_TRUE(m_context.m_tree.root.isMarked(Marker::Rehash));
    EXPECT_EQ(step.aborted, 1);
    EXPECT_EQ(step.released, 1);
    EXPECT_FALSE(m_locker.isLocked(kStepDoc));
    // The release also drops the document's record from m_archived, with or without a rollback.
    EXPECT_TRUE(m_context.m_archived.empty());

    // Not held: nothing happens.
    step.releaseEntryLock(kStepDoc);
    EXPECT_EQ(step.released, 1);
}

TEST_F(StateActionTest, ReleaseAfterTheTransfersOnlyUnlocks)
{
    m_context.m_archived[kStepDoc] = {};
    ASSERT_TRUE(m_locker.tryLock(kStepDoc));
    StepProbe step(args(), sync1_5::State::UpdateServerRootHash);
    step.releaseEntryLock(kStepDoc);
    EXPECT_FALSE(m_locker.isLocked(kStepDoc));
    EXPECT_TRUE(m_context.m_archived.empty());
    EXPECT_EQ(step.aborted, 0);
    EXPECT_EQ(m_context.m_tree.root.findEntry(kStepDoc)->hash(Location::Final).bytes(),
              digest('f'));

    // In this state, releasing a held lock is fatal. The death test's child has its own copy of
    // memory, so the lock it takes never shows in the parent.
    StepProbe early(args(), sync1_5::State::BuildServerTree);
    // The lock is taken inside: a death test's child can't take a lock its parent holds.
    EXPECT_DEATH(
        {
            (void)m_locker.tryLock(kStepDoc);
            early.releaseEntryLock(kStepDoc);
        },
        "Invalid state while releasing lock for entry");
}

TEST_F(StateActionTest, NodeFailureWritesTheMarker)
{
    ASSERT_TRUE(m_locker.tryLock(kStepDoc));
    StepProbe step(args(), sync1_5::State::TransfersAndRemoval);
    QSignalSpy failed(&step, &StateAction::entryFailed);
    // The path names one file, but the failure belongs to the whole document: the signal carries
    // the document's id, and its entry is the one marked Rollback.
    step.setNodeFailure(entry::file::Path(kStepDoc.data() + ".metadata"), "x");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].value<entry::Id>(), kStepDoc);
    EXPECT_EQ(qztest::readFile(entry::Files(m_dir.path(), kStepDoc).failurePath()), "x");
    EXPECT_TRUE(m_context.m_tree.root.findEntry(kStepDoc)->isMarked(Marker::Rollback));
    // In UTF-8, as the entry reads it back for the window: a translated reason may hold any
    // letter.
    const QString translated = QStringLiteral("Файл слишком велик для облака (80.0 МБ)");
    // The second reason replaces the first. Had it been appended after "x", the comparison with
    // the whole file would fail.
    step.setNodeFailure(entry::file::Path(kStepDoc.data() + ".metadata"), translated);
    EXPECT_EQ(
        QString::fromUtf8(qztest::readFile(entry::Files(m_dir.path(), kStepDoc).failurePath())),
        translated);
}

TEST_F(StateActionTest, FinishedReportsInactiveEntries)
{
    m_context.m_tree.root.findEntry(kStepDoc)->mark(Marker::Inactive);
    for (const auto flag : {ProtocolFlag::Full, ProtocolFlag::Limited}) {
        m_context.flag = flag;
        // A step ends once, so each flag needs a new step with new spies. The inactive document is
        // listed under Limited, while under Full the signal still comes, with an empty list.
        gentree::FinishedAction step(args());
        QSignalSpy inactive(&step, &StateAction::inactiveEntriesChanged);
        QSignalSpy succeeded(&step, &StateAction::actionSucceeded);
        step.execute();
        ASSERT_EQ(inactive.size(), 1);
        const auto ids = inactive[0][0].value<entry::Ids>();
        EXPECT_EQ(ids.size(), flag == ProtocolFlag::Limited ? 1u : 0u);
        ASSERT_EQ(succeeded.size(), 1);
        EXPECT_EQ(succeeded[0][0].value<StateAction::SyncCompleted>(),
                  StateAction::SyncCompleted::Yes);
        EXPECT_EQ(step.state(), State(gentree::State::Finished));
    }
}

TEST_F(StateActionTest, LoadPreviousTree)
{
    UserId user;
    const QString treePath = m_dir.filePath(".tree");
    StateTree saved;
    // Generation 9 and the user id are what the rows below check: 9 comes back for the same user,
    // and 0 for another one.
    saved.metadata = {9, 1000, kTreeVersion, "auth0|me"};
    saved.root.hash(Location::Final) = NodeHash(digest('r'), 0, 0);
    ASSERT_TRUE(save(treePath, saved));

    const struct
    {
        const char *name;
        std::string user;
        bool removeFile;
        qint64 generation;
        std::optional<SyncReport::Type> report;
    } rows[] = {
        {"loads", "auth0|me", false, 9, std::nullopt},
        {"other account", "auth0|other", false, 0, SyncReport::ErrorType::UnableToLoadTree},
        {"no file", "auth0|me", true, 0, SyncReport::InfoType::MissingTreeFile},
    };
    // The rows depend on their order. The first leaves generation 9 in the shared context, so the
    // 0 expected next proves that the tree was reset, and the last row deletes the file for good.
    for (const auto &row : rows) {
        if (row.removeFile)
            QFile::remove(treePath);
        user.id = row.user;
        SyncReport report(nullptr, SyncReport::engineConfig());
        StateActionArgs stepArgs {&m_context, m_dir.path() + "/", nullptr, m_locker, report};
        LoadPreviousTreeAction step(stepArgs, user);
        QSignalSpy succeeded(&step, &StateAction::actionSucceeded);
        step.execute();
        // Another account's tree or a missing one does not fail the step; it goes on with an empty
        // tree and leaves one message in the report.
        EXPECT_EQ(succeeded.size(), 1) << row.name;
        EXPECT_EQ(m_context.m_tree.metadata.generation, row.generation) << row.name;
        ASSERT_EQ(report.messages().size(), row.report ? 1u : 0u) << row.name;
        if (row.report) {
            EXPECT_EQ(report.messages()[0].type, *row.report) << row.name;
            EXPECT_EQ(report.messages()[0].path, entry::file::Path(".tree"));
            EXPECT_TRUE(m_context.m_tree.root.entries().empty());
        }
    }

    // An empty user id, unlike a different one, does fail the step.
    user.id.clear();
    LoadPreviousTreeAction step(args(), user);
    QSignalSpy failed(&step, &StateAction::syncFailed);
    step.execute();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].value<Status>(), Status::AuthenticationError);
}

} // namespace
