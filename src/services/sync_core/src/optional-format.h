#pragma once

// Optional values in log lines and report details: "none", or "optional(" and the value
// formatted with the same format text (so "{:s}" of an optional enumeration prints its bare
// name inside the parentheses).

#include <fmt/format.h>

#include <optional>
#include <string>

namespace qzsync {

template<typename T>
std::string formatOptional(const std::optional<T> &value, fmt::string_view format = "{}")
{
    if (!value)
        return "none";
    return "optional(" + fmt::vformat(format, fmt::make_format_args(*value)) + ")";
}

} // namespace qzsync
