#pragma once

// UUIDs of images in page files: the 128-bit value in little-endian byte order, which is
// the 16 bytes of the standard (RFC 4122) form reversed, read and written as two 8-byte
// chunks. The JSON mirror shows the chunks as {"1": {"h", "l"}, "2": {"h", "l"}}, each chunk
// a little-endian 64-bit number split into its upper and lower 32 bits.
//
// Author UUIDs are not stored this way: the author table keeps them in text order.

#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include <QJsonObject>
#include <QUuid>

#include <array>
#include <cstdint>

namespace serialization {

inline constexpr std::uint32_t storedUuidSize = 16;

// The two 64-bit chunks of the stored form: bytes 0-7 and 8-15, each little-endian.
std::array<std::uint64_t, 2> uuidChunks(const QUuid &uuid);
QUuid uuidFromChunks(std::uint64_t first, std::uint64_t second);

template<typename Sink>
void putUuid(Writer<Sink> &writer, const QUuid &uuid)
{
    const auto chunks = uuidChunks(uuid);
    writer.putFixed(chunks[0], 8);
    writer.putFixed(chunks[1], 8);
}

// Each chunk is followed by the overflow check against limit.
template<typename Source>
QUuid getUuid(Reader<Source> &reader, std::uint32_t limit)
{
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    reader.getFixed64(first, limit);
    reader.getFixed64(second, limit);
    return uuidFromChunks(first, second);
}

QJsonObject uuidJson(const QUuid &uuid);

} // namespace serialization
