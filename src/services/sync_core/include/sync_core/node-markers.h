#pragma once

// The marker bits in which the sync steps record what they decided for a node. A node keeps
// them as one 32-bit word.

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace qzsync {

enum class Marker : std::uint32_t {
    None = 0,
    ForUpload = 0x1,
    ForDownload = 0x2,
    ForLocalRemove = 0x4,
    ForServerRemove = 0x8,
    Rehash = 0x10,
    Conflict = 0x20,
    Inactive = 0x40,
    // ForUpload to Inactive: what an entry's markers pass on to the root.
    PropagationMask = 0x7F,
    ForceSync = 0x80,
    Rollback = 0x100,
    Archived = 0x200,
    RecoveredEmptyHash = 0x400,
    MissingUpstream = 0x800,
    IgnorePreviousHash = 0x1000,
    ForceDownload = 0x2000,
    SchemaUploaded = 0x4000,
    ForceSchemaUpload = 0x8000,
    // The markers the .tree file keeps, and whose changes make a node dirty.
    SerializationLoadMask = 0x82C0,
};

using Markers = std::uint32_t;

constexpr Markers operator|(Marker a, Marker b)
{
    return static_cast<Markers>(a) | static_cast<Markers>(b);
}
constexpr Markers operator|(Markers a, Marker b)
{
    return a | static_cast<Markers>(b);
}
constexpr Markers markerBits(Marker marker)
{
    return static_cast<Markers>(marker);
}

// "0x" and eight lower-case hexadecimal digits.
std::string toHex(Markers markers);
// The names of the single-bit markers in the word, joined by ", "; masks never appear.
std::string toReadable(Markers markers);
inline std::string toReadable(Marker marker)
{
    return toReadable(markerBits(marker));
}
// The name of any of the nineteen values, "unknown" for every other.
std::string format_as(Marker marker);

// The names of a word's markers for a log line, made only when the line is written: a debug
// line left out would otherwise make them for every node a step passes by.
struct ReadableMarkers
{
    Markers markers = 0;
};
inline ReadableMarkers readable(Markers markers)
{
    return {markers};
}

} // namespace qzsync

template<>
struct fmt::formatter<qzsync::Marker> : fmt::formatter<fmt::string_view>
{
    // "{}" and "{:s}" both print the bare name.
    constexpr auto parse(format_parse_context &context)
    {
        auto it = context.begin();
        while (it != context.end() && *it != '}')
            ++it;
        return it;
    }
    auto format(qzsync::Marker marker, format_context &context) const
    {
        const std::string name = qzsync::format_as(marker);
        return fmt::format_to(context.out(), "{}", name);
    }
};

template<>
struct fmt::formatter<qzsync::ReadableMarkers> : fmt::formatter<fmt::string_view>
{
    auto format(qzsync::ReadableMarkers readable, format_context &context) const
    {
        const std::string names = qzsync::toReadable(readable.markers);
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(names), context);
    }
};
