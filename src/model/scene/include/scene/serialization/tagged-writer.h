#pragma once

// The tagged writers: one putField per value kind, appending fields in the byte format of
// the tagged reader to a memory buffer, a counter or a QIODevice. For the same calls the
// memory and device sinks produce the same bytes and the counting sink counts exactly as
// many (every step, taking back an empty sub-block included, runs on the counter alike).
//
// A full memory buffer is not fatal: the write is dropped, the level becomes 2 and the
// caller reads the level after the block. Everything else (a putFixed overflow, any device
// failure) records its text at level 3 and throws std::runtime_error.

#include "scene/serialization/tagged-binary.h"
#include "scene/serialization/tagged-conversions.h"
#include "scene/serialization/tagged-encoding.h"

#include "crdt/id.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <fmt/format.h>

#include <bit>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace serialization {

template<typename Sink>
class Writer : public Sink
{
public:
    using Sink::Sink;

    Conversions &conversions() { return m_conversions; }
    const Conversions &conversions() const { return m_conversions; }

    void putVarUInt16(std::uint16_t value)
    {
        while (value >= 128) {
            this->putc(static_cast<std::uint8_t>((value & 0x7f) | 0x80));
            value >>= 7;
        }
        this->putc(static_cast<std::uint8_t>(value));
    }
    void putVarUInt64(std::uint64_t value)
    {
        while (value >= 128) {
            this->putc(static_cast<std::uint8_t>((value & 0x7f) | 0x80));
            value >>= 7;
        }
        this->putc(static_cast<std::uint8_t>(value));
    }

    // value as n little-endian bytes (at most 4); a value that does not fit in n bytes fails.
    void putFixed(std::uint32_t value, std::uint16_t n);
    // The same for 64-bit values, at most 8 bytes.
    void putFixed(std::uint64_t value, std::uint16_t n);

    // An id body without tag: the author index (through the conversions), then the counter.
    void putId(crdt::Id id)
    {
        const crdt::Id stored = m_conversions.convert(id);
        putVarUInt16(stored.author());
        putVarUInt64(stored.counter());
    }
    // A raw string: UTF-8 byte count, the encoding byte 1, the bytes.
    void putString(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        putVarUInt64(static_cast<std::uint64_t>(utf8.size()));
        this->putc(1);
        this->puts(utf8.constData(), static_cast<std::uint32_t>(utf8.size()));
    }
    // A string standing untagged in front of a value's fields; the index names it in JSON.
    void putRawString(std::uint8_t, const QString &text) { putString(text); }
    // Bytes of a value that its reader did not decode, written back as they came.
    void putBytes(const std::vector<std::uint8_t> &bytes)
    {
        if (!bytes.empty())
            this->puts(reinterpret_cast<const char *>(bytes.data()),
                       static_cast<std::uint32_t>(bytes.size()));
    }

    // Bytes kept behind the fields of a record that leaves some fields out, unless they
    // would be read back as one of its fields (see trailingBytesFollowFields): those are
    // dropped with a warning.
    void putTrailing(const std::vector<std::uint8_t> &bytes, std::uint8_t lastIndex,
                     std::uint8_t highestIndex)
    {
        if (trailingBytesFollowFields(bytes, lastIndex, highestIndex))
            putBytes(bytes);
        else
            detail::warnDroppedTrailingBytes(bytes.size());
    }

    // A character literal would otherwise pass as a bool.
    Writer &putField(std::uint8_t index, const char *value) = delete;
    Writer &putField(std::uint8_t index, bool value)
    {
        return putField(index, static_cast<std::uint8_t>(value ? 1 : 0));
    }
    Writer &putField(std::uint8_t index, std::uint8_t value)
    {
        if (index != 0) {
            putVarUInt16(makeTag(index, byteTypeCode));
            this->putc(value);
        }
        return *this;
    }
    Writer &putField(std::uint8_t index, std::uint32_t value)
    {
        if (index != 0) {
            putVarUInt16(makeTag(index, fixed32TypeCode));
            putFixed(value, 4);
        }
        return *this;
    }
    Writer &putField(std::uint8_t index, std::int32_t value)
    {
        return putField(index, static_cast<std::uint32_t>(value));
    }
    Writer &putField(std::uint8_t index, float value)
    {
        return putField(index, std::bit_cast<std::uint32_t>(value));
    }
    Writer &putField(std::uint8_t index, double value)
    {
        if (index != 0) {
            putVarUInt16(makeTag(index, fixed64TypeCode));
            putFixed(std::bit_cast<std::uint64_t>(value), 8);
        }
        return *this;
    }
    Writer &putField(std::uint8_t index, crdt::Id value)
    {
        if (index != 0) {
            putVarUInt16(makeTag(index, idTypeCode));
            putId(value);
        }
        return *this;
    }
    Writer &putField(std::uint8_t index, const QPointF &value)
    {
        return putSubBlock(index, [&] {
            putFixed(std::bit_cast<std::uint64_t>(value.x()), 8);
            putFixed(std::bit_cast<std::uint64_t>(value.y()), 8);
        });
    }
    Writer &putField(std::uint8_t index, const QString &value)
    {
        return putSubBlock(index, [&] { putString(value); });
    }

    template<typename E>
    requires std::is_enum_v<E> Writer &putField(std::uint8_t index, E value)
    {
        using U = std::underlying_type_t<E>;
        static_assert(sizeof(U) == 1 || sizeof(U) == 4, "stored enumerations are 8 or 32 bits");
        if constexpr (sizeof(U) == 1)
            return putField(index, static_cast<std::uint8_t>(value));
        else
            return putField(index, static_cast<std::uint32_t>(value));
    }

    template<Coded T>
    Writer &putField(std::uint8_t index, const T &value)
    {
        return putSubBlock(index, [&] { Codec<T>::write(*this, value); });
    }
    template<Coded T>
    Writer &putField(std::uint8_t index, const std::vector<T> &list)
    {
        return putList(index, list);
    }
    template<Coded T>
    Writer &putField(std::uint8_t index, const QList<T> &list)
    {
        return putList(index, list);
    }
    template<Coded V>
    Writer &putField(std::uint8_t index, const std::unordered_map<crdt::Id, V> &map)
    {
        return putMap(index, map);
    }

    // A sub-block whose contents contents() writes. Contents that turn out empty take the
    // tag and the length back, so an empty sub-block is never written.
    template<typename F>
    Writer &putSubBlock(std::uint8_t index, F &&contents)
    {
        if (index == 0)
            return *this;
        const std::uint32_t start = this->position();
        putVarUInt16(makeTag(index, subBlockTypeCode));
        const std::uint32_t lengthAt = this->position();
        putFixed(std::uint32_t(0), 4);
        const std::uint32_t contentsAt = this->position();
        contents();
        const std::uint32_t end = this->position();
        if (end == contentsAt) {
            this->seek(start);
            return *this;
        }
        this->seek(lengthAt);
        putFixed(end - contentsAt, 4);
        this->seek(end);
        return *this;
    }

    // One list element: the tag of index 0, a length, the contents; kept even when empty.
    template<typename F>
    void putListElement(F &&contents)
    {
        putVarUInt16(listElementTag);
        const std::uint32_t lengthAt = this->position();
        putFixed(std::uint32_t(0), 4);
        const std::uint32_t contentsAt = this->position();
        contents();
        const std::uint32_t end = this->position();
        this->seek(lengthAt);
        putFixed(end - contentsAt, 4);
        this->seek(end);
    }

    // A list of coded values in range order.
    template<typename Range>
    Writer &putList(std::uint8_t index, const Range &range)
    {
        using T = std::remove_cvref_t<decltype(*std::begin(range))>;
        return putSubBlock(index, [&] {
            putVarUInt64(static_cast<std::uint64_t>(std::size(range)));
            for (const T &element : range)
                putListElement([&] { Codec<T>::write(*this, element); });
        });
    }

    // A map in its iteration order: per entry the bare key and the value's fields.
    template<typename Map>
    Writer &putMap(std::uint8_t index, const Map &map)
    {
        using V = std::remove_cvref_t<decltype(std::begin(map)->second)>;
        return putSubBlock(index, [&] {
            putVarUInt64(static_cast<std::uint64_t>(std::size(map)));
            for (const auto &[key, value] : map) {
                putId(key);
                Codec<V>::write(*this, value);
            }
        });
    }

private:
    Conversions m_conversions;
};

using MemoryWriter = Writer<Binary<char, 1>>;
using CountingWriter = Writer<Binary<int, 1>>;
using DeviceWriter = Writer<Binary<QIODevice, 1>>;

template<typename Sink>
void Writer<Sink>::putFixed(std::uint32_t value, std::uint16_t n)
{
    if (n < 4 && (n == 0 ? value != 0 : (value >> (8 * n)) != 0)) [[unlikely]]
        this->fail(fmt::format("putFixed overflow for {}(unsigned int) in {} byte(s)", value, n));
    const int count = n < 4 ? n : 4;
    for (int i = 0; i < count; ++i)
        this->putc(static_cast<std::uint8_t>(value >> (8 * i)));
}

template<typename Sink>
void Writer<Sink>::putFixed(std::uint64_t value, std::uint16_t n)
{
    if (n < 8 && (n == 0 ? value != 0 : (value >> (8 * n)) != 0)) [[unlikely]]
        this->fail(
            fmt::format("putFixed overflow for {}(unsigned long long) in {} byte(s)", value, n));
    const int count = n < 8 ? n : 8;
    for (int i = 0; i < count; ++i)
        this->putc(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace serialization
