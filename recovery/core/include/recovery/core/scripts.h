#pragma once

// The flashing scripts the program carries, and their extraction into the scripts folder
// of the artifacts directory.

#include "recovery/core/errors.h"
#include "recovery/core/outcome.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qzrecover {

struct BuiltinScript
{
    std::string_view name;
    std::string_view content;
    std::array<std::uint8_t, 32> digest;
};

// Sorted by name in byte order.
const BuiltinScript *builtinScripts(std::size_t *count);
std::optional<BuiltinScript> findBuiltinScript(std::string_view name);
bool fileMatchesDigest(const std::filesystem::path &path,
                       const std::array<std::uint8_t, 32> &digest);
std::array<std::uint8_t, 32> sha256(std::string_view bytes);

Outcome<std::filesystem::path, DownloadError> extractUuuScripts();

} // namespace qzrecover
