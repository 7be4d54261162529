#pragma once

// The bytes after the known fields of an item value, kept for writing back.

#include <cstdint>
#include <vector>

namespace serialization::detail {

// Replaces trailing with what lies between the position and limit; with no limit, or
// nothing left before it, trailing stays as it is.
template<typename R>
void readItemTrailing(R &reader, std::vector<std::uint8_t> &trailing, std::uint32_t limit)
{
    if (limit != 0 && reader.position() < limit) {
        trailing.clear();
        reader.readBytes(trailing, limit);
    }
}

} // namespace serialization::detail
