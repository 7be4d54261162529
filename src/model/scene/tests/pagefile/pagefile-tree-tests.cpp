/*
 * Exercises the two block payloads a scene tree is stored in, moves and nodes, in both directions.
 * Small helpers write a record to bytes and read bytes back with a chosen version pair, since the
 * versions are passed to the reader beside the payload and not found in it. Expected bytes are
 * either spelled out in hex or built field by field with payloadOf, which allows forms the current
 * writer does not produce, such as the obsolete anchor. The last test joins both kinds of block:
 * it stores a whole tree and integrates the pieces, moves first, into an empty one.
 */
#include "pagefile/pagefile-tree.h"
#include "scene/model/scenetree.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include "model/scenetree-test-support.h"
#include "serialization/tagged-test-support.h"

#include "crdt/id.h"
#include "crdt/lwwregister.h"
#include "crdt/tree.h"
#include "crdt/uuidindexmap.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using crdt::Id;
using scenefile::SceneTreeMove;
using taggedtest::failureOf;
using taggedtest::hex;
using taggedtest::writeMemory;

namespace {

using FieldWriter = std::function<void(serialization::MemoryWriter &)>;

QByteArray payloadOf(const FieldWriter &fields)
{
    return writeMemory([&](serialization::MemoryWriter &writer) { fields(writer); });
}

// The returned reader works on the payload's own bytes, so the payload has to outlive it; callers
// keep it in a named variable or a parameter.
serialization::MemoryReader readerOver(const QByteArray &payload)
{
    return serialization::MemoryReader(payload.constData(),
                                       static_cast<std::uint32_t>(payload.size()));
}

std::uint32_t sizeOf(const QByteArray &payload)
{
    return static_cast<std::uint32_t>(payload.size());
}

QByteArray writeMove(const SceneTreeMove &move)
{
    return writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writeTreeMovePayload(writer, move);
    });
}

// The default versions are those a new move is written with. The record starts out fresh, so
// whatever the result holds beyond its defaults came from the payload or the version arguments.
SceneTreeMove readMove(const QByteArray &payload, std::uint8_t version = 1,
                       std::uint8_t minVersion = 1)
{
    auto reader = readerOver(payload);
    SceneTreeMove move;
    scenefile::readTreeMovePayload(reader, move, sizeOf(payload), version, minVersion);
    return move;
}

QByteArray writeNode(const SceneTreeNode &node)
{
    return writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writeTreeNodePayload(writer, node);
    });
}

// Versions default to 2 and 1, the pair a new node is stored with. The author map is handed to the
// node that is created, which is why the tests use one that lives as long as the program.
std::shared_ptr<SceneTreeNode> readNode(const QByteArray &payload,
                                        const crdt::UuidIndexMap &authors, std::uint8_t version = 2,
                                        std::uint8_t minVersion = 1)
{
    auto reader = readerOver(payload);
    return scenefile::readTreeNode(reader, authors, sizeOf(payload), version, minVersion);
}

// The item flag is left at its default, which is true: the expected bytes of a new move contain 31
// 01.
SceneTreeMove sampleMove()
{
    SceneTreeMove move;
    move.id = Id(1, 20);
    move.node = Id(1, 11);
    move.update.parent = SceneTree::rootId;
    return move;
}

const crdt::UuidIndexMap &treeBlockAuthors()
{
    // Static, so the map is built once and outlives the nodes that are constructed with it.
    static const crdt::UuidIndexMap authors = scenetest::testAuthors();
    return authors;
}

TEST(SceneTreeMoveBlock, NewMoveIsWrittenFieldByFieldWithVersionOneOne)
{
    const SceneTreeMove move = sampleMove();
    // Ids are written as author and counter: 1F 01 14 is field 1 holding (1, 20), and 2F 01 0B is
    // field 2 holding (1, 11). 4C opens field 4 as a sub-block with a four-byte length, here 3,
    // for the parent id 1F 00 01, the root.
    EXPECT_EQ(hex(writeMove(move)), "1F 01 14 2F 01 0B 31 01 4C 03 00 00 00 1F 00 01");
    EXPECT_EQ(scenefile::treeMoveBlockVersion(move), 1);
    EXPECT_EQ(scenefile::treeMoveBlockMinVersion(move), 1);
}

TEST(SceneTreeMoveBlock, ReadMoveComesBackWithItsTailsAndVersions)
{
    SceneTreeMove move = sampleMove();
    move.item = false;
    // Both tails are well-formed fields with numbers past the known ones: 5C is field 5 as a
    // sub-block of one byte, and 91 01 further down is field 9 of type 1. One sits inside the
    // update and the other behind it, so a mix-up of the two levels would show.
    move.update.trailingBytes = crdt::TrailingBytes({0x5C, 0x01, 0x00, 0x00, 0x00, 0x07});
    move.trailingBytes = crdt::TrailingBytes({0x91, 0x01, 0x02});

    const SceneTreeMove read = readMove(writeMove(move), 1, 0);
    SceneTreeMove expected = move;
    // The versions belong to the update and come from the read arguments, so the expected record
    // needs them set by hand.
    expected.update.version = 1;
    expected.update.minVersion = 0;
    EXPECT_EQ(read, expected);
    // A stored minVersion of 0 is written back as it was.
    EXPECT_EQ(scenefile::treeMoveBlockVersion(read), 1);
    EXPECT_EQ(scenefile::treeMoveBlockMinVersion(read), 0);
    EXPECT_EQ(writeMove(read), writeMove(move));
}

TEST(SceneTreeMoveBlock, EmptyPayloadGivesAZeroedRecord)
{
    const QByteArray garbage = taggedtest::bytes({0x1F, 0x01, 0x14});
    auto reader = readerOver(garbage);
    SceneTreeMove move = sampleMove();
    move.trailingBytes = crdt::TrailingBytes({1});
    // The buffer does hold bytes that look like a move; only the length 0 keeps the reader from
    // them. Each field of the filled record must be reset, the item flag to false although a new
    // move has it true, while the versions 3 and 2 are still taken over.
    scenefile::readTreeMovePayload(reader, move, 0, 3, 2);
    EXPECT_TRUE(move.id.isNull());
    EXPECT_TRUE(move.node.isNull());
    EXPECT_FALSE(move.item);
    EXPECT_TRUE(move.update.parent.isNull());
    EXPECT_FALSE(move.trailingBytes.hasValue());
    EXPECT_EQ(move.update.version, 3);
    EXPECT_EQ(move.update.minVersion, 2);
}

// Whatever the update's value field holds is written back byte for byte, in its place.
TEST(SceneTreeMoveBlock, UpdateValueFieldIsKeptAsItWas)
{
    struct Row
    {
        const char *name;
        FieldWriter update;
    };
    const std::vector<Row> rows = {
        {"no value field", [](auto &w) { w.putField(1, Id(0, 1)); }},
        {"an empty value field",
         [](auto &w) {
             w.putField(1, Id(0, 1));
             // The value field is put together by hand as tag 2 with type 12 and then a length of
             // 0, giving a sub-block that is present but empty. That must stay distinct from a
             // missing field when the move is written again.
             w.putVarUInt16(serialization::makeTag(2, 12));
             w.putFixed(std::uint32_t(0), 4);
         }},
        {"a value with a field",
         [](auto &w) {
             w.putField(1, Id(0, 1));
             w.putSubBlock(2, [&] { w.putField(1, std::uint32_t(77)); });
         }},
        {"a value and a field after it",
         [](auto &w) {
             w.putField(1, Id(0, 1));
             w.putSubBlock(2, [&] { w.putField(3, std::uint8_t(1)); });
             w.putField(3, Id(2, 9));
         }},
    };
    for (const Row &row : rows) {
        // The outer fields are the same for each row; only the content of sub-block 4 varies. The
        // comparison below covers the whole payload, so the length of that sub-block has to come
        // out right too.
        const QByteArray payload = payloadOf([&](auto &w) {
            w.putField(1, Id(1, 20)).putField(2, Id(1, 11)).putField(3, std::uint8_t(1));
            w.putSubBlock(4, [&] { row.update(w); });
        });
        const SceneTreeMove move = readMove(payload);
        EXPECT_EQ(move.update.parent, Id(0, 1)) << row.name;
        EXPECT_EQ(hex(writeMove(move)), hex(payload)) << row.name;
    }
}

TEST(SceneTreeMoveBlock, MalformedPayloadsFail)
{
    struct Row
    {
        const char *name;
        FieldWriter fields;
        std::string failure;
    };
    // The positions in the messages can be counted off. In the first row field 1 takes 3 bytes and
    // the next tag one, so the wrong type is noticed at 4; the absent field 2 is no failure. In
    // the second, a tag and a length end at 5, and 5 + 9 runs past the 8 bytes there are. In the
    // third, the update spans 5 to 13, and the inner length is read exactly at its end, where not
    // even one byte is left.
    const std::vector<Row> rows = {
        {"item flag of four bytes",
         [](auto &w) { w.putField(1, Id(1, 20)).putField(3, std::uint32_t(1)); },
         "Serialization type (4) does not match actual type (1) at position 4"},
        {"update longer than the payload",
         [](auto &w) {
             w.putVarUInt16(serialization::makeTag(4, 12));
             w.putFixed(std::uint32_t(9), 4);
             w.putField(1, Id(0, 1));
         },
         "Extracting length (9) at position (5) exceeds the limit (8)"},
        {"value field longer than the update",
         [](auto &w) {
             w.putVarUInt16(serialization::makeTag(4, 12));
             w.putFixed(std::uint32_t(8), 4);
             w.putField(1, Id(0, 1));
             w.putVarUInt16(serialization::makeTag(2, 12));
             w.putFixed(std::uint32_t(1), 4);
         },
         "Extracting length (1) at position (13) exceeds the limit (13)"},
    };
    for (const Row &row : rows) {
        const QByteArray payload = payloadOf(row.fields);
        const std::string failure = failureOf([&] { readMove(payload); });
        // Only a part of the message is compared, so text around it may change without breaking
        // the test.
        EXPECT_NE(failure.find(row.failure), std::string::npos) << row.name << ": " << failure;
    }
}

TEST(SceneTreeNodeBlock, NewNodeIsWrittenWithoutAnchorFieldsAndVersionTwoOne)
{
    const crdt::UuidIndexMap &authors = treeBlockAuthors();
    SceneTreeNode node(authors, Id(1, 11), nullptr);
    // The name register is 10 bytes (0A): a null timestamp 1F 00 00, then a sub-block of 2 bytes
    // for the empty string. The visible register is 5 bytes, a null timestamp and 21 01 for true.
    // Nothing follows, so none of the anchor fields 7 to 10 is present.
    EXPECT_EQ(hex(writeNode(node)),
              "1F 01 0B 2C 0A 00 00 00 1F 00 00 2C 02 00 00 00 00 01 3C 05 00 00 00 1F 00 00 21 "
              "01");
    EXPECT_EQ(scenefile::treeNodeBlockVersion(node), 2);
    EXPECT_EQ(scenefile::treeNodeBlockMinVersion(node), 1);

    // Each default stands on its own.
    node.version = 3;
    EXPECT_EQ(scenefile::treeNodeBlockVersion(node), 3);
    EXPECT_EQ(scenefile::treeNodeBlockMinVersion(node), 1);
    // A version of 0 counts as not set and falls back to 2, whatever minVersion holds.
    node.version = 0;
    node.minVersion = 2;
    EXPECT_EQ(scenefile::treeNodeBlockVersion(node), 2);
    EXPECT_EQ(scenefile::treeNodeBlockMinVersion(node), 2);
}

TEST(SceneTreeNodeBlock, SetNodeComesBackWhole)
{
    const crdt::UuidIndexMap &authors = treeBlockAuthors();
    SceneTreeNode node(authors, Id(2, 30), nullptr);
    // The registers carry timestamps that all differ, 31 to 36, so a value or stamp that lands in
    // the wrong register makes a comparison fail.
    node.name = {QStringLiteral("Layer 2"), Id(2, 31)};
    node.visible = {false, Id(2, 32)};
    node.anchorId = {Id(2, 5), Id(2, 33)};
    node.anchorMode = {2, Id(2, 34)};
    node.anchorThreshold = {0.25f, Id(2, 35)};
    node.AnchorInitialOriginX = {-12.5f, Id(2, 36)};
    // B1 01 is the tag of field 11 with type 1 (11 * 16 + 1 = 177), the first number behind the
    // last anchor field, 10.
    node.trailingBytes = {0xB1, 0x01, 0x04};

    const auto read = readNode(writeNode(node), authors, 2, 1);
    EXPECT_EQ(read->id, node.id);
    EXPECT_EQ(read->name, node.name);
    EXPECT_EQ(read->visible, node.visible);
    EXPECT_EQ(read->anchorId, node.anchorId);
    EXPECT_EQ(read->anchorMode, node.anchorMode);
    EXPECT_EQ(read->anchorThreshold, node.anchorThreshold);
    EXPECT_EQ(read->AnchorInitialOriginX, node.AnchorInitialOriginX);
    EXPECT_EQ(read->trailingBytes, node.trailingBytes);
    EXPECT_EQ(read->version, 2);
    EXPECT_EQ(read->minVersion, 1);
    // A node that was read belongs to no tree until it is integrated into one.
    EXPECT_EQ(read->tree(), nullptr);
}

// What a row expects of the node read. The defaults describe a visible node without anchor or
// tail, and the timestamp is kept apart from the value because only the current anchor form brings
// one.
struct NodeRead
{
    Id anchor;
    crdt::Id anchorStamp;
    std::int32_t mode = 0;
    float threshold = 0;
    float originX = 0;
    bool visible = true;
    std::vector<std::uint8_t> tail;
};

// The current form: four registers in fields 7 to 10, each with its own timestamp. The mode is 32
// bits wide in memory but is written as a byte, hence the extra kind argument. The values differ
// from those of the obsolete form, so a row can tell which form was read.
void putCurrentAnchor(serialization::MemoryWriter &w)
{
    scenefile::writeRegister(w, 7, crdt::LwwRegister<Id> {Id(2, 5), Id(2, 40)});
    scenefile::writeRegister(w, 8, crdt::LwwRegister<std::int32_t> {3, Id(2, 41)},
                             scenefile::byteKind);
    scenefile::writeRegister(w, 9, crdt::LwwRegister<float> {0.5f, Id(2, 42)});
    scenefile::writeRegister(w, 10, crdt::LwwRegister<float> {7.0f, Id(2, 43)});
}

void putObsoleteAnchor(serialization::MemoryWriter &w)
{
    // Plain values without timestamps, and no initial origin. The mode 200 is above 127 on
    // purpose: widened with its sign it would become -56.
    w.putField(4, Id(2, 6)).putField(5, std::uint8_t(200)).putField(6, 0.75f);
}

std::vector<std::uint8_t> bytesAfter(const QByteArray &payload, const QByteArray &head)
{
    // The head must be a prefix of the payload, as only its size is used; the bytes themselves are
    // not compared.
    return std::vector<std::uint8_t>(payload.begin() + head.size(), payload.end());
}

// Field 4 alone tells the two anchor forms apart.
TEST(SceneTreeNodeBlock, AnchorIsReadInTheFormFieldFourShows)
{
    const FieldWriter head = [](auto &w) {
        w.putField(1, Id(2, 30));
        scenefile::writeRegister(w, 2, crdt::LwwRegister<QString> {QStringLiteral("n"), Id(2, 31)});
    };
    const QByteArray headBytes = payloadOf(head);
    const QByteArray obsoleteHead = payloadOf([&](auto &w) {
        head(w);
        putObsoleteAnchor(w);
    });
    struct Row
    {
        const char *name;
        FieldWriter fields;
        NodeRead expected;
    };
    const std::vector<Row> rows = {
        {"current form after a null field 4",
         [&](auto &w) {
             head(w);
             // Id (2, 0) is null because its counter is 0, even though it names an author. Such a
             // field 4 does not select the obsolete form, so fields 7 to 10 are decoded.
             w.putField(4, Id(2, 0));
             putCurrentAnchor(w);
         },
         {Id(2, 5), Id(2, 40), 3, 0.5f, 7.0f, true, {}}},
        {"current form without field 4",
         [&](auto &w) {
             head(w);
             putCurrentAnchor(w);
         },
         {Id(2, 5), Id(2, 40), 3, 0.5f, 7.0f, true, {}}},
        {"obsolete form, the mode byte zero-extended",
         [&](auto &w) {
             head(w);
             putObsoleteAnchor(w);
         },
         {Id(2, 6), Id(), 200, 0.75f, 0, true, {}}},
        {"obsolete form without mode and threshold",
         [&](auto &w) {
             head(w);
             w.putField(4, Id(2, 6));
         },
         {Id(2, 6), Id(), 0, 0, 0, true, {}}},
        {"obsolete form followed by the current one",
         [&](auto &w) {
             head(w);
             putObsoleteAnchor(w);
             putCurrentAnchor(w);
         },
         {Id(2, 6), Id(), 200, 0.75f, 0, true,
          bytesAfter(payloadOf([&](auto &w) {
                         head(w);
                         putObsoleteAnchor(w);
                         putCurrentAnchor(w);
                     }),
                     obsoleteHead)}},
        {"hidden node without anchor",
         [&](auto &w) {
             head(w);
             scenefile::writeRegister(w, 3, crdt::LwwRegister<bool> {false, Id(2, 32)});
         },
         {Id(), Id(), 0, 0, 0, false, {}}},
    };
    for (const Row &row : rows) {
        const auto node = readNode(payloadOf(row.fields), treeBlockAuthors());
        EXPECT_EQ(node->id, Id(2, 30)) << row.name;
        EXPECT_EQ(node->name.value, QStringLiteral("n")) << row.name;
        EXPECT_EQ(node->visible.value, row.expected.visible) << row.name;
        EXPECT_EQ(node->anchorId.value, row.expected.anchor) << row.name;
        EXPECT_EQ(node->anchorId.timestamp, row.expected.anchorStamp) << row.name;
        EXPECT_EQ(node->anchorMode.value, row.expected.mode) << row.name;
        EXPECT_EQ(node->anchorThreshold.value, row.expected.threshold) << row.name;
        EXPECT_EQ(node->AnchorInitialOriginX.value, row.expected.originX) << row.name;
        EXPECT_EQ(node->trailingBytes, row.expected.tail) << row.name;
    }
    // Guards the rows above: if the shared head left bytes behind, their expected tails would be
    // wrong.
    EXPECT_EQ(readNode(headBytes, treeBlockAuthors())->trailingBytes.size(), 0u);
}

// An anchor read in the obsolete form has no timestamps; it is stored in the current form
// all the same, so the first store does not lose it.
TEST(SceneTreeNodeBlock, ObsoleteAnchorSurvivesAStore)
{
    const QByteArray stored = payloadOf([](auto &w) {
        w.putField(1, Id(2, 30));
        putObsoleteAnchor(w);
    });
    const auto read = readNode(stored, treeBlockAuthors());
    const QByteArray rewritten = writeNode(*read);
    // 4F would be the tag of field 4 holding an id. The search covers the whole payload, so the
    // ids used in this test must not contain that byte as a counter.
    EXPECT_EQ(rewritten.indexOf(taggedtest::bytes({0x4F})), -1) << hex(rewritten);

    const auto again = readNode(rewritten, treeBlockAuthors());
    // The values are now in registers, still with null timestamps, and a further store changes
    // nothing: the conversion happens once and is stable.
    EXPECT_EQ(again->anchorId, (crdt::LwwRegister<Id> {Id(2, 6), Id()}));
    EXPECT_EQ(again->anchorMode, (crdt::LwwRegister<std::int32_t> {200, Id()}));
    EXPECT_EQ(again->anchorThreshold, (crdt::LwwRegister<float> {0.75f, Id()}));
    EXPECT_EQ(writeNode(*again), rewritten);
}

TEST(SceneTreeNodeBlock, AnchorFieldsAreWrittenOnlyForAnAnchor)
{
    const crdt::UuidIndexMap &authors = treeBlockAuthors();
    // 7C is field 7 as a sub-block, the first of the anchor registers. This too is a plain byte
    // search, so counters of 124 have to be avoided in the nodes it is used on.
    const auto anchorFieldAt
        = [](const QByteArray &payload) { return payload.indexOf(taggedtest::bytes({0x7C})); };
    SceneTreeNode node(authors, Id(2, 30), nullptr);
    // A register whose timestamp has a zero counter and no value is no anchor.
    node.anchorId.timestamp = Id(2, 0);
    // A mode alone does not cause the anchor fields to be written either.
    node.anchorMode = {1, Id()};
    EXPECT_EQ(anchorFieldAt(writeNode(node)), -1);

    // A cleared anchor that was set is one to store.
    node.anchorId.timestamp = Id(2, 44);
    EXPECT_NE(anchorFieldAt(writeNode(node)), -1);
}

TEST(SceneTreeNodeBlock, EmptyPayloadGivesADefaultNode)
{
    const QByteArray garbage = taggedtest::bytes({0x1F, 0x01, 0x14});
    auto reader = readerOver(garbage);
    // Length 0 again hides the bytes in the buffer. The node is usable all the same: its id is
    // null, it is visible, and it takes the versions passed in.
    const auto node = scenefile::readTreeNode(reader, treeBlockAuthors(), 0, 1, 0);
    EXPECT_TRUE(node->id.isNull());
    EXPECT_TRUE(node->visible.value);
    EXPECT_TRUE(node->trailingBytes.empty());
    EXPECT_EQ(node->version, 1);
    EXPECT_EQ(node->minVersion, 0);
}

TEST(SceneTreeNodeBlock, StringRegisterOfAnotherTypeFails)
{
    const QByteArray payload = payloadOf([](auto &w) {
        w.putField(1, Id(2, 30));
        w.putSubBlock(2, [&] { w.putField(1, Id(2, 31)).putField(2, 1.0f); });
    });
    const std::string failure = failureOf([&] { readNode(payload, treeBlockAuthors()); });
    // Field 2 of the name register was written as a float, type 4, where a string is expected,
    // which is a sub-block of type 12.
    EXPECT_NE(failure.find("Serialization type (4) does not match actual type (12)"),
              std::string::npos)
        << failure;
}

// What the blocks of one tree carry, integrated into a fresh tree, is that tree again.
TEST(SceneTreeBlocks, BlocksOfATreeIntegrateIntoTheSameTree)
{
    scenetest::TwoLayerTree source;
    source.tree.findNode(source.layer)->setName(QStringLiteral("Ink"));
    source.tree.findNode(source.other)->setVisible(false);
    source.tree.findNode(source.other)->setAnchorId(Id(1, 3));
    const Id group = source.tree.addNode(source.layer, QStringLiteral("group"), -1);
    ASSERT_FALSE(group.isNull());

    std::vector<QByteArray> moves;
    // The moves come from the log, so they are replayed in the order the source tree holds them.
    for (const crdt::Tree::LogEntry &entry : source.tree.moves().log())
        moves.push_back(writeMove(entry.move));
    std::vector<QByteArray> nodes;
    for (const auto &node : source.tree.sortedNodes())
        nodes.push_back(writeNode(*node));

    // Sharing the author map keeps the author indices valid, so ids such as (1, 3) mean the same
    // in both trees.
    SceneTree target(nullptr, &source.authors);
    for (const QByteArray &payload : moves)
        target.integrateMove(readMove(payload));
    for (const QByteArray &payload : nodes)
        EXPECT_TRUE(target.integrateNode(readNode(payload, source.authors)));
    target.restoreDeletedNodes();

    EXPECT_EQ(target.parentOf(group), source.layer);
    EXPECT_EQ(target.findNode(source.layer)->name.value, QStringLiteral("Ink"));
    EXPECT_FALSE(target.findNode(source.other)->visible.value);
    EXPECT_EQ(target.findNode(source.other)->anchorId.value, Id(1, 3));
}

} // namespace
