#pragma once

// Visual ranges whose character formats an operation changed, gathered for the owner.

#include <fmt/format.h>

#include <vector>

namespace crdt {

// Visual positions [start, end).
struct VisualRange
{
    int start = 0;
    int end = 0;

    bool operator==(const VisualRange &) const = default;
};

using VisualRanges = std::vector<VisualRange>;

// Appends [start, end); a range that starts at or before the last one's end is folded into
// it without lowering its start, so callers append in ascending order of start.
void formatRangesAppend(VisualRanges &ranges, int start, int end);
// Puts [start, end) in front; only a range ending exactly at the first one's start joins it.
void formatRangesPrepend(VisualRanges &ranges, int start, int end);

} // namespace crdt

template<>
struct fmt::formatter<crdt::VisualRange> : fmt::formatter<int>
{
    auto format(const crdt::VisualRange &range, format_context &context) const
    {
        return fmt::format_to(context.out(), "{}-{}", range.start, range.end);
    }
};
