#pragma once

// The gentree parent hash: 32-byte SHA-256 values summed as four independent 64-bit lanes,
// so that children can be added or taken out in any order with the same result.

#include "sync_core/hash.h"

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qzsync {

class RollingChecksum
{
public:
    static constexpr std::size_t size = 32;
    using Raw = std::array<std::uint8_t, size>;

    RollingChecksum() = default;
    explicit RollingChecksum(const Raw &input) { *this += input; }
    explicit RollingChecksum(std::span<const std::uint8_t> input) { *this += input; }

    RollingChecksum &operator+=(const Raw &input);
    RollingChecksum &operator+=(std::span<const std::uint8_t> input);
    RollingChecksum &operator-=(const Raw &input);
    RollingChecksum &operator-=(std::span<const std::uint8_t> input);

    Raw raw() const;
    std::string toString() const;
    Hash toHash() const { return Hash(raw()); }

    friend bool operator==(const RollingChecksum &, const RollingChecksum &) = default;

private:
    std::array<std::uint64_t, 4> m_lanes {};
};

} // namespace qzsync
