#pragma once

// The error value of the file-system operations that return pestd::expected. It formats as
// "pefs::Error(Type::NotFound): <message> \"<path>\"".

#include "shared/enum-format.h"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace pefs {

struct Error
{
    // Any other failure is Generic, as a rule a caught std::filesystem::filesystem_error;
    // NotAccessible (a path that exists but can't be read) is made by nothing here yet.
#define QZ_PEFS_ERROR_TYPES(X) X(NotFound, 0) X(NotAccessible, 1) X(Generic, 2)
    enum Type : int { QZ_PEFS_ERROR_TYPES(QZ_ENUMERATOR) };
    QZ_ENUM_NAMES_IN_CLASS(Type, QZ_PEFS_ERROR_TYPES)
#undef QZ_PEFS_ERROR_TYPES

    Type type = Generic;
    std::filesystem::path path;
    // UTF-8, one sentence for logs.
    std::string message;
    std::optional<std::error_code> errorCode;
};

} // namespace pefs

template<>
struct fmt::formatter<pefs::Error>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }

    format_context::iterator format(const pefs::Error &error, format_context &context) const;
};
