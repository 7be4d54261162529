#pragma once

#include <optional>
#include <string>

namespace http {

// Each absent text takes its default: the application's name, the program's version, no
// comment.
struct UserAgentOptions
{
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> comment;
};

// "<name>/<version> (<system>)", or "<name>/<version> (<system>; <comment>)".
std::string defaultUserAgent(const UserAgentOptions &options = {});

} // namespace http
