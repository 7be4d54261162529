/*
 * Adds and subtracts 32-byte hashes lane by lane and turns the sum back into bytes or hex. Span
 * input is checked for its length, copied into a Raw and then takes the same path as Raw input.
 */
#include "gentree/rolling-checksum.h"

#include "pestd/assert.h"

#include <fmt/format.h>

namespace qzsync {
namespace {

std::uint64_t readBigEndian(const std::uint8_t *bytes)
{
    std::uint64_t value = 0;
    // Most significant byte first: 00 00 00 00 00 00 01 02 reads as 258.
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

std::span<const std::uint8_t, RollingChecksum::size>
checkedInput(std::span<const std::uint8_t> input)
{
    PESTD_ASSERT(input.size() == RollingChecksum::size, "invalid raw data size: {}", input.size());
    return input.first<RollingChecksum::size>();
}

} // namespace

RollingChecksum &RollingChecksum::operator+=(const Raw &input)
{
    for (std::size_t lane = 0; lane < 4; ++lane)
        m_lanes[lane] += readBigEndian(input.data() + 8 * lane);
    return *this;
}

RollingChecksum &RollingChecksum::operator+=(std::span<const std::uint8_t> input)
{
    const auto bytes = checkedInput(input);
    Raw raw;
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    return *this += raw;
}

RollingChecksum &RollingChecksum::operator-=(const Raw &input)
{
    // Unsigned wraparound makes this the exact inverse of +=: a lane at 1 less 2 becomes 2^64 - 1,
    // and adding 2 gives 1 again.
    for (std::size_t lane = 0; lane < 4; ++lane)
        m_lanes[lane] -= readBigEndian(input.data() + 8 * lane);
    return *this;
}

RollingChecksum &RollingChecksum::operator-=(std::span<const std::uint8_t> input)
{
    const auto bytes = checkedInput(input);
    Raw raw;
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    return *this -= raw;
}

RollingChecksum::Raw RollingChecksum::raw() const
{
    Raw raw {};
    // The shifts run 56, 48, down to 0, the byte order readBigEndian takes.
    for (std::size_t lane = 0; lane < 4; ++lane)
        for (std::size_t i = 0; i < 8; ++i)
            raw[8 * lane + i] = static_cast<std::uint8_t>(m_lanes[lane] >> (56 - 8 * i));
    return raw;
}

std::string RollingChecksum::toString() const
{
    return fmt::format("{:016x}{:016x}{:016x}{:016x}", m_lanes[0], m_lanes[1], m_lanes[2],
                       m_lanes[3]);
}

} // namespace qzsync
