#pragma once

// Character styles of the rich text and the running count of open styles at a position.
// A style is never stored per character: a pair of zero-width marker items opens and
// closes it, and the state at a position counts the markers passed on the way there.

#include <QDebug>

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

namespace crdt {

enum class TextStyle : std::int32_t { None = 0, Bold = 1, Italic = 2, Link = 3 };

// Values of the `format` field of a text item. Stored values outside -1..7 read as Unknown.
enum class FormatMarker : std::int32_t {
    None = 0,
    InlineImage = -1,
    BoldStart = 1,
    BoldEnd = 2,
    ItalicStart = 3,
    ItalicEnd = 4,
    LinkStart = 5,
    LinkEnd = 6,
    Unknown = 7,
};

// The style a marker value opens or closes, with the style's start and end values.
struct MarkerStyle
{
    TextStyle style = TextStyle::None;
    std::int32_t start = 0;
    std::int32_t end = 0;
};

constexpr MarkerStyle styleMarkers(TextStyle style)
{
    switch (style) {
    case TextStyle::Bold:
    case TextStyle::Italic:
    case TextStyle::Link: {
        const auto s = static_cast<std::int32_t>(style);
        return {style, 2 * s - 1, 2 * s};
    }
    default:
        return {};
    }
}

constexpr MarkerStyle markerStyle(std::int32_t marker)
{
    if (marker < 1 || marker > 6)
        return {};
    return styleMarkers(static_cast<TextStyle>((marker + 1) / 2));
}

// Markers 1-6 open or close a style; 0 is a text run and -1 an inline image.
constexpr bool isStyleMarker(std::int32_t format)
{
    return format >= 1 && format <= 6;
}
constexpr bool isStartMarker(std::int32_t format)
{
    return isStyleMarker(format) && format % 2 == 1;
}
constexpr bool isEndMarker(std::int32_t format)
{
    return isStyleMarker(format) && format % 2 == 0;
}
// Anything that is neither a text run nor an image, Unknown values included.
constexpr bool isMarker(std::int32_t format)
{
    return format != 0 && format != -1;
}

// The marker value as the walks treat it: values outside -1..6 behave as Unknown.
constexpr std::int32_t normalizedMarker(std::int32_t format)
{
    return (format < -1 || format > 6) ? static_cast<std::int32_t>(FormatMarker::Unknown) : format;
}

std::string_view textStyleName(TextStyle style);

class FormatState
{
public:
    std::int32_t bold = 0;
    std::int32_t italic = 0;
    std::int32_t link = 0;

    FormatState &operator+=(TextStyle style);
    FormatState &operator-=(TextStyle style);
    FormatState operator+(TextStyle style) const
    {
        FormatState result = *this;
        return result += style;
    }

    void setStyleCount(TextStyle style, std::int32_t count);
    std::int32_t styleCount(TextStyle style) const;
    bool hasStyle(TextStyle style) const { return styleCount(style) > 0; }

    void applyMarker(std::int32_t marker);
    void revertMarker(std::int32_t marker);

    // Compares which styles are active, not the counts.
    bool sameStyles(const FormatState &other) const;
    // All counts at least 0: a state a position cache may hold.
    bool isNonNegative() const { return bold >= 0 && italic >= 0 && link >= 0; }

    bool operator==(const FormatState &) const = default;

private:
    std::int32_t *countOf(TextStyle style);
};

QDebug operator<<(QDebug debug, const FormatState &state);

} // namespace crdt

template<>
struct fmt::formatter<crdt::FormatState> : fmt::formatter<std::string_view>
{
    auto format(const crdt::FormatState &state, format_context &context) const
    {
        return fmt::format_to(context.out(), "FormatState(b:{},i:{},a:{})", state.bold,
                              state.italic, state.link);
    }
};

// "TextStyle::Bold"; with the format letter n the number, with s the bare name.
template<>
struct fmt::formatter<crdt::TextStyle>
{
    char mode = 0;
    constexpr auto parse(format_parse_context &context)
    {
        auto it = context.begin();
        if (it != context.end() && (*it == 'n' || *it == 's'))
            mode = *it++;
        return it;
    }
    auto format(crdt::TextStyle style, format_context &context) const
    {
        if (mode == 'n')
            return fmt::format_to(context.out(), "{}", static_cast<std::int32_t>(style));
        if (mode == 's')
            return fmt::format_to(context.out(), "{}", crdt::textStyleName(style));
        return fmt::format_to(context.out(), "TextStyle::{}", crdt::textStyleName(style));
    }
};
