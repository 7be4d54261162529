// The gentree transfers step against the local cloud: a document's session gives it the
// library's new generation, a deletion refused at a stale generation starts the batch again,
// and a failed session of a document the batch does not hold lets the step end.

#include "state-action/gentree/transfers-and-removal.h"

#include "fake-sync-context.h"
#include "hash-helper.h"
#include "state-action/transfers-step-fixture.h"
#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace gentreetransferstest {

using namespace qzsync;

const entry::Id kDoc("3a7c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e1f");
const QString kDocText = kDoc.toString();

class GentreeTransfersTest
    : public synctest::TransfersStepFixture<gentree::TransfersAndRemovalAction>
{
protected:
    // A file of the document to upload; missing on disk when its contents are empty.
    Node &uploadFile(EntryNode &entry, const QString &suffix, const QByteArray &contents)
    {
        if (!contents.isEmpty())
            dir.writeFile(kDocText + suffix, contents);
        Node &file = entry.getOrCreateChild((kDocText + suffix).toUtf8());
        const QByteArray hashed = contents.isEmpty() ? QByteArray("gone") : contents;
        file.hash(Location::Local) = NodeHash(hashData(hashed).toByteArray(), hashed.size(), 1);
        file.hash(Location::Final) = file.hash(Location::Local);
        file.mark(Marker::ForUpload);
        return file;
    }
};

TEST_F(GentreeTransfersTest, aNewDocumentIsSyncedAtTheGenerationItsSessionCompletedWith)
{
    EntryNode &entry = syncContext.m_tree.root.getOrCreateEntry(kDoc);
    uploadFile(entry, ".content", "content");
    uploadFile(entry, "/p.qz", "page");
    entry.mark(Marker::ForUpload | Marker::Rehash);
    ASSERT_TRUE(locker->tryLock(kDoc));
    run();
    ASSERT_EQ(succeeded->count(), 1) << failure();
    ASSERT_EQ(finished->count(), 1);
    EXPECT_FALSE(locker->isLocked(kDoc));
    EXPECT_GT(entry.serverGeneration(), 0);
    EXPECT_EQ(entry.syncedGeneration(), entry.serverGeneration());
    EXPECT_EQ(syncContext.m_tree.metadata.generation, entry.serverGeneration());
    // The document's hash as the protocol sums it.
    EXPECT_EQ(entry.hash(Location::Final),
              computeParentHash(entry, Location::Final, SyncMode::GenTree,
                                syncContext.m_settings.schemaVersion));
}

TEST_F(GentreeTransfersTest, aDeletionRefusedAtAStaleGenerationStartsTheBatchAgain)
{
    EntryNode &entry = syncContext.m_tree.root.getOrCreateEntry(kDoc);
    uploadFile(entry, ".content", "content");
    entry.mark(Marker::ForUpload | Marker::Rehash);
    ASSERT_TRUE(locker->tryLock(kDoc));
    run();
    ASSERT_EQ(succeeded->count(), 1) << failure();
    const qint64 generation = entry.serverGeneration();

    // Removed locally since; the batch believes the cloud holds an older generation of it.
    syncContext.m_tree = StateTree();
    EntryNode &removed = syncContext.m_tree.root.getOrCreateEntry(kDoc);
    removed.hash(Location::Server) = NodeHash(hashData("server").toByteArray(), 7, 1);
    removed.setServerGeneration(generation - 1);
    removed.mark(Marker::ForServerRemove);
    run();
    EXPECT_TRUE(succeeded->isEmpty());
    ASSERT_EQ(failed->count(), 1);
    EXPECT_EQ(failed->at(0).at(0).value<Status>(), Status::Syncing);
    EXPECT_EQ(resync->count(), 1);
    // The document stays as the cloud has it.
    EXPECT_TRUE(removed.isMarked(Marker::Rollback));
    EXPECT_EQ(removed.hash(Location::Final), removed.hash(Location::Server));
}

TEST_F(GentreeTransfersTest, aFailedSessionOfADocumentNotHeldRollsItBackAndTheStepEnds)
{
    // Only its schema is forced, so the batch does not hold it; its one upload cannot open
    // its file, and no upload completes the session.
    EntryNode &entry = syncContext.m_tree.root.getOrCreateEntry(kDoc);
    uploadFile(entry, "/p.qz", {});
    entry.hash(Location::Final) = NodeHash(hashData("final").toByteArray(), 4, 1);
    entry.mark(Marker::ForceSchemaUpload);
    run();
    ASSERT_EQ(succeeded->count(), 1) << failure();
    EXPECT_TRUE(failed->isEmpty());
    EXPECT_TRUE(finished->isEmpty());
    EXPECT_TRUE(entry.isMarked(Marker::Rollback));
    EXPECT_TRUE(action->transferJobs().isEmpty());
}

} // namespace gentreetransferstest
