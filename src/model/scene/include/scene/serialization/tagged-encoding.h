#pragma once

// The tagged field encoding of page-file payloads. A record is a run of fields in ascending
// index order, each a tag (index * 16 + type code, as a 16-bit varint) and the value's bytes;
// a record has no count and no terminator, it ends where its sub-block, list element or
// payload ends. Index 0 is "skip": a field of index 0 is neither written nor read, and only
// list elements carry it in their tag.
//
// A value kind with fields of its own is described once by specialising Codec<T>:
//
//     template<> struct serialization::Codec<Foo> {
//         static constexpr FieldNames fieldNames = fooFieldNames;   // JSON keys by index
//         template<typename W> static void write(W &writer, const Foo &value);
//         template<typename R> static void read(R &reader, Foo &value, std::uint32_t limit);
//     };
//
// write() is called by every writer kind (memory, counting, device, JSON) with the same
// putField calls; read() by every binary reader with the end of the value's contents.

#include <QString>

#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace serialization {

// Type codes: the low 4 bits of a tag.
inline constexpr std::uint8_t byteTypeCode = 1; // 1 byte
inline constexpr std::uint8_t fixed32TypeCode = 4; // 4 bytes, little-endian
inline constexpr std::uint8_t fixed64TypeCode = 8; // 8 bytes, little-endian
inline constexpr std::uint8_t subBlockTypeCode = 12; // 4-byte length, then the contents
inline constexpr std::uint8_t idTypeCode = 15; // author varint, counter varint

// The tag of list elements: index 0, a sub-block.
inline constexpr std::uint16_t listElementTag = subBlockTypeCode;

namespace detail {
[[noreturn]] void throwTagTypeOutOfRange(std::uint8_t typeCode);
void warnDroppedTrailingBytes(std::size_t count);
} // namespace detail

// Throws std::runtime_error for a type code above 15.
inline std::uint16_t makeTag(std::uint8_t index, std::uint8_t typeCode)
{
    if (typeCode > 15) [[unlikely]]
        detail::throwTagTypeOutOfRange(typeCode);
    return static_cast<std::uint16_t>(index * 16 + typeCode);
}
constexpr std::uint8_t tagType(std::uint16_t tag)
{
    return static_cast<std::uint8_t>(tag & 0x0f);
}
// The index a reader compares: the low 8 bits of tag / 16.
constexpr std::uint8_t tagIndex(std::uint16_t tag)
{
    return static_cast<std::uint8_t>(tag >> 4);
}

// Whether bytes kept after a record's fields may follow the fields a writer put back. A
// reader takes the next tag for any field it still looks for, and a writer leaves out some
// fields at their defaults, so kept bytes written behind fewer fields than were read would
// be taken for one of the left-out fields. Behind the last field written (lastIndex), a
// reader still looks for the indices up to the record's highest (highestIndex): the kept
// bytes are safe when their first tag's index (as readers compare it) is none of those, and
// that tag is complete within them, as readers read a tag on past the end of a record;
// behind the highest field, anything is.
//
//     read:    [1][2][3: default][kept: 3 ...]      kept starts at 3
//     written: [1][2][kept: 3 ...]                  read back, kept would be field 3: dropped
bool trailingBytesFollowFields(const std::vector<std::uint8_t> &bytes, std::uint8_t lastIndex,
                               std::uint8_t highestIndex);

// The JSON keys of a value kind by field index; entry 0 is always "skip".
using FieldNames = std::span<const char *const>;

// A value with fields of its own; see above.
template<typename T>
struct Codec;

// An 8- or 32-bit enumeration, read through the reader's integer getter of its width; the
// target keeps its value when the field is absent.
template<typename R, typename Index, typename E>
R &getEnumField(R &reader, Index index, E &target, std::uint32_t limit)
{
    using U = std::underlying_type_t<E>;
    static_assert(sizeof(U) == 1 || sizeof(U) == 4, "stored enumerations are 8 or 32 bits");
    using Raw = std::conditional_t<sizeof(U) == 1, std::uint8_t, std::uint32_t>;
    Raw raw = static_cast<Raw>(target);
    reader.getField(index, raw, limit);
    target = static_cast<E>(raw);
    return reader;
}

template<typename T>
concept Coded = requires
{
    Codec<T>::fieldNames;
};

} // namespace serialization
