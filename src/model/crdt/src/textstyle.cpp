/*
 * Keeps a count for bold, italic and link while a walk over the text passes style markers. The
 * changes go through countOf, which gives null for other styles, so those have no effect. For a
 * start or end marker, applyMarker and revertMarker cancel each other out, which lets a walk go
 * forwards or backwards.
 */
#include "crdt/textstyle.h"

namespace crdt {

std::string_view textStyleName(TextStyle style)
{
    switch (style) {
    case TextStyle::None:
        return "None";
    case TextStyle::Bold:
        return "Bold";
    case TextStyle::Italic:
        return "Italic";
    case TextStyle::Link:
        return "Link";
    }
    return "Unknown";
}

std::int32_t *FormatState::countOf(TextStyle style)
{
    switch (style) {
    case TextStyle::Bold:
        return &bold;
    case TextStyle::Italic:
        return &italic;
    case TextStyle::Link:
        return &link;
    default:
        return nullptr;
    }
}

FormatState &FormatState::operator+=(TextStyle style)
{
    if (std::int32_t *count = countOf(style))
        ++*count;
    return *this;
}

FormatState &FormatState::operator-=(TextStyle style)
{
    if (std::int32_t *count = countOf(style))
        --*count;
    return *this;
}

void FormatState::setStyleCount(TextStyle style, std::int32_t count)
{
    if (std::int32_t *target = countOf(style))
        *target = count;
}

std::int32_t FormatState::styleCount(TextStyle style) const
{
    switch (style) {
    case TextStyle::Bold:
        return bold;
    case TextStyle::Italic:
        return italic;
    case TextStyle::Link:
        return link;
    default:
        return 0;
    }
}

void FormatState::applyMarker(std::int32_t marker)
{
    const MarkerStyle ms = markerStyle(marker);
    // A value other than the start marker counts as an end, so callers must pass real style
    // markers.
    if (marker == ms.start)
        *this += ms.style;
    else
        *this -= ms.style;
}

void FormatState::revertMarker(std::int32_t marker)
{
    const MarkerStyle ms = markerStyle(marker);
    if (marker == ms.end)
        *this += ms.style;
    else
        *this -= ms.style;
}

// Compares whether each style is on, not how deeply it is nested: bold counts of 2 and 1 are the
// same, 1 and 0 are not.
bool FormatState::sameStyles(const FormatState &other) const
{
    return (bold > 0) == (other.bold > 0) && (italic > 0) == (other.italic > 0)
        && (link > 0) == (other.link > 0);
}

QDebug operator<<(QDebug debug, const FormatState &state)
{
    // Restores the caller's spacing setting, which nospace changes, when the function returns.
    QDebugStateSaver saver(debug);
    debug.nospace() << "FormatState(b:" << state.bold << ",i:" << state.italic
                    << ",a:" << state.link << ")";
    return debug;
}

} // namespace crdt
