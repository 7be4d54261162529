#include "crdt/format-ranges.h"

#include "crdt/textlog.h"

#include "shared/log.h"

#include <algorithm>

namespace crdt {

void formatRangesAppend(VisualRanges &ranges, int start, int end)
{
    if (start == end) {
        LOG_DEBUG(categoryTextDocument, "empty range, discard: {}", start);
        return;
    }
    LOG_DEBUG(categoryTextDocument, "append format range: {}-{}", start, end);
    if (!ranges.empty() && ranges.back().end >= start) {
        ranges.back().end = std::max(ranges.back().end, end);
        LOG_DEBUG(categoryTextDocument, "- concatting with last");
        return;
    }
    ranges.push_back({start, end});
}

void formatRangesPrepend(VisualRanges &ranges, int start, int end)
{
    if (start == end) {
        LOG_DEBUG(categoryTextDocument, "empty range, discard: {}", start);
        return;
    }
    LOG_DEBUG(categoryTextDocument, "prepend format range: {}-{}", start, end);
    if (!ranges.empty() && ranges.front().start == end) {
        ranges.front().start = start;
        LOG_DEBUG(categoryTextDocument, "- concatted with first");
        return;
    }
    ranges.insert(ranges.begin(), {start, end});
}

} // namespace crdt
