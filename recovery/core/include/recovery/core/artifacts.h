#pragma once

// The artifacts directory: where downloads and the flashing scripts go, and the two
// operations of the "artifacts" subcommand.

#include "recovery/core/errors.h"
#include "recovery/core/outcome.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qzrecover {

// Size in units of 1024 ("1 byte", "1023 bytes", "1.00 KiB", "10.0 KiB", "1024 KiB").
std::string sizeText(std::int64_t bytes);
std::string sizeText(std::uint64_t bytes);

// Created when missing. The folder is private to this user: created 0700, its owner and
// mode checked, never reached through a link.
Outcome<std::filesystem::path, DownloadError> artifactsDirectory();
Outcome<std::filesystem::path, DownloadError>
artifactPath(const std::optional<std::filesystem::path> &folder, const std::string &fileName);

Outcome<Done, DownloadError> listArtifacts();
Outcome<Done, DownloadError> clearArtifacts();

// The checks a folder of this user passes: a real folder (not a link), owned by this user,
// no access for group or others.
std::error_code checkPrivateFolder(const std::filesystem::path &folder);

} // namespace qzrecover
