#include "serialization/codec-test-support.h"

#include "serialization/glyphrange-codec.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <memory>

using namespace codectest;
using serialization::readItemValue;
using serialization::writeItemValue;

namespace {

QByteArray writeRange(const SceneGlyphRangeItem &item)
{
    return writeAllSinks([&](auto &writer) { writeItemValue(writer, item); });
}

ReadOutcome readRange(const QByteArray &data, SceneGlyphRangeItem &item)
{
    return readMemory(data, [&](auto &reader) { readItemValue(reader, item, data.size()); });
}

std::unique_ptr<SceneGlyphRangeItem> boundRange()
{
    auto range = std::make_unique<SceneGlyphRangeItem>(2, 4, QStringLiteral("ab\u00e9d"),
                                                       QList<QRectF> {QRectF(1.5, -2, 30, 12)},
                                                       ::Line::ArgbCode, 0x80112233u);
    range->firstId = crdt::Id(3, 10);
    range->lastId = SceneGlyphRangeItem::endOfTextId;
    range->includeLastId = true;
    return range;
}

TEST(GlyphRangeCodec, WorkedExampleOfAnUnboundRange)
{
    const SceneGlyphRangeItem range(5, 3, QStringLiteral("abc"), {QRectF(0, 0, 10, 20)},
                                    ::Line::HighlighterYellow, 0xFF000000u);
    EXPECT_EQ(hex(writeRange(range)),
              "24 05 00 00 00 34 03 00 00 00 44 03 00 00 00 5C 05 00 00 00 03 01 61 62 63 "
              "6C 21 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 24 40 00 00 00 00 00 00 34 40 A4 01 00 00 00 FF");
}

TEST(GlyphRangeCodec, BoundRangeStoresIdsInsteadOfPosition)
{
    SceneGlyphRangeItem range(0, 0, QString(), {}, ::Line::Blue, 0xFF000000u);
    range.firstId = crdt::Id(3, 10);
    range.lastId = crdt::Id(200, 11);
    EXPECT_EQ(hex(writeRange(range)),
              "44 06 00 00 00 5C 02 00 00 00 00 01 6C 01 00 00 00 00 "
              "7F 03 0A 8F 01 C8 01 0B 91 01 00 A4 01 00 00 00 FF");
}

TEST(GlyphRangeCodec, RoundTrips)
{
    struct Row
    {
        const char *name;
        std::unique_ptr<SceneGlyphRangeItem> stored;
    };
    std::vector<Row> rows;
    rows.push_back({"bound, inclusive end", boundRange()});
    rows.push_back({"unbound, two lines",
                    std::make_unique<SceneGlyphRangeItem>(
                        7, 11, QStringLiteral("two\u2029lines"),
                        QList<QRectF> {QRectF(0, 0, 5, 5), QRectF(-1e9, 3.25, 1e-9, 0)},
                        ::Line::HighlighterPink, 0xFF000000u)});
    // A field 11 of a newer version.
    rows.back().stored->trailingBytes = {0xB4, 0x01, 9, 9, 9, 9};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const SceneGlyphRangeItem &written = *row.stored;
        const QByteArray data = writeRange(written);
        SceneGlyphRangeItem read;
        const ReadOutcome outcome = readRange(data, read);
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.level, 0) << outcome.errorText;
        EXPECT_EQ(read.color, written.color);
        EXPECT_EQ(read.colorCode, written.colorCode);
        EXPECT_EQ(read.text, written.text);
        EXPECT_EQ(read.rects, written.rects);
        EXPECT_EQ(read.firstId, written.firstId);
        EXPECT_EQ(read.lastId, written.lastId);
        EXPECT_EQ(read.includeLastId, written.includeLastId);
        EXPECT_EQ(read.trailingBytes, written.trailingBytes);
        if (written.isBound()) {
            // Derived from the text once resolved; until then as the empty item had them.
            EXPECT_EQ(read.start, -1);
            EXPECT_EQ(read.length, -1);
        } else {
            EXPECT_EQ(read.start, written.start);
            EXPECT_EQ(read.length, written.length);
        }
        EXPECT_EQ(hex(writeRange(read)), hex(data));
    }
}

TEST(GlyphRangeCodec, AbsentColourIsBlackAbsentColourCodeIsKept)
{
    const QByteArray data = bytes({0x24, 0x01, 0, 0, 0});
    SceneGlyphRangeItem range(0, 0, QStringLiteral("kept"), {QRectF(1, 1, 1, 1)}, ::Line::Red,
                              0x12345678u);
    EXPECT_EQ(readRange(data, range).failure, "");
    EXPECT_EQ(range.start, 1);
    EXPECT_EQ(range.length, 0);
    EXPECT_EQ(range.color, ::Line::Black);
    EXPECT_EQ(range.colorCode, 0x12345678u);
    EXPECT_EQ(range.text, "kept");
    EXPECT_EQ(range.rects.size(), 1);

    SceneGlyphRangeItem empty;
    EXPECT_EQ(readRange(data, empty).failure, "");
    EXPECT_EQ(empty.colorCode, 0xFF000000u);
}

TEST(GlyphRangeCodec, FieldOutOfOrderMakesEverythingUnknown)
{
    // Field 1, never written, in front of field 2.
    const QByteArray data = bytes({0x14, 0x07, 0, 0, 0, 0x24, 0x05, 0, 0, 0, 0x44, 0x03, 0, 0, 0});
    SceneGlyphRangeItem range;
    const ReadOutcome outcome = readRange(data, range);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.position, static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(range.start, -1);
    EXPECT_EQ(range.trailingBytes, std::vector<std::uint8_t>(data.constBegin(), data.constEnd()));
    // Written back after the fields of the range as it is now.
    EXPECT_TRUE(writeRange(range).endsWith(data));
}

TEST(GlyphRangeCodec, MalformedValuesFail)
{
    struct Row
    {
        const char *name;
        QByteArray data;
        std::string failure;
    };
    const std::vector<Row> rows = {
        {"more rectangles than the sub-block holds",
         bytes({0x6C, 0x21, 0, 0, 0, 0x02}) + QByteArray(32, '\0'),
         "Read caused an overflow. Expected to stop at position 38 but real position is 70"},
        {"text with a fixed code", bytes({0x54, 0, 0, 0, 0}),
         "Serialization type (4) does not match actual type (12) at position 1"},
        {"text past the value", bytes({0x5C, 0x10, 0, 0, 0, 0x00, 0x01}),
         "Extracting length (16) at position (5) exceeds the limit (7)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SceneGlyphRangeItem range;
        const ReadOutcome outcome = readRange(row.data, range);
        EXPECT_EQ(outcome.failure, row.failure);
        EXPECT_TRUE(range.rects.isEmpty());
    }
}

TEST(GlyphRangeCodec, JsonForm)
{
    const auto range = boundRange();
    const QJsonObject bound = writeJson([&](auto &w) { writeItemValue(w, *range); });
    EXPECT_EQ(jsonText(bound),
              "{\"color\":9,\"colorCode\":-2146360781,\"first\":\"3:10\","
              "\"includeLastId\":1,\"last\":\"0:281474976710655\","
              "\"rects\":[{\"h\":12,\"w\":30,\"x\":1.5,\"y\":-2}],\"text\":\"ab\u00e9d\"}");

    const SceneGlyphRangeItem unbound(5, 3, QStringLiteral("abc"), {}, ::Line::Black, 0xFF000000u);
    const QJsonObject json = writeJson([&](auto &w) { writeItemValue(w, unbound); });
    EXPECT_EQ(json.value("start").toInt(), 5);
    EXPECT_EQ(json.value("length").toInt(), 3);
    EXPECT_EQ(json.value("colorCode").toInt(), -16777216);
    EXPECT_FALSE(json.contains("first"));
    EXPECT_FALSE(json.contains("includeLastId"));
}

} // namespace
