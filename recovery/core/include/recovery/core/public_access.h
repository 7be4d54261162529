#pragma once

// The one client of the recovery artifact service: small text objects and files streamed
// into the artifacts directory, over HTTPS verified against the system's trust store.

#include "recovery/core/errors.h"
#include "recovery/core/outcome.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qzrecover {

struct PlatformConfig
{
    std::string osName;
    std::string targetTriple;
    std::string description;
    std::string uuuFileName;
};

// The platform record of this build.
const PlatformConfig &platformConfig();

// The build's default, which the environment variable QZ_RECOVER_ARTIFACT_URL replaces.
std::string artifactServiceBaseUrl();

// "qz_recover/2.5.3-dev (Linux x86_64)"
std::string userAgent(std::string_view version, std::string_view platformDescription);

// "2.5.3" of "2.5.3-dev": the release without its pre-release and build parts.
std::string releaseOf(std::string_view version);

std::string flashingProgramObjectPath(std::string_view release, const PlatformConfig &platform);
std::string deviceImageObjectPath(std::string_view deviceRelease, std::string_view product,
                                  std::string_view suffix);
// The last component of an object path, a trailing "/" ignored; none for "" and "..".
std::optional<std::string> objectFileName(std::string_view objectPath);

// The failure of a release text object (the latest host or device release) that reads as
// no release number.
DownloadError notAReleaseNumber(std::string_view objectPath, const std::string &text);

// Decodes a text object's body (a byte-order mark chooses UTF-8 or UTF-16, else UTF-8) and
// trims its white space.
std::string decodeTextBody(std::string_view body);

Outcome<std::string, DownloadError> fetchText(const std::string &objectPath,
                                              const std::string &baseUrl, std::string_view version,
                                              std::string_view platformDescription);

// Only a whole 200 answer of its announced length reaches the returned path: the body is
// written to a temporary file beside it and renamed into place once it is complete.
Outcome<std::filesystem::path, DownloadError>
fetchPublicObject(std::string objectPath, std::string_view version,
                  std::string_view platformDescription, const std::string &baseUrl);

} // namespace qzrecover
