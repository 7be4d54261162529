/*
 * Runs the local tree step over small libraries in a temporary directory and checks the tree,
 * locks, requests, settings and reports it leaves behind. The fixture owns the context, the locker
 * and the report, and a run builds a step on them, starts it and turns the event loop until it
 * signals success or failure. Because that state outlives a run, tests that run the step more than
 * once reset the tree, requests or locks in between. The longest test compares a batch that
 * carries notes from an earlier one with a batch that starts without any, over the same library.
 */
#include "fake-sync-context.h"
#include "hash-helper.h"
#include "node-tree-dump.h"
#include "run-content.h"
#include "state-action/build-local-tree-action.h"
#include "sync-test-support.h"
#include "tree-support.h"

#include "failing-file-system.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qzsync;
using synctest::digest;

// The number is shifted by 500 and padded to twelve digits, so localDoc(1) ends in 000000000501.
// Different numbers give different ids, and their text sorts in the order of the numbers.
entry::Id localDoc(int n)
{
    return entry::Id(fmt::format("00000000-0000-4000-8000-{:012}", n + 500));
}

class BuildLocalTreeTest : public ::testing::Test
{
protected:
    // The locker takes the directory's path and pointers into the context, so m_dir and m_context
    // have to stay declared before m_locker: members are built in the order of declaration.
    BuildLocalTreeTest()
        : m_locker({m_dir.path() + "/", 64, &m_context.m_tree, false, &m_context.m_request}),
          m_report(nullptr, SyncReport::engineConfig())
    {
        // Lets the signal spies record arguments of this type.
        qRegisterMetaType<qzsync::Status>();
        m_context.m_tree.metadata.version = 8;
    }

    // Writes to the library only. A test that wants the document in the tree beforehand has to
    // create the node itself.
    void addDocument(int n)
    {
        const QString id = localDoc(n).toString();
        m_dir.writeFile(id + ".metadata", R"({"type":"DocumentType","visibleName":"x"})");
        m_dir.writeFile(id + ".content", "{}");
    }

    // Runs the step to its end; true when it succeeded.
    template<typename Action = BuildLocalTreeAction>
    std::optional<bool> run()
    {
        // The step lives only for this call, while the locker and the report belong to the
        // fixture, so locks and messages can still be examined afterwards.
        Action step({&m_context, m_dir.path() + "/", nullptr, m_locker, m_report});
        QSignalSpy succeeded(&step, &StateAction::actionSucceeded);
        QSignalSpy failed(&step, &StateAction::syncFailed);
        step.execute();
        for (int i = 0; i < 1000 && succeeded.isEmpty() && failed.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // One more pass delivers what was queued behind the first signal. A failure that arrives
        // here outweighs a success, since it is looked at first.
        QCoreApplication::processEvents();
        if (!failed.isEmpty()) {
            // The second argument of the first syncFailed signal is its message. It is not cleared
            // by a later run that succeeds.
            lastFailure = failed[0][1].value<std::string>();
            return false;
        }
        // Empty means that neither signal came within the 1000 passes, so comparing the result
        // with true or with false fails in that case.
        return succeeded.isEmpty() ? std::nullopt : std::optional<bool>(true);
    }

    fstest::FailingFileSystem m_fs;
    qztest::TempDir m_dir;
    synctest::FakeSyncContext m_context;
    // Locks stay held from one run to the next until a test calls unlockAll() or assigns a new
    // locker.
    EntryLocker m_locker;
    SyncReport m_report;
    std::string lastFailure;
};

// A document that appeared after the tree was loaded gets its node before it is locked.
TEST_F(BuildLocalTreeTest, LibraryThatGainedADocument)
{
    // Document 0 exists only on disk when the step starts, document 1 both on disk and in the
    // tree.
    addDocument(0);
    m_context.m_tree.root.getOrCreateEntry(localDoc(1));
    addDocument(1);
    ASSERT_EQ(run(), true);
    const RootNode &root = m_context.m_tree.root;
    ASSERT_NE(root.findEntry(localDoc(0)), nullptr);
    EXPECT_FALSE(root.findEntry(localDoc(0))->hash(Location::Local).isEmpty());
    // Not on the server yet: both stay locked for their upload.
    EXPECT_TRUE(m_locker.isLocked(localDoc(0)));
    EXPECT_TRUE(m_locker.isLocked(localDoc(1)));
    // The root gets its local hash as well, not only the documents under it.
    EXPECT_FALSE(root.hash(Location::Local).isEmpty());
}

TEST_F(BuildLocalTreeTest, GentreeStepIsItsOwnState)
{
    // The steps of this test are only built and asked for their state and configuration; neither
    // is executed.
    gentree::BuildLocalTreeAction step(
        {&m_context, m_dir.path() + "/", nullptr, m_locker, m_report});
    EXPECT_EQ(step.state(), State(gentree::State::BuildLocalTree));
    EXPECT_EQ(step.builderConfig().syncMode, SyncMode::GenTree);
    EXPECT_EQ(BuildLocalTreeAction({&m_context, m_dir.path() + "/", nullptr, m_locker, m_report})
                  .builderConfig()
                  .syncMode,
              SyncMode::Sync1_5);
}

TEST_F(BuildLocalTreeTest, LibraryThatCannotBeListed)
{
    // Creating the library's lock file fails, so the step cannot list the documents and has to end
    // with syncFailed.
    m_fs.fail(fstest::FailingFileSystem::Operation::CreateLockFile);
    EXPECT_EQ(run(), false);
    // The signal carries a general text, while the one report below names the particular error.
    EXPECT_EQ(lastFailure, "Unable to read library");
    ASSERT_EQ(m_report.messages().size(), 1u);
    EXPECT_EQ(m_report.messages()[0].type,
              SyncReport::Type(SyncReport::ErrorType::LocalTreeBuilderFindEntries));
    EXPECT_EQ(m_report.messages()[0].detail, "Error::FailedToLockLibrary");
}

TEST_F(BuildLocalTreeTest, SchemaMigrationAtCloudRequest)
{
    // One case: the version the cloud asks for, what the server holds now, and the version and
    // report that must follow.
    struct Row
    {
        const char *name;
        std::optional<SchemaVersion> requested;
        // The id of the single entry on the server. Whether it is a UUID decides if the move to
        // the newer schema can take place.
        QByteArray serverEntryId;
        std::optional<SchemaVersion> rootServerVersion;
        SchemaVersion expected;
        // Empty means that no report at all may be made, not just none about the schema.
        std::optional<SyncReport::InfoType> reported;
    };
    const QByteArray uuid = localDoc(7).data();
    // With v4 asked for and a root at v3, a UUID entry gives v4 and a report of the upgrade, while
    // "trash" keeps v3 and reports the failure. A root already at v4 gives v4 in silence, as
    // nothing is upgraded.
    const std::vector<Row> rows = {
        {"nothing asked", std::nullopt, uuid, SchemaVersion::hashOfHashesV3,
         SchemaVersion::hashOfHashesV3, std::nullopt},
        {"same version", SchemaVersion::hashOfHashesV3, uuid, SchemaVersion::hashOfHashesV3,
         SchemaVersion::hashOfHashesV3, std::nullopt},
        {"upgrade reported", SchemaVersion::hashOfSchemaV4, uuid, SchemaVersion::hashOfHashesV3,
         SchemaVersion::hashOfSchemaV4, SyncReport::InfoType::SchemaVersionUpgraded},
        {"server already v4", SchemaVersion::hashOfSchemaV4, uuid, SchemaVersion::hashOfSchemaV4,
         SchemaVersion::hashOfSchemaV4, std::nullopt},
        {"non-uuid on the server", SchemaVersion::hashOfSchemaV4, "trash",
         SchemaVersion::hashOfHashesV3, SchemaVersion::hashOfHashesV3,
         SyncReport::InfoType::SchemaVersionUpgradeFailed},
    };
    for (const Row &row : rows) {
        m_context.m_tree = StateTree();
        m_context.m_tree.metadata.version = 8;
        // The step writes the chosen version into the settings, so without this reset the v4 of
        // one case would reach the next.
        m_context.m_settings = Settings();
        m_context.m_settings.cloudRequestedVersion = row.requested;
        RootNode &root = m_context.m_tree.root;
        root.hash(Location::Server) = NodeHash(digest('r'), 0, 0, row.rootServerVersion);
        root.getOrCreateEntry(entry::Id(QByteArrayView(row.serverEntryId))).hash(Location::Server)
            = NodeHash(digest('e'), 0, 0);
        // A report for each case; the fixture's own would still hold the messages of the cases
        // before.
        SyncReport report(nullptr, SyncReport::engineConfig());
        BuildLocalTreeAction step({&m_context, m_dir.path() + "/", nullptr, m_locker, report});
        QSignalSpy done(&step, &StateAction::actionSucceeded);
        step.execute();
        for (int i = 0; i < 200 && done.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Read from the settings, which is where the step leaves its choice.
        EXPECT_EQ(m_context.m_settings.schemaVersion, row.expected) << row.name;
        std::vector<SyncReport::Type> types;
        for (const auto &msg : report.messages())
            types.push_back(msg.type);
        const std::vector<SyncReport::Type> expected = row.reported
            ? std::vector<SyncReport::Type> {*row.reported}
            : std::vector<SyncReport::Type> {};
        EXPECT_EQ(types, expected) << row.name;
    }
}

// A later batch of a sync takes the documents an earlier batch found unchanged from what that
// batch noted, and ends with the tree, the locks and the notes that a batch knowing nothing
// would make: for each way a document can have changed since, that document is built anew.
TEST_F(BuildLocalTreeTest, ALaterBatchBuildsTheTreeThatABatchKnowingNothingBuilds)
{
    const qint64 lastSync = QDateTime::currentMSecsSinceEpoch() - 10'000;
    // Times are in milliseconds, so the files are a minute older than the last sync. An edit moves
    // them by one second only and still lies before that sync: it can be told by a different time,
    // not by a time later than the sync.
    const qint64 modified = lastSync - 60'000;
    // Settled documents, documents still to come (in the tree, not in the library) between
    // them, and one the library has and the tree does not.
    const std::vector<int> settled = {0, 2, 4, 6, 8};
    const std::vector<int> toCome = {1, 3, 5};
    const int added = 9;
    // The modification time is set by hand, because the tree is compared with it and the clock at
    // the time of writing would differ.
    const auto writeFile = [&](const QString &name, const QByteArray &bytes, qint64 time) {
        m_dir.writeFile(name, bytes);
        ASSERT_TRUE(m_fs.setFileTime(m_dir.filePath(name), QDateTime::fromMSecsSinceEpoch(time),
                                     QFileDevice::FileModificationTime));
    };
    const auto writeLibrary = [&] {
        // Ten bytes stamped with modified, the same size and time that loadTree records as the
        // previous state. That is what makes these documents count as settled.
        for (const int n : settled) {
            for (const char *suffix : {".metadata", ".content"})
                writeFile(localDoc(n).toString() + suffix, "0123456789", modified);
        }
        for (const char *suffix : {".metadata", ".content"})
            writeFile(localDoc(added).toString() + suffix, "new", modified);
    };
    // The tree as a later batch loads it: what the last batch saved, the cloud's side built.
    const auto loadTree = [&] {
        m_context.m_tree = StateTree();
        m_context.m_tree.metadata.version = 8;
        m_context.m_tree.metadata.lastSyncTimestamp = lastSync;
        RootNode &root = m_context.m_tree.root;
        for (const int n : settled) {
            // The recorded digest is made from the suffix and not from the ten bytes on disk, so
            // size and time are what agree with the file.
            EntryNode &entry = root.getOrCreateEntry(localDoc(n));
            for (const char *suffix : {".metadata", ".content"})
                entry.getOrCreateChild(localDoc(n).toByteArray() + suffix).hash(Location::Previous)
                    = NodeHash(synctest::hashOf(suffix), 10, modified);
            // Computed from the children, so they must have their previous hashes first. The
            // server then gets the same value, which leaves nothing to transfer.
            entry.hash(Location::Previous) = computeParentHash(
                entry, Location::Previous, SyncMode::Sync1_5, SchemaVersion::hashOfHashesV3);
            entry.hash(Location::Server) = entry.hash(Location::Previous);
        }
        for (const int n : toCome) {
            // Known from the cloud alone: a server hash, no previous one and no file on disk.
            EntryNode &entry = root.getOrCreateEntry(localDoc(n));
            entry.getOrCreateChild(localDoc(n).toByteArray() + ".content").hash(Location::Server)
                = NodeHash(digest('c'), 2, 0);
            entry.hash(Location::Server) = NodeHash(digest('e'), 0, 0);
        }
    };
    // What a batch left behind, mostly as text, so that it can be compared after the next batch
    // has replaced the tree and the locks.
    struct Outcome
    {
        std::vector<std::string> nodes;
        std::vector<entry::Id> locked;
        std::optional<bool> succeeded;
        std::vector<std::string> reports;
    };
    // Runs one batch from a freshly loaded tree. The change is applied after the tree and the
    // request are reset, or it would be wiped out, and before the step runs. The content decides
    // what the batch knows: a shared one carries the notes of earlier batches, a new one has none.
    const auto build = [&](const std::function<void(RunContent *)> &change,
                           const std::shared_ptr<RunContent> &content) {
        loadTree();
        m_context.m_request = ExecuteRequest();
        change(content.get());
        m_context.content = content;
        m_locker
            = EntryLocker({m_dir.path() + "/", 64, &m_context.m_tree, false, &m_context.m_request});
        // The fixture's report grows with each batch, so only messages from this index on belong
        // to this one.
        const std::size_t reportedBefore = m_report.messages().size();
        Outcome outcome;
        outcome.succeeded = run();
        const RootNode &root = m_context.m_tree.root;
        // Puts the local hash, size, time and markers beside the dump, so a node taken from notes
        // has to agree with a rebuilt one in all of them.
        const auto line = [](const Node &node) {
            const NodeHash &local = node.hash(Location::Local);
            return fmt::format("{} local={} {} @{} markers={}", dumpNode(node, 0, 0),
                               local.toHex().toStdString(), local.size(), local.stamp(),
                               node.markers());
        };
        // The root's hash is stamped with the time it is made.
        outcome.nodes.push_back(
            fmt::format("{}", root.hash(Location::Local).toHex().toStdString()));
        for (const auto &entry : root.entries()) {
            outcome.nodes.push_back(line(*entry));
            for (const auto &child : entry->children())
                outcome.nodes.push_back(line(*child));
        }
        // The locks are read here, and once more for the listing, before unlockAll() lets them go.
        outcome.locked = m_locker.taken();
        for (std::size_t i = reportedBefore; i < m_report.messages().size(); ++i)
            outcome.reports.push_back(fmt::format("{} {}", m_report.messages()[i].path,
                                                  m_report.messages()[i].detail.toStdString()));
        // As a batch's end tells the listing.
        if (content)
            content->listing().touch(m_locker.taken());
        m_locker.unlockAll();
        return outcome;
    };
    // Changes both things an unchanged file is known by: the size goes from 10 to 6 bytes and the
    // time moves on by a second.
    const auto edit
        = [&](int n) { writeFile(localDoc(n).toString() + ".content", "edited", modified + 1000); };
    // The change is applied to the later batch and to the one it is compared with, but not to the
    // earlier batch whose notes are carried.
    struct Row
    {
        const char *name;
        std::function<void(RunContent *)> change;
    };
    const std::vector<Row> rows = {
        {"nothing changed", [](RunContent *) {}},
        {"marked since",
         [&](RunContent *) {
             m_context.m_tree.root.getOrCreateEntry(localDoc(2)).mark(Marker::ForceSchemaUpload);
         }},
        {"the cloud holds another state",
         [&](RunContent *) {
             m_context.m_tree.root.getOrCreateEntry(localDoc(4)).hash(Location::Server)
                 = NodeHash(digest('s'), 0, 0);
         }},
        {"synced at another state since",
         [&](RunContent *) {
             // Records just what the edit of document 0 writes: the hash of "edited", 6 bytes, a
             // second later. The file then agrees with the tree again, though not with what the
             // earlier batch noted.
             EntryNode &entry = m_context.m_tree.root.getOrCreateEntry(localDoc(0));
             entry.getOrCreateChild(localDoc(0).toByteArray() + ".content").hash(Location::Previous)
                 = NodeHash(synctest::hashOf("edited"), 6, modified + 1000);
             entry.hash(Location::Previous) = computeParentHash(
                 entry, Location::Previous, SyncMode::Sync1_5, SchemaVersion::hashOfHashesV3);
             entry.hash(Location::Server) = entry.hash(Location::Previous);
         }},
        {"edited, with a request for it",
         [&](RunContent *) { m_context.m_request.toSync.insert(localDoc(6)); }},
        {"asked to be archived",
         [&](RunContent *) { m_context.m_request.toArchive.insert(localDoc(8)); }},
        {"edited by the holder its lock was released to",
         [&](RunContent *content) {
             // Drops the note for the document, as its holder may have edited it. In the batch
             // with new content there is no such note to drop.
             if (content)
                 content->forgetUnchanged(localDoc(2).toByteArray());
         }},
    };
    // Which document is edited on disk between the earlier batch and the later one. The keys have
    // to match the names of the cases exactly; a case without an entry here keeps its files as
    // written.
    const std::map<std::string, int> edited
        = {{"synced at another state since", 0},
           {"edited, with a request for it", 6},
           {"edited by the holder its lock was released to", 2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the edits of the case before; the directory itself goes too and has to be made
        // again before the library is written.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        writeLibrary();
        // The earlier batch, which found the settled documents unchanged.
        const auto carried = std::make_shared<RunContent>();
        // Fills the carried content while nothing has changed yet, so the edit that follows makes
        // its notes out of date.
        const Outcome earlier = build([](RunContent *) {}, carried);
        ASSERT_EQ(earlier.succeeded, true);
        if (const auto found = edited.find(row.name); found != edited.end())
            edit(found->second);
        const Outcome later = build(row.change, carried);
        // The measure for the comparison: the same library and the same change, with a content
        // that holds no notes.
        const Outcome whole = build(row.change, std::make_shared<RunContent>());
        const auto expectSame = [](const Outcome &a, const Outcome &b) {
            EXPECT_EQ(a.succeeded, b.succeeded);
            // The sizes are asserted first, since the loop uses the index of one list for both.
            ASSERT_EQ(a.nodes.size(), b.nodes.size());
            for (std::size_t i = 0; i < a.nodes.size(); ++i)
                EXPECT_EQ(a.nodes[i], b.nodes[i]);
            EXPECT_EQ(a.locked, b.locked);
            EXPECT_EQ(a.reports, b.reports);
        };
        expectSame(later, whole);
        // And what the later batch noted serves a batch after it, of the same state, as well.
        {
            SCOPED_TRACE("the batch after");
            // The two batches may be run in either order here, as each loads its own tree and
            // takes its own locks.
            expectSame(build(row.change, carried),
                       build(row.change, std::make_shared<RunContent>()));
        }
    }
}

TEST_F(BuildLocalTreeTest, ArchiveRequestsOfAHashedDocument)
{
    // Both asked: unarchiving wins and the archive request stays for later.
    addDocument(0);
    // The document is requested in both directions at once, which the step has to settle in a
    // single run.
    m_context.m_request.toArchive.insert(localDoc(0));
    m_context.m_request.toUnarchive.insert(localDoc(0));
    ASSERT_EQ(run(), true);
    EXPECT_TRUE(m_context.m_request.toArchive.contains(localDoc(0)));

    // A token on disk that the tree does not know: the state is repaired, both requests go.
    m_locker.unlockAll();
    // The new tree knows nothing of the token written below, and that is the mismatch wanted here.
    // Document 0 is still in the library from the first part.
    m_context.m_tree = StateTree();
    m_context.m_tree.metadata.version = 8;
    addDocument(1);
    m_dir.writeFile(localDoc(1).toString() + ".cloudarchive", "");
    // Assigned and not inserted, so the requests left for document 0 are gone.
    m_context.m_request.toArchive = {localDoc(1)};
    m_context.m_request.toUnarchive = {localDoc(1)};
    // The capture has to exist before the run, as the warning is logged while the step works.
    qztest::CategoryLogCapture log("qz.synchronizer");
    ASSERT_EQ(run(), true);
    EXPECT_FALSE(m_context.m_request.toArchive.contains(localDoc(1))
                 && m_context.m_request.toUnarchive.contains(localDoc(1)));
    EXPECT_FALSE(log.messages(QtWarningMsg)
                     .filter("mismatch with node marking and token on disk")
                     .isEmpty());
}

} // namespace
