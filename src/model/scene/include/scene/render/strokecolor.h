#pragma once

// The colour a stroke is drawn in, from the 16-entry palette of a renderer, and the
// premultiplied form that blending fills take.

#include "scene/items/line.h"

#include <array>
#include <cstdint>

// A highlighter tool in Black draws in palette entry 3, a colour outside the palette in
// opaque black, ArgbCode in the line's own value, any other colour in its palette entry.
std::uint32_t strokeColor(const std::array<std::uint32_t, 16> &palette, Line::Tool tool,
                          Line::Color color, std::uint32_t argbCode);

// strokeColor of the line's tool, colour and ARGB value.
std::uint32_t lineColorArgb(const std::array<std::uint32_t, 16> &palette, const Line &line);

// Red, green and blue times alpha / 255, truncated, when alpha is below 255.
std::uint32_t premultiplyArgb(std::uint32_t argb);
