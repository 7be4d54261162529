#pragma once

// Semantic Versioning 2.0.0: parsing, the canonical text and precedence (with build
// metadata deciding last, none below any).

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzrecover {

struct SemVer
{
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;
    std::vector<std::string> build;

    static std::optional<SemVer> parse(std::string_view text);
    std::string text() const;
    std::string debugForm() const;
};

std::strong_ordering compare(const SemVer &a, const SemVer &b);

} // namespace qzrecover
