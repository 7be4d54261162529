#include "model/sceneitem-unstored-test-support.h"
#include "serialization/codec-test-support.h"

#include "scene/model/sceneitem-image.h"
#include "scene/model/sceneitem-line.h"
#include "scene/serialization/itemdispatch.h"
#include "scene/text/sceneglyphrange.h"
#include "serialization/group-codec.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace codectest;
using scenetest::UnstoredItem;
using serialization::readSceneItem;
using serialization::writeSceneItem;

namespace {

QByteArray writeItem(const SceneItem &item)
{
    return writeAllSinks([&](auto &writer) { writeSceneItem(writer, item); });
}

ReadOutcome readItem(const QByteArray &data, SceneItem *item)
{
    return readMemory(data, [&](auto &reader) { readSceneItem(reader, item, data.size()); });
}

std::unique_ptr<SceneGroupItem> groupItem(crdt::Id node)
{
    return std::make_unique<SceneGroupItem>(node, nullptr);
}

TEST(ItemDispatch, EveryStoredKindRoundTripsBehindItsKindByte)
{
    struct Row
    {
        const char *name;
        std::function<std::shared_ptr<SceneItem>()> make;
        std::uint8_t kind;
    };
    const std::vector<Row> rows = {
        {"glyph range",
         [] {
             return std::make_shared<SceneGlyphRangeItem>(1, 2, QStringLiteral("hi"),
                                                          QList<QRectF> {QRectF(0, 0, 4, 4)},
                                                          ::Line::HighlighterGreen, 0xFF000000u);
         },
         1},
        {"group", [] { return std::shared_ptr<SceneGroupItem>(groupItem(crdt::Id(2, 40))); }, 2},
        {"line",
         [] {
             ::Line line;
             line.setTool(::Line::Pencilv2);
             line.points = {LinePoint(), LinePoint()};
             return std::make_shared<SceneLineItem>(line);
         },
         3},
        {"image",
         [] {
             crdt::LwwRegister<QUuid> reference;
             reference.value = QUuid::createUuid();
             return std::make_shared<SceneImageItem>(
                 reference, ImageBounds {QRectF(0, 0, 8, 6), QTransform()}, crdt::Id(1, 1));
         },
         7},
    };
    const std::function<std::shared_ptr<SceneItem>(std::uint8_t)> empty
        = [](std::uint8_t kind) -> std::shared_ptr<SceneItem> {
        switch (kind) {
        case 1:
            return std::make_shared<SceneGlyphRangeItem>();
        case 2:
            return std::shared_ptr<SceneGroupItem>(groupItem({}));
        case 3:
            return std::make_shared<SceneLineItem>();
        default:
            return std::make_shared<SceneImageItem>();
        }
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto written = row.make();
        const QByteArray data = writeItem(*written);
        ASSERT_FALSE(data.isEmpty());
        EXPECT_EQ(static_cast<std::uint8_t>(data[0]), row.kind);

        const auto read = empty(row.kind);
        const ReadOutcome outcome = readItem(data, read.get());
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.level, 0) << outcome.errorText;
        EXPECT_EQ(outcome.position, static_cast<std::uint32_t>(data.size()));
        EXPECT_EQ(hex(writeItem(*read)), hex(data));
    }
}

TEST(ItemDispatch, KindBytesThatCannotBeReadAreRecordedAndSkipped)
{
    struct Row
    {
        const char *name;
        QByteArray data;
        std::shared_ptr<SceneItem> item;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"group value for a line item", bytes({0x02, 0x2F, 0x01, 0x05}),
         std::make_shared<SceneLineItem>(), "unable to get group from type=2"},
        {"line value without an item", bytes({0x03, 0x14, 0, 0, 0, 0}), nullptr,
         "unable to get line from type=3"},
        {"glyph range value for an image item", bytes({0x01}), std::make_shared<SceneImageItem>(),
         "unable to get glyphrange from type=1"},
        {"image value for a glyph range", bytes({0x07, 0x00}),
         std::make_shared<SceneGlyphRangeItem>(), "unable to get image from type=7"},
        {"the root text's kind", bytes({0x05, 0x11, 0x01}), std::make_shared<SceneLineItem>(),
         "no read function for type=5"},
        {"unknown kind", bytes({0x09}) + QByteArray(10, '\x33'), std::make_shared<SceneLineItem>(),
         "no read function for type=9"},
        {"no kind byte at all", QByteArray(), std::make_shared<SceneLineItem>(),
         "no read function for type=0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ReadOutcome outcome = readItem(row.data, row.item.get());
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.level, 2);
        EXPECT_EQ(outcome.errorText, row.error);
        EXPECT_EQ(outcome.position, static_cast<std::uint32_t>(row.data.size()));
    }
}

TEST(ItemDispatch, UnreadBytesAreSkippedWithAWarning)
{
    qztest::CategoryLogCapture log("qz.scene.item");
    const QByteArray data = bytes({0x09}) + QByteArray(10, '\x33');
    SceneLineItem item;
    readItem(data, &item);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records().front().message, "Bytes left when reading sceneitem 1 < 11 for type 9");

    // A line whose points are missing stops early; the dispatch moves on to the limit.
    const QByteArray line = bytes({0x03, 0x14, 0x02, 0, 0, 0, 0x6F, 0x00, 0x05});
    SceneLineItem stopped;
    const ReadOutcome outcome = readItem(line, &stopped);
    EXPECT_EQ(outcome.level, 2);
    EXPECT_EQ(outcome.position, static_cast<std::uint32_t>(line.size()));
}

TEST(ItemDispatch, GroupValue)
{
    const auto group = groupItem(crdt::Id(4, 12));
    // Three bytes of a newer version after the node id.
    const QByteArray data = bytes({0x02, 0x2F, 0x04, 0x0C, 0x41, 0x42, 0x43});
    const auto read = groupItem({});
    EXPECT_EQ(readItem(data, read.get()).level, 0);
    EXPECT_EQ(read->nodeId, crdt::Id(4, 12));
    EXPECT_EQ(read->trailingBytes, (std::vector<std::uint8_t> {0x41, 0x42, 0x43}));
    EXPECT_EQ(hex(writeItem(*read)), hex(data));

    const auto bare = groupItem(crdt::Id(9, 9));
    EXPECT_EQ(readItem(bytes({0x02}), bare.get()).level, 0);
    EXPECT_EQ(bare->nodeId, crdt::Id(9, 9));

    group->trailingBytes = {0x41, 0x42, 0x43};
    const QJsonObject json
        = writeJson([&](auto &w) { serialization::writeSceneItemJson(w, *group); });
    EXPECT_EQ(jsonText(json), R"({"nodeId":"4:12"})");
}

TEST(ItemDispatch, GroupTailThatDoesNotFitIsDropped)
{
    const auto group = groupItem(crdt::Id(1, 1));
    group->trailingBytes = {1, 2, 3, 4};
    QByteArray buffer(6, '\0');
    serialization::MemoryWriter writer(buffer.data(), 6);
    writeSceneItem(writer, *group);
    EXPECT_EQ(writer.level(), 2);
    EXPECT_EQ(writer.position(), 4u);
    EXPECT_EQ(writer.errorText(),
              "writting  4 bytes at position 4 in a buffer of 6 will cause "
              "overflow");
}

TEST(ItemDispatch, KindWithoutValueFormIsItsKindByteAlone)
{
    qztest::CategoryLogCapture log("qz.scenefile");
    const UnstoredItem item;
    EXPECT_EQ(hex(writeItem(item)), "05");
    const QJsonObject json
        = writeJson([&](auto &w) { serialization::writeSceneItemJson(w, item); });
    EXPECT_TRUE(json.isEmpty());
    ASSERT_FALSE(log.records().empty());
    EXPECT_EQ(log.records().front().message, "no write function for m_type=5");
}

} // namespace
