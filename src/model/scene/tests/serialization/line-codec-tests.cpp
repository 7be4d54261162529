/*
 * Checks how a scene line item is turned into tagged bytes and JSON and read back. Most tests
 * build a SceneLineItem or a hand-written byte array, pass it through writeItemValue or
 * readItemValue, and compare bytes, fields, final position and error level. The helpers at the top
 * supply a fully populated line, the encoded form and a field-by-field comparison. Later tests
 * cover the edges: optional fields, defaults, the older 24-byte point form, the limit of 30000
 * points, and the two ways a read can go wrong. Bad point data is reported at level 2 without an
 * exception, while a broken record structure fails at level 3.
 */
#include "serialization/codec-test-support.h"

#include "items/sceneitem-log.h"
#include "scene/serialization/line-codec.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>

#include <cstring>
#include <memory>

using namespace codectest;
using serialization::readItemValue;
using serialization::writeItemValue;

namespace {

// Takes the values as they are stored, not as decoded units: speed 6 stands for 1.5 and direction
// 64 for about 1.577 radians, as the JSON test shows.
LinePoint linePoint(float x, float y, quint16 speed, quint16 width, quint8 dir, quint8 press)
{
    LinePoint point;
    point.x = x;
    point.y = y;
    point.speed = speed;
    point.width = width;
    point.dir = dir;
    point.press = press;
    return point;
}

// Sets the optional parts too, so a round trip exercises the ARGB colour, both optional ids and
// the unknown tail. The points include the largest and smallest values of the integer members, and
// the author 300 needs a two-byte varint.
std::unique_ptr<SceneLineItem> richLine()
{
    ::Line line;
    line.setTool(::Line::Fineliner);
    line.color = ::Line::ArgbCode;
    line.argbCode = 0x80FF0000u;
    line.setThicknessScale(1.5);
    line.startingLength = 12.25f;
    line.points = {linePoint(1, 2, 3, 4, 5, 6), linePoint(-7.5f, 8, 0xFFFF, 9, 255, 0),
                   linePoint(1e6f, -1e-3f, 0, 0, 0, 255)};
    auto item = std::make_unique<SceneLineItem>(line);
    item->timestamp = crdt::Id(3, 77);
    item->moveId = crdt::Id(2, 7);
    item->lineGroupId = crdt::Id(300, 9);
    // A field 10 written by a newer version.
    item->trailingBytes = {0xA4, 0x00, 0x01, 0x02, 0x03, 0x04};
    return item;
}

// The lambda is generic because the same write has to compile for different writer types.
QByteArray writeLine(const SceneLineItem &item)
{
    return writeAllSinks([&](auto &writer) { writeItemValue(writer, item); }, 1 << 20);
}

// The ASSERT on the point count leaves only this helper, not the calling test. It has to come
// before the memcmp, which takes its length from the written list and would otherwise run past the
// end of a shorter one.
void expectSameValue(const SceneLineItem &read, const SceneLineItem &written)
{
    EXPECT_EQ(read.line.tool(), written.line.tool());
    EXPECT_EQ(read.line.color, written.line.color);
    EXPECT_EQ(read.line.argbCode, written.line.argbCode);
    EXPECT_EQ(read.line.thicknessScale(), written.line.thicknessScale());
    EXPECT_EQ(read.line.startingLength, written.line.startingLength);
    ASSERT_EQ(read.line.points.size(), written.line.points.size());
    // Compares bits rather than float values, so even a change of sign on a zero coordinate would
    // show.
    EXPECT_EQ(std::memcmp(read.line.points.constData(), written.line.points.constData(),
                          sizeof(LinePoint) * written.line.points.size()),
              0);
    EXPECT_EQ(read.timestamp, written.timestamp);
    EXPECT_EQ(read.moveId, written.moveId);
    EXPECT_EQ(read.lineGroupId, written.lineGroupId);
    EXPECT_EQ(read.trailingBytes, written.trailingBytes);
}

// A points field of count points of the given size, all bytes zero.
QByteArray pointsField(std::uint32_t length)
{
    // The argument is a length in bytes, not a number of points. The tag 5C is index 5 with type
    // code 12, a sub-block, and the length follows as four bytes, lowest first: 28 gives 1C 00 00
    // 00.
    QByteArray field = bytes({0x5C});
    for (int i = 0; i < 4; ++i)
        field.append(static_cast<char>(length >> (8 * i)));
    field.append(QByteArray(static_cast<qsizetype>(length), '\0'));
    return field;
}

// Fields 1 to 6 are written even when they hold zero or an empty list: tool, colour, thickness as
// a 64-bit float, starting length, points and timestamp. The ARGB value and the two other ids are
// left out here, so the output ends with 6F 01 05, the timestamp 1:5.
TEST(LineCodec, WritesEveryAlwaysPresentFieldInOrder)
{
    ::Line line;
    line.setTool(::Line::Ballpoint);
    line.setThicknessScale(2.0);
    SceneLineItem item(line);
    item.timestamp = crdt::Id(1, 5);
    EXPECT_EQ(hex(writeLine(item)),
              "14 02 00 00 00 24 00 00 00 00 38 00 00 00 00 00 00 00 40 44 00 00 00 00 "
              "5C 00 00 00 00 6F 01 05");
}

TEST(LineCodec, RoundTripKeepsEveryFieldAndTheUnknownTail)
{
    const auto stored = richLine();
    const SceneLineItem &written = *stored;
    const QByteArray data = writeLine(written);
    // Field 8 holds the ARGB value, and the tail follows field 9 unchanged.
    EXPECT_TRUE(data.contains(bytes({0x84, 0x01, 0x00, 0x00, 0xFF, 0x80})));
    // The tag of field 9 with code 15 is 0x9F, which takes two varint bytes, 9F 01. Author 300
    // follows as AC 02 and the counter as 09, and then the tail comes without a tag or length of
    // its own.
    EXPECT_TRUE(data.endsWith(bytes({0x9F, 0x01, 0xAC, 0x02, 0x09, 0xA4, 0, 1, 2, 3, 4})));

    SceneLineItem memoryRead;
    // Passing the data size as the limit lets the reader take what is left after field 9 as the
    // unknown tail.
    const ReadOutcome outcome
        = readMemory(data, [&](auto &reader) { readItemValue(reader, memoryRead, data.size()); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.position, static_cast<std::uint32_t>(data.size()));
    expectSameValue(memoryRead, written);
    // Encoding the item again catches a loss that the field comparison does not look at.
    EXPECT_EQ(hex(writeLine(memoryRead)), hex(data));

    // The same bytes are read through a device as well, since that reader gets its data by a
    // different path.
    QBuffer device;
    device.setData(data);
    device.open(QIODevice::ReadOnly);
    serialization::DeviceReader deviceReader(&device);
    SceneLineItem deviceRead;
    readItemValue(deviceReader, deviceRead, data.size());
    expectSameValue(deviceRead, written);
}

// The colour alone decides whether the ARGB value is written: the blue row carries 0x80FF0000 and
// still leaves it out. For the move and group ids the counter decides, not the author. So 5:0 and
// 6:0 are dropped, while 0:2 is written although its author is 0.
TEST(LineCodec, OptionalFieldsFollowColourAndSequenceParts)
{
    struct Row
    {
        const char *name;
        ::Line::Color color;
        std::uint32_t argb;
        crdt::Id moveId;
        crdt::Id groupId;
        bool argbWritten;
        bool moveWritten;
        bool groupWritten;
    };
    const std::vector<Row> rows = {
        {"palette colour, nulls", ::Line::Blue, 0x80FF0000u, {}, {}, false, false, false},
        {"ARGB colour", ::Line::ArgbCode, 0x80FF0000u, {}, {}, true, false, false},
        {"author part without counter", ::Line::Black, 0, crdt::Id(5, 0), crdt::Id(6, 0), false,
         false, false},
        {"both ids", ::Line::Black, 0, crdt::Id(5, 1), crdt::Id(0, 2), false, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SceneLineItem item;
        item.line.color = row.color;
        item.line.argbCode = row.argb;
        item.moveId = row.moveId;
        item.lineGroupId = row.groupId;
        // Cutting just behind the five bytes of the empty points field removes the fixed-width
        // values, whose bytes could otherwise match a tag by chance.
        const QByteArray data = writeLine(item);
        // Points field empty, so no other byte can look like these tags.
        const QByteArray afterPoints = data.mid(data.indexOf(bytes({0x5C, 0, 0, 0, 0})) + 5);
        EXPECT_EQ(afterPoints.contains(bytes({0x84, 0x01})), row.argbWritten);
        // Field 7 still fits a one-byte tag, 7F. From index 8 on a tag needs two bytes, hence the
        // pairs for fields 8 and 9.
        EXPECT_EQ(afterPoints.contains('\x7F'), row.moveWritten);
        EXPECT_EQ(afterPoints.contains(bytes({0x9F, 0x01})), row.groupWritten);
    }
}

// Field 8 holds 0x80FF0000 here, but with a palette colour the item ends up with the opaque black
// 0xFF000000 instead.
TEST(LineCodec, PaletteColourIgnoresAStoredArgbValue)
{
    // Colour 6 with a field 8 that a writer should not have written.
    const QByteArray data
        = bytes({0x24, 0x06, 0, 0, 0, 0x5C, 0, 0, 0, 0, 0x84, 0x01, 0, 0, 0xFF, 0x80});
    SceneLineItem item;
    EXPECT_EQ(readMemory(data, [&](auto &r) { readItemValue(r, item, data.size()); }).failure, "");
    EXPECT_EQ(item.line.color, ::Line::Blue);
    EXPECT_EQ(item.line.argbCode, 0xFF000000u);
}

// The item starts with values that differ from the defaults, to show that a field missing from the
// data overwrites what was there. A reused item therefore keeps no old tool, colour, timestamp or
// group id. The move id is the exception: 4:4 survives the read.
TEST(LineCodec, AbsentFieldsTakeTheirDefaults)
{
    const QByteArray data = bytes({0x5C, 0, 0, 0, 0});
    SceneLineItem item;
    item.line.setTool(::Line::Marker);
    item.line.color = ::Line::Red;
    item.timestamp = crdt::Id(9, 9);
    item.moveId = crdt::Id(4, 4);
    item.lineGroupId = crdt::Id(4, 5);
    // A limit of 0 means that no limit applies, so the read goes to the end of the data.
    const ReadOutcome outcome = readMemory(data, [&](auto &r) { readItemValue(r, item, 0); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(item.line.tool(), ::Line::Paintbrush);
    EXPECT_EQ(item.line.color, ::Line::Black);
    EXPECT_EQ(item.line.thicknessScale(), 1.0);
    EXPECT_EQ(item.line.startingLength, 0.0f);
    EXPECT_TRUE(item.line.points.isEmpty());
    EXPECT_EQ(item.timestamp, crdt::Id(1));
    EXPECT_EQ(item.lineGroupId, crdt::Id());
    EXPECT_EQ(item.moveId, crdt::Id(4, 4));
}

// A version-1 point is six floats, 24 bytes, in the order x, y, speed, direction, width, pressure.
// Reading converts it to the 14-byte form and raises fileVersion to 2, so a later read or write
// treats the points in their new form. Speed and width are scaled by 4, pressure by 255, and
// direction by 255 per full turn.
TEST(LineCodec, VersionOnePointsAreConvertedAndTheItemBecomesVersionTwo)
{
    const float first[6] = {10, 20, 1.5f, 1.5707964f, 2.0f, 0.5f};
    const float second[6] = {-3, 4, 0, -3.1415927f, 0.25f, 1.0f};
    QByteArray data = bytes({0x5C, 48, 0, 0, 0});
    // The floats are appended in the byte order of the machine, which agrees with the stored
    // little-endian form only on a little-endian host.
    data.append(reinterpret_cast<const char *>(first), sizeof first);
    data.append(reinterpret_cast<const char *>(second), sizeof second);
    SceneLineItem item;
    item.fileVersion = 1;
    ASSERT_EQ(readMemory(data, [&](auto &r) { readItemValue(r, item, data.size()); }).failure, "");
    EXPECT_EQ(item.fileVersion, 2);
    ASSERT_EQ(item.line.points.size(), 2);
    const LinePoint a = item.line.points[0];
    EXPECT_EQ(a.x, 10.0f);
    EXPECT_EQ(a.y, 20.0f);
    // 1.5 times 4 gives 6, and the width 2.0 gives 8. A quarter turn is 63.75 steps and rounds to
    // 64; the pressure 0.5 is 127.5 steps and rounds to 128.
    EXPECT_EQ(a.speed, 6);
    EXPECT_EQ(a.width, 8);
    EXPECT_EQ(a.dir, 64);
    EXPECT_EQ(a.press, 128);
    // -pi rounds to -128, kept as its low 8 bits.
    EXPECT_EQ(item.line.points[1].dir, 128);
    EXPECT_EQ(item.line.points[1].width, 1);
    EXPECT_EQ(item.line.points[1].press, 255);

    // Written back in the 14-byte form.
    const QByteArray rewritten = writeLine(item);
    // Two points of 14 bytes give the length 28, where the data read above had 48.
    EXPECT_TRUE(rewritten.contains(bytes({0x5C, 28, 0, 0, 0})));
}

// Runs through the whole range of the stored integers, because reading a point as real units and
// setting it again must not drift by a step. A scale or rounding rule changed in only one
// direction would fail here.
TEST(LineCodec, DecodedPointFieldsEncodeToTheSameBytes)
{
    // The counter is an int on purpose: a quint16 would wrap from 65535 to 0 and the loop would
    // never end.
    for (int value = 0; value <= 0xFFFF; ++value) {
        LinePoint point;
        point.speed = static_cast<quint16>(value);
        point.width = static_cast<quint16>(value);
        LinePoint again;
        again.setSpeed(point.speedValue());
        again.setWidth(point.widthValue());
        ASSERT_EQ(again.speed, point.speed) << value;
        ASSERT_EQ(again.width, point.width) << value;
    }
    for (int value = 0; value <= 0xFF; ++value) {
        LinePoint point;
        point.dir = static_cast<quint8>(value);
        point.press = static_cast<quint8>(value);
        LinePoint again;
        again.setDirection(point.directionValue());
        again.setPressure(point.pressureValue());
        ASSERT_EQ(again.dir, point.dir) << value;
        ASSERT_EQ(again.press, point.press) << value;
    }
}

// Exactly 30000 points, 420000 bytes, are read without any error. One point more is treated
// differently on the two sides: writing cuts the list to the first 30000 and logs it, while
// reading such a list is an error, as the next test shows.
TEST(LineCodec, PointLimit)
{
    QByteArray full = pointsField(30000 * 14);
    SceneLineItem item;
    ReadOutcome outcome = readMemory(full, [&](auto &r) { readItemValue(r, item, full.size()); });
    EXPECT_EQ(outcome.level, 0) << outcome.errorText;
    EXPECT_EQ(item.line.points.size(), 30000);

    SceneLineItem tooMany;
    QList<LinePoint> written(30001);
    tooMany.line.points = written;
    // The capture has to exist before the write, or the message would be missed.
    qztest::CategoryLogCapture log("qz.scene.item");
    const QByteArray stored = writeLine(tooMany);
    // Compares only the tag and the length, the first five bytes. The equal total size in the next
    // check then confirms that the points behind them were cut as well.
    EXPECT_TRUE(stored.contains(pointsField(30000 * 14).left(5)));
    EXPECT_EQ(stored.size(), writeLine(item).size());
    ASSERT_FALSE(log.records().empty());
    EXPECT_EQ(log.records().front().message.toStdString(),
              "line of 30001 points stored with its first 30000");
}

// These errors end the read without an exception and leave level 2. The tool in the lead differs
// from the tool of the rich line, so comparing the whole line also proves that fields decoded
// before the error are not left behind in the item.
TEST(LineCodec, PointDataErrorsStopTheReadAndKeepTheLine)
{
    struct Row
    {
        const char *name;
        QByteArray data;
        std::uint8_t version;
        bool withLimit;
        std::string error;
    };
    // Five bytes of field 1 come first. The points tag is therefore at position 5, its length at 6
    // to 9 and the point data at 10, the position named in the messages.
    const QByteArray lead = bytes({0x14, 0x02, 0, 0, 0});
    // The rows depend on the order of the checks. 15 bytes from position 10 would end at 25, past
    // the stop at 24, so the limit is reported first. With enough bytes, 15 is not a multiple of
    // 14, nor 50 of 24. The counts of 30001 use whole points so that they pass the size check and
    // reach the maximum.
    const std::vector<Row> rows = {
        {"points missing", lead + bytes({0x6F, 0x00, 0x05}), 2, true, ""},
        {"points pass the limit by one", lead + pointsField(15).left(5 + 14), 2, true,
         "Not enough data for points pos:10 length:15 stop:24"},
        {"not whole 14-byte points", lead + pointsField(15), 2, true,
         "Lines Length (15) does not match point size (14) around position 10"},
        {"not whole 24-byte points", lead + pointsField(50), 1, true,
         "Lines Length (50) does not match point size (24) around position 10"},
        {"too many points", lead + pointsField(30001 * 14), 2, true,
         "Number of points (30001) exceeds maximum (30000) around position 10"},
        {"too many version-1 points", lead + pointsField(30001 * 24), 1, true,
         "Number of points (30001) exceeds maximum (30000) around position 10"},
        {"version-2 points cut short", lead + pointsField(28).left(5 + 14), 2, false,
         "Unable to read all v2 points 14 expected:28"},
        {"version-1 points cut short", lead + pointsField(48).left(5 + 30), 1, false,
         "Unable to read all v1 points 30 expected:48"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto held = richLine();
        SceneLineItem &item = *held;
        item.fileVersion = row.version;
        const ::Line before = item.line;
        const crdt::Id timestamp = item.timestamp;
        // The rows that are cut short run without a limit. With one, the length would already fail
        // the limit check and the short read itself would not be reached.
        const std::uint32_t limit = row.withLimit ? row.data.size() : 0;
        const ReadOutcome outcome
            = readMemory(row.data, [&](auto &r) { readItemValue(r, item, limit); });
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.level, 2);
        EXPECT_EQ(outcome.errorText, row.error);
        EXPECT_TRUE(item.line == before);
        EXPECT_EQ(item.line.points.size(), before.points.size());
        EXPECT_EQ(item.timestamp, timestamp);
        // A version-1 item whose points were rejected stays version 1, as nothing was converted.
        EXPECT_EQ(item.fileVersion, row.version);
    }
}

// A record without field 5 ends the decoding there, and the bytes left over are kept as unknown.
// The tag 6F has already been consumed while looking for the points, so the kept bytes are 00 05
// and the position is the end of the data.
TEST(LineCodec, MissingPointsKeepTheRestAsUnknownBytes)
{
    const QByteArray data = bytes({0x14, 0x02, 0, 0, 0, 0x6F, 0x00, 0x05});
    SceneLineItem item;
    const ReadOutcome outcome
        = readMemory(data, [&](auto &r) { readItemValue(r, item, data.size()); });
    EXPECT_EQ(outcome.position, static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(item.trailingBytes, (std::vector<std::uint8_t> {0x00, 0x05}));
}

// A wrong type code or a value that crosses the limit throws, unlike bad point data, and leaves
// level 3.
TEST(LineCodec, StructuralErrorsFail)
{
    struct Row
    {
        const char *name;
        QByteArray data;
        std::uint32_t limit;
        std::string failure;
    };
    // The positions follow from the bytes. Tag 11 is index 1 with code 1, and position 1 is just
    // behind it. Four bytes from position 1 would end at 5, past the limit of 3. In the last row
    // the limit of 8 falls inside the two-byte counter 85 01, and the check made after the id
    // finds position 9.
    const std::vector<Row> rows = {
        {"tool with a byte code", bytes({0x11, 0x02}), 0,
         "Serialization type (1) does not match actual type (4) at position 1"},
        {"tool past the limit", bytes({0x14, 0x02, 0x00}), 3,
         "Extracting length (4) at position (1) exceeds the limit (3)"},
        {"timestamp past the limit", bytes({0x5C, 0, 0, 0, 0, 0x6F, 0x01, 0x85, 0x01}), 8,
         "Read caused an overflow. Expected to stop at position 8 but real position is 9"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SceneLineItem item;
        const ReadOutcome outcome
            = readMemory(row.data, [&](auto &r) { readItemValue(r, item, row.limit); });
        EXPECT_EQ(outcome.failure, row.failure);
        EXPECT_EQ(outcome.level, 3);
    }
}

// JSON carries the decoded units instead of the stored integers: speed 6 becomes 1.5 and width 8
// becomes 2. The line group id appears under its field number as the key.
TEST(LineCodec, JsonFormDecodesPointsAndLeavesTheTailOut)
{
    const auto held = richLine();
    SceneLineItem &item = *held;
    item.line.argbCode = 0xFF0000FFu;
    item.line.points = {linePoint(10, 20, 6, 8, 64, 128)};
    const QJsonObject json = writeJson([&](auto &w) { writeItemValue(w, item); });
    EXPECT_EQ(json.value("tool").toInt(), ::Line::Fineliner);
    EXPECT_EQ(json.value("color").toInt(), ::Line::ArgbCode);
    EXPECT_EQ(json.value("thicknessScale").toDouble(), 1.5);
    EXPECT_EQ(json.value("startingLength").toDouble(), 12.25);
    // The colour is written as a signed 32-bit number: 0xFF0000FF is 4278190335, and less 2^32
    // that gives -16776961.
    EXPECT_EQ(json.value("argbCode").toInt(), -16776961);
    EXPECT_EQ(json.value("ts").toString(), "3:77");
    EXPECT_EQ(json.value("moveId").toString(), "2:7");
    EXPECT_EQ(json.value("9").toString(), "300:9");
    // The nine keys are the seven checked above that are not ids or points plus those, so an extra
    // key for the unknown tail would be noticed.
    EXPECT_EQ(json.size(), 9);
    const QJsonObject point = json.value("points").toArray().at(0).toObject();
    EXPECT_EQ(point.value("x").toDouble(), 10);
    EXPECT_EQ(point.value("y").toDouble(), 20);
    EXPECT_EQ(point.value("speed").toDouble(), 1.5);
    EXPECT_EQ(point.value("width").toDouble(), 2);
    // Direction has 255 steps to a full turn, so 64 decodes to 64 * 2π / 255, slightly more than
    // the quarter turn it may have been rounded from.
    EXPECT_FLOAT_EQ(static_cast<float>(point.value("dir").toDouble()), 1.5769564f);
    EXPECT_FLOAT_EQ(static_cast<float>(point.value("press").toDouble()), 0.5019608f);
}

} // namespace
