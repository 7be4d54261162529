#pragma once

#include <cstddef>
#include <cstdint>

namespace crc32c {

// The CRC-32C (Castagnoli) of data appended to data whose CRC-32C is crc; 0 for no data.
std::uint32_t Extend(std::uint32_t crc, const std::uint8_t *data, std::size_t count);

inline std::uint32_t Extend(std::uint32_t crc, const char *data, std::size_t count)
{
    return Extend(crc, reinterpret_cast<const std::uint8_t *>(data), count);
}

} // namespace crc32c
