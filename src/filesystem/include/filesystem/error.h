#pragma once

// The error value of the file-system operations that return pestd::expected.

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pefs {

struct Error
{
    enum Type : int {
        NotFound = 0,
        // A path exists but can't be read; nothing in this library produces it yet.
        NotAccessible = 1,
        // Any other failure, as a rule a caught std::filesystem::filesystem_error.
        Generic = 2,
    };

    Type type = Generic;
    std::filesystem::path path;
    // UTF-8, one sentence for logs.
    std::string message;
    std::optional<std::error_code> errorCode;
};

// "NotFound", "NotAccessible", "Generic"; empty for a value that names no enumerator.
std::string_view typeName(Error::Type type);

} // namespace pefs

// "{}" gives "Type::NotFound", "{:n}" the number, any other letter ("{:s}") the bare name.
template<>
struct fmt::formatter<pefs::Error::Type>
{
    char presentation = 0;

    constexpr auto parse(format_parse_context &context)
    {
        auto it = context.begin();
        if (it != context.end() && *it != '}')
            presentation = *it++;
        return it;
    }

    format_context::iterator format(pefs::Error::Type type, format_context &context) const;
};

template<>
struct fmt::formatter<pefs::Error>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }

    format_context::iterator format(const pefs::Error &error, format_context &context) const;
};
