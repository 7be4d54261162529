/*
 * Turns marker bits into text: toReadable splits a set into single bits and has format_as look up
 * each one by its exact value in a table.
 */
#include "sync_core/node-markers.h"

#include <array>
#include <string_view>
#include <utility>

namespace qzsync {

namespace {

constexpr std::array<std::pair<Marker, std::string_view>, 19> kMarkerNames {{
    {Marker::None, "None"},
    {Marker::ForUpload, "ForUpload"},
    {Marker::ForDownload, "ForDownload"},
    {Marker::ForLocalRemove, "ForLocalRemove"},
    {Marker::ForServerRemove, "ForServerRemove"},
    {Marker::Rehash, "Rehash"},
    {Marker::Conflict, "Conflict"},
    {Marker::Inactive, "Inactive"},
    {Marker::PropagationMask, "PropagationMask"},
    {Marker::ForceSync, "ForceSync"},
    {Marker::Rollback, "Rollback"},
    {Marker::Archived, "Archived"},
    {Marker::RecoveredEmptyHash, "RecoveredEmptyHash"},
    {Marker::MissingUpstream, "MissingUpstream"},
    {Marker::IgnorePreviousHash, "IgnorePreviousHash"},
    {Marker::ForceDownload, "ForceDownload"},
    {Marker::SchemaUploaded, "SchemaUploaded"},
    {Marker::ForceSchemaUpload, "ForceSchemaUpload"},
    {Marker::SerializationLoadMask, "SerializationLoadMask"},
}};

// The loop in toReadable ends after this bit, so higher bits leave no text. Markers has to be
// wider than 16 bits: the shift past 0x8000 must give 0x10000, not 0, for the loop to end.
constexpr Markers kLastSingleMarker = 0x8000;

} // namespace

std::string toHex(Markers markers)
{
    // The width of 10 includes the prefix, so 0x8000 becomes 0x00008000.
    return fmt::format("{:#010x}", markers);
}

std::string toReadable(Markers markers)
{
    std::string text;
    for (Markers bit = 1; bit <= kLastSingleMarker; bit <<= 1) {
        if ((markers & bit) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += format_as(static_cast<Marker>(bit));
    }
    return text;
}

std::string format_as(Marker marker)
{
    // A combination of bits gets a name only if the table holds that very value.
    for (const auto &[value, name] : kMarkerNames) {
        if (value == marker)
            return std::string(name);
    }
    return "unknown";
}

} // namespace qzsync
