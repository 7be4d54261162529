#include "serialization/codec-test-support.h"

#include "serialization/image-codec.h"
#include "serialization/uuid-codec.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <bit>
#include <memory>

using namespace codectest;
using serialization::readItemValue;
using serialization::writeItemValue;

namespace {

const QUuid exampleUuid("00112233-4455-6677-8899-aabbccddeeff");

std::unique_ptr<SceneImageItem> placedImage()
{
    crdt::LwwRegister<QUuid> reference;
    reference.value = exampleUuid;
    reference.timestamp = crdt::Id(1, 2);
    return std::make_unique<SceneImageItem>(
        reference, ImageBounds {QRectF(0, 0, 100, 50), QTransform()}, crdt::Id());
}

QByteArray writeImage(const SceneImageItem &item)
{
    return writeAllSinks([&](auto &writer) { writeItemValue(writer, item); });
}

ReadOutcome readImage(const QByteArray &data, SceneImageItem &item, bool withLimit = true)
{
    return readMemory(data, [&](auto &reader) {
        readItemValue(reader, item, withLimit ? static_cast<std::uint32_t>(data.size()) : 0);
    });
}

// An image reference, then fields 3 and 4 with the given floats and indices.
QByteArray quadValue(const std::vector<float> &floats, const std::vector<std::uint32_t> &indices)
{
    return taggedtest::writeMemory([&](auto &w) {
        w.putSubBlock(1, [&] { w.putField(1, crdt::Id(1, 2)); });
        w.putSubBlock(3, [&] {
            w.putVarUInt64(floats.size());
            for (const float value : floats)
                w.putFixed(std::bit_cast<std::uint32_t>(value), 4);
        });
        w.putSubBlock(4, [&] {
            w.putVarUInt64(indices.size());
            for (const std::uint32_t value : indices)
                w.putFixed(value, 4);
        });
    });
}

TEST(ImageCodec, StoredFormOfAPlacedImage)
{
    const QByteArray data = writeImage(*placedImage());
    const std::string reference = "1C 18 00 00 00 1F 01 02 2C 10 00 00 00 "
                                  "FF EE DD CC BB AA 99 88 77 66 55 44 33 22 11 00";
    const std::string boundsTimestamp = "2F 00 00";
    const std::string vertices = "3C 41 00 00 00 10 "
                                 "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                 "00 00 C8 42 00 00 00 00 00 00 80 3F 00 00 00 00 "
                                 "00 00 C8 42 00 00 48 42 00 00 80 3F 00 00 80 3F "
                                 "00 00 00 00 00 00 48 42 00 00 00 00 00 00 80 3F";
    const std::string indices = "4C 19 00 00 00 06 00 00 00 00 01 00 00 00 02 00 00 00 "
                                "02 00 00 00 03 00 00 00 00 00 00 00";
    EXPECT_EQ(hex(data), reference + " " + boundsTimestamp + " " + vertices + " " + indices);
}

TEST(ImageCodec, RoundTripKeepsTheQuadMoveIdAndUnknownTail)
{
    const auto written = placedImage();
    QTransform rotated;
    rotated.translate(40, 60);
    rotated.rotate(-20);
    written->bounds.transform = rotated;
    written->boundsTimestamp = crdt::Id(3, 4);
    written->moveId = crdt::Id(5, 6);
    // A field 6 of a newer version.
    written->trailingBytes = {0x61, 0x01};
    const QByteArray data = writeImage(*written);
    EXPECT_TRUE(data.endsWith(bytes({0x5F, 0x05, 0x06, 0x61, 0x01})));

    SceneImageItem read;
    const ReadOutcome outcome = readImage(data, read);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.level, 0) << outcome.errorText;
    EXPECT_EQ(read.imageRef, written->imageRef);
    EXPECT_EQ(read.boundsTimestamp, crdt::Id(3, 4));
    EXPECT_EQ(read.moveId, crdt::Id(5, 6));
    EXPECT_EQ(read.trailingBytes, written->trailingBytes);
    // The unit rectangle, with size, rotation and position in the transform.
    EXPECT_EQ(read.bounds.rect, QRectF(-0.5, -0.5, 1, 1));

    const QByteArray rewritten = writeImage(read);
    ASSERT_EQ(rewritten.size(), data.size());
    const ImageQuad before = ImageBounds::toQuad(written->bounds);
    const ImageQuad after = ImageBounds::toQuad(read.bounds);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(after.vertices[i].x, before.vertices[i].x, 1e-3);
        EXPECT_NEAR(after.vertices[i].y, before.vertices[i].y, 1e-3);
    }
}

TEST(ImageCodec, NullValuesAndIdsWithoutCounter)
{
    SceneImageItem item;
    item.bounds.rect = QRectF(0, 0, 1, 1);
    item.moveId = crdt::Id(7, 0);
    const QByteArray data = writeImage(item);
    // The null UUID is 16 zero bytes, the zero bounds timestamp is written, the move id is
    // not.
    EXPECT_TRUE(data.startsWith(bytes({0x1C, 0x18, 0, 0, 0, 0x1F, 0, 0, 0x2C, 0x10, 0, 0, 0})
                                + QByteArray(16, '\0') + bytes({0x2F, 0, 0})));
    EXPECT_FALSE(data.contains('\x5F'));

    SceneImageItem read;
    readImage(data, read);
    EXPECT_TRUE(read.imageRef.value.isNull());
    EXPECT_EQ(read.moveId, crdt::Id());
}

TEST(ImageCodec, QuadDataErrorsKeepTheReferenceOnly)
{
    struct Row
    {
        const char *name;
        QByteArray data;
        std::string error;
    };
    const std::vector<float> unitQuad = {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1};
    const std::vector<Row> rows = {
        {"three vertices", quadValue(std::vector<float>(12, 0.0f), {0, 1, 2}),
         "Failed to get image geometry with the error message: Expected 4 points and 2 "
         "triangles"},
        {"floats not in fours", quadValue(std::vector<float>(15, 0.0f), {0, 1, 2, 2, 3, 0}),
         "Parsing verticies failed"},
        {"no quad", quadValue({}, {}).left(8),
         "Failed to get image geometry with the error message: Expected 4 points and 2 "
         "triangles"},
        {"crossed triangles", quadValue(unitQuad, {0, 1, 2, 0, 1, 3}),
         "Failed to get image geometry with the error message: Provided triangles need to "
         "form a rectangle"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SceneImageItem item;
        const ReadOutcome outcome = readImage(row.data, item);
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.level, 2);
        EXPECT_EQ(outcome.errorText, row.error);
        EXPECT_EQ(item.imageRef.timestamp, crdt::Id(1, 2));
        EXPECT_TRUE(item.bounds.rect.isNull());
        EXPECT_TRUE(item.bounds.transform.isIdentity());
        EXPECT_EQ(item.boundsTimestamp, crdt::Id());
        EXPECT_TRUE(item.trailingBytes.empty());
    }
}

TEST(ImageCodec, ValueWithoutMoveIdKeepsTheRestAsUnknownBytes)
{
    const auto written = placedImage();
    QByteArray data = writeImage(*written);
    // A field 6 straight after field 4.
    data += bytes({0x61, 0x09});
    SceneImageItem read;
    EXPECT_EQ(readImage(data, read).failure, "");
    EXPECT_EQ(read.trailingBytes, (std::vector<std::uint8_t> {0x61, 0x09}));
    EXPECT_TRUE(writeImage(read).endsWith(bytes({0x03, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x09})));
}

TEST(ImageCodec, MalformedValuesFail)
{
    struct Row
    {
        const char *name;
        QByteArray data;
        std::string failure;
    };
    const std::vector<Row> rows = {
        {"reference with an id code", bytes({0x1F, 0x01, 0x01}),
         "Serialization type (15) does not match actual type (12) at position 1"},
        {"bounds timestamp with a byte code", bytes({0x21, 0x01}),
         "Serialization type (1) does not match actual type (15) at position 1"},
        {"more floats than the sub-block holds", bytes({0x3C, 0x05, 0, 0, 0, 0x7F, 0, 0, 0, 0}),
         "Read caused an overflow. Expected to stop at position 10 but real position is 514"},
        {"uuid shorter than 16 bytes",
         bytes({0x1C, 0x0D, 0, 0, 0, 0x2C, 0x08, 0, 0,    0, 1, 2, 3,
                4,    5,    6, 7, 8, 0x2F, 0,    0, 0x3C, 0, 0, 0, 0}),
         "Read caused an overflow. Expected to stop at position 18 but real position is 26"},
        {"reference past the value", bytes({0x1C, 0x09, 0, 0, 0, 0x1F, 0x01}),
         "Extracting length (9) at position (5) exceeds the limit (7)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SceneImageItem item;
        const ReadOutcome outcome = readImage(row.data, item);
        EXPECT_EQ(outcome.failure, row.failure);
        EXPECT_EQ(outcome.level, 3);
    }
}

TEST(ImageCodec, JsonForm)
{
    const auto item = placedImage();
    item->moveId = crdt::Id(2, 9);
    item->trailingBytes = {0x61, 0x01};
    const QJsonObject json = writeJson([&](auto &w) { writeItemValue(w, *item); });
    EXPECT_EQ(jsonText(json.value("imageRef").toObject()),
              "{\"timestamp\":\"1:2\",\"value\":{\"1\":{\"h\":2291772091,\"l\":3437096703},"
              "\"2\":{\"h\":1122867,\"l\":1146447479}}}");
    EXPECT_EQ(json.value("boundsTimestamp").toString(), "0:0");
    EXPECT_EQ(jsonText(QJsonObject {{"v", json.value("vertices")}}),
              "{\"v\":[0,0,0,0,100,0,1,0,100,50,1,1,0,50,0,1]}");
    EXPECT_EQ(jsonText(QJsonObject {{"i", json.value("indices")}}), "{\"i\":[0,1,2,2,3,0]}");
    EXPECT_EQ(json.value("moveId").toString(), "2:9");
    EXPECT_EQ(json.size(), 5);
}

} // namespace
