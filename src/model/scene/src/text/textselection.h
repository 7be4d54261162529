#pragma once

// The selection of a text item: its two ends in the order they were set, and how edits of
// the text move them. A change repaints, through the callback, only the characters whose
// selected state it changes; the item turns the range into an area of its layout.

#include <functional>
#include <optional>
#include <utility>

class TextSelection
{
public:
    // Repaints the characters of [start, end], the ends in either order.
    using MarkRangeDirty = std::function<void(int start, int end)>;

    explicit TextSelection(MarkRangeDirty markRangeDirty);

    // Start and end in the order they were set: the end may precede the start.
    std::optional<std::pair<int, int>> range() const { return m_range; }
    bool isActive() const { return m_range.has_value(); }

    void set(int start, int end);
    void clear();
    // Text of delta characters (negative: removed) at index moves the ends behind it; a
    // selection that ends up empty is cleared.
    void adjust(int index, int delta);

private:
    MarkRangeDirty m_markRangeDirty;
    std::optional<std::pair<int, int>> m_range;
};
