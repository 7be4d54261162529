#include "recovery/core/semver.h"

namespace qzrecover {

namespace {

bool isNumeric(std::string_view id)
{
    if (id.empty())
        return false;
    for (const char c : id) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool isIdentifierChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::optional<std::uint64_t> number(std::string_view text)
{
    if (!isNumeric(text) || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::vector<std::string>> identifiers(std::string_view text, bool preRelease)
{
    std::vector<std::string> ids;
    for (;;) {
        const std::size_t dot = text.find('.');
        const std::string_view id = text.substr(0, dot);
        if (id.empty())
            return std::nullopt;
        for (const char c : id) {
            if (!isIdentifierChar(c))
                return std::nullopt;
        }
        if (preRelease && isNumeric(id) && id.size() > 1 && id[0] == '0')
            return std::nullopt;
        ids.emplace_back(id);
        if (dot == std::string_view::npos)
            return ids;
        text.remove_prefix(dot + 1);
    }
}

std::strong_ordering compareIds(const std::vector<std::string> &a,
                                const std::vector<std::string> &b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const bool an = isNumeric(a[i]);
        const bool bn = isNumeric(b[i]);
        if (an && bn) {
            if (a[i].size() != b[i].size())
                return a[i].size() <=> b[i].size();
            if (const auto c = a[i] <=> b[i]; c != 0)
                return c;
        } else if (an != bn) {
            // Numeric identifiers rank below alphanumeric ones.
            return an ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (const auto c = a[i] <=> b[i]; c != 0) {
            return c;
        }
    }
    return a.size() <=> b.size();
}

std::string joined(const std::vector<std::string> &ids)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i ? "." : "") + ids[i];
    return text;
}

} // namespace

std::optional<SemVer> SemVer::parse(std::string_view text)
{
    SemVer version;
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        auto build = identifiers(text.substr(plus + 1), false);
        if (!build)
            return std::nullopt;
        version.build = std::move(*build);
        text = text.substr(0, plus);
    }
    const std::size_t hyphen = text.find('-');
    if (hyphen != std::string_view::npos) {
        auto pre = identifiers(text.substr(hyphen + 1), true);
        if (!pre)
            return std::nullopt;
        version.pre = std::move(*pre);
        text = text.substr(0, hyphen);
    }
    const std::size_t first = text.find('.');
    const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto major = number(text.substr(0, first));
    const auto minor = number(text.substr(first + 1, second - first - 1));
    const auto patch = number(text.substr(second + 1));
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::string SemVer::text() const
{
    std::string out
        = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty())
        out += "-" + joined(pre);
    if (!build.empty())
        out += "+" + joined(build);
    return out;
}

std::string SemVer::debugForm() const
{
    return "Version { major: " + std::to_string(major) + ", minor: " + std::to_string(minor)
        + ", patch: " + std::to_string(patch) + ", pre: " + joined(pre)
        + ", build: " + joined(build) + " }";
}

std::strong_ordering compare(const SemVer &a, const SemVer &b)
{
    if (const auto c = a.major <=> b.major; c != 0)
        return c;
    if (const auto c = a.minor <=> b.minor; c != 0)
        return c;
    if (const auto c = a.patch <=> b.patch; c != 0)
        return c;
    if (a.pre.empty() != b.pre.empty())
        return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (const auto c = compareIds(a.pre, b.pre); c != 0)
        return c;
    if (a.build.empty() != b.build.empty())
        return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
    return compareIds(a.build, b.build);
}

} // namespace qzrecover
