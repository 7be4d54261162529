/*
 * Runs entries through the item block codec in memory and checks both the decoded entry and the
 * exact stored bytes. Entries from entry() are written by writeItemPayload and come back through
 * readItemPayload, which has to be told the block's tag, length and two versions, because the
 * payload holds none of them. envelope() builds the same leading fields without the item writer,
 * giving an independent expectation and a place to plant damaged values. Data errors appear in the
 * reader state that readItemBlock copies out, other failures as text from failureOf, and warnings
 * in a log capture.
 */
#include "pagefile/pagefile-items.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"
#include "scene/text/sceneglyphrange.h"
#include "serialization/scenefile-log.h"

#include "model/sceneitem-unstored-test-support.h"
#include "model/scenetree-test-support.h"
#include "serialization/tagged-test-support.h"

#include "testsupport/category-log.h"

#include "crdt/id.h"
#include "crdt/item.h"
#include "crdt/lwwregister.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using crdt::Id;
using scenefile::ItemBlock;
using scenefile::ItemEntry;
using taggedtest::bytes;
using taggedtest::failureOf;
using taggedtest::hex;
using taggedtest::writeMemory;

namespace {

// The parent and both neighbours differ from each other, so swapped envelope fields show in the
// bytes: Id(1, 11) as field 1 is stored as 1F 01 0B, while the left neighbour as field 3 is 3F 01
// 0C.
const Id kItemParent(1, 11);
const Id kItemLeft(1, 12);
const Id kItemRight(2, 3);

QByteArray writeItemBlock(const ItemEntry &item, Id parent = kItemParent)
{
    return writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writeItemPayload(writer, item, parent);
    });
}

// The decoded block together with the reader's state after the read. The reader is local to
// readItemBlock, so level, error text and position are copied out before it goes away.
struct ItemRead
{
    ItemBlock block;
    std::int32_t level = 0;
    std::string errorText;
    std::uint32_t position = 0;
};

ItemRead readItemBlock(const QByteArray &payload, std::uint8_t tag, std::uint8_t version,
                       std::uint8_t minVersion)
{
    serialization::MemoryReader reader(payload.constData(),
                                       static_cast<std::uint32_t>(payload.size()));
    ItemRead read;
    // The block length is the whole payload, so bytes behind the known fields belong to the item's
    // tail and not to a following block.
    read.block = scenefile::readItemPayload(reader, tag, static_cast<std::uint32_t>(payload.size()),
                                            version, minVersion);
    read.level = reader.level();
    read.errorText = reader.errorText();
    read.position = reader.position();
    return read;
}

// The envelope fields in front of a value, as a writer of the format puts them.
QByteArray envelope(Id id, std::uint32_t deletedLength, const QByteArray &value = {})
{
    // Tag bytes hold the field number in the high half and the stored type in the low half, for
    // example 0x2F for field 2 holding an id. The reader expects ascending field numbers, so the
    // calls keep that order.
    return writeMemory([&](serialization::MemoryWriter &w) {
        w.putField(1, kItemParent).putField(2, id).putField(3, kItemLeft).putField(4, kItemRight);
        w.putField(5, deletedLength);
        // Without a value, field 6 is left out altogether. It isn't written with length 0, and
        // this is the form expected of deleted entries.
        if (!value.isEmpty())
            w.putSubBlock(
                6, [&] { w.puts(value.constData(), static_cast<std::uint32_t>(value.size())); });
    });
}

// Builds an entry between the two fixed neighbours, with no trailing bytes. A null value with a
// deletedLength above 0 makes a tombstone; a null value with length 0 is an entry no block can
// hold.
ItemEntry entry(Id id, SceneItemPtr value, std::uint32_t deletedLength = 0)
{
    ItemEntry item;
    item.id = id;
    item.left = kItemLeft;
    item.right = kItemRight;
    item.value = std::move(value);
    item.deletedLength = deletedLength;
    return item;
}

SceneItemPtr glyphValue()
{
    return std::make_shared<SceneGlyphRangeItem>(1, 2, QStringLiteral("hi"),
                                                 QList<QRectF> {QRectF(0, 0, 4, 4)},
                                                 ::Line::HighlighterGreen, 0xFF000000u);
}

SceneItemPtr lineValue()
{
    ::Line line;
    // The two points matter to the deletion test: it writes this line as deleted and expects zero
    // points after reading, which proves that the value was left out.
    line.setTool(::Line::Pencilv2);
    line.points = {LinePoint(), LinePoint()};
    return std::make_shared<SceneLineItem>(line);
}

SceneItemPtr imageValue()
{
    crdt::LwwRegister<QUuid> reference;
    reference.value = QUuid::fromString(QStringLiteral("{0b0c8f52-7f2a-4a3e-9f7e-2d3c4b5a6978}"));
    return std::make_shared<SceneImageItem>(
        reference, ImageBounds {QRectF(0, 0, 8, 6), QTransform()}, crdt::Id(1, 1));
}

TEST(ItemBlocks, EveryKindComesBackThroughItsBlock)
{
    // The factory builds a fresh entry for its row. The three numbers are what the block header
    // has to carry, and the same numbers are handed to the reader.
    struct Row
    {
        const char *name;
        std::function<ItemEntry()> make;
        std::uint8_t tag;
        std::uint8_t version;
        std::uint8_t minVersion;
    };
    const std::vector<Row> rows = {
        {"glyph range", [] { return entry(Id(1, 20), glyphValue()); }, 3, 1, 1},
        {"group",
         [] { return entry(Id(1, 21), std::make_shared<SceneGroupItem>(Id(1, 30), nullptr)); }, 4,
         1, 1},
        {"line", [] { return entry(Id(1, 22), lineValue()); }, 5, 2, 2},
        {"image", [] { return entry(Id(1, 23), imageValue()); }, 15, 2, 2},
        {"tombstone", [] { return entry(Id(1, 24), nullptr, 3); }, 8, 1, 1},
        {"trailing bytes",
         [] {
             ItemEntry item = entry(Id(1, 25), lineValue());
             item.trailingBytes = crdt::TrailingBytes({0x71, 0x05});
             return item;
         },
         5, 2, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ItemEntry item = row.make();
        // Tag and versions are derived from the entry before writing. They are checked first,
        // since the read below is given the row's numbers and would otherwise hide a wrong
        // derivation.
        EXPECT_EQ(scenefile::itemBlockTag(item), row.tag);
        EXPECT_EQ(scenefile::itemBlockVersion(item), row.version);
        EXPECT_EQ(scenefile::itemBlockMinVersion(item), row.minVersion);
        const QByteArray payload = writeItemBlock(item);

        const ItemRead read = readItemBlock(payload, row.tag, row.version, row.minVersion);
        EXPECT_EQ(read.level, 0) << read.errorText;
        EXPECT_EQ(read.block.parentId, kItemParent);
        const ItemEntry &back = read.block.item;
        EXPECT_EQ(back.id, item.id);
        EXPECT_EQ(back.left, item.left);
        EXPECT_EQ(back.right, item.right);
        EXPECT_EQ(back.deletedLength, item.deletedLength);
        EXPECT_EQ(back.trailingBytes, item.trailingBytes);
        // Either both values exist or neither does, as for the tombstone. The assertion stops the
        // test here, so back.value can be dereferenced below whenever item.value is set.
        ASSERT_EQ(back.value != nullptr, item.value != nullptr);
        if (item.value) {
            EXPECT_EQ(back.value->type(), item.value->type());
            // The block's versions end up on the value itself, from where a later write can take
            // them up again.
            EXPECT_EQ(back.value->fileVersion, row.version);
            EXPECT_EQ(back.value->fileMinVersion, row.minVersion);
        }
        // The field checks above compare only the type of the value. Writing the decoded entry
        // again and comparing all bytes covers its contents too, along with the order of the
        // fields.
        EXPECT_EQ(hex(writeItemBlock(back)), hex(payload));
    }
}

TEST(ItemBlocks, EnvelopeFieldsStandInFrontOfTheValue)
{
    // The node id (1, 30) ends up as 2F 01 1E inside field 6. With the kind byte 02 in front that
    // makes four bytes, hence the length 04 00 00 00 after 6C.
    const ItemEntry item = entry(Id(1, 20), std::make_shared<SceneGroupItem>(Id(1, 30), nullptr));
    // 1 parent, 2 id, 3 left, 4 right, 5 deleted length, 6 the kind byte and the node id.
    EXPECT_EQ(hex(writeItemBlock(item)),
              "1F 01 0B 2F 01 14 3F 01 0C 4F 02 03 54 00 00 00 00 6C 04 00 00 00 02 2F 01 1E");
}

// A deleted entry is stored without its value, under the value's tag when it kept one.
TEST(ItemBlocks, DeletedEntriesAreWrittenWithoutValue)
{
    // The entry is deleted but still owns its line. Its tag therefore stays 5; the tombstone tag 8
    // is for deleted entries whose value is gone.
    const ItemEntry deletedLine = entry(Id(1, 22), lineValue(), 1);
    EXPECT_EQ(scenefile::itemBlockTag(deletedLine), 5);
    const QByteArray payload = writeItemBlock(deletedLine);
    EXPECT_EQ(hex(payload), hex(envelope(Id(1, 22), 1)));

    const ItemRead read = readItemBlock(payload, 5, 2, 2);
    EXPECT_EQ(read.block.item.deletedLength, 1u);
    // Tag 5 makes the reader create a line holder even though field 6 is absent. The line exists,
    // but the two points of the source aren't there.
    const auto *line = asLineItem(read.block.item.value.get());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->line.points.isEmpty());
}

// A live entry keeps whatever stood behind its value; deleted, it is written without the
// value, and a tail that would then stand in the value's place must not make the page
// unreadable.
TEST(ItemBlocks, TailOfADeletedEntryNeverTakesTheValuesPlace)
{
    // A tail starting with 0x7F is field 7 and can follow the envelope directly. One starting with
    // 0x6F is field 6, which the reader would take for the missing value. A lone 0xFF has its
    // continuation bit set with no byte after it, so it isn't a complete tag.
    struct Row
    {
        const char *name;
        QByteArray tail;
        bool kept;
    };
    const std::vector<Row> rows = {
        {"field of a newer writer", bytes({0x7F, 0x00, 0x00}), true},
        {"second field 6 of a damaged file", bytes({0x6F, 0x00, 0x00}), false},
        {"bytes that are no field", bytes({0xFF}), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray &tail = row.tail;
        // The tail is appended to a finished payload, and the read length grows with it. As the
        // value already fills field 6 here, even the second field 6 is plain tail, and all three
        // rows must read back unchanged.
        const QByteArray live = writeItemBlock(entry(Id(1, 22), lineValue())) + tail;
        ItemRead read = readItemBlock(live, 5, 2, 2);
        ASSERT_EQ(hex(QByteArray(
                      reinterpret_cast<const char *>(read.block.item.trailingBytes.bytes().data()),
                      qsizetype(read.block.item.trailingBytes.bytes().size()))),
                  hex(tail));

        ItemEntry deleted = read.block.item;
        deleted.deletedLength = 1;
        // The capture has to exist before the write, because dropping a tail is reported during
        // writing. It listens to the item category, not to the scene file category used by other
        // tests here.
        qztest::CategoryLogCapture log("qz.scene.item");
        const QByteArray written = writeItemBlock(deleted);
        EXPECT_EQ(hex(written), hex(envelope(Id(1, 22), 1) + (row.kept ? tail : QByteArray())));
        // A kept tail is silent and a dropped one leaves a message, so bytes don't disappear
        // unnoticed.
        EXPECT_EQ(log.messages().empty(), row.kept);

        // Reading the result again shows that what was written is a valid block: level 0 means no
        // data error was recorded.
        const ItemRead back = readItemBlock(written, 5, 2, 2);
        EXPECT_EQ(back.block.item.deletedLength, 1u);
        EXPECT_EQ(back.level, 0);
    }
}

TEST(ItemBlocks, EntriesNoBlockHoldsGiveNoTag)
{
    struct Row
    {
        const char *name;
        ItemEntry item;
    };
    // The first entry has nothing to store, neither a value nor a deleted length. The second has a
    // live value, but of a kind that has no item block.
    const std::vector<Row> rows = {
        {"neither value nor deletion", entry(Id(1, 20), nullptr)},
        {"a value of the root text's kind",
         entry(Id(1, 21), std::make_shared<scenetest::UnstoredItem>())},
    };
    for (const Row &row : rows) {
        // A new capture for each row keeps its messages apart, so the comparison below demands
        // exactly one warning per call.
        qztest::CategoryLogCapture log(lcSceneFile().categoryName());
        EXPECT_EQ(scenefile::itemBlockTag(row.item), std::nullopt) << row.name;
        EXPECT_EQ(log.messages(),
                  std::vector<QString> {QStringLiteral("Attempt to write an item of unknown type")})
            << row.name;
    }
}

TEST(ItemBlocks, HolderTakesTheBlockVersionsBeforeTheValueIsRead)
{
    // A line stored by a version-1 writer: points as six floats each.
    const float point[6] = {10, 20, 1.5f, 1.5707964f, 2.0f, 0.5f};
    // Kind byte 3 is a line and 0x5C opens its field 5 as a sub-block. The length 24 is one point
    // of six floats at four bytes each.
    QByteArray value = bytes({0x03, 0x5C, 24, 0, 0, 0});
    value.append(reinterpret_cast<const char *>(point), sizeof point);
    // The value's layout depends on the version, so the holder must know version 1 before field 6
    // is decoded. The envelope itself is the same for both versions.
    const ItemRead read = readItemBlock(envelope(Id(1, 20), 0, value), 5, 1, 1);
    EXPECT_EQ(read.level, 0) << read.errorText;
    const auto *line = asLineItem(read.block.item.value.get());
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->line.points.size(), 1);
    const LinePoint first = line->line.points[0];
    EXPECT_EQ(first.x, 10.0f);
    EXPECT_EQ(first.width, 8);
    // Written back in the current point form, with the block's minimum version.
    EXPECT_EQ(scenefile::itemBlockVersion(read.block.item), 2);
    EXPECT_EQ(scenefile::itemBlockMinVersion(read.block.item), 1);

    // A version-2 block with minVersion 0 keeps it.
    const ItemRead current = readItemBlock(writeItemBlock(entry(Id(1, 21), lineValue())), 5, 2, 0);
    EXPECT_EQ(scenefile::itemBlockVersion(current.block.item), 2);
    EXPECT_EQ(scenefile::itemBlockMinVersion(current.block.item), 0);
}

// Data errors are recorded and reading goes on to the end of the payload.
TEST(ItemBlocks, ValuesThatCannotBeReadAreDataErrors)
{
    struct Row
    {
        const char *name;
        std::uint8_t tag;
        QByteArray value;
        std::string errorText;
        bool holder;
    };
    // In the first row, tag 8 has no holder that could take a value. In the second, kind byte 1
    // means a glyph range while tag 5 has prepared a line, so the holder stays but remains empty.
    const std::vector<Row> rows = {
        {"tombstone with a value", 8, bytes({0x03, 0x5C, 0, 0, 0, 0}),
         "Failed to read a type with no de-serialization method", false},
        {"line block holding a glyph range", 5, bytes({0x01, 0x1F, 0x01, 0x05}),
         "unable to get glyphrange from type=1", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray payload = envelope(Id(1, 20), 1, row.value);
        // Field 7 with the byte 9 follows the unreadable value. It shows that the reader skips
        // exactly the length of field 6 and still collects the tail.
        payload.append(bytes({0x71, 0x09}));
        const ItemRead read = readItemBlock(payload, row.tag, 1, 1);
        EXPECT_EQ(read.level, serialization::BinaryState::levelOverflow);
        EXPECT_NE(read.errorText.find(row.errorText), std::string::npos) << read.errorText;
        EXPECT_EQ(read.position, static_cast<std::uint32_t>(payload.size()));
        // The bytes after the value are the tail; none of the value's.
        EXPECT_EQ(read.block.item.trailingBytes.bytes(), (std::vector<std::uint8_t> {0x71, 0x09}));
        EXPECT_EQ(read.block.item.value != nullptr, row.holder);
        // The tombstone row passes a null pointer here and skips the check; the line row must not
        // have picked up points from the foreign value.
        if (const auto *line = asLineItem(read.block.item.value.get())) {
            EXPECT_TRUE(line->line.points.isEmpty());
        }
    }
}

TEST(ItemBlocks, AbsentValueLeavesTheHolderAtItsDefaults)
{
    // Field 6 is missing although deletedLength is 0. That isn't an error: the line holder chosen
    // by tag 5 is returned as it was created.
    const ItemRead live = readItemBlock(envelope(Id(1, 20), 0), 5, 2, 2);
    EXPECT_EQ(live.level, 0);
    EXPECT_EQ(live.block.item.deletedLength, 0u);
    ASSERT_NE(asLineItem(live.block.item.value.get()), nullptr);

    // These bytes would read as parent id (1, 20). With a block length of 0 they lie outside the
    // block, so both ids stay null and nothing becomes tail, while tag 15 still yields an image
    // holder.
    const QByteArray garbage = bytes({0x1F, 0x01, 0x14});
    serialization::MemoryReader reader(garbage.constData(), 3);
    const ItemBlock empty = scenefile::readItemPayload(reader, 15, 0, 2, 2);
    EXPECT_TRUE(empty.parentId.isNull());
    EXPECT_TRUE(empty.item.id.isNull());
    ASSERT_NE(empty.item.value, nullptr);
    EXPECT_EQ(empty.item.value->type(), SceneItem::Image);
    EXPECT_FALSE(empty.item.trailingBytes.hasValue());
}

TEST(ItemBlocks, DeletedValueThatFailsIsLoggedWithTheEntry)
{
    // Field 1 of a line is four bytes; one byte fails.
    const QByteArray value = bytes({0x03, 0x11, 0x00});
    struct Row
    {
        const char *name;
        std::uint32_t deletedLength;
        std::vector<QString> warnings;
    };
    // The logged entry spans 1:20 to 1:21 because a deleted length of 2 covers two consecutive
    // ids. The failure is the same for both rows; the deleted one is additionally logged with its
    // entry.
    const std::vector<Row> rows = {
        {"deleted",
         2,
         {QStringLiteral("Error parsing deleted value of: Item(1:20-1:21,L=1:12,R=2:3,D=2)")}},
        {"live", 0, {}},
    };
    for (const Row &row : rows) {
        qztest::CategoryLogCapture log(lcSceneFile().categoryName());
        const QByteArray payload = envelope(Id(1, 20), row.deletedLength, value);
        const std::string failure = failureOf([&] { readItemBlock(payload, 5, 2, 2); });
        EXPECT_NE(failure.find("Serialization type (1) does not match actual type (4)"),
                  std::string::npos)
            << row.name << ": " << failure;
        EXPECT_EQ(log.messages(), row.warnings) << row.name;
    }
}

TEST(ItemBlocks, OnlyItemTagsHaveAHolderOrABlock)
{
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end. Tag 8 is an item tag without a holder, since a tombstone has no value to fill.
    for (int tag = 0; tag < 256; ++tag) {
        const auto t = static_cast<std::uint8_t>(tag);
        const bool item = tag == 3 || tag == 4 || tag == 5 || tag == 8 || tag == 15;
        EXPECT_EQ(scenefile::isItemBlockTag(t), item) << tag;
        EXPECT_EQ(scenefile::makeItemHolder(t) != nullptr, item && tag != 8) << tag;
    }
}

TEST(ItemBlocks, ReadBlockIntegratesIntoItsNode)
{
    scenetest::TwoLayerTree fixture;
    ItemEntry item = entry(Id(2, 40), lineValue());
    // Null neighbours replace the ones set by entry(), as this test adds no items with those ids
    // to the tree. The parent written is the fixture's layer, which must exist for the entry to be
    // attached.
    item.left = Id();
    item.right = Id();
    const QByteArray payload = writeItemBlock(item, fixture.layer);
    const ItemRead read = readItemBlock(payload, 5, 2, 2);
    // The count is taken before integrating, so the check holds whatever number of items the
    // fixture starts with.
    const int before = fixture.tree.findNode(fixture.layer)->items().size();
    ASSERT_TRUE(fixture.tree.integrateItem(read.block.item, read.block.parentId));
    const QList<SceneItemPtr> items = fixture.tree.findNode(fixture.layer)->items();
    ASSERT_EQ(items.size(), before + 1);
    EXPECT_EQ(items.back()->id, Id(2, 40));
    EXPECT_EQ(items.back()->parentId, fixture.layer);
}

} // namespace
