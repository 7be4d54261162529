#pragma once

// Last-writer-wins registers in page-file payloads, and the record rules the payload codecs
// share. A register is one sub-block field whose contents are field 1, the timestamp (an id),
// and field 2, the value, encoded by the value's kind:
//
//     value in memory        field 2
//     bool                   code 1, one byte
//     std::int32_t, byteKind code 1, one byte: an enumeration, zero-extended on reading
//     std::int32_t, countKind
//                            code 12, one varint of the value's 32 bits
//     float                  code 4
//     crdt::Id               code 15
//     QString                code 12, a raw string
//     QSizeF                 code 12, width and height as two f64, no inner tags
//     QRectF                 code 12, x, y, width, height as four f64
//     std::uint32_t          code 12, one varint (a count)
//     std::optional<QRect>   code 12, a record: 1 valid flag, then 2-5 x, y, width, height
//                            (i32), present only when the flag is set
//
// A 32-bit integer is stored either way, so its register says which (the argument after the
// limit, or after the index when writing); every other kind follows from the value's type.
//
// The timestamp is always written, so a register sub-block is never empty. A register keeps
// no bytes it does not know: whatever follows its two fields inside its sub-block is left to
// the enclosing record, as older readers did. Contents of length 0 read as nothing.

#include "crdt/id.h"
#include "crdt/item.h"
#include "crdt/lwwregister.h"

#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <bit>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace scenefile {

struct ByteKind
{ };
struct CountKind
{ };
inline constexpr ByteKind byteKind;
inline constexpr CountKind countKind;

namespace detail {

template<typename R>
bool subBlockEmpty(R &reader, std::uint32_t end)
{
    return end <= reader.position();
}

template<typename R>
void readF64s(R &reader, double *values, int count, std::uint32_t end)
{
    for (int i = 0; i < count; ++i)
        reader.getFixed64(values[i], end);
}

template<typename W>
void writeF64s(W &writer, const double *values, int count)
{
    for (int i = 0; i < count; ++i)
        writer.putFixed(std::bit_cast<std::uint64_t>(values[i]), 8);
}

template<typename R>
void readRegisterValue(R &reader, bool &value, std::uint32_t end)
{
    reader.getField(2, value, end);
}

template<typename R>
void readRegisterValue(R &reader, std::int32_t &value, std::uint32_t end, ByteKind)
{
    std::uint8_t byte = 0;
    const std::uint32_t before = reader.position();
    reader.getField(2, byte, end);
    if (reader.position() != before)
        value = byte;
}

template<typename R>
void readRegisterValue(R &reader, float &value, std::uint32_t end)
{
    reader.getField(2, value, end);
}

template<typename R>
void readRegisterValue(R &reader, crdt::Id &value, std::uint32_t end)
{
    reader.getField(2, value, end);
}

template<typename R>
void readRegisterValue(R &reader, QString &value, std::uint32_t end)
{
    reader.getField(2, value, end);
}

template<typename R>
void readRegisterValue(R &reader, QSizeF &value, std::uint32_t end)
{
    reader.getSubBlock(2, end, [&](std::uint32_t contentsEnd) {
        if (subBlockEmpty(reader, contentsEnd))
            return;
        double size[2] = {};
        readF64s(reader, size, 2, contentsEnd);
        value = QSizeF(size[0], size[1]);
    });
}

template<typename R>
void readRegisterValue(R &reader, QRectF &value, std::uint32_t end)
{
    reader.getSubBlock(2, end, [&](std::uint32_t contentsEnd) {
        if (subBlockEmpty(reader, contentsEnd))
            return;
        double rect[4] = {};
        readF64s(reader, rect, 4, contentsEnd);
        value = QRectF(rect[0], rect[1], rect[2], rect[3]);
    });
}

template<typename R>
void readRegisterValue(R &reader, std::uint32_t &value, std::uint32_t end)
{
    reader.getSubBlock(2, end, [&](std::uint32_t contentsEnd) {
        if (subBlockEmpty(reader, contentsEnd))
            return;
        value = static_cast<std::uint32_t>(reader.getVarUInt64());
    });
}

// The flag is QRect-independent: an empty or inverted rectangle that was given stays given.
template<typename R>
void readRegisterValue(R &reader, std::int32_t &value, std::uint32_t end, CountKind)
{
    std::uint32_t count = static_cast<std::uint32_t>(value);
    readRegisterValue(reader, count, end);
    value = static_cast<std::int32_t>(count);
}

template<typename R>
void readRegisterValue(R &reader, std::optional<QRect> &value, std::uint32_t end)
{
    reader.getSubBlock(2, end, [&](std::uint32_t contentsEnd) {
        if (subBlockEmpty(reader, contentsEnd))
            return;
        bool valid = value.has_value();
        reader.getField(1, valid, contentsEnd);
        if (!valid) {
            value.reset();
            return;
        }
        const QRect held = value.value_or(QRect());
        std::int32_t x = held.x();
        std::int32_t y = held.y();
        std::int32_t width = held.width();
        std::int32_t height = held.height();
        reader.getField(2, x, contentsEnd)
            .getField(3, y, contentsEnd)
            .getField(4, width, contentsEnd)
            .getField(5, height, contentsEnd);
        value = QRect(x, y, width, height);
    });
}

template<typename W>
void writeRegisterValue(W &writer, bool value)
{
    writer.putField(2, value);
}

template<typename W>
void writeRegisterValue(W &writer, std::int32_t value, ByteKind)
{
    writer.putField(2, static_cast<std::uint8_t>(value & 0xff));
}

template<typename W>
void writeRegisterValue(W &writer, float value)
{
    writer.putField(2, value);
}

template<typename W>
void writeRegisterValue(W &writer, crdt::Id value)
{
    writer.putField(2, value);
}

template<typename W>
void writeRegisterValue(W &writer, const QString &value)
{
    writer.putField(2, value);
}

template<typename W>
void writeRegisterValue(W &writer, const QSizeF &value)
{
    writer.putSubBlock(2, [&] {
        const double size[2] = {value.width(), value.height()};
        writeF64s(writer, size, 2);
    });
}

template<typename W>
void writeRegisterValue(W &writer, const QRectF &value)
{
    writer.putSubBlock(2, [&] {
        const double rect[4] = {value.x(), value.y(), value.width(), value.height()};
        writeF64s(writer, rect, 4);
    });
}

template<typename W>
void writeRegisterValue(W &writer, std::uint32_t value)
{
    writer.putSubBlock(2, [&] { writer.putVarUInt64(value); });
}

template<typename W>
void writeRegisterValue(W &writer, std::int32_t value, CountKind)
{
    writeRegisterValue(writer, static_cast<std::uint32_t>(value));
}

template<typename W>
void writeRegisterValue(W &writer, const std::optional<QRect> &value)
{
    writer.putSubBlock(2, [&] {
        writer.putField(1, static_cast<std::uint8_t>(value ? 1 : 0));
        if (!value)
            return;
        writer.putField(2, static_cast<std::int32_t>(value->x()))
            .putField(3, static_cast<std::int32_t>(value->y()))
            .putField(4, static_cast<std::int32_t>(value->width()))
            .putField(5, static_cast<std::int32_t>(value->height()));
    });
}

} // namespace detail

// index: the register's field in the record holding it; limit: the end of that record (0:
// none); kind: byteKind or countKind for a 32-bit integer, nothing otherwise.
template<typename R, typename T, typename... Kind>
void readRegister(R &reader, std::uint8_t index, crdt::LwwRegister<T> &reg, std::uint32_t limit,
                  Kind... kind)
{
    reader.getSubBlock(index, limit, [&](std::uint32_t end) {
        reader.getField(1, reg.timestamp, end);
        detail::readRegisterValue(reader, reg.value, end, kind...);
    });
}

template<typename W, typename T, typename... Kind>
void writeRegister(W &writer, std::uint8_t index, const crdt::LwwRegister<T> &reg, Kind... kind)
{
    writer.putSubBlock(index, [&] {
        writer.putField(1, reg.timestamp);
        detail::writeRegisterValue(writer, reg.value, kind...);
    });
}

// The bytes of a record after its last decoded field, up to its limit. A record read from
// an empty payload (limit 0) has none.
template<typename R>
void readRawTail(R &reader, std::vector<std::uint8_t> &tail, std::uint32_t limit)
{
    tail.clear();
    if (limit != 0)
        reader.readBytes(tail, limit);
}

// The same for records whose tail is held only when there is one: an empty tail stays
// absent, so that a record read back equals the one that was written.
template<typename R>
void readRawTail(R &reader, crdt::TrailingBytes &tail, std::uint32_t limit)
{
    std::vector<std::uint8_t> bytes;
    readRawTail(reader, bytes, limit);
    if (bytes.empty())
        tail.reset();
    else
        tail = crdt::TrailingBytes(std::move(bytes));
}

} // namespace scenefile
