/*
 * A glyph range item is converted to and from a tagged binary form and a JSON form that share the
 * same field indices. Templates shared by both readers handle the plain fields, while the
 * rectangles, which differ in layout, are handled separately in between. A bound item is written
 * with its first and last ids, an unbound one with start and length, so the two never appear
 * together in written output. Reader and writer must keep the same field order.
 */
#include "serialization/glyphrange-codec.h"

#include "serialization/item-codec-trailing.h"

#include "scene/serialization/json-field-names.h"
#include "scene/serialization/json-source.h"

#include <QJsonArray>
#include <QJsonObject>

#include <bit>
#include <optional>

namespace serialization {

namespace {

// These indices are part of the stored format: renumbering one makes existing data unreadable.
constexpr std::uint8_t glyphStartIndex = 2;
constexpr std::uint8_t glyphLengthIndex = 3;
constexpr std::uint8_t glyphColorIndex = 4;
constexpr std::uint8_t glyphTextIndex = 5;
constexpr std::uint8_t glyphRectsIndex = 6;
constexpr std::uint8_t glyphFirstIndex = 7;
constexpr std::uint8_t glyphLastIndex = 8;
constexpr std::uint8_t glyphIncludeLastIndex = 9;
constexpr std::uint8_t glyphColorCodeIndex = 10;
// Four doubles of 8 bytes each: x, y, width and height.
constexpr std::uint64_t glyphRectSize = 32;

// The layout is a varint count followed by that many rectangles, with end as the bound for every
// read. With 100 bytes left, 100 / 32 allows at most 3 rectangles, so a count of 4 fails.
template<typename Source>
void readGlyphRects(Reader<Source> &reader, QList<QRectF> &rects, std::uint32_t end)
{
    const auto count = static_cast<std::uint32_t>(reader.getVarUInt64());
    const std::uint32_t at = reader.position();
    // Checked before the list is sized: the count is not trusted.
    if (count > reader.remaining(end) / glyphRectSize)
        reader.fail(fmt::format("Read caused an overflow. Expected to stop at position {} but "
                                "real position is {}",
                                end, at + count * glyphRectSize));
    rects.resize(count);
    for (QRectF &rect : rects) {
        double v[4] = {};
        for (double &value : v)
            reader.getFixed64(value, end);
        rect = QRectF(v[0], v[1], v[2], v[3]);
    }
}

// Mirrors readGlyphRects; a change to the order or width of the values has to be made in both.
template<typename Sink>
void writeGlyphRects(Writer<Sink> &writer, const QList<QRectF> &rects)
{
    writer.putVarUInt64(static_cast<std::uint64_t>(rects.size()));
    for (const QRectF &rect : rects) {
        // The bit pattern is written, so each coordinate comes back exactly, without decimal
        // rounding.
        for (const double value : {rect.x(), rect.y(), rect.width(), rect.height()})
            writer.putFixed(std::bit_cast<std::uint64_t>(value), 8);
    }
}

// Covers the fields stored before the rectangles. The color goes through a plain integer that the
// caller converts to the enum. JSON callers pass 0 as the limit, since there is no byte position
// to bound.
template<typename R>
void readGlyphRangeHead(R &reader, SceneGlyphRangeItem &item, std::int32_t &color,
                        std::uint32_t limit)
{
    reader.getField(glyphStartIndex, item.start, limit)
        .getField(glyphLengthIndex, item.length, limit)
        .getField(glyphColorIndex, color, limit)
        .getField(glyphTextIndex, item.text, limit);
}

// Covers the fields stored after the rectangles. It asks for the ids whether or not the item is
// bound, although the writers leave them out for an unbound one.
template<typename R>
void readGlyphRangeIds(R &reader, SceneGlyphRangeItem &item, std::uint32_t limit)
{
    reader.getField(glyphFirstIndex, item.firstId, limit)
        .getField(glyphLastIndex, item.lastId, limit)
        .getField(glyphIncludeLastIndex, item.includeLastId, limit)
        .getField(glyphColorCodeIndex, item.colorCode, limit);
}

} // namespace

// Reads in stored order: head, rectangles, ids, then whatever is left up to the limit.
template<typename Source>
void readItemValue(Reader<Source> &reader, SceneGlyphRangeItem &item, std::uint32_t limit)
{
    std::int32_t color = ::Line::Black;
    readGlyphRangeHead(reader, item, color, limit);
    // The rectangles are bounded by the end of their own sub-block, not by the limit of the whole
    // item.
    reader.getSubBlock(glyphRectsIndex, limit,
                       [&](std::uint32_t end) { readGlyphRects(reader, item.rects, end); });
    readGlyphRangeIds(reader, item, limit);
    // Has to come last, after the known fields. The bytes kept here are written back by the binary
    // writer, so content this code doesn't interpret survives a read and write.
    detail::readItemTrailing(reader, item.trailingBytes, limit);
    item.color = static_cast<::Line::Color>(color);
}

// The unnamed limit is there only to match the signature of the binary overload.
void readItemValue(JsonReader &reader, SceneGlyphRangeItem &item, std::uint32_t)
{
    // Set before the first field is read, because JSON fields are looked up by name while the
    // shared helpers pass indices.
    reader.setFieldNames(fieldnames::glyphRange);
    std::int32_t color = ::Line::Black;
    readGlyphRangeHead(reader, item, color, 0);
    // A missing entry leaves the item's rectangles as they were. One that isn't an array empties
    // the list, and a coordinate that is missing or not a number becomes 0.
    if (const std::optional<QJsonValue> stored = reader.getValue(glyphRectsIndex)) {
        item.rects.clear();
        for (const QJsonValue &value : stored->toArray()) {
            const QJsonObject rect = value.toObject();
            item.rects.append(QRectF(rect.value(QStringLiteral("x")).toDouble(),
                                     rect.value(QStringLiteral("y")).toDouble(),
                                     rect.value(QStringLiteral("w")).toDouble(),
                                     rect.value(QStringLiteral("h")).toDouble()));
        }
    }
    readGlyphRangeIds(reader, item, 0);
    item.color = static_cast<::Line::Color>(color);
}

template<typename Sink>
void writeItemValue(Writer<Sink> &writer, const SceneGlyphRangeItem &item)
{
    // Position in the text is stored one way only: start and length here for an unbound item, or
    // the ids after the rectangles for a bound one.
    if (!item.isBound()) {
        writer.putField(glyphStartIndex, static_cast<std::int32_t>(item.start))
            .putField(glyphLengthIndex, static_cast<std::int32_t>(item.length));
    }
    writer.putField(glyphColorIndex, static_cast<std::int32_t>(item.color))
        .putField(glyphTextIndex, item.text);
    writer.putSubBlock(glyphRectsIndex, [&] { writeGlyphRects(writer, item.rects); });
    if (item.isBound()) {
        writer.putField(glyphFirstIndex, item.firstId)
            .putField(glyphLastIndex, item.lastId)
            .putField(glyphIncludeLastIndex, item.includeLastId);
    }
    writer.putField(glyphColorCodeIndex, item.colorCode);
    // Appended after the known fields, where readItemValue collects them.
    writer.putBytes(item.trailingBytes);
}

// Makes the same choice between start/length and ids as the binary writer. The trailing bytes have
// no JSON counterpart, so they don't survive a trip through JSON.
void writeItemValue(JsonWriter &writer, const SceneGlyphRangeItem &item)
{
    writer.setFieldNames(fieldnames::glyphRange);
    if (!item.isBound()) {
        writer.putField(glyphStartIndex, static_cast<std::int32_t>(item.start))
            .putField(glyphLengthIndex, static_cast<std::int32_t>(item.length));
    }
    writer.putField(glyphColorIndex, static_cast<std::int32_t>(item.color))
        .putField(glyphTextIndex, item.text);
    QJsonArray rects;
    for (const QRectF &rect : item.rects) {
        // The short keys have to match those the JSON reader looks up.
        rects.append(QJsonObject {{QStringLiteral("x"), rect.x()},
                                  {QStringLiteral("y"), rect.y()},
                                  {QStringLiteral("w"), rect.width()},
                                  {QStringLiteral("h"), rect.height()}});
    }
    writer.putValue(glyphRectsIndex, rects);
    if (item.isBound()) {
        writer.putField(glyphFirstIndex, item.firstId)
            .putField(glyphLastIndex, item.lastId)
            .putField(glyphIncludeLastIndex, item.includeLastId);
    }
    writer.putField(glyphColorCodeIndex, item.colorCode);
}

// The template bodies live in this source file, so each reader or writer type used elsewhere needs
// an instantiation here, or linking fails. The JSON overloads are ordinary functions and need
// none.
template void readItemValue(MemoryReader &, SceneGlyphRangeItem &, std::uint32_t);
template void readItemValue(DeviceReader &, SceneGlyphRangeItem &, std::uint32_t);
template void writeItemValue(MemoryWriter &, const SceneGlyphRangeItem &);
template void writeItemValue(CountingWriter &, const SceneGlyphRangeItem &);
template void writeItemValue(DeviceWriter &, const SceneGlyphRangeItem &);

} // namespace serialization
