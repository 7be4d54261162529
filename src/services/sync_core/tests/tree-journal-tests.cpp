// The batches of a sync append what they changed to the tree's journal instead of writing the
// whole tree: the tree file with its journal reads back as the whole tree would, and a crash
// in the middle of an append leaves every record before it.

#include "tree-compare.h"
#include "tree-support.h"

#include "sync_core/state-tree.h"

#include "filesystem/file-system.h"
#include "testsupport/fixtures.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using namespace qzsync;

// Stored as the userId of the trees built here and passed to each load.
const QString kOwner = QStringLiteral("auth0|user");

// A file that can't be opened gives the same empty result as an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this function only, so a caller carries on after a failure. The file is
// closed on return, which puts the bytes on disk before the next load.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A failed load is recorded as a test failure and yields an empty tree, so the test goes on to its
// comparison.
StateTree loaded(const QString &path)
{
    auto tree = load(path, kOwner);
    EXPECT_TRUE(tree) << (tree ? std::string() : tree.unwrap_error_as());
    return tree ? std::move(tree).unwrap_as() : StateTree();
}

// Batches over a tree read from its file: each leaves most entries as they were (their Final
// hash the Previous one, as a batch leaves what it passed by) and changes a few, with every
// kind of change a batch makes to an entry.
struct Batches
{
    // The seed fixes the whole run of changes, so a failing seed can be run again by itself.
    explicit Batches(unsigned seed) : random(seed) { }

    // The bound must be at least 1, since the range runs from 0 to bound - 1. Callers that pass a
    // list's size check first that it isn't empty.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }
    bool oneIn(int n) { return below(n) == 0; }

    NodeHash hash() { return synctest::randomHash(random, {0, 3, 4}); }

    // Adding less than a million keeps the number at twelve digits, so the id keeps its length.
    QByteArray entryId()
    {
        return QByteArray("5e0a9c1d-2b3f-4c5d-8e6f-")
            + QByteArray::number(100'000'000'000 + below(1'000'000));
    }

    void settle(Node &node) { node.hash(Location::Final) = node.hash(Location::Previous); }

    void change(EntryNode &entry)
    {
        // Cases that break get a new hash for the entry below the switch. Cases that return must
        // skip that: a marker change has to leave the hashes alone, and a removed document has to
        // stay without one.
        switch (below(5)) {
        case 0: // a file rewritten
            if (!entry.children().empty())
                entry.children()[std::size_t(below(int(entry.children().size())))]->hash(
                    Location::Final)
                    = hash();
            break;
        case 1: // a file added
            // The page number may already be taken; the existing child is then rewritten instead
            // of added.
            entry.getOrCreateChild(entry.path() + "/page-" + QByteArray::number(below(100)) + ".qz")
                .hash(Location::Final)
                = hash();
            break;
        case 2: // a file removed
            if (!entry.children().empty())
                entry.children().front()->hash(Location::Final).clear();
            break;
        case 3: // a kept marker set or cleared, with no hash changed
            if (entry.isMarked(Marker::Archived))
                entry.unmark(Marker::Archived);
            else
                entry.mark(Marker::Archived);
            return;
        case 4: // the document removed
            entry.hash(Location::Final).clear();
            for (const auto &child : entry.children())
                child->hash(Location::Final).clear();
            return;
        }
        entry.hash(Location::Final) = hash();
    }

    void addEntry(RootNode &root)
    {
        EntryNode &entry = root.getOrCreateEntry(entry::Id(QByteArrayView(entryId())));
        entry.hash(Location::Final) = hash();
        for (const char *suffix : {".content", ".metadata"})
            entry.getOrCreateChild(entry.path() + suffix).hash(Location::Final) = hash();
    }

    void run(StateTree &tree)
    {
        // Everything is set to unchanged first, so that whatever differs afterwards comes from
        // this batch.
        settle(tree.root);
        for (const auto &entry : tree.root.entries()) {
            settle(*entry);
            for (const auto &child : entry->children())
                settle(*child);
        }
        // Collected before addEntry runs, so a new entry is not changed again in the batch that
        // adds it.
        std::vector<EntryNode *> existing;
        for (const auto &entry : tree.root.entries())
            existing.push_back(entry.get());
        for (EntryNode *entry : existing) {
            // With twelve entries this changes about two per batch.
            if (oneIn(6))
                change(*entry);
        }
        for (int n = below(3); n > 0; --n)
            addEntry(tree.root);
        // The root's hash and the metadata move on even when no entry was picked. Five batches
        // take a generation of 1 to 6.
        tree.root.hash(Location::Final) = hash();
        tree.metadata.generation += 1;
        tree.metadata.lastSyncTimestamp += 1000;
    }

    std::mt19937 random;
};

TEST(TreeJournal, theTreeWithItsJournalReadsBackAsTheWholeTreeAndStaysUnwritten)
{
    FileSystem fileSystem;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(fmt::format("seed {}", seed));
        qztest::TempDir dir;
        const QString path = dir.filePath(".tree");
        const QString whole = dir.filePath("whole.tree");
        Batches batches(seed);
        StateTree first;
        first.metadata = {1, 1'700'000'000'000, kTreeVersion, kOwner};
        first.root.hash(Location::Final) = batches.hash();
        for (int n = 0; n < 12; ++n)
            batches.addEntry(first.root);
        // The same stamp goes with every append below, as the tree file itself is not written
        // again.
        auto stamp = save(path, first);
        ASSERT_TRUE(stamp);
        const QByteArray treeBytes = fileBytes(path);
        // The batches work on the tree as read back, whose nodes know what the file holds of them.
        StateTree tree = loaded(path);
        // No journal exists yet. Each append takes the size so far and returns the new one, which
        // must match the file's.
        qint64 journalSize = 0;
        for (int batch = 1; batch <= 5; ++batch) {
            SCOPED_TRACE(fmt::format("batch {}", batch));
            batches.run(tree);
            const auto changed = entriesChangedSinceStored(tree.root);
            ASSERT_TRUE(changed);
            // Without this, appending every entry each time would pass the comparison as well.
            EXPECT_LT(changed->size(), tree.root.entries().size());
            auto appended = appendToJournal(path, stamp.unwrap_as(), journalSize, tree, *changed);
            ASSERT_TRUE(appended) << appended.unwrap_error_as();
            journalSize = appended.unwrap_as();
            EXPECT_EQ(journalSize, QFileInfo(treeJournalPath(path)).size());
            // Saved under another name, so the tree and the journal being tested stay as they are.
            ASSERT_TRUE(save(whole, tree));

            StateTree fromJournal = loaded(path);
            // Both sides come from disk, because the comparison also covers what each node takes
            // to be stored.
            ASSERT_EQ(synctest::treeDifference(fromJournal, loaded(whole)), "");
            // The next batch starts from what the file gives, as the engine's kept tree does.
            tree = std::move(fromJournal);
        }
        // Five batches later the tree file must be the same byte for byte: the changes went to the
        // journal alone.
        EXPECT_EQ(fileBytes(path), treeBytes);
        // Nothing left to append once every node is as the file holds it.
        batches.settle(tree.root);
        for (const auto &entry : tree.root.entries()) {
            batches.settle(*entry);
            for (const auto &child : entry->children())
                batches.settle(*child);
        }
        // The braces around 1 make a vector of one null pointer, so a result without a value
        // counts as size 1 and fails the check.
        EXPECT_EQ(entriesChangedSinceStored(tree.root)
                      .value_or(std::vector<const EntryNode *> {1})
                      .size(),
                  0u);
    }
}

TEST(TreeJournal, aCrashOrAnotherTreeLeavesOnlyTheWholeRecordsOfItsOwnTree)
{
    FileSystem fileSystem;
    qztest::TempDir dir;
    const QString path = dir.filePath(".tree");
    Batches batches(7);
    StateTree tree;
    tree.metadata = {1, 1'700'000'000'000, kTreeVersion, kOwner};
    tree.root.hash(Location::Final) = batches.hash();
    for (int n = 0; n < 6; ++n)
        batches.addEntry(tree.root);
    const auto stamp = save(path, tree);
    ASSERT_TRUE(stamp);
    // Two batches: the state after each, as a whole tree would read.
    tree = loaded(path);
    std::vector<QByteArray> journals;
    std::vector<QString> after;
    qint64 journalSize = 0;
    for (int batch = 1; batch <= 2; ++batch) {
        batches.run(tree);
        auto appended = appendToJournal(path, stamp.unwrap_as(), journalSize, tree,
                                        *entriesChangedSinceStored(tree.root));
        ASSERT_TRUE(appended);
        journalSize = appended.unwrap_as();
        // The first copy holds one record and the second holds both, which gives the place where
        // the first record ends.
        journals.push_back(fileBytes(treeJournalPath(path)));
        after.push_back(dir.filePath(QStringLiteral("after-%1.tree").arg(batch)));
        ASSERT_TRUE(save(after.back(), tree));
        tree = loaded(path);
    }
    const QByteArray full = journals.back();
    const qsizetype firstEnd = journals.front().size();
    struct Row
    {
        const char *name;
        // Runs after both files are restored and before the tree is loaded.
        std::function<void()> meanwhile;
        // The state it reads as: 0 for the tree alone, n for that batch's.
        int reads;
    };
    const std::vector<Row> rows = {
        {"both records whole", [] {}, 2},
        {"the second record cut short",
         [&] { writeBytes(treeJournalPath(path), full.first(full.size() - 9)); }, 1},
        {"only the second record's frame",
         [&] { writeBytes(treeJournalPath(path), full.first(firstEnd + 8)); }, 1},
        {"a byte of the second record damaged",
         [&] {
             QByteArray bytes = full;
             // Flips a single bit and keeps the length, so the damage can't be told from the size
             // of the file.
             bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x40);
             writeBytes(treeJournalPath(path), bytes);
         },
         1},
        {"the first record cut short",
         [&] { writeBytes(treeJournalPath(path), full.first(firstEnd - 1)); }, 0},
        {"the tree written whole again after the journal",
         [&] {
             // Puts the old journal beside a newly written tree, whose records must then be
             // ignored. The expected state is the new tree, saved over the first batch's file.
             // That file is changed for good, so a row that reads as 1 has to come before this
             // one.
             StateTree other = loaded(after.front());
             other.metadata.generation += 10;
             ASSERT_TRUE(save(path, other));
             writeBytes(treeJournalPath(path), full);
             ASSERT_TRUE(save(after.front(), other));
         },
         1},
    };
    const QByteArray treeBytes = fileBytes(path);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from the same tree and full journal, whatever the row before did to
        // them.
        writeBytes(path, treeBytes);
        writeBytes(treeJournalPath(path), full);
        row.meanwhile();
        StateTree expected;
        // The state is loaded only after meanwhile has run, since the last row replaces the file
        // it comes from.
        if (row.reads == 0) {
            // Under a name of its own the tree has no journal beside it, so it reads as it was
            // before the batches.
            writeBytes(dir.filePath("alone.tree"), treeBytes);
            expected = loaded(dir.filePath("alone.tree"));
        } else {
            // Batch n is at index n - 1: a row that reads 2 takes after[1].
            expected = loaded(after[std::size_t(row.reads - 1)]);
        }
        EXPECT_EQ(synctest::treeDifference(loaded(path), expected), "");
    }
}

} // namespace
