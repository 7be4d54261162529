/*
 * Runs the step that updates the server's root schema over a tree of two entries, and checks what
 * it leaves behind. The fixture makes the tree look fully synchronized; a test then changes Final
 * hashes and markers and executes the step. The results are read from the tree's markers and
 * hashes, the report's messages and the tasks still pending on the worker, which are examined
 * without being run.
 */
#include "hash-helper.h"
#include "job/upload-schema-job.h"
#include "state-action/network-step-fixture.h"
#include "state-action/update-server-root-actions.h"
#include "sync-test-support.h"

#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace qzsync;
using synctest::digest;

entry::Id rootDoc(int n)
{
    // The number is padded to 12 digits, so rootDoc(0) ends in 000000000900 and rootDoc(1) in
    // 000000000901.
    return entry::Id(fmt::format("00000000-0000-4000-8000-{:012}", n + 900));
}

class UpdateServerRootTest : public synctest::NetworkStepFixture
{
protected:
    void SetUp() override
    {
        synctest::NetworkStepFixture::SetUp();
        RootNode &root = m_context.m_tree.root;
        for (int i = 0; i < 2; ++i) {
            EntryNode &entry = root.getOrCreateEntry(rootDoc(i));
            entry.hash(Location::Server) = NodeHash(digest(char('a' + i)), 1, 1);
            // Equal Server and Final hashes are what makes an entry unchanged for these tests.
            entry.hash(Location::Final) = entry.hash(Location::Server);
        }
        // This has to follow the loop, as it is computed from the entries' Final hashes. It can
        // stand for the server's root hash only because both slots are equal at this point.
        root.hash(Location::Server) = parentNodeHash(root, Location::Final, SyncMode::Sync1_5,
                                                     SchemaVersion::hashOfHashesV3)
                                          .first;
    }

    std::unique_ptr<UpdateServerRootSchemaAction> makeStep()
    {
        return std::make_unique<UpdateServerRootSchemaAction>(stepArgs(), network(),
                                                              JobContext {"s", 1, 0});
    }
};

TEST_F(UpdateServerRootTest, NothingChangedUploadsNothing)
{
    auto step = makeStep();
    QSignalSpy succeeded(step.get(), &StateAction::actionSucceeded);
    m_context.m_tree.root.mark(Marker::Rehash);
    step->execute();
    // The outcome is expected within execute() itself, so no event loop runs before the check.
    ASSERT_EQ(succeeded.size(), 1);
    EXPECT_EQ(succeeded[0][0].value<StateAction::SyncCompleted>(), StateAction::SyncCompleted::Yes);
    EXPECT_TRUE(m_worker->pendingTasks().empty());
}

// A document published without its schema is rolled back, and the root hash that names the
// uploaded schema is the one of the tree after the rollback.
TEST_F(UpdateServerRootTest, UnuploadedDocumentIsRolledBackAndTheRootHashFollows)
{
    RootNode &root = m_context.m_tree.root;
    EntryNode &changed = *root.findEntry(rootDoc(0));
    // Both entries get a new Final hash, but only the second is marked SchemaUploaded. That
    // difference decides which one is rolled back.
    changed.hash(Location::Final) = NodeHash(digest('z'), 1, 1);
    EntryNode &uploaded = *root.findEntry(rootDoc(1));
    uploaded.hash(Location::Final) = NodeHash(digest('y'), 1, 1);
    uploaded.mark(Marker::SchemaUploaded);
    root.mark(markerBits(Marker::ForUpload) | Marker::Rehash);
    root.hash(Location::Local).setVersion(SchemaVersion::hashOfHashesV3);

    auto step = makeStep();
    step->execute();
    EXPECT_TRUE(changed.isMarked(Marker::Rollback));
    EXPECT_TRUE(changed.isMarked(Marker::ForceSchemaUpload));
    // The rollback brings back the Server hash that SetUp() gave entry 0, digest('a'), in place of
    // digest('z').
    EXPECT_EQ(changed.hash(Location::Final).bytes(), digest('a'));
    ASSERT_EQ(m_report.messages().size(), 2u);
    EXPECT_EQ(m_report.messages()[0].type,
              SyncReport::Type(SyncReport::ErrorType::SchemaMismatchCount));
    EXPECT_EQ(m_report.messages()[1].type,
              SyncReport::Type(SyncReport::ErrorType::SchemaHashMismatch));

    // Computed after the step, so it covers digest('a') for the entry rolled back and digest('y')
    // for the uploaded one.
    const NodeHash expected
        = parentNodeHash(root, Location::Final, SyncMode::Sync1_5, SchemaVersion::hashOfHashesV3)
              .first;
    EXPECT_EQ(root.hash(Location::Final), expected);
    const auto queued = m_worker->pendingTasks();
    ASSERT_EQ(queued.size(), 1u);
    auto job = std::dynamic_pointer_cast<UploadSchemaJob>(queued[0]);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->hash(), expected.toHex());
}

} // namespace
