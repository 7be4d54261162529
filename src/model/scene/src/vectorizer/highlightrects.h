#pragma once

// Text highlights of a page as disjoint rectangles: inserting a rectangle splits what it
// overlaps so that the set never overlaps (rectangles may touch), and every area inside two
// or more inserted rectangles carries the darken of their colours in insertion order.

#include <cstdint>
#include <vector>

namespace scene::vectorizer {

struct HighlightRect
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    // Premultiplied ARGB.
    std::uint32_t color = 0;

    friend bool operator==(const HighlightRect &, const HighlightRect &) = default;
};

void insertHighlightRect(std::vector<HighlightRect> &set, const HighlightRect &rect);
// Sorts by top, then left, and joins neighbours of one colour and one row that touch.
void sortAndJoinHighlightRects(std::vector<HighlightRect> &set);

} // namespace scene::vectorizer
