/*
 * Checks how the local tree file is read and written, for good, odd and damaged content. The
 * reading tests compose their bytes with TreeBytes, so load() is held to the layout itself and not
 * merely to whatever save() produces. The saving tests go through save() and read the result back.
 * Across such a round trip the hashes change slot: save() writes the Final ones and load() puts
 * them in Previous.
 */
#include "sync-test-support.h"
#include "sync_core/common.h"
#include "sync_core/state-tree.h"
#include "tree-bytes.h"

#include "failing-file-system.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qzsync;
using synctest::TreeBytes;

using synctest::digest;

const QString kUser = QStringLiteral("auth0|user");
constexpr qint64 kLastSync = 1700000000000;

class StateTreeFile : public ::testing::Test
{
protected:
    QString write(const QByteArray &bytes) { return m_dir.writeFile(".tree", bytes); }

    // load() and save() are not handed a file system, yet the faults set on this object make them
    // fail, so it has to live as long as a test calls them.
    fstest::FailingFileSystem m_fs;
    qztest::TempDir m_dir;
};

// A library of two entries, the first with two files, in the layout of each version.
TEST_F(StateTreeFile, ReadsEveryVersion)
{
    for (int version = 3; version <= 8; ++version) {
        const qint64 size = 100;
        const qint64 stamp = 1600000000000;
        TreeBytes bytes;
        // Records come in depth-first order, and each one announces how many children follow. The
        // arguments after the version are hash version, path, hash, child count, markers, size,
        // stamp and directory flag.
        bytes.header(version, kLastSync, 42, kUser)
            .node(version, 3, ".", digest('r'), 2, 0, size, stamp, true)
            .node(version, 4, "aaa", digest('a'), 2, 0x40 | 0x1, size, stamp, true)
            .node(version, 3, "aaa/1.qz", digest('1'), 0, 0x8000 | 0x100, size, stamp, false)
            .node(version, 3, "aaa/2.qz", digest('2'), 0, 0x200, size, stamp, false)
            .node(version, 3, "bbb", digest('b'), 0, 0x80 | 0x20, size, stamp, false);
        const QString path = write(bytes.data());
        {
            // A version 3 tree takes its last sync time from the file's modification time, so that
            // is set to a moment distinct from both kLastSync and now. The block closes the file
            // before the time is read back.
            QFile touched(path);
            ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
            touched.setFileTime(QDateTime::fromMSecsSinceEpoch(1500000000000),
                                QFileDevice::FileModificationTime);
        }
        // Reading the time back, instead of reusing the literal, allows for file systems that
        // store it more coarsely.
        const qint64 modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();

        qztest::CategoryLogCapture log("qz.synchronizer");
        auto loaded = load(path, kUser);
        ASSERT_TRUE(loaded) << version << ": " << loaded.unwrap_error_as();
        const TreeMetadata &metadata = loaded->metadata;
        EXPECT_EQ(metadata.version, version);
        EXPECT_EQ(metadata.generation, 42);
        const qint64 expectedLastSync = version == 3 ? modified : kLastSync;
        EXPECT_EQ(metadata.lastSyncTimestamp, expectedLastSync) << version;
        EXPECT_EQ(metadata.userId, version == 8 ? kUser : QString()) << version;
        EXPECT_EQ(metadata.lacksUserId(), version < 8);

        const RootNode &root = loaded->root;
        ASSERT_EQ(root.entries().size(), 2u) << version;
        const EntryNode &a = *root.entries()[0];
        EXPECT_EQ(a.path(), "aaa");
        EXPECT_EQ(a.hash(Location::Previous).bytes(), digest('a'));
        EXPECT_EQ(a.hash(Location::Previous).version(), SchemaVersion::hashOfSchemaV4);
        // Only the markers the file keeps survive a load.
        EXPECT_EQ(a.markers(), 0x40u) << version;
        ASSERT_EQ(a.children().size(), 2u);
        const Node &file1 = *a.children()[0];
        EXPECT_EQ(file1.markers(), 0x8000u);
        // Sizes are read from version 5 on and stamps from version 6 on. Before that the size is 0
        // and the stamp falls back to the last sync time, which for version 3 is the file's
        // modification time.
        EXPECT_EQ(file1.hash(Location::Previous).size(), version >= 5 ? size : 0) << version;
        EXPECT_EQ(file1.hash(Location::Previous).stamp(), version >= 6 ? stamp : expectedLastSync)
            << version;
        EXPECT_EQ(a.children()[1]->markers(), 0x200u);
        const EntryNode &b = *root.entries()[1];
        EXPECT_EQ(b.markers(), 0x80u);
        EXPECT_TRUE(b.children().empty());
        // Both oddities of bbb are only warned about, and the entry is still loaded. Comparing the
        // complete list also shows that the files of aaa, which have no directory flag either,
        // cause no warning.
        EXPECT_EQ(
            log.messages(QtWarningMsg),
            (QStringList {"Entry \"bbb\" without children !", "Entry \"bbb\" without dir flag!"}))
            << version;
        EXPECT_FALSE(root.isDirty());
    }
}

TEST_F(StateTreeFile, Failures)
{
    const auto v8
        = [](qint64 generation) { return TreeBytes().header(8, kLastSync, generation, kUser); };
    const QByteArray magic = TreeBytes().bytes("qZ sync tree").data();
    // The root announces one child but no record follows. The bytes are therefore incomplete until
    // a row appends an entry.
    const QByteArray root8 = v8(1).node(8, 3, ".", digest('r'), 1, 0, 0, 0, true).data();
    struct Row
    {
        const char *name;
        QByteArray bytes;
        // The user passed to load(). An empty one is refused for a version 8 tree, with an error
        // different from that for another user.
        std::optional<QString> expectedUser;
        std::string error;
    };
    // The rows follow the order of the checks: magic, version, generation, user id, then the
    // records. A number cut off by the end of the file reads as 0, so a file ending after the
    // magic reports version 0, and one ending after the version reports generation 0. A user id
    // whose length exceeds the file gives the same error as a missing one.
    const std::vector<Row> rows = {
        {"empty file", {}, kUser, "Failed to parse local tree header"},
        {"inside the magic", magic.left(7), kUser, "Failed to parse local tree header"},
        {"other magic", TreeBytes().bytes("qZ sync trex").data(), kUser,
         "Failed to parse local tree header"},
        {"right after the magic", magic, kUser, "Unsupported tree version 0"},
        {"version 9", TreeBytes().bytes("qZ sync tree").i32(9).data(), kUser,
         "Unsupported tree version 9"},
        {"after the version", TreeBytes().bytes("qZ sync tree").i32(8).data(), kUser,
         "Unsupported tree generation 0"},
        {"generation 0", v8(0).data(), kUser, "Unsupported tree generation 0"},
        {"no user id", TreeBytes().bytes("qZ sync tree").i32(8).i64(1).i64(5).data(), kUser,
         "Loaded empty auth0Id from v8 tree"},
        {"user id cut", v8(1).data().chopped(3), kUser, "Loaded empty auth0Id from v8 tree"},
        {"user id claims more than the file",
         TreeBytes().bytes("qZ sync tree").i32(8).i64(1).i64(5).u32(0x7FFFFFF0).data(), kUser,
         "Loaded empty auth0Id from v8 tree"},
        {"expected user empty", v8(1).data(), QString(), "No user id provided for tree version 8+"},
        {"other user", v8(1).data(), QStringLiteral("other"),
         "Different user id; auth0|user != other"},
        {"body cut inside a record", root8.chopped(4), kUser, "read() operation failed"},
        {"entry missing", root8, kUser, "read() operation failed"},
        {"empty hash", v8(1).node(8, 3, ".", {}, 0, 0, 0, 0, false).data(), kUser,
         "empty tree hash read. This is a failure"},
        {"illegal root", v8(1).node(8, 3, "x", digest('r'), 0, 0, 0, 0, false).data(), kUser,
         "Illegal root path \"x\""},
        {"file with children",
         TreeBytes(root8)
             .node(8, 3, "e", digest('e'), 1, 0, 0, 0, true)
             .node(8, 3, "e/f", digest('f'), 2, 0, 0, 0, false)
             .data(),
         kUser, "File \"e/f\" has children"},
        // A damaged record must not reach the node tree, where an empty key is fatal.
        {"empty entry path", TreeBytes(root8).node(8, 3, "", digest('e'), 0, 0, 0, 0, true).data(),
         kUser, "empty tree path read"},
    };
    for (const Row &row : rows) {
        const QString path = write(row.bytes);
        auto loaded = load(path, row.expectedUser);
        // Fatal, because the next line takes the error out of the result, and a loaded tree has
        // none.
        ASSERT_FALSE(loaded) << row.name;
        EXPECT_EQ(loaded.unwrap_error_as(), row.error) << row.name;
    }
    // A missing file has its own error, distinct from that of an empty file, which fails on the
    // header.
    EXPECT_EQ(load(m_dir.filePath("missing"), kUser).unwrap_error_as(),
              "Previous tree does not exist");
    // The content of root8 would fail with a read error, so getting the open error shows that
    // load() stopped before reading.
    m_fs.setFileFaults({.openFails = true}, ".tree");
    write(root8);
    EXPECT_EQ(load(m_dir.filePath(".tree"), kUser).unwrap_error_as(),
              "Failed to open " + m_dir.filePath(".tree").toStdString());
}

TEST_F(StateTreeFile, OddCasesThatLoad)
{
    // A header alone is an empty tree; an old file loads whoever is expected.
    auto headerOnly = load(write(TreeBytes().header(8, kLastSync, -3, kUser).data()), kUser);
    ASSERT_TRUE(headerOnly);
    EXPECT_TRUE(headerOnly->root.entries().empty());
    // Only generation 0 is refused on load, so a negative one passes. save() is stricter and
    // requires a positive generation.
    EXPECT_EQ(headerOnly->metadata.generation, -3);
    EXPECT_TRUE(load(write(TreeBytes().header(7, kLastSync, 1, {}).data()), QStringLiteral("x")));

    // Hash versions outside 1 to 4 become 3; duplicated entries merge, the later one wins;
    // bytes after the last record are ignored.
    TreeBytes bytes;
    // The root announces 3 children because the repeated e counts each time it is written,
    // although only two entries result.
    bytes.header(8, kLastSync, 1, kUser)
        .node(8, 0, ".", digest('r'), 3, 0, 0, 0, true)
        .node(8, 5, "e", digest('1'), 1, 0, 0, 0, true)
        .node(8, -1, "e/a", digest('a'), 0, 0, 0, 0, false)
        .node(8, 3, "e", digest('2'), 1, 0x40, 0, 0, true)
        .node(8, 3, "e/b", digest('b'), 0, 0, 0, 0, false)
        .node(8, 3, "f", digest('f'), 0, 0, 0, 0, true)
        .raw("trailing");
    qztest::CategoryLogCapture log("qz.synchronizer");
    auto loaded = load(write(bytes.data()), kUser);
    ASSERT_TRUE(loaded) << loaded.unwrap_error_as();
    // One warning each for the hash versions 0, 5 and -1. The filter is needed because f, an entry
    // without children, is warned about as well.
    EXPECT_EQ(log.messages(QtWarningMsg).filter("Unsupported hash version").size(), 3);
    EXPECT_EQ(loaded->root.hash(Location::Previous).version(), SchemaVersion::hashOfHashesV3);
    ASSERT_EQ(loaded->root.entries().size(), 2u);
    const EntryNode &e = *loaded->root.entries()[0];
    EXPECT_EQ(e.hash(Location::Previous).bytes(), digest('2'));
    EXPECT_EQ(e.markers(), 0x40u);
    // The later record replaces the hash and markers of e but not its children: e/a from the first
    // record stays beside e/b from the second.
    EXPECT_EQ(e.children().size(), 2u);
}

// A hash of a length no digest has comes only from a damaged file: it is kept as it was read,
// goes from slot to slot whole, compares by its bytes and is written back as it came.
TEST_F(StateTreeFile, HashesOfAnyLengthKeptAsRead)
{
    const struct
    {
        // The lengths sit on both sides of the 32 bytes of a digest, to catch code that assumes
        // that size or cuts a hash down to it.
        const char *name;
        qsizetype length;
    } rows[] = {
        {"one byte", 1},      {"half a digest", 16}, {"a byte short of a digest", 31},
        {"a digest", 32},     {"a byte over", 33},   {"two digests", 64},
        {"a long run", 1000},
    };
    for (const auto &row : rows) {
        // Each differs from the others in its last byte only.
        const auto hashOf = [&row](char last) {
            // With a length of 1 the last byte is the whole hash, so that row has no common prefix
            // at all.
            QByteArray bytes(row.length, 'h');
            bytes[row.length - 1] = last;
            return bytes;
        };
        // Hash, size and stamp differ from node to node, so values swapped between nodes would
        // show in the byte comparison at the end.
        const QByteArray written = TreeBytes()
                                       .header(8, kLastSync, 5, kUser)
                                       .node(8, 3, ".", hashOf('r'), 1, 0, 7, 11, true)
                                       .node(8, 3, "e", hashOf('e'), 1, 0, 8, 12, true)
                                       .node(8, 3, "e/f", hashOf('f'), 0, 0, 9, 13, false)
                                       .data();
        auto loaded = load(write(written), kUser);
        ASSERT_TRUE(loaded) << row.name << ": " << loaded.unwrap_error_as();
        StateTree &tree = loaded.unwrap_as();
        ASSERT_EQ(tree.root.entries().size(), 1u) << row.name;
        EntryNode &entry = *tree.root.entries()[0];
        ASSERT_EQ(entry.children().size(), 1u) << row.name;
        const std::pair<Node *, char> nodes[]
            = {{&tree.root, 'r'}, {&entry, 'e'}, {entry.children()[0].get(), 'f'}};
        for (const auto &[node, last] : nodes) {
            const std::string at = std::string(row.name) + ", " + node->path().toStdString();
            const QByteArray bytes = hashOf(last);
            // A reference to the slot and not a copy, so the checks below also show that filling
            // the other slots leaves Previous as it was.
            const NodeHash &previous = node->hash(Location::Previous);
            EXPECT_EQ(previous.bytes(), bytes) << at;
            EXPECT_EQ(previous.toHex(), bytes.toHex()) << at;
            // From slot to slot as a sync takes it: over a digest, then on into an empty slot.
            node->hash(Location::Server) = NodeHash(digest('s'), 1, 1);
            // The slot already holds a 32-byte digest, so a hash of another length has to replace
            // it completely, with no old bytes left.
            node->hash(Location::Server) = previous;
            NodeHash carried(node->hash(Location::Server));
            // Filling Final is also what lets the tree be saved below, as nodes without a Final
            // hash are not written.
            node->hash(Location::Final) = std::move(carried);
            EXPECT_EQ(node->hash(Location::Final).bytes(), bytes) << at;
            EXPECT_EQ(node->hash(Location::Final), previous) << at;
            // Equality looks at the bytes alone: the root was read with size 7 and stamp 11 and
            // still equals a hash with 0 and 0.
            EXPECT_EQ(previous, NodeHash(hashOf(last), 0, 0)) << at;
            EXPECT_NE(previous, NodeHash(hashOf(char(last + 1)), 0, 0)) << at;
            // A shared prefix is not enough to be equal. In the one-byte row the shortened hash is
            // empty.
            EXPECT_NE(previous, NodeHash(bytes.chopped(1), 0, 0)) << at;
            EXPECT_FALSE(node->changedSincePrevious()) << at;
        }
        const QString savedPath = m_dir.filePath("saved.tree");
        ASSERT_TRUE(save(savedPath, tree)) << row.name;
        QFile saved(savedPath);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << row.name;
        // Sizes, stamps, child counts and the header have to survive as well, since the whole file
        // is compared byte for byte.
        EXPECT_EQ(saved.readAll(), written) << row.name;
    }
}

// Builds a tree with gaps in its Final hashes: a/2, b and c/1 have none. Saving it should leave
// the root, a with a/1 and a/3, and c without files.
StateTree sampleTree()
{
    StateTree tree;
    // The order is generation, last sync time, version and user id.
    tree.metadata = {7, kLastSync, kTreeVersion, kUser};
    RootNode &root = tree.root;
    root.hash(Location::Final) = NodeHash(digest('r'), 30, 9, SchemaVersion::hashOfSchemaV4);
    EntryNode &a = root.getOrCreateEntry(entry::Id("a"));
    // No schema version is given here, which reads back as hashOfHashesV3.
    a.hash(Location::Final) = NodeHash(digest('a'), 30, 9);
    // Two markers with different fates: Archived is kept in the file, ForUpload is lost.
    a.mark(markerBits(Marker::ForUpload) | Marker::Archived);
    a.getOrCreateChild("a/1").hash(Location::Final)
        = NodeHash(digest('1'), 10, 8, SchemaVersion::hashOfHashesV3);
    a.getOrCreateChild("a/2");
    a.getOrCreateChild("a/3").hash(Location::Final)
        = NodeHash(digest('3'), 20, 9, SchemaVersion::hashOfHashesV3);
    // The file b/1 has a hash but its entry b has none, which is enough to keep both out of the
    // saved tree.
    root.getOrCreateEntry(entry::Id("b")).getOrCreateChild("b/1").hash(Location::Final)
        = NodeHash(digest('x'), 1, 1);
    // An entry whose files all lack a Final hash is written without children.
    EntryNode &c = root.getOrCreateEntry(entry::Id("c"));
    c.hash(Location::Final) = NodeHash(digest('c'), 0, 0, SchemaVersion::hashOfHashesV3);
    c.getOrCreateChild("c/1");
    return tree;
}

TEST_F(StateTreeFile, SaveThenLoad)
{
    const StateTree tree = sampleTree();
    const QString path = m_dir.filePath(".tree");
    ASSERT_TRUE(save(path, tree));
    auto loaded = load(path, kUser);
    ASSERT_TRUE(loaded) << loaded.unwrap_error_as();
    EXPECT_EQ(loaded->metadata.version, 8);
    EXPECT_EQ(loaded->metadata.generation, 7);
    EXPECT_EQ(loaded->metadata.lastSyncTimestamp, kLastSync);

    // Compares across slots, Final of the saved node with Previous of the one read. A version that
    // was unset before saving is expected as hashOfHashesV3.
    const auto same = [](const Node &saved, const Node &read) {
        const NodeHash &a = saved.hash(Location::Final);
        const NodeHash &b = read.hash(Location::Previous);
        EXPECT_EQ(a.bytes(), b.bytes()) << saved.path().toStdString();
        EXPECT_EQ(a.size(), b.size()) << saved.path().toStdString();
        EXPECT_EQ(a.stamp(), b.stamp()) << saved.path().toStdString();
        EXPECT_EQ(b.version(), a.version().value_or(SchemaVersion::hashOfHashesV3));
    };
    same(tree.root, loaded->root);
    // b has no Final hash: it goes with its files.
    ASSERT_EQ(loaded->root.entries().size(), 2u);
    const EntryNode &a = *loaded->root.entries()[0];
    same(*tree.root.entries()[0], a);
    EXPECT_EQ(a.markers(), markerBits(Marker::Archived));
    ASSERT_EQ(a.children().size(), 2u);
    same(*tree.root.entries()[0]->children()[0], *a.children()[0]);
    // The indexes differ because a/2 was not saved: a/3 is the third child in memory but the
    // second in the file.
    same(*tree.root.entries()[0]->children()[2], *a.children()[1]);
    // The second loaded entry is c, as b was dropped.
    EXPECT_TRUE(loaded->root.entries()[1]->children().empty());

    // The fixed part of a version 8 header at its documented offsets.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The expected header is built with an empty user id while the file holds kUser. They can
    // match because the compared bytes end before the id.
    EXPECT_EQ(bytes.left(36), TreeBytes().header(8, kLastSync, 7, {}).data().left(36));
}

TEST_F(StateTreeFile, SaveFailures)
{
    StateTree tree = sampleTree();
    tree.metadata.userId.clear();
    const QString path = m_dir.filePath(".tree");
    EXPECT_EQ(save(path, tree).unwrap_error_as(), "Refusing to create .tree without user id");
    // The refusal comes before the file is created, so a tree without a user leaves nothing on
    // disk.
    EXPECT_FALSE(QFile::exists(path));

    tree.metadata.userId = kUser;
    m_fs.setFileFaults({.openFails = true}, ".tree");
    EXPECT_EQ(save(path, tree).unwrap_error_as(), "Failed to open .tree for writing");
    // The open fault has to be lifted, or save() would fail there again and never reach the sync.
    m_fs.setFileFaults({}, ".tree");
    m_fs.fail(fstest::FailingFileSystem::Operation::Sync, ".tree");
    // Writing the bytes is not enough: save() reports success only if the sync succeeds too.
    EXPECT_EQ(save(path, tree).unwrap_error_as(), "Failed syncing .tree");
}

// A file system whose files keep the longest write they were given.
class WriteRecordingFileSystem : public fstest::FailingFileSystem
{
public:
    // The returned file holds a reference to longestWrite, so it must not outlive this object. It
    // is created directly and not through the base class's openFile().
    std::unique_ptr<File> openFile(const QString &path) override
    {
        class Recording : public File
        {
        public:
            Recording(const QString &path, qint64 &longest) : File(path), m_longest(longest) { }
            qint64 write(std::span<const char> data) override
            {
                // Recorded before the write is passed on, so a write that fails counts too.
                m_longest = std::max(m_longest, qint64(data.size()));
                return File::write(data);
            }

        private:
            qint64 &m_longest;
        };
        return std::make_unique<Recording>(path, longestWrite);
    }

    qint64 longestWrite = 0;
};

// The tree of a large library goes to its file as it is written, not made whole in memory
// first, and the stamp a journal names is that of the file's bytes.
TEST(StateTreeFileSave, ALargeTreeIsWrittenInPieces)
{
    WriteRecordingFileSystem fs;
    qztest::TempDir dir;
    StateTree tree;
    tree.metadata = {7, kLastSync, kTreeVersion, kUser};
    tree.root.hash(Location::Final) = NodeHash(digest('r'), 30, 9);
    // With two files for each entry and the root, this makes 9001 records.
    for (int n = 0; n < 3000; ++n) {
        // Padding to 8 digits, 7 becoming 00000007, gives ids of equal length that sort as text in
        // the order of their numbers.
        const QByteArray id = QByteArray::number(n).rightJustified(8, '0');
        EntryNode &entry = tree.root.getOrCreateEntry(entry::Id(QString::fromLatin1(id)));
        entry.hash(Location::Final) = NodeHash(digest('e'), 10, 1);
        for (const char *file : {".content", ".metadata"})
            entry.getOrCreateChild(id + '/' + id + file).hash(Location::Final)
                = NodeHash(digest('f'), 10, 1);
    }
    const QString path = dir.filePath(".tree");
    const auto stamp = save(path, tree);
    ASSERT_TRUE(stamp) << stamp.unwrap_error_as();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(stamp->size, bytes.size());
    // A tree written in one go would make the longest write as large as the file. A quarter leaves
    // room for buffering without depending on the exact buffer size.
    EXPECT_LT(fs.longestWrite, bytes.size() / 4);
    const auto loaded = load(path, kUser);
    ASSERT_TRUE(loaded) << loaded.unwrap_error_as();
    EXPECT_EQ(loaded->root.entries().size(), 3000u);
}

// A wrong version or generation in the metadata aborts the process, unlike a missing user id,
// which save() returns as an error.
TEST(StateTreeFileDeathTest, SaveChecksItsCaller)
{
    fstest::FailingFileSystem fs;
    qztest::TempDir dir;
    StateTree tree = sampleTree();
    // load() accepts version 7, but save() writes the current version only.
    tree.metadata.version = 7;
    EXPECT_DEATH((void)save(dir.filePath(".tree"), tree), "Expected to be true");
    // Restored so that the generation is the only thing wrong in the second check.
    tree.metadata.version = 8;
    tree.metadata.generation = 0;
    EXPECT_DEATH((void)save(dir.filePath(".tree"), tree), "generation > 0");
}

TEST(SyncPaths, TreeFileAndBlobPaths)
{
    EXPECT_EQ(treeFilePath("/lib/"), "/lib/.tree");
    // The name is simply appended, so a directory has to be passed with its trailing slash;
    // otherwise the file lands beside it.
    EXPECT_EQ(treeFilePath("/lib"), "/lib.tree");
    const auto zeros = toHexId({});
    EXPECT_EQ(std::string(zeros.data(), zeros.size()), std::string(64, '0'));
    std::array<std::uint8_t, 32> digestBytes {};
    // Setting only the first and last byte shows the byte order and the lower-case digits: ab,
    // then 60 zeros for the 30 bytes between, then 01.
    digestBytes[0] = 0xAB;
    digestBytes[31] = 0x01;
    EXPECT_EQ(filePathFromHash(digestBytes), "/sync/v3/files/ab" + std::string(60, '0') + "01");
    // A hash given as text goes into the path unchanged, with no conversion to hex or lower case.
    EXPECT_EQ(filePathFromHash(QByteArrayView("XyZ")), "/sync/v3/files/XyZ");
}

} // namespace
