#include "crc32c.h"

#include <isa-l/crc.h>

#include <limits>

namespace crc32c {

std::uint32_t Extend(std::uint32_t crc, const std::uint8_t *data, std::size_t count)
{
    // ISA-L leaves out the customary pre- and post-inversion: it takes the inverted running
    // value and gives the inverted result. Its length is an int, so long buffers go in parts.
    std::uint32_t state = ~crc;
    constexpr std::size_t maxPart = std::numeric_limits<int>::max() / 2;
    while (count > 0) {
        const std::size_t part = count < maxPart ? count : maxPart;
        state = crc32_iscsi(const_cast<unsigned char *>(data), static_cast<int>(part), state);
        data += part;
        count -= part;
    }
    return ~state;
}

} // namespace crc32c
