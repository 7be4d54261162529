/*
 * Turns a line's tool and colour into a 32-bit ARGB value, and premultiplies such values by their
 * alpha.
 */
#include "scene/render/strokecolor.h"

std::uint32_t strokeColor(const std::array<std::uint32_t, 16> &palette, Line::Tool tool,
                          Line::Color color, std::uint32_t argbCode)
{
    // Comes before the plain lookup, which would give a black highlighter the palette's black
    // entry.
    if (Line::isHighlighterTool(tool) && color == Line::Black)
        return palette[Line::HighlighterYellow];
    // Taken as unsigned: a negative value from a damaged file is outside the palette too.
    const auto index = static_cast<std::uint32_t>(color);
    if (index > 15)
        return 0xFF000000u;
    if (color == Line::ArgbCode)
        return argbCode;
    return palette[index];
}

std::uint32_t lineColorArgb(const std::array<std::uint32_t, 16> &palette, const Line &line)
{
    return strokeColor(palette, line.tool(), line.color, line.argbCode);
}

std::uint32_t premultiplyArgb(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    // Integer division rounds down: 0x80FF4000 has alpha 128, so red 255 becomes 128 and green 64
    // becomes 32, giving 0x80802000.
    const std::uint32_t r = ((argb >> 16) & 0xFF) * a / 255;
    const std::uint32_t g = ((argb >> 8) & 0xFF) * a / 255;
    const std::uint32_t b = (argb & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}
