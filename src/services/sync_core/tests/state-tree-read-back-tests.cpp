// The tree an engine keeps in memory after a save is the one a read of the file gives: over
// random trees, with every slot, marker and version a batch may leave on a node.

#include "tree-compare.h"
#include "tree-support.h"

#include "sync_core/state-tree.h"

#include "filesystem/file-system.h"
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace qzsync;

struct TreeMaker
{
    explicit TreeMaker(unsigned seed) : random(seed) { }

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }
    bool oneIn(int n) { return below(n) == 0; }

    // Unset, the obsolete ones, both current ones and one no reader knows.
    NodeHash hash() { return synctest::randomHash(random, {0, 1, 2, 3, 4, 7}); }

    // Any slot may be filled, and the Final one is left empty now and then: such a node is
    // not saved.
    void fill(Node &node)
    {
        for (const Location location : {Location::Previous, Location::Local, Location::Server})
            if (!oneIn(3))
                node.hash(location) = hash();
        if (!oneIn(4))
            node.hash(Location::Final) = hash();
        node.setMarkers(static_cast<Markers>(below(1 << 16)));
        if (oneIn(3))
            node.mark(Marker::ForUpload);
        node.setHints(below(5));
    }

    StateTree tree()
    {
        StateTree tree;
        tree.metadata = {1 + below(1000), 1'700'000'000'000 + below(1000), kTreeVersion,
                         QStringLiteral("auth0|user")};
        fill(tree.root);
        const int entries = below(8);
        for (int e = 0; e < entries; ++e) {
            const QString id
                = QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-%1").arg(below(40), 12, 10, QChar(u'0'));
            EntryNode &entry = tree.root.getOrCreateEntry(entry::Id(id));
            fill(entry);
            entry.setServerGeneration(1 + below(50));
            if (oneIn(2))
                entry.setSchemaChildCount(below(9));
            const int files = below(5);
            for (int f = 0; f < files; ++f) {
                const QString name = oneIn(2) ? QStringLiteral("%1.content").arg(id)
                                              : QStringLiteral("%1/page-%2.qz").arg(id).arg(f);
                fill(entry.getOrCreateChild(name.toUtf8()));
            }
        }
        return tree;
    }

    std::mt19937 random;
};

// The entries the file holds none of leave the tree, and when they are asked for they come out
// in their order, each once: a batch of the sync reuses them by that order.
std::vector<QByteArray> entriesOutsideTheFile(const StateTree &tree)
{
    std::vector<QByteArray> paths;
    for (const auto &entry : tree.root.entries()) {
        if (tree.root.hash(Location::Final).isEmpty() || entry->hash(Location::Final).isEmpty())
            paths.push_back(entry->path());
    }
    return paths;
}

TEST(StateTreeReadBack, theKeptFormOfASavedTreeIsWhatItsFileReadsBackAs)
{
    FileSystem fileSystem;
    qztest::TempDir dir;
    const QString path = dir.filePath(".tree");
    for (unsigned seed = 1; seed <= 300; ++seed) {
        for (const bool keepUnsaved : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "seed " << seed << ", unsaved kept " << keepUnsaved);
            StateTree tree = TreeMaker(seed).tree();
            ASSERT_TRUE(save(path, tree));
            auto loaded = load(path, QStringLiteral("auth0|user"));
            ASSERT_TRUE(loaded) << loaded.unwrap_error_as();
            const std::vector<QByteArray> outside = entriesOutsideTheFile(tree);
            RootNode::Entries unsaved;
            turnIntoReadBackForm(tree, keepUnsaved ? &unsaved : nullptr);
            ASSERT_EQ(synctest::treeDifference(tree, loaded.unwrap_as()), "");
            std::vector<QByteArray> moved;
            for (const auto &entry : unsaved)
                moved.push_back(entry->path());
            EXPECT_EQ(moved, keepUnsaved ? outside : std::vector<QByteArray>());
        }
    }
}

} // namespace
