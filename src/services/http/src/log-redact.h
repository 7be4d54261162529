#pragma once

#include <string>
#include <string_view>

namespace http::detail {

inline constexpr std::string_view kRedactedText = "<redacted>";

// Texts that a transport's library writes itself (trace records, its error messages) may
// hold a request line, a location or a header block. Every value after "authorization:"
// (so "proxy-authorization:" too) or "cookie:" (so "set-cookie:" too), in any case, the
// value in libcurl's note of a cookie it keeps, and every query of a URL-like token ("/"
// before the "?") is replaced by the marker, line by line; line endings stay.
std::string redactLogText(std::string_view text);

} // namespace http::detail
