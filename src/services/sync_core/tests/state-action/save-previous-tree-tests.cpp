/*
 * Runs the step that saves the tree after a batch on a temporary library, then checks the files it
 * leaves and the tree in memory. makeTree fills the shared context, a test adjusts the nodes, and
 * runStep executes the step and expects one success, even where the file system is made to fail.
 * One test compares the step with a reference made by separate walks over an equal tree. The last
 * starts a child process that saves without end, kills it and loads what is left.
 */
#include "fake-sync-context.h"
#include "hash-helper.h"
#include "state-action/save-previous-tree-action.h"
#include "sync-test-support.h"
#include "sync_core/common.h"
#include "sync_core/hash.h"
#include "tree-compare.h"

#include "entryfile/helper-functions.h"

#include "failing-file-system.h"

#include "testsupport/child-process.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

namespace {

using namespace qzsync;
using synctest::digest;

const entry::Id kSaveDoc("00000000-0000-4000-8000-000000000003");

class SaveUser : public pefm::libs::user::IUserId
{
public:
    // The step writes this id into the tree's metadata, and the loads in these tests pass the same
    // string.
    std::string userId() const override { return "auth0|saver"; }
};

class SaveStepTest : public ::testing::Test
{
protected:
    SaveStepTest() : m_locker(), m_report(nullptr, SyncReport::engineConfig()) { }

    // A tree of one document with one file, at the generation, with Final hashes.
    void makeTree(qint64 generation, char fill = 'f')
    {
        // Starts from an empty tree, so no entry, mark or Previous hash of an earlier call is
        // carried over.
        StateTree &tree = m_context.m_tree;
        tree = StateTree();
        tree.metadata.generation = generation;
        tree.root.hash(Location::Final)
            = NodeHash(digest(fill), 1, 1, SchemaVersion::hashOfHashesV3);
        EntryNode &entry = tree.root.getOrCreateEntry(kSaveDoc);
        entry.hash(Location::Final) = NodeHash(digest('e'), 1, 1, SchemaVersion::hashOfHashesV3);
        entry.getOrCreateChild(kSaveDoc.data() + "/p.qz").hash(Location::Final)
            = NodeHash(digest('p'), 1, 1, SchemaVersion::hashOfHashesV3);
    }

    // The tests pass 3 with a tree of generation 4 to make the step see a change, and 4 to make
    // the generation count as unchanged. The batch start ends up as the tree's lastSyncTimestamp.
    void runStep(qint64 loadedGeneration, qint64 batchStart = 5000)
    {
        // The base path needs its closing slash: treePath() builds the name of the tree file from
        // the same string.
        SavePreviousTreeAction step({&m_context, m_dir.path() + "/", nullptr, m_locker, m_report},
                                    m_user, loadedGeneration, batchStart);
        QSignalSpy succeeded(&step, &StateAction::actionSucceeded);
        step.execute();
        EXPECT_EQ(succeeded.size(), 1);
    }

    QString treePath() const { return treeFilePath(m_dir.path() + "/"); }

    // Declared first, so it is there before the other members are made and goes after them.
    fstest::FailingFileSystem m_fs;
    qztest::TempDir m_dir;
    SaveUser m_user;
    synctest::FakeSyncContext m_context;
    EntryLocker m_locker;
    SyncReport m_report;
};

TEST_F(SaveStepTest, WritesOnlyWhatChanged)
{
    makeTree(0);
    runStep(0);
    EXPECT_FALSE(QFileInfo::exists(treePath())) << "generation 0 writes nothing";

    // The generation is the loaded one, but the root has a Final hash without an equal Previous
    // one and there is no file yet, so the tree has to be written.
    makeTree(4);
    runStep(4);
    auto written = load(treePath(), QStringLiteral("auth0|saver"));
    ASSERT_TRUE(written) << written.unwrap_error_as();
    // A literal and not kTreeVersion, so a change of that constant shows up here.
    EXPECT_EQ(written->metadata.version, 8);
    EXPECT_EQ(written->metadata.lastSyncTimestamp, 5000);
    EXPECT_EQ(written->metadata.userId, "auth0|saver");
    EXPECT_FALSE(QFileInfo::exists(treePath() + ".tmp"));

    // Unchanged since it was loaded, and the file is there: left alone.
    makeTree(4);
    // With equal Previous and Final hashes and the loaded generation, nothing is left to save.
    // "keep" is no tree, so it survives only if the step does not touch the file.
    m_context.m_tree.root.hash(Location::Previous) = m_context.m_tree.root.hash(Location::Final);
    qztest::writeFile(treePath(), "keep");
    runStep(4);
    EXPECT_EQ(qztest::readFile(treePath()), "keep");
    // The same unchanged tree is written again once its file is gone: being unchanged is a reason
    // to skip only while the file exists.
    QFile::remove(treePath());
    runStep(4);
    EXPECT_TRUE(load(treePath(), QStringLiteral("auth0|saver")));
}

TEST_F(SaveStepTest, RollbackInactiveAndTombstones)
{
    for (const ProtocolFlag flag : {ProtocolFlag::Full, ProtocolFlag::Limited}) {
        makeTree(4);
        m_context.flag = flag;
        RootNode &root = m_context.m_tree.root;
        EntryNode &entry = *root.findEntry(kSaveDoc);
        // The Previous hashes differ from the Final ones in digest, size and time, so a hash that
        // was not rolled back cannot pass for one that was.
        entry.hash(Location::Previous) = NodeHash(digest('E'), 2, 2, SchemaVersion::hashOfHashesV3);
        Node &file = *entry.children()[0];
        file.hash(Location::Previous) = NodeHash(digest('P'), 2, 2, SchemaVersion::hashOfHashesV3);
        // Only the document carries the Rollback mark. Its file has none and still has to go back
        // to its Previous hash.
        entry.mark(markerBits(Marker::Rollback) | Marker::Inactive);

        const entry::Id gone("00000000-0000-4000-8000-000000000004");
        const entry::Id kept("00000000-0000-4000-8000-000000000005");
        root.getOrCreateEntry(gone).mark(Marker::ForServerRemove);
        root.getOrCreateEntry(kept).mark(Marker::ForServerRemove);
        // Both entries are marked for removal, but this one still has a Final hash and so is still
        // in the tree. Its tombstone has to stay, while that of the entry without a hash goes.
        root.getOrCreateEntry(kept).hash(Location::Final) = NodeHash(digest('k'), 0, 0);
        const QString goneMarker = m_dir.writeFile(gone.toString() + ".tombstone", "");
        const QString keptMarker = m_dir.writeFile(kept.toString() + ".tombstone", "");

        runStep(3);
        EXPECT_EQ(entry.hash(Location::Final).bytes(), digest('E'));
        EXPECT_EQ(file.hash(Location::Final).bytes(), digest('P'));
        // Computed after the step, from the hashes it left on the documents. The root must match
        // the rolled-back state and not keep the digest that makeTree gave it.
        const NodeHash expectedRoot = parentNodeHash(root, Location::Final, SyncMode::Sync1_5,
                                                     SchemaVersion::hashOfHashesV3)
                                          .first;
        EXPECT_EQ(root.hash(Location::Final), expectedRoot);
        // The Full protocol clears the Inactive mark during the save, the Limited one keeps it.
        EXPECT_EQ(entry.isMarked(Marker::Inactive), flag == ProtocolFlag::Limited);
        EXPECT_FALSE(QFileInfo::exists(goneMarker));
        EXPECT_TRUE(QFileInfo::exists(keptMarker));
    }
}

// The save's walk over the library makes the root's hash once a document is rolled back, and
// tells the entries the journal's record holds: the tree and the file it saves are the ones
// that the rollback of each document followed by a walk over the whole library for the root's
// hash and another for the entries changed since they were stored give, whatever comes before
// and after the first rolled-back document. A library without one keeps its root's hash.
TEST_F(SaveStepTest, WhatTheSaveWalkFindsIsWhatWholeWalksFind)
{
    // How build() makes each kind: Settled and Inactive have equal Previous and Final hashes,
    // Changed and RolledBack have different ones. WithoutHash has only a Previous hash, New and
    // StillToCome only a Final one. Rolling StillToCome back therefore leaves it with no hash at
    // all.
    enum Kind {
        Settled,
        Changed,
        Inactive,
        RolledBack,
        StillToCome, // rolled back, never stored
        WithoutHash, // removed since it was stored
        New, // never stored
    };
    struct Row
    {
        const char *name;
        std::vector<Kind> kinds;
        ProtocolFlag flag = ProtocolFlag::Full;
        SchemaVersion version = SchemaVersion::hashOfHashesV3;
        bool rootServerInV4 = false;
        // A file the journal may follow, and whether the root is in it.
        bool keptFile = true;
        bool rootStored = true;
    };
    // The result is head, pattern times over, then tail, although tail comes before head in the
    // parameters.
    const auto repeated = [](std::vector<Kind> pattern, int times, std::vector<Kind> tail = {},
                             std::vector<Kind> head = {}) {
        std::vector<Kind> kinds = head;
        for (int i = 0; i < times; ++i)
            kinds.insert(kinds.end(), pattern.begin(), pattern.end());
        kinds.insert(kinds.end(), tail.begin(), tail.end());
        return kinds;
    };
    // 400 documents: 200 without a rollback, 80 of them without a Final hash, then 200 in groups
    // of four. The first rolled-back one is at index 201, so a walk that starts on the root's hash
    // only there has to account for the 201 it has already passed.
    const std::vector<Kind> middle
        = repeated({WithoutHash, Settled, Changed, WithoutHash, New}, 40,
                   repeated({Settled, StillToCome, Inactive, RolledBack}, 50));
    // The rows after "rolled back after documents without a hash" use the same documents and
    // change one condition each: the protocol flag, the schema version, the root's Server hash,
    // the kept file, or whether the root is stored.
    const std::vector<Row> rows = {
        {"nothing rolled back", repeated({Settled, Changed, Inactive, WithoutHash, New}, 100)},
        {"the first rolled back", repeated({Settled, Changed, Inactive}, 100, {}, {RolledBack})},
        {"only the last rolled back", repeated({Settled, Changed, Inactive}, 100, {StillToCome})},
        {"rolled back after documents without a hash", middle},
        {"inactive kept", middle, ProtocolFlag::Limited},
        {"a library in version 4", middle, ProtocolFlag::Full, SchemaVersion::hashOfSchemaV4},
        {"the root's server copy in version 4", middle, ProtocolFlag::Full,
         SchemaVersion::hashOfHashesV3, true},
        {"no file to follow", middle, ProtocolFlag::Full, SchemaVersion::hashOfHashesV3, false,
         false},
        {"the root not in the file", middle, ProtocolFlag::Full, SchemaVersion::hashOfHashesV3,
         false, true, false},
    };
    // In the future: a document without a hash would date the root now, and the two trees
    // are hashed at different times.
    constexpr qint64 kLater = 4'000'000'000'000;
    // Padding with zeros makes the text order of the ids the same as the order of the indexes.
    const auto idAt = [](std::size_t i) {
        return entry::Id(QByteArrayView(
            QByteArray::fromStdString(fmt::format("00000000-0000-4000-8000-{:012}", i))));
    };
    // Called twice for a row, once for the reference and once for the step. It must depend on
    // nothing but the row, or the two trees would differ before the step has run.
    const auto build = [&](StateTree &tree, const Row &row) {
        tree = StateTree();
        tree.metadata.generation = 4;
        RootNode &root = tree.root;
        // Not the hash of its documents: kept only when nothing is rolled back.
        root.hash(Location::Final) = NodeHash(digest('r'), 1, 1, SchemaVersion::hashOfHashesV3);
        if (row.rootStored)
            root.setStored(0);
        if (row.rootServerInV4)
            root.hash(Location::Server)
                = NodeHash(digest('s'), 1, 1, SchemaVersion::hashOfSchemaV4);
        for (std::size_t i = 0; i < row.kinds.size(); ++i) {
            const Kind kind = row.kinds[i];
            const entry::Id id = idAt(i);
            EntryNode &entry = root.getOrCreateEntry(id);
            // Within one document the seeds 'a' and 'c' give the Previous and Final hashes
            // different digests but the same size and time. Seeds repeat after 50 documents, while
            // size and time go on with the index: document 52 has the digest of 'c' for its
            // Previous hash, as document 2 has, but size 52.
            const auto hashOf = [&](char seed) {
                return NodeHash(synctest::digest(char(seed + int(i % 50))), qint64(i),
                                kLater + qint64(i), SchemaVersion::hashOfHashesV3);
            };
            Node &file = entry.getOrCreateChild(id.data() + "/p.qz");
            // StillToCome and New get neither a Previous hash nor a stored state, as documents
            // that no saved file has held.
            const bool stored = kind != StillToCome && kind != New;
            if (stored) {
                entry.hash(Location::Previous) = hashOf('a');
                file.hash(Location::Previous) = hashOf('b');
                // An Inactive document is stored together with its mark, so clearing the mark
                // makes it differ from its stored state although its hashes are equal.
                const Markers kept = kind == Inactive ? markerBits(Marker::Inactive) : 0;
                entry.setStored(kept);
                file.setStored(kept);
            }
            if (kind != WithoutHash) {
                const bool same = kind == Settled || kind == Inactive;
                entry.hash(Location::Final) = same ? entry.hash(Location::Previous) : hashOf('c');
                file.hash(Location::Final) = same ? file.hash(Location::Previous) : hashOf('d');
            }
            if (kind == Inactive) {
                entry.mark(Marker::Inactive, false);
                file.mark(Marker::Inactive, false);
            }
            if (kind == RolledBack || kind == StillToCome)
                entry.mark(markerBits(Marker::Rollback) | Marker::Rehash);
        }
    };
    // The stamp of the tree file that the journal is said to follow. Both the reference and the
    // step get it, because the two journals are compared byte for byte. The tree file itself need
    // not exist.
    const TreeFileStamp base {100, 7};
    qztest::TempDir elsewhere;
    const QString wholePath = treeFilePath(elsewhere.path() + "/");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_context.flag = row.flag;
        Settings settings;
        settings.schemaVersion = row.version;
        m_context.setSettings(settings);
        // A journal is appended to, so one left by the row before would add its records to this
        // row's. A leftover file would also break the check that only one of the two was written.
        for (const QString &path :
             {treePath(), treeJournalPath(treePath()), wholePath, treeJournalPath(wholePath)})
            QFile::remove(path);

        StateTree whole;
        build(whole, row);
        bool rolledBack = false;
        // The reference does the plain thing: it handles the documents first and hashes the root
        // after the whole walk, from Final hashes that no longer change.
        for (const auto &entry : whole.root.entries()) {
            if (row.flag != ProtocolFlag::Limited) {
                entry->unmark(Marker::Inactive);
                for (const auto &child : entry->children())
                    child->unmark(Marker::Inactive);
            }
            if (entry->isMarked(Marker::Rollback)) {
                // For a document that was never stored the Previous hash is empty, so this removes
                // it from the Final state.
                entry->hash(Location::Final) = entry->hash(Location::Previous);
                for (const auto &child : entry->children())
                    child->hash(Location::Final) = child->hash(Location::Previous);
                rolledBack = true;
            }
        }
        // Without a rollback the root keeps the digest of 'r', which is not the hash of its
        // documents. A step that hashed the root needlessly would be caught by that.
        if (rolledBack)
            whole.root.hash(Location::Final)
                = parentNodeHash(whole.root, Location::Final, SyncMode::Sync1_5, row.version).first;
        // The step sets these three itself. The reference needs the same values, or neither the
        // trees nor the file bytes could match.
        whole.metadata.lastSyncTimestamp = 5000;
        whole.metadata.version = kTreeVersion;
        whole.metadata.userId = QStringLiteral("auth0|saver");
        // Asked only after the rollbacks and the new root hash, since those decide which entries
        // differ from what was stored.
        const auto changed = entriesChangedSinceStored(whole.root);
        // A journal record is expected only if there is a file to follow and the changed entries
        // could be told. Otherwise the whole tree is written.
        const bool journal = row.keptFile && changed;
        if (journal)
            ASSERT_TRUE(appendToJournal(wholePath, base, 0, whole, *changed));
        else
            ASSERT_TRUE(save(wholePath, whole));

        build(m_context.m_tree, row);
        // The same stamp and the same 0 as in the reference's call of appendToJournal.
        m_context.keptFile = row.keptFile ? std::optional(SavedTreeFile {base, 0}) : std::nullopt;
        // Over the limit: a batch of a sync that goes on.
        ExecuteRequest request;
        // The limit of one lock lets document 1 in and refuses document 2, which leaves the locker
        // in the state of a batch that could not take everything.
        m_locker = EntryLocker({.basePath = m_dir.path(),
                                .maxLockCount = 1,
                                .tree = &m_context.m_tree,
                                .request = &request});
        ASSERT_TRUE(m_locker.tryLockChecked(idAt(1)));
        ASSERT_FALSE(m_locker.tryLockChecked(idAt(2)));
        ASSERT_TRUE(m_locker.lockLimitReached());
        runStep(3);
        // An empty text means that no difference was found.
        EXPECT_EQ(synctest::treeDifference(m_context.m_tree, whole), "");
        const QString written = journal ? treeJournalPath(treePath()) : treePath();
        const QString left = journal ? treePath() : treeJournalPath(treePath());
        // Comparing bytes also covers the order and number of the records, which comparing two
        // loaded trees could miss.
        EXPECT_EQ(qztest::readFile(written),
                  qztest::readFile(journal ? treeJournalPath(wholePath) : wholePath));
        EXPECT_FALSE(QFileInfo::exists(left));
        // The locker was given a pointer to this round's request, which ends with the loop body.
        // It is replaced here so that it does not outlive what it points to.
        m_locker = EntryLocker();
    }
    m_context.keptFile.reset();
}

TEST_F(SaveStepTest, FailuresAreReportedNotFatal)
{
    using Op = fstest::FailingFileSystem::Operation;
    struct Row
    {
        const char *name;
        // Sets up the fault. It runs after the old file is in place, and the faults are lifted
        // before the checks, so they cover only the step.
        std::function<void()> fault;
        SyncReport::ErrorType type;
        QString detail;
        // True where the failure comes before the move: the old file must then still be there
        // whole. Only the folder sync fails after the move, when the new tree has already replaced
        // it.
        bool oldTreeKept;
    };
    const std::vector<Row> rows = {
        {"save", [this] { m_fs.setFileFaults({.openFails = true}, ".tree.tmp"); },
         SyncReport::ErrorType::UnableToSaveTree, "Failed to open .tree for writing", true},
        {"replace", [this] { m_fs.fail(Op::Replace); }, SyncReport::ErrorType::UnableToSaveTree,
         "Failed to move to final location", true},
        // As on a full disk: the written bytes do not land.
        {"temporary file's write",
         [this] { m_fs.setFileFaults({.flushFails = true}, ".tree.tmp"); },
         SyncReport::ErrorType::UnableToSaveTree, "Failed syncing .tree", true},
        {"temporary file's write cut short",
         [this] { m_fs.setFileFaults({.shortWrite = true}, ".tree.tmp"); },
         SyncReport::ErrorType::UnableToSaveTree, "Failed syncing .tree", true},
        {"temporary file's sync", [this] { m_fs.fail(Op::Sync, ".tree.tmp"); },
         SyncReport::ErrorType::UnableToSaveTree, "Failed syncing .tree", true},
        // The new tree is in place; only its folder entry may not be on the disk yet.
        {"folder sync after the move", [this] { m_fs.fail(Op::Sync, "/.tree"); },
         SyncReport::ErrorType::UnableToSyncFs, "Failed to sync the folder of the tree", false},
    };
    for (const Row &row : rows) {
        // Switching the report off and on empties it. Without that, the messages of earlier rows
        // would add to the single one expected below.
        m_report.setEnabled(false);
        m_report.setEnabled(true);
        qztest::writeFile(treePath(), "old");
        makeTree(4);
        row.fault();
        // The loaded generation 3 against the tree's 4 makes the step save. With equal ones it
        // might skip the write, and the fault would never be met.
        runStep(3);
        // Lifts all the faults, whichever the row has set, so that none reaches the next row.
        m_fs.setFileFaults({}, ".tree.tmp");
        m_fs.heal(Op::Replace);
        m_fs.heal(Op::Sync);
        // One message for one failure, although runStep has already seen the step succeed.
        ASSERT_EQ(m_report.messages().size(), 1u) << row.name;
        EXPECT_EQ(m_report.messages()[0].type, SyncReport::Type(row.type)) << row.name;
        EXPECT_EQ(m_report.messages()[0].detail, row.detail) << row.name;
        EXPECT_EQ(qztest::readFile(treePath()) == "old", row.oldTreeKept) << row.name;
        EXPECT_FALSE(QFileInfo::exists(treePath() + ".tmp")) << row.name << ": left behind";
    }
}

// The content and metadata files that the cloud took in this batch are kept as the common
// ancestors of a later conflict; one the cloud does not hold as it is on the disk is not. The
// files of unchanged documents are kept once, in a library whose copies were never made (or
// were lost), and not read again by every batch after.
TEST_F(SaveStepTest, KeepsTheFilesTheCloudHoldsNow)
{
    struct Row
    {
        const char *name;
        QByteArray onDisk;
        bool unchangedSincePrevious;
        bool rolledBack;
        // The bytes expected in the kept copy, or nothing if no copy may be made.
        std::optional<QByteArray> kept;
        bool copiesMade = true;
    };
    // The tree holds the hash of these bytes in all rows. A row whose file on the disk differs
    // stands for a document edited after the exchange.
    const QByteArray synced = R"({"tags":[{"name":"work","timestamp":10}],"visibleName":"A"})";
    const std::vector<Row> rows = {
        {"exchanged in the batch", synced, false, false, synced},
        {"changed again since", R"({"tags":[],"visibleName":"B"})", false, false, std::nullopt},
        {"unchanged since the last sync", synced, true, false, std::nullopt},
        {"rolled back", synced, false, true, std::nullopt},
        {"unchanged, copies never made", synced, true, false, synced, false},
        {"changed since, copies never made", R"({"visibleName":"B"})", true, false, std::nullopt,
         false},
        {"rolled back, copies never made", synced, false, true, std::nullopt, false},
    };
    // Both kinds of file go through the same rows, each with a kept copy of its own.
    const std::vector<std::pair<QString, QString>> files = {
        {".content", entry::file::syncedContentPath(m_dir.path(), kSaveDoc)},
        {".metadata", entry::file::syncedMetadataPath(m_dir.path(), kSaveDoc)},
    };
    for (const auto &[suffix, keptPath] : files) {
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name + (" / " + suffix.toStdString()));
            // A copy kept by the row before would otherwise pass for one made in this row, or
            // break a row that expects none.
            QFile::remove(keptPath);
            makeTree(4);
            EntryNode &entry = *m_context.m_tree.root.findEntry(kSaveDoc);
            Node &file = entry.getOrCreateChild(kSaveDoc.data() + suffix.toUtf8());
            // Hash and size come from the synced bytes and not from those on the disk, so the step
            // can find out by hashing the file whether it is still what the cloud holds.
            file.hash(Location::Final) = NodeHash(hashData(synced).toByteArray(), synced.size(), 1,
                                                  SchemaVersion::hashOfHashesV3);
            if (row.unchangedSincePrevious)
                file.hash(Location::Previous) = file.hash(Location::Final);
            // The file has no Previous hash in these rows, so the rollback leaves it without a
            // Final one. The bytes on the disk then match nothing, even though they are the synced
            // ones.
            if (row.rolledBack)
                entry.mark(Marker::Rollback);
            m_dir.writeFile(kSaveDoc.toString() + suffix, row.onDisk);
            // The presence of this empty file tells the step that the copies of unchanged
            // documents were made before. With it, a file whose Previous and Final hashes agree is
            // skipped; without it, the file is read and kept if its hash fits.
            const QString made = entry::file::syncedCopiesMadePath(m_dir.path());
            QFile::remove(made);
            if (row.copiesMade) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(made).path()));
                ASSERT_TRUE(qztest::writeFile(made, QByteArray()));
            }
            runStep(3);
            if (row.kept)
                EXPECT_EQ(qztest::readFile(keptPath), *row.kept);
            else
                EXPECT_FALSE(QFileInfo::exists(keptPath));
        }
    }
}

// The save step killed at random moments leaves a tree that loads: the old one or the new.
TEST_F(SaveStepTest, KilledSaveLeavesAWholeTree)
{
    constexpr int kKills = 60;
    // A new seed in each run moves the kills to other moments. The trace prints it, so the pauses
    // of a failed run can be repeated, though not the exact timing of the child.
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Microseconds, so a kill comes up to 20 ms after the child has reported its first save.
    std::uniform_int_distribution<int> pause(0, 20000);
    // One library for all the kills: each child starts on what the killed one before it left,
    // including a temporary file cut short.
    const QString library = m_dir.makeDir("library");
    for (int kill = 0; kill < kKills; ++kill) {
        auto child = qztest::startChildTest("SaveStepChild.DISABLED_SaveForever", m_dir.path(),
                                            {{"QZ_SYNC_CHILD_LIBRARY", library}});
        // The child says this only after its first save has returned, so from the first kill on
        // there is a tree to load.
        ASSERT_TRUE(qztest::waitForLine(*child, "saving"));
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        child->kill();
        // The child must be gone before the tree is read, or it could still replace the file
        // during the load.
        ASSERT_TRUE(child->waitForFinished(-1));
        auto loaded = load(treeFilePath(library + "/"), QStringLiteral("auth0|saver"));
        ASSERT_TRUE(loaded) << "kill " << kill << ": " << loaded.unwrap_error_as();
        // Loading is not enough: the tree must also hold the one document that the child saves.
        ASSERT_EQ(loaded->root.entries().size(), 1u);
    }
}

// Runs only as the child of the test above, which starts it by name. The DISABLED_ prefix keeps it
// out of normal runs, where its endless loop would never return.
TEST(SaveStepChild, DISABLED_SaveForever)
{
    FileSystem fs;
    const QString library = qEnvironmentVariable("QZ_SYNC_CHILD_LIBRARY") + "/";
    SaveUser user;
    synctest::FakeSyncContext context;
    EntryLocker locker;
    SyncReport report(nullptr, SyncReport::engineConfig());
    // Starts at 1, as generation 0 writes nothing. The step is given 0 as the loaded generation,
    // so each round counts as changed and saves again.
    for (qint64 generation = 1;; ++generation) {
        StateTree &tree = context.m_tree;
        tree = StateTree();
        tree.metadata.generation = generation;
        tree.root.hash(Location::Final) = NodeHash(digest(char(generation)), 1, 1);
        EntryNode &entry = tree.root.getOrCreateEntry(kSaveDoc);
        entry.hash(Location::Final) = NodeHash(digest('e'), 1, 1);
        // The 200 files make the tree file longer, which gives a kill more of a write to land in.
        for (int i = 0; i < 200; ++i) {
            entry.getOrCreateChild(kSaveDoc.data() + "/" + QByteArray::number(i) + ".qz")
                .hash(Location::Final)
                = NodeHash(digest(char(i)), i, i);
        }
        SavePreviousTreeAction step({&context, library, nullptr, locker, report}, user, 0,
                                    generation);
        step.execute();
        // Told once, after the first step has returned. The later rounds save without a word until
        // the parent kills the process.
        if (generation == 1)
            qztest::tellParent("saving");
    }
}

} // namespace
