#pragma once

// Text forms shared by the error, trace and flash code: the quoted diagnostic form of a
// text, numbers as the trace writes them, trimming of Unicode white space.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzrecover {

// The text in double quotes, with a backslash before each double quote and backslash and
// escapes for control characters; other characters, non-ASCII ones included, unchanged.
std::string quotedText(std::string_view text);

// The shortest decimal form that reads back to the same double, with ".0" after a whole
// number (100.0).
std::string numberText(double value);

// A duration in seconds with one decimal (12.3).
std::string secondsText(double seconds);

// Strips Unicode White_Space at both ends of UTF-8 text.
std::string_view trimWhiteSpace(std::string_view text);

// Invalid UTF-8 sequences replaced by U+FFFD.
std::string validUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);

// ["a", "b"]: each argument in quoted form, within brackets.
std::string listForm(const std::vector<std::string> &items);

std::string asciiLower(std::string_view text);

// The positive decimal number an environment variable holds, or none.
std::optional<long> positiveNumberFromEnvironment(const char *name);

} // namespace qzrecover
