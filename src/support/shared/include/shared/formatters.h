#pragma once

// fmt formatters for the types that log statements and texts pass. They produce plain
// text: a QString as its UTF-8 text ("{:?}" quotes and escapes it), a path as UTF-8 text,
// a list of strings as ["a", "b"], a duration as its count and unit ("5000ms", from
// fmt/chrono.h) and an enumeration as shared/enum-format.h describes.
//
// fmt/std.h must not be used beside this header: its path formatter always quotes.

#if defined(FMT_STD_H_)
#error "fmt/std.h formats paths differently; shared/formatters.h formats them"
#endif

#include "shared/enum-format.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

template<>
struct fmt::formatter<QString> : fmt::formatter<fmt::string_view>
{
    auto format(const QString &text, format_context &context) const
    {
        const QByteArray utf8 = text.toUtf8();
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), context);
    }
};

template<>
struct fmt::formatter<QByteArray> : fmt::formatter<fmt::string_view>
{
    auto format(const QByteArray &bytes, format_context &context) const
    {
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), context);
    }
};

template<>
struct fmt::formatter<QStringView> : fmt::formatter<QString>
{
    auto format(QStringView text, format_context &context) const
    {
        return fmt::formatter<QString>::format(text.toString(), context);
    }
};

template<>
struct fmt::formatter<std::filesystem::path> : fmt::formatter<fmt::string_view>
{
    auto format(const std::filesystem::path &path, format_context &context) const
    {
        const std::u8string utf8 = path.u8string();
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(reinterpret_cast<const char *>(utf8.data()), utf8.size()), context);
    }
};

namespace qzlog::detail {

// Square brackets, ", " between the strings, each string quoted and escaped as "{:?}"
// does.
struct StringListFormatter
{
    constexpr auto parse(fmt::format_parse_context &context)
    {
        auto it = context.begin();
        if (it != context.end() && *it != '}')
            throw fmt::format_error("a list of strings takes no format specifier");
        return it;
    }

    template<typename List>
    auto formatList(const List &list, fmt::format_context &context) const
    {
        auto out = context.out();
        *out++ = '[';
        bool first = true;
        for (const auto &text : list) {
            if (!first) {
                *out++ = ',';
                *out++ = ' ';
            }
            first = false;
            out = fmt::format_to(out, "{:?}", text);
        }
        *out++ = ']';
        return out;
    }
};

} // namespace qzlog::detail

template<>
struct fmt::formatter<QStringList> : qzlog::detail::StringListFormatter
{
    auto format(const QStringList &list, format_context &context) const
    {
        return formatList(list, context);
    }
};

template<>
struct fmt::formatter<std::vector<std::string>> : qzlog::detail::StringListFormatter
{
    auto format(const std::vector<std::string> &list, format_context &context) const
    {
        return formatList(list, context);
    }
};
