/*
 * Covers two steps that follow each other in a batch: resolving the tree, which may find nothing
 * to do and finish early, and checking the downloads against disk space, locks, a pending logout
 * and the schema. The tests of the check skip the resolution and set the download marks by hand. A
 * deferred document is recognised by its Rollback mark, and a failed batch by the status in the
 * failure signal. The last test runs both steps together and compares the outcome with that of a
 * tree resolved in full beforehand.
 */
#include "fake-sync-context.h"
#include "state-action/check-downloads-action.h"
#include "state-action/gentree/resolve-tree-action.h"
#include "state-action/resolve-tree-action.h"
#include "resolve-tree-helper.h"
#include "sync-test-support.h"
#include "tree-compare.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace qzsync;
using synctest::digest;

constexpr qint64 kMiB = 1024 * 1024;

// Pads the number to the twelve digits of the last group, so checkDoc(0) ends in 000000000300. The
// same n gives the same id, which lets tests refer to documents by index.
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
        // The type has to be registered for the signal spies to record Status arguments.
        qRegisterMetaType<qzsync::Status>();
    }

    StateActionArgs args() { return {&m_context, m_dir.path() + "/", nullptr, m_locker, m_report}; }

    // A document to download: one file of the size on the server, none locally.
    EntryNode &addDownload(int n, qint64 size, bool hasLocal = true)
    {
        // Calling this again for the same n reuses the entry, so marks from an earlier run remain
        // unless the test clears them.
        EntryNode &entry = m_context.m_tree.root.getOrCreateEntry(checkDoc(n));
        // The false keeps the mark from making the tree dirty; the first half of DiskBudget
        // depends on a tree that is not.
        entry.mark(Marker::ForDownload, false);
        entry.hash(Location::Server)
            = NodeHash(digest('s'), size, 1, SchemaVersion::hashOfHashesV3);
        // With a local hash the document counts as already present here. Without one it is new,
        // the case that needs a lock and is held back before a logout.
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
            // findEntry is dereferenced unchecked, so documents 0 to documents - 1 must all have
            // been added before.
            if (m_context.m_tree.root.findEntry(checkDoc(i))->isMarked(Marker::Rollback))
                deferred.push_back(i);
        }
        std::optional<Status> status;
        if (!failed.isEmpty())
            status = failed[0][0].value<Status>();
        return {status, deferred};
    }

    // The order of these members matters: the locker is built from the directory's path and from
    // pointers into the context, so both have to be declared before it.
    FileSystem m_fs;
    qztest::TempDir m_dir;
    synctest::FakeSyncContext m_context;
    EntryLocker m_locker;
    SyncReport m_report;
};

TEST_F(ResolveAndCheckTest, DiskBudget)
{
    // With the 512 MiB that the next test also counts as held back, 600 leaves 88, too little for
    // a download of 100.
    m_context.diskSpace = 600 * kMiB;
    addDownload(0, 100 * kMiB);
    auto [status, deferred] = check(1);
    // The only download does not fit and nothing else is waiting, so the batch fails as a whole
    // and the document is not marked.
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
    // 60 MiB can be used. Document 0 takes 30 and leaves 30, document 1 needs 40 and exceeds it,
    // and document 2 is deferred after it. The batch goes on with document 0, hence no status.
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
    // Holding the lock file through a separate locker plays another holder of document 1. Document
    // 0 is free, and the check locks it itself.
    FileLocker other(entry::Files::lockFilePath(checkDoc(1)));
    ASSERT_TRUE(other.try_lock());
    auto [status, deferred] = check(2);
    EXPECT_FALSE(status);
    EXPECT_EQ(deferred, std::vector<int> {1});
    EXPECT_TRUE(m_locker.isLocked(checkDoc(0)));

    // Undoes the first run: the locks are released and document 1 loses its Rollback mark. That
    // clears its download mark too, so it is added again.
    m_locker.unlockAll();
    m_context.m_tree.root.findEntry(checkDoc(1))->clearMarkers();
    addDownload(1, 10, false);
    // The other holder still has document 1, so document 0, which was accepted a moment ago, is
    // the one that shows the effect of the logout.
    m_context.m_request.isLogout = true;
    auto [logoutStatus, logoutDeferred] = check(2);
    EXPECT_EQ(logoutDeferred, (std::vector<int> {0, 1}));
}

TEST_F(ResolveAndCheckTest, ObsoleteSchemaOnAFullDisk)
{
    EntryNode &old = addDownload(0, 10);
    // No disk space figure is set, so the small size plays no part; the document is deferred for
    // its old schema combined with the full disk.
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
    // The root hashes are equal in every row. When an entry differs, sync1_5 still finishes early
    // under v4 but not under v3, whereas gentree does not in either. A forced schema upload holds
    // back sync1_5 alone, and missing hashes hold back both.
    const std::vector<Row> rows = {
        {"v4, an entry differs", SchemaVersion::hashOfSchemaV4, true, false, false, true, false},
        {"v3, an entry differs", SchemaVersion::hashOfHashesV3, true, false, false, false, false},
        {"schema upload forced", SchemaVersion::hashOfSchemaV4, false, true, false, false, true},
        {"missing hashes", SchemaVersion::hashOfSchemaV4, false, false, true, false, false},
        {"unchanged", SchemaVersion::hashOfHashesV3, false, false, false, true, true},
    };
    for (const Row &row : rows) {
        for (const bool gentree : {false, true}) {
            // The tree is rebuilt for each protocol, since a step writes final hashes and could
            // pass its decisions on to the next.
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
            // An early finish is not a signal of its own: it travels as the argument of
            // actionSucceeded, which both outcomes send once.
            const bool early = succeeded[0][0].value<StateAction::SyncCompleted>()
                == StateAction::SyncCompleted::Yes;
            EXPECT_EQ(early, gentree ? row.gentreeEarly : row.sync1_5Early)
                << row.name << (gentree ? " gentree" : " sync1_5");
            // Finishing early must still leave final hashes behind, and they equal the local ones
            // because nothing is transferred.
            if (early) {
                EXPECT_EQ(entry.hash(Location::Final), entry.hash(Location::Local)) << row.name;
            }
        }
    }
}

// The resolution leaves the documents only the cloud has to the check, which gives the ones it
// keeps their decisions: the batch must end with the tree, the locks and the deferrals that
// resolving every node first gives, whichever documents the lock limit, the budget, a logout
// or a full disk defer.
TEST(ResolveThenCheck, leavingNewDownloadsToTheCheckEndsAsResolvingEveryNode)
{
    enum Kind {
        New,          // only on the cloud: a page and its metadata
        NewWithImage, // the same with a resource of the page
        NewOrphan,    // a resource without its page
        NewForced,    // a file asked to be downloaded again
        NewObsolete,  // a schema below hashes of hashes
        ChangedHere,  // uploads, exists locally
        Settled,
        RemovedHere,  // gone locally, the cloud still has it
    };
    struct Doc
    {
        Kind kind;
        qint64 size;
    };
    struct Row
    {
        const char *name;
        std::vector<Doc> docs;
        int maxLocks = 2;
        std::optional<qint64> space;
        bool logout = false;
        bool diskFull = false;
    };
    // The rows state their space relative to the reserve, so their sums hold whatever its value
    // is.
    const qint64 reserve = CheckDownloadsAction::kDiskReserve;
    // A New document of size 10 comes to 17 with its metadata of 7. In the budget row 29 takes the
    // first and leaves 12, too little for the second; where the first does not fit, 5 is too
    // little for any.
    const std::vector<Row> rows = {
        {"beyond the lock limit",
         {{New, 30}, {New, 10}, {NewWithImage, 10}, {New, 20}, {New, 0}, {New, 10}},
         2,
         {}},
        {"among changed documents",
         {{New, 10}, {ChangedHere, 5}, {NewOrphan, 10}, {Settled, 3}, {New, 0}, {NewForced, 10},
          {RemovedHere, 4}, {NewWithImage, 10}},
         2,
         {}},
        {"the budget runs out",
         {{ChangedHere, 1}, {New, 10}, {New, 10}, {New, 20}, {NewWithImage, 4}},
         64,
         reserve + 29},
        {"the first does not fit", {{New, 10}, {New, 12}}, 64, reserve + 5},
        {"before a logout", {{New, 10}, {ChangedHere, 2}, {NewWithImage, 3}}, 64, {}, true},
        {"obsolete schema on a full disk", {{New, 10}, {NewObsolete, 10}, {New, 8}}, 64, {}, false,
         true},
    };

    // Runs twice per row, once for each way of resolving, so everything is derived from the row
    // and the index to give two identical trees.
    const auto build = [](StateTree &tree, const Row &row) {
        RootNode &root = tree.root;
        // Different root hashes, because equal ones could let the resolution finish early as if
        // nothing had changed.
        root.hash(Location::Local) = NodeHash(digest('L'), 1, 1);
        root.hash(Location::Server) = NodeHash(digest('S'), 1, 1);
        for (std::size_t n = 0; n < row.docs.size(); ++n) {
            const Doc &doc = row.docs[n];
            const entry::Id id = checkDoc(int(n));
            const QByteArray base = id.toByteArray();
            EntryNode &entry = root.getOrCreateEntry(id);
            const char seed = char('a' + n);
            // The entry and its children go through the same pattern for the document's kind, so
            // they agree on which sides have a hash. The second digest is offset by 64 to keep it
            // apart from the first.
            const auto set = [&doc](Node &node, char seed, qint64 size) {
                const NodeHash same(digest(seed), size, 1, SchemaVersion::hashOfHashesV3);
                const NodeHash other(digest(char(seed + 64)), size + 1, 2,
                                     SchemaVersion::hashOfHashesV3);
                switch (doc.kind) {
                case ChangedHere:
                    node.hash(Location::Previous) = same;
                    node.hash(Location::Server) = same;
                    node.hash(Location::Local) = other;
                    break;
                case Settled:
                    node.hash(Location::Previous) = same;
                    node.hash(Location::Server) = same;
                    node.hash(Location::Local) = same;
                    break;
                // The local hash stays empty, and that together with equal previous and server
                // hashes is what makes it a local removal.
                case RemovedHere:
                    node.hash(Location::Previous) = same;
                    node.hash(Location::Server) = same;
                    break;
                case NewObsolete:
                    node.hash(Location::Server)
                        = NodeHash(digest(seed), size, 1, SchemaVersion::obsoleteSchemaV2);
                    break;
                default:
                    node.hash(Location::Server) = same;
                }
            };
            set(entry, seed, doc.size + 7);
            // The orphan gets a resource under zz but no zz.qz page, while the image case below
            // has both pg.qz and pg/r.png.
            if (doc.kind == NewOrphan) {
                set(entry.getOrCreateChild(base + "/zz/r.png"), char(seed + 1), doc.size);
            } else {
                set(entry.getOrCreateChild(base + "/pg.qz"), char(seed + 1), doc.size);
                if (doc.kind == NewWithImage)
                    set(entry.getOrCreateChild(base + "/pg/r.png"), char(seed + 2), 3);
            }
            Node &metadata = entry.getOrCreateChild(base + ".metadata");
            set(metadata, char(seed + 3), 7);
            if (doc.kind == NewForced)
                metadata.mark(Marker::ForceDownload, false);
        }
    };

    struct Outcome
    {
        StateTree tree;
        std::optional<Status> failure;
        std::vector<int> locked;
    };
    FileSystem fs;
    qztest::TempDir dir;
    // whole: every node resolved first, the check reading the tree alone.
    const auto run = [&](const Row &row, bool whole) {
        // A new context per run: the two ways of resolving must start from the same state and
        // share nothing but the directory.
        synctest::FakeSyncContext context;
        build(context.m_tree, row);
        context.diskSpace = row.space;
        context.diskFull = row.diskFull;
        context.m_request.isLogout = row.logout;
        Outcome outcome;
        EntryLocker locker({dir.path() + "/", row.maxLocks, &context.m_tree, false,
                            &context.m_request});
        SyncReport report(nullptr, SyncReport::engineConfig());
        const StateActionArgs args {&context, dir.path() + "/", nullptr, locker, report};
        if (whole) {
            // Calls the helper directly, so new documents get their decisions here rather than in
            // the check. Its messages are dropped because the outcome does not compare them.
            ResolveTreeHelper(dir.path() + "/", SyncMode::Sync1_5, [](SyncReport::Msg) {})
                .resolveTree(context.m_tree.root);
        } else {
            ResolveTreeAction(args).execute();
        }
        CheckDownloadsAction check(args);
        QSignalSpy failed(&check, &StateAction::syncFailed);
        check.execute();
        if (!failed.isEmpty())
            outcome.failure = failed[0][0].value<Status>();
        // The locks are read before they are released below; they are part of the outcome because
        // the limit decides which documents got one.
        for (std::size_t n = 0; n < row.docs.size(); ++n) {
            if (locker.isLocked(checkDoc(int(n))))
                outcome.locked.push_back(int(n));
        }
        // Released while the tree is still in place, since the locker points at context.m_tree,
        // which the next line moves out. The next run also uses the same directory and needs the
        // documents free.
        locker.unlockAll();
        outcome.tree = std::move(context.m_tree);
        return outcome;
    };

    // This test has no fixture to register the type for its spies, so it does so itself.
    qRegisterMetaType<qzsync::Status>();
    for (const Row &row : rows) {
        const Outcome whole = run(row, true);
        const Outcome checked = run(row, false);
        // An empty string means that the two trees agree.
        EXPECT_EQ(synctest::treeDifference(whole.tree, checked.tree), "") << row.name;
        EXPECT_EQ(whole.failure, checked.failure) << row.name;
        EXPECT_EQ(whole.locked, checked.locked) << row.name;
    }
}

} // namespace
