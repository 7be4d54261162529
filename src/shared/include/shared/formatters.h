#pragma once

// fmt formatters for the Qt types that log statements and texts pass. They produce plain
// text: a QString as its UTF-8 text.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <fmt/format.h>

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
