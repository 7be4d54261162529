// The engine starts a batch from the tree it kept only while the tree file is the one that
// tree was saved to.

#include "tree-compare.h"

#include "kept-tree.h"
#include "sync_core/state-tree.h"

#include "filesystem/file-system.h"
#include "testsupport/fixtures.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qzsync;

const QString kOwner = QStringLiteral("auth0|user");

// Root, entry and child all get the same Final hash, and the tree is saved at path before it is
// returned. Two calls with the same path differ only in the generation: 7 is the tree that was
// kept, 8 the one another engine saved.
StateTree savedTree(const QString &path, qint64 generation)
{
    StateTree tree;
    tree.metadata = {generation, 1'700'000'000'000, kTreeVersion, kOwner};
    const NodeHash hash(QByteArray(32, 'h'), 10, 1'700'000'000'000, SchemaVersion::hashOfHashesV3);
    tree.root.hash(Location::Final) = hash;
    EntryNode &entry
        = tree.root.getOrCreateEntry(entry::Id("5e0a9c1d-2b3f-4c5d-8e6f-000000000001"));
    entry.hash(Location::Final) = hash;
    entry.getOrCreateChild("5e0a9c1d-2b3f-4c5d-8e6f-000000000001.content").hash(Location::Final)
        = hash;
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // the tree.
    EXPECT_TRUE(save(path, tree));
    return tree;
}

TEST(KeptTree, servesOnlyWhileItsFileIsTheOneItWasSavedTo)
{
    FileSystem fileSystem;
    struct Row
    {
        const char *name;
        // What happens between the save and the next batch.
        std::function<void(const QString &path)> meanwhile;
        // What take() is asked for. The tree itself is kept under path and belongs to kOwner in
        // every row.
        QString askedPath;
        QString user;
        bool served;
    };
    qztest::TempDir dir;
    const QString path = dir.filePath(".tree");
    const std::vector<Row> rows = {
        {"nothing", [](const QString &) {}, path, kOwner, true},
        {"removed", [](const QString &p) { QFile::remove(p); }, path, kOwner, false},
        {"saved again later by another engine",
         [](const QString &p) {
             // Both saves can get the same modification time when they come close together, so the
             // second is set to one second after the first.
             const QDateTime saved = QFileInfo(p).lastModified();
             QFile::remove(p);
             savedTree(p, 8);
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.setFileTime(saved.addSecs(1), QFileDevice::FileModificationTime);
         },
         path, kOwner, false},
        {"grown",
         [](const QString &p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("x");
         },
         path, kOwner, false},
        {"a journal put beside it",
         [](const QString &p) {
             // This journal outlives its row, which is why the loop removes it before it saves
             // again.
             QFile file(treeJournalPath(p));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("x");
         },
         path, kOwner, false},
        {"another library", [](const QString &) {}, dir.filePath("other/.tree"), kOwner, false},
        {"another user", [](const QString &) {}, path, QStringLiteral("auth0|other"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        KeptTree kept;
        // A journal left by an earlier row would make the rows after it fail to be served for the
        // wrong reason.
        QFile::remove(treeJournalPath(path));
        kept.keep(path, savedTree(path, 7), {});
        // Shows that a tree was there to refuse, so an empty answer below comes from the row's
        // change.
        ASSERT_NE(kept.tree(), nullptr);
        row.meanwhile(path);
        std::optional<StateTree> taken = kept.take(row.askedPath, row.user);
        EXPECT_EQ(taken.has_value(), row.served);
        if (taken) {
            // A served tree must equal what the batch would have read from the file.
            auto loaded = load(path, kOwner);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(synctest::treeDifference(*taken, loaded.unwrap_as()), "");
        }
        // A batch takes it over: the next one reads the file unless this one saves again.
        EXPECT_EQ(kept.tree(), nullptr);
        // Asks with the path and user that fit, so a refused take() is shown to have dropped the
        // tree too.
        EXPECT_FALSE(kept.take(path, kOwner));
    }
}

} // namespace
