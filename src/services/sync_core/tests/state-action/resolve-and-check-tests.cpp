#include "fake-sync-context.h"
#include "state-action/check-downloads-action.h"
#include "state-action/gentree/resolve-tree-action.h"
#include "state-action/resolve-tree-action.h"
#include "sync-test-support.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace qzsync;
using synctest::digest;

constexpr qint64 kMiB = 1024 * 1024;

entry::Id checkDoc(int n)
{
    return entry::Id(fmt::format("00000000-0000-4000-8000-{:012}", n + 300));
}

class ResolveAndCheckTest : public ::testing::Test
{
protected:
    ResolveAndCheckTest()
        : m_locker({m_dir.path() + "/", 64, &m_context.m_tree, false, &m_context.m_request}),
          m_report(nullptr, SyncReport::engineConfig())
    {
        qRegisterMetaType<qzsync::Status>();
    }

    StateActionArgs args() { return {&m_context, m_dir.path() + "/", nullptr, m_locker, m_report}; }

    // A document to download: one file of the size on the server, none locally.
    EntryNode &addDownload(int n, qint64 size, bool hasLocal = true)
    {
        EntryNode &entry = m_context.m_tree.root.getOrCreateEntry(checkDoc(n));
        entry.mark(Marker::ForDownload, false);
        entry.hash(Location::Server)
            = NodeHash(digest('s'), size, 1, SchemaVersion::hashOfHashesV3);
        if (hasLocal)
            entry.hash(Location::Local) = NodeHash(digest('l'), 0, 1);
        Node &file = entry.getOrCreateChild(checkDoc(n).data() + "/p.qz");
        file.mark(Marker::ForDownload, false);
        file.hash(Location::Server) = NodeHash(digest(char(n)), size, 1);
        return entry;
    }

    // Runs the step: its result (or none) and the documents it deferred.
    std::pair<std::optional<Status>, std::vector<int>> check(int documents)
    {
        CheckDownloadsAction step(args());
        QSignalSpy failed(&step, &StateAction::syncFailed);
        step.execute();
        std::vector<int> deferred;
        for (int i = 0; i < documents; ++i) {
            if (m_context.m_tree.root.findEntry(checkDoc(i))->isMarked(Marker::Rollback))
                deferred.push_back(i);
        }
        std::optional<Status> status;
        if (!failed.isEmpty())
            status = failed[0][0].value<Status>();
        return {status, deferred};
    }

    FileSystem m_fs;
    qztest::TempDir m_dir;
    synctest::FakeSyncContext m_context;
    EntryLocker m_locker;
    SyncReport m_report;
};

TEST_F(ResolveAndCheckTest, DiskBudget)
{
    m_context.diskSpace = 600 * kMiB;
    addDownload(0, 100 * kMiB);
    auto [status, deferred] = check(1);
    EXPECT_EQ(status, Status::DiskFull);
    EXPECT_TRUE(deferred.empty());

    // A dirty tree goes on and defers the document instead.
    m_context.m_tree.root.findEntry(checkDoc(0))->mark(Marker::Archived);
    auto [dirtyStatus, dirtyDeferred] = check(1);
    EXPECT_FALSE(dirtyStatus);
    EXPECT_EQ(dirtyDeferred, std::vector<int> {0});
}

TEST_F(ResolveAndCheckTest, OnceExceededEverythingAfterIsDeferred)
{
    m_context.diskSpace = 512 * kMiB + 60 * kMiB;
    addDownload(0, 30 * kMiB);
    addDownload(1, 40 * kMiB);
    addDownload(2, 50 * kMiB);
    auto [status, deferred] = check(3);
    EXPECT_FALSE(status);
    EXPECT_EQ(deferred, (std::vector<int> {1, 2}));
}

TEST_F(ResolveAndCheckTest, NewDocumentsBeforeLogoutOrLockedElsewhere)
{
    addDownload(0, 10, false);
    addDownload(1, 10, false);
    FileLocker other(entry::Files::lockFilePath(checkDoc(1)));
    ASSERT_TRUE(other.try_lock());
    auto [status, deferred] = check(2);
    EXPECT_FALSE(status);
    EXPECT_EQ(deferred, std::vector<int> {1});
    EXPECT_TRUE(m_locker.isLocked(checkDoc(0)));

    m_locker.unlockAll();
    m_context.m_tree.root.findEntry(checkDoc(1))->clearMarkers();
    addDownload(1, 10, false);
    m_context.m_request.isLogout = true;
    auto [logoutStatus, logoutDeferred] = check(2);
    EXPECT_EQ(logoutDeferred, (std::vector<int> {0, 1}));
}

TEST_F(ResolveAndCheckTest, ObsoleteSchemaOnAFullDisk)
{
    EntryNode &old = addDownload(0, 10);
    old.hash(Location::Server).setVersion(SchemaVersion::obsoleteSchemaV2);
    m_context.diskFull = true;
    auto [status, deferred] = check(1);
    EXPECT_EQ(deferred, std::vector<int> {0});
}

TEST_F(ResolveAndCheckTest, EarlyFinishPerProtocol)
{
    struct Row
    {
        const char *name;
        SchemaVersion schema;
        bool entryDiffers;
        bool forceSchemaUpload;
        bool missingHashes;
        bool sync1_5Early;
        bool gentreeEarly;
    };
    const std::vector<Row> rows = {
        {"v4, an entry differs", SchemaVersion::hashOfSchemaV4, true, false, false, true, false},
        {"v3, an entry differs", SchemaVersion::hashOfHashesV3, true, false, false, false, false},
        {"schema upload forced", SchemaVersion::hashOfSchemaV4, false, true, false, false, true},
        {"missing hashes", SchemaVersion::hashOfSchemaV4, false, false, true, false, false},
        {"unchanged", SchemaVersion::hashOfHashesV3, false, false, false, true, true},
    };
    for (const Row &row : rows) {
        for (const bool gentree : {false, true}) {
            m_context.m_tree = StateTree();
            RootNode &root = m_context.m_tree.root;
            root.hash(Location::Local) = NodeHash(digest('r'), 1, 1);
            root.hash(Location::Server) = NodeHash(digest('r'), 1, 1);
            EntryNode &entry = root.getOrCreateEntry(checkDoc(0));
            entry.hash(Location::Local) = NodeHash(digest('a'), 1, 1);
            entry.hash(Location::Server) = NodeHash(digest(row.entryDiffers ? 'b' : 'a'), 1, 1);
            if (row.forceSchemaUpload)
                entry.mark(Marker::ForceSchemaUpload);
            m_context.m_settings.schemaVersion = row.schema;
            m_context.missingHashes = row.missingHashes;
            std::unique_ptr<StateAction> step;
            if (gentree)
                step = std::make_unique<gentree::ResolveTreeAction>(args());
            else
                step = std::make_unique<ResolveTreeAction>(args());
            QSignalSpy succeeded(step.get(), &StateAction::actionSucceeded);
            step->execute();
            ASSERT_EQ(succeeded.size(), 1) << row.name;
            const bool early = succeeded[0][0].value<StateAction::SyncCompleted>()
                == StateAction::SyncCompleted::Yes;
            EXPECT_EQ(early, gentree ? row.gentreeEarly : row.sync1_5Early)
                << row.name << (gentree ? " gentree" : " sync1_5");
            if (early) {
                EXPECT_EQ(entry.hash(Location::Final), entry.hash(Location::Local)) << row.name;
            }
        }
    }
}

} // namespace
