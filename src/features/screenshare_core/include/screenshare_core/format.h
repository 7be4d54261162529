/*
 * Lets fmt print these Qt values directly. The geometry types inherit the string parser but write
 * straight to the output, so a width or alignment is accepted and has no effect.
 */
#pragma once

// Log forms of the Qt geometry and JSON values that screen share writes: "QRect(x,y w×h)" as
// Qt's debug stream has it, and a JSON object indented, or compact with the option "c".

#include "shared/formatters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <fmt/format.h>

template<>
struct fmt::formatter<QSize> : fmt::formatter<fmt::string_view>
{
    auto format(const QSize &size, fmt::format_context &context) const
    {
        return fmt::format_to(context.out(), "QSize({}, {})", size.width(), size.height());
    }
};

template<>
struct fmt::formatter<QPoint> : fmt::formatter<fmt::string_view>
{
    auto format(const QPoint &point, fmt::format_context &context) const
    {
        return fmt::format_to(context.out(), "QPoint({},{})", point.x(), point.y());
    }
};

template<>
struct fmt::formatter<QRect> : fmt::formatter<fmt::string_view>
{
    auto format(const QRect &rect, fmt::format_context &context) const
    {
        // QRect(90, 90, 20, 20) prints as "QRect(90,90 20x20)".
        return fmt::format_to(context.out(), "QRect({},{} {}x{})", rect.x(), rect.y(), rect.width(),
                              rect.height());
    }
};

template<>
struct fmt::formatter<QJsonObject>
{
    bool compact = false;

    // "{:c}" sets compact and "{}" leaves it off. The returned position must be the closing brace,
    // so fmt rejects anything left after the option.
    constexpr auto parse(fmt::format_parse_context &context)
    {
        auto it = context.begin();
        if (it != context.end() && *it == 'c') {
            compact = true;
            ++it;
        }
        return it;
    }

    auto format(const QJsonObject &object, fmt::format_context &context) const
    {
        // The indented form ends with a line break, the compact one does not.
        const QByteArray text = QJsonDocument(object).toJson(compact ? QJsonDocument::Compact
                                                                     : QJsonDocument::Indented);
        // The JSON goes in as an argument, since its braces would be read as placeholders in a
        // format string.
        return fmt::format_to(context.out(), "{}", std::string_view(text.data(), text.size()));
    }
};
