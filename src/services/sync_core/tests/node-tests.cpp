/*
 * Pins down the values that describe a synced tree: marker words, node hashes, and the file, entry
 * and root nodes that hold them. A node keeps one NodeHash per Location next to its markers and a
 * dirty flag; an entry adds child files, generations and a child count, and a root keeps its
 * entries sorted. Markers change through mark, unmark, setMarkers and clearMarkers, which differ
 * in whether they can make the node dirty. Log lines are compared as part of the behaviour.
 */
#include "sync-test-support.h"
#include "sync_core/entry-node.h"
#include "sync_core/node.h"
#include "sync_core/root-node.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qzsync::EntryNode;
using qzsync::Location;
using qzsync::Marker;
using qzsync::Markers;
using qzsync::Node;
using qzsync::NodeHash;
using qzsync::RootNode;
using qzsync::SchemaVersion;

using synctest::digest;

TEST(SyncNodeMarkers, Texts)
{
    EXPECT_EQ(qzsync::toHex(0x82C0), "0x000082c0");
    EXPECT_EQ(qzsync::toHex(0), "0x00000000");
    EXPECT_EQ(qzsync::toHex(0x41), "0x00000041");
    // 0x41 is 0x40 + 0x01, named from the lowest bit up, so ForUpload comes before Inactive.
    EXPECT_EQ(qzsync::toReadable(0x41), "ForUpload, Inactive");
    EXPECT_EQ(qzsync::toReadable(Marker::SerializationLoadMask),
              "Inactive, ForceSync, Archived, ForceSchemaUpload");
    EXPECT_EQ(qzsync::toReadable(0), "");
    EXPECT_EQ(qzsync::toReadable(0x10000), "");
    // format_as names one enumerator, not a combination: 3 is two bits with no name of its own,
    // whereas PropagationMask is several bits that do have one.
    EXPECT_EQ(qzsync::format_as(static_cast<Marker>(3)), "unknown");
    EXPECT_EQ(qzsync::format_as(Marker::PropagationMask), "PropagationMask");
    EXPECT_EQ(fmt::format("{}/{:s}", Marker::None, Marker::ForceSync), "None/ForceSync");
}

TEST(SyncNodeHash, TextAndEquality)
{
    EXPECT_EQ(fmt::format("{}", NodeHash()), "Hash(vnone, 0 byte(s), @0)=");
    const NodeHash v4(digest('\x01'), 1234, 1000, SchemaVersion::hashOfSchemaV4);
    EXPECT_EQ(fmt::format("{}", v4),
              "Hash(voptional(hashOfSchemaV4), 1234 byte(s), @1000)="
                  + QByteArray(32, '\x01').toHex().toStdString());

    EXPECT_EQ(v4, NodeHash(digest('\x01'), 1, 2, SchemaVersion::obsoleteSchemaV1));
    EXPECT_NE(v4, NodeHash(digest('\x02'), 1234, 1000, SchemaVersion::hashOfSchemaV4));

    NodeHash cleared = v4;
    // clear empties the bytes, size and stamp but leaves the version, so a cleared slot still
    // knows its schema.
    cleared.clear();
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_EQ(cleared.size(), 0);
    EXPECT_EQ(cleared.stamp(), 0);
    EXPECT_EQ(cleared.version(), SchemaVersion::hashOfSchemaV4);

    const NodeHash v2(digest('\x01'), 0, 0, SchemaVersion::obsoleteSchemaV2);
    // schemaVersion() resolves what version() merely stores: an obsolete V2 or no version at all
    // comes out as hashOfHashesV3, and V4 stays V4.
    EXPECT_EQ(v2.schemaVersion(), SchemaVersion::hashOfHashesV3);
    EXPECT_EQ(NodeHash().schemaVersion(), SchemaVersion::hashOfHashesV3);
    EXPECT_EQ(v4.schemaVersion(), SchemaVersion::hashOfSchemaV4);
}

// A copy gives the slot all of the source, whatever the slot held: its bytes of any length,
// its size, stamp and version, and whether its bytes are null or empty, which a stream tells
// apart.
TEST(SyncNodeHash, CopyGivesEverythingOfTheSource)
{
    const QByteArray bytes(32, 'h');
    const NodeHash shared(bytes, 10, 20, SchemaVersion::hashOfHashesV3);
    const NodeHash odd(QByteArray(33, 'o'), 12, 22, SchemaVersion::hashOfSchemaV4);
    const struct
    {
        const char *name;
        NodeHash target;
        NodeHash source;
    } rows[] = {
        {"the same bytes, made otherwise", shared,
         NodeHash(bytes, 11, 21, SchemaVersion::hashOfSchemaV4)},
        {"the same bytes, no version", shared, NodeHash(bytes, 10, 20)},
        {"other bytes", shared, NodeHash(QByteArray(32, 'i'), 10, 20)},
        {"an empty slot given bytes", NodeHash(), shared},
        {"bytes given an empty slot", shared, NodeHash()},
        {"a null array given an empty one", NodeHash(), NodeHash(QByteArray(""), 0, 0)},
        {"an empty array given a null one", NodeHash(QByteArray(""), 0, 0), NodeHash()},
        {"a digest given bytes of another length", shared, odd},
        {"bytes of another length given a digest", odd, shared},
        {"bytes of another length given others", odd, NodeHash(QByteArray(5, 'p'), 1, 2)},
        {"bytes of another length given none", odd, NodeHash()},
        {"an empty slot given bytes of another length", NodeHash(), odd},
    };
    for (const auto &row : rows) {
        const auto same = [&row](const NodeHash &target, const char *how) {
            EXPECT_EQ(target.bytes(), row.source.bytes()) << row.name << how;
            // QByteArray compares a null and an empty array as equal, so the line above can't tell
            // them apart.
            EXPECT_EQ(target.bytes().isNull(), row.source.bytes().isNull()) << row.name << how;
            EXPECT_EQ(target.size(), row.source.size()) << row.name << how;
            EXPECT_EQ(target.stamp(), row.source.stamp()) << row.name << how;
            EXPECT_EQ(target.version(), row.source.version()) << row.name << how;
        };
        NodeHash target = row.target;
        target = row.source;
        same(target, "");
        NodeHash moved = row.target;
        // The temporary copy makes this a move assignment and leaves row.source whole for the
        // comparisons. The moved hash then goes on through the move constructor, after which it
        // isn't read again.
        moved = NodeHash(row.source);
        same(moved, ", moved");
        same(NodeHash(std::move(moved)), ", moved on");
        same(NodeHash(row.source.bytes(), row.source.size(), row.source.stamp(),
                      row.source.version()),
             ", made of its view");
    }
}

// Two hashes of the same bytes made apart are equal, whatever their length, and however they
// were made; a byte other, more or fewer anywhere makes them differ.
TEST(SyncNodeHash, EqualityIsByTheBytesAlone)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"a digest", QByteArray("0123456789abcdefghijklmnopqrstuv")},
        {"one byte", QByteArray("a")},
        {"a byte short of a digest", QByteArray(31, 's')},
        {"a byte over a digest", QByteArray(33, 'v')},
        {"two digests", QByteArray(64, 't')},
    };
    for (const auto &row : rows) {
        const NodeHash a(row.bytes, 1, 2, SchemaVersion::hashOfHashesV3);
        // Built from pointer and length, the array gets a buffer of its own, so a comparison that
        // merely looked for shared storage would fail here.
        const NodeHash apart(QByteArray(row.bytes.constData(), row.bytes.size()), 3, 4);
        EXPECT_EQ(a, apart) << row.name;
        EXPECT_TRUE(NodeHash::sameBytes(a.bytes(), apart.bytes())) << row.name;
        if (row.bytes.size() == qsizetype(qzsync::Hash::size)) {
            const auto hash = qzsync::Hash::fromBytes(row.bytes);
            ASSERT_TRUE(hash) << row.name;
            EXPECT_EQ(a, NodeHash(hash.unwrap_as(), 5, 6)) << row.name;
        }
        // First, middle and last byte: 0, 16 and 31 for a digest, 0 three times for the single
        // byte. Flipping the lowest bit is sure to change the byte.
        for (const qsizetype at : {qsizetype(0), row.bytes.size() / 2, row.bytes.size() - 1}) {
            QByteArray other = row.bytes;
            other[at] = char(other[at] ^ 1);
            EXPECT_NE(a, NodeHash(other, 1, 2)) << row.name << " at " << at;
            EXPECT_FALSE(NodeHash::sameBytes(a.bytes(), other)) << row.name << " at " << at;
        }
        // Length has to count too: dropping or repeating the last byte leaves the common part
        // identical. For the one-byte row the shorter array is empty.
        EXPECT_NE(a, NodeHash(row.bytes.chopped(1), 1, 2)) << row.name;
        EXPECT_NE(a, NodeHash(row.bytes + row.bytes.back(), 1, 2)) << row.name;
        EXPECT_NE(a, NodeHash()) << row.name;
    }
    // No bytes at all, null or not, are the same.
    EXPECT_EQ(NodeHash(), NodeHash(QByteArray(""), 0, 0));
}

TEST(SyncNode, NewNodes)
{
    const Node file("a/b.qz");
    const EntryNode entry(entry::Id("e"));
    const RootNode root;
    for (const Node *node : {static_cast<const Node *>(&file), static_cast<const Node *>(&entry),
                             static_cast<const Node *>(&root)}) {
        EXPECT_EQ(node->hash(Location::Local).version(), SchemaVersion::hashOfHashesV3);
        EXPECT_FALSE(node->hash(Location::Previous).version());
        EXPECT_FALSE(node->hash(Location::Server).version());
        EXPECT_FALSE(node->hash(Location::Final).version());
        EXPECT_FALSE(node->isDirty());
        EXPECT_EQ(node->markers(), 0u);
    }
    EXPECT_EQ(root.path(), ".");
    EXPECT_EQ(RootNode::id(), entry::Id("."));
}

// The resolution takes a file for a page or a resource by what its node says, not by its path:
// the node must say what the path does, and keep saying it once moved or reset.
TEST(SyncNode, KindOfFileItsPathNames)
{
    struct Row
    {
        const char *path;
        bool resource;
        bool page;
    };
    // In these rows a page is a path that ends in .qz, and a resource one with exactly two
    // slashes, even when the last part is empty, as in "a//". The two are independent:
    // doc/page/inner.qz is both, and doc/a/b/c, with three slashes, is neither.
    const Row rows[] = {
        {"doc.metadata", false, false},
        {"doc/page.qz", false, true},
        {"doc/page/image.png", true, false},
        {"doc/page/inner.qz", true, true},
        {"doc/a/b/c", false, false},
        {"doc/page.qz/", true, false},
        {"a//", true, false},
        {"doc.qz.content", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        Node node {QByteArray(row.path)};
        EXPECT_EQ(node.isResource(), row.resource);
        EXPECT_EQ(node.isPage(), row.page);
        node.mark(Marker::ForDownload);
        node.resetToNew();
        EXPECT_EQ(node.isResource(), row.resource);
        EXPECT_EQ(node.isPage(), row.page);
        const Node moved(std::move(node));
        EXPECT_EQ(moved.isResource(), row.resource);
        EXPECT_EQ(moved.isPage(), row.page);
    }
}
// Each row starts from a clean node with `initial` markers and applies one operation.
TEST(SyncNode, MarkAndUnmark)
{
    enum class Op { Mark, Unmark, Set, Clear };
    // Markers are bit words: 0x1 is ForUpload, 0x40 Inactive, 0x100 Rollback and 0x200 Archived.
    // Marking Inactive or unmarking Archived dirties the node if updateDirty is set; marking
    // ForUpload or unmarking Rollback doesn't. In the row that marks 0x41 over 0x40 only ForUpload
    // is new, but the log and the dirty flag go by the whole argument, hence both names and
    // +dirty. A call that changes no bit logs nothing and leaves the node clean.
    const struct Row
    {
        const char *name;
        Markers initial;
        Op op;
        Markers argument;
        bool updateDirty;
        Markers expectedMarkers;
        bool expectedDirty;
        std::vector<QString> expectedLines;
    } rows[] = {
        {"upload keeps clean", 0, Op::Mark, 0x1, true, 0x1, false, {"Mark p: ForUpload"}},
        {"inactive makes dirty", 0, Op::Mark, 0x40, true, 0x40, true, {"Mark p: Inactive +dirty"}},
        {"inactive without updateDirty",
         0,
         Op::Mark,
         0x40,
         false,
         0x40,
         false,
         {"Mark p: Inactive"}},
        {"all already set", 0x40, Op::Mark, 0x40, true, 0x40, false, {}},
        {"none does nothing", 0, Op::Mark, 0, true, 0, false, {}},
        {"names every marker",
         0x40,
         Op::Mark,
         0x41,
         true,
         0x41,
         true,
         {"Mark p: ForUpload, Inactive +dirty"}},
        {"unmark both",
         0x100,
         Op::Unmark,
         0x101,
         true,
         0,
         false,
         {"Unmark p: ForUpload, Rollback"}},
        {"unmark archived dirties",
         0x200,
         Op::Unmark,
         0x200,
         true,
         0,
         true,
         {"Unmark p: Archived +dirty"}},
        {"unmark nothing set", 0x2, Op::Unmark, 0x101, true, 0x2, false, {}},
        {"set same word", 0x41, Op::Set, 0x41, true, 0x41, false, {}},
        {"set never dirties",
         0x1,
         Op::Set,
         0x240,
         true,
         0x240,
         false,
         {"Reset markers p: ForUpload", "Set markers p: Inactive, Archived"}},
        {"clear empty", 0, Op::Clear, 0, true, 0, false, {}},
        {"clear", 0x200, Op::Clear, 0, true, 0, false, {"Clear markers p: Archived"}},
    };
    for (const Row &row : rows) {
        Node node("p");
        // setMarkers doesn't dirty the node, so the start is clean even with Inactive set. The log
        // capture comes after it so that its lines stay out of the comparison.
        node.setMarkers(row.initial);
        qztest::CategoryLogCapture log("qz.synchronizer", true);
        switch (row.op) {
        case Op::Mark:
            node.mark(row.argument, row.updateDirty);
            break;
        case Op::Unmark:
            node.unmark(row.argument, row.updateDirty);
            break;
        case Op::Set:
            node.setMarkers(row.argument);
            break;
        case Op::Clear:
            node.clearMarkers();
            break;
        }
        EXPECT_EQ(node.markers(), row.expectedMarkers) << row.name;
        EXPECT_EQ(node.isDirty(), row.expectedDirty) << row.name;
        EXPECT_EQ(log.messages(), row.expectedLines) << row.name;
    }
}

TEST(SyncNode, MarkingForceSyncOnDirtyNodeHasNoSuffix)
{
    Node node("p");
    node.mark(Marker::Inactive);
    qztest::CategoryLogCapture log("qz.synchronizer", true);
    // The suffix +dirty tells of a clean node turning dirty. This one was dirty before, so the
    // line goes without it although isDirty still holds.
    node.mark(Marker::ForceSync);
    EXPECT_EQ(log.messages(), std::vector<QString> {"Mark p: ForceSync"});
    EXPECT_TRUE(node.isDirty());
}

TEST(SyncNodeDeathTest, IsMarkedTakesOneMarker)
{
    Node node("p");
    // A lone bit is a valid question whatever the answer; zero bits, the seven of 0x7f and the two
    // of 0x3 each abort, with the word in hex in the message.
    EXPECT_FALSE(node.isMarked(Marker::MissingUpstream));
    EXPECT_DEATH((void)node.isMarked(Marker::None),
                 "isMarked should be used for single marker only. Called with 0x00000000.");
    EXPECT_DEATH((void)node.isMarked(Marker::PropagationMask), "Called with 0x0000007f");
    EXPECT_DEATH((void)node.isMarked(static_cast<Marker>(0x3)), "Called with 0x00000003");
    EXPECT_DEATH(Node {QByteArray()}, "m_path.isEmpty");
}

TEST(SyncNode, EffectiveSchemaVersion)
{
    const struct
    {
        const char *name;
        // A server hash takes part only if it has bytes: with none, its V4 is ignored and the
        // request for V3 stands.
        QByteArray serverBytes;
        std::optional<SchemaVersion> serverVersion;
        SchemaVersion requested;
        // The higher of request and server version wins, so V4 on either side gives V4, and an
        // obsolete V1 is lifted to hashOfHashesV3.
        SchemaVersion expected;
    } rows[] = {
        {"server v4 wins over 3", digest('a'), SchemaVersion::hashOfSchemaV4,
         SchemaVersion::hashOfHashesV3, SchemaVersion::hashOfSchemaV4},
        {"empty server ignored",
         {},
         SchemaVersion::hashOfSchemaV4,
         SchemaVersion::hashOfHashesV3,
         SchemaVersion::hashOfHashesV3},
        {"obsolete request",
         {},
         std::nullopt,
         SchemaVersion::obsoleteSchemaV1,
         SchemaVersion::hashOfHashesV3},
        {"request v4 never lowered", digest('a'), SchemaVersion::hashOfHashesV3,
         SchemaVersion::hashOfSchemaV4, SchemaVersion::hashOfSchemaV4},
        {"server without version", digest('a'), std::nullopt, SchemaVersion::hashOfHashesV3,
         SchemaVersion::hashOfHashesV3},
    };
    for (const auto &row : rows) {
        Node node("p");
        node.hash(Location::Server) = NodeHash(row.serverBytes, 0, 0, row.serverVersion);
        EXPECT_EQ(node.effectiveSchemaVersion(row.requested), row.expected) << row.name;
    }
}

TEST(SyncEntryNode, ChildCount)
{
    EntryNode entry(entry::Id("e"));
    entry.setSchemaChildCount(7);
    entry.hash(Location::Final).setBytes(digest('a'));
    entry.hash(Location::Server).setBytes(digest('a'));
    // With no child nodes, the stored 7 answers for Final while Final and Server hold the same
    // bytes; for Server the answer is 0. Setting Final to 'b' below breaks the match, and the
    // count falls to 0.
    EXPECT_EQ(entry.childCount(Location::Final), 7u);
    EXPECT_EQ(entry.childCount(Location::Server), 0u);

    entry.hash(Location::Final).setBytes(digest('b'));
    EXPECT_EQ(entry.childCount(Location::Final), 0u);

    entry.hash(Location::Final).setBytes(digest('a'));
    // Once children exist they are counted instead, and only those with bytes at the location: e/x
    // has a Final hash, e/y has none, giving 1 rather than 7.
    entry.getOrCreateChild("e/x").hash(Location::Final).setBytes(digest('c'));
    entry.getOrCreateChild("e/y");
    EXPECT_EQ(entry.childCount(Location::Final), 1u);
}

TEST(SyncEntryNode, Generations)
{
    EntryNode entry(entry::Id("e"));
    // Storing a synced generation sets the server one too, as the last block shows with 4.
    // Announcing 5 again as the server's generation brings a warning, while storing 5 again as the
    // synced one is silent.
    entry.storeSyncedGeneration(5);
    {
        qztest::CategoryLogCapture log("qz.synchronizer");
        entry.setServerGeneration(5);
        EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
        EXPECT_EQ(entry.serverGeneration(), 5);
    }
    {
        qztest::CategoryLogCapture log("qz.synchronizer");
        entry.storeSyncedGeneration(5);
        EXPECT_TRUE(log.messages(QtWarningMsg).isEmpty());
    }
    {
        qztest::CategoryLogCapture log("qz.synchronizer");
        // Going back is allowed but warned about: the text has the new 4, then the two old values,
        // and both generations end up at 4.
        entry.storeSyncedGeneration(4);
        EXPECT_EQ(log.messages(QtWarningMsg),
                  QStringList {"Store lower synced generation 4 (5/5) for entry e"});
        EXPECT_EQ(entry.syncedGeneration(), 4);
        EXPECT_EQ(entry.serverGeneration(), 4);
    }
}

TEST(SyncEntryNode, Inactive)
{
    using qzsync::ProtocolFlag;
    EntryNode entry(entry::Id("e"));
    entry.mark(Marker::Inactive);
    // The Inactive marker counts only under Limited; None and Full report the entry as active in
    // spite of it.
    EXPECT_FALSE(entry.isInactive(ProtocolFlag::None));
    EXPECT_FALSE(entry.isInactive(ProtocolFlag::Full));
    EXPECT_TRUE(entry.isInactive(ProtocolFlag::Limited));
    // One child marked MissingUpstream is enough to make the entry active again, although its own
    // marker is still set.
    entry.getOrCreateChild("e/x").mark(Marker::MissingUpstream);
    EXPECT_FALSE(entry.isInactive(ProtocolFlag::Limited));
}

TEST(SyncEntryNode, MissingFinalStamps)
{
    EntryNode entry(entry::Id("e"));
    entry.getOrCreateChild("e/a").hash(Location::Final).setStamp(9);
    entry.getOrCreateChild("e/b");
    // Fills in 3 where the Final stamp is still 0, on the entry and on its children alike; the 9
    // of e/a is kept.
    entry.setMissingFinalStamps(3);
    EXPECT_EQ(entry.hash(Location::Final).stamp(), 3);
    EXPECT_EQ(entry.findChild("e/a")->hash(Location::Final).stamp(), 9);
    EXPECT_EQ(entry.findChild("e/b")->hash(Location::Final).stamp(), 3);
}

TEST(SyncRootNode, SortedEntriesAndLookup)
{
    RootNode root;
    EntryNode &b = root.getOrCreateEntry(entry::Id("b"));
    root.getOrCreateEntry(entry::Id("a"));
    root.getOrCreateEntry(entry::Id("ab"));
    // High bytes sort after ASCII: the order is unsigned.
    root.getOrCreateEntry(entry::Id("\xc3\xa9"));
    // Asking for an id that exists returns the node already there, so the list below has four
    // entries, not five.
    EXPECT_EQ(&root.getOrCreateEntry(entry::Id("b")), &b);
    std::vector<QByteArray> order;
    for (const auto &entry : root.entries())
        order.push_back(entry->path());
    // The inner parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(order, (std::vector<QByteArray> {"a", "ab", "b", "\xc3\xa9"}));
    EXPECT_EQ(root.findEntry(entry::Id("c")), nullptr);
    EXPECT_EQ(root.findEntry(entry::Id("ab"))->id(), entry::Id("ab"));
    // Growing the list moves pointers, not nodes.
    EXPECT_EQ(root.findEntry(entry::Id("b")), &b);
}

TEST(SyncRootNode, DirtyWalksFiles)
{
    RootNode root;
    root.getOrCreateEntry(entry::Id("a")).getOrCreateChild("a/x");
    EXPECT_FALSE(root.isDirty());
    // The entry itself is left clean and only its file is marked, so the root must look below its
    // entries to see it.
    root.getOrCreateEntry(entry::Id("a")).findChild("a/x")->mark(Marker::Archived);
    EXPECT_TRUE(root.isDirty());
}

TEST(SyncRootNodeDeathTest, GetEntryNamesCaller)
{
    RootNode root;
    // The macro passes the place of the call into the message; the pattern accepts any directory
    // before the file name and any line number.
    EXPECT_DEATH(QZSYNC_GET_ENTRY(root, entry::Id("zz")),
                 "getEntry: not found for zz. Called from .*node-tests.cpp \\([0-9]+\\)");
}

} // namespace
