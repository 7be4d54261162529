#pragma once

// Items of a text document and what the rich-text walks ask of them.

#include "crdt/sequence.h"
#include "crdt/text.h"

#include <list>

namespace crdt {

using TextItem = Item<Text>;
using TextSequence = Sequence<Text>;
using TextItems = TextSequence::List;

// Ids first..last of one author, both included.
struct IdRange
{
    Id first;
    Id last;

    bool operator==(const IdRange &) const = default;
};

// Characters a reader sees: a live run's length, 1 for a live image, 0 otherwise.
inline int visualLength(const TextItem &item)
{
    if (item.isDeleted())
        return 0;
    if (item.value.isRun())
        return static_cast<int>(item.value.str.size());
    return item.value.isImage() ? 1 : 0;
}

inline bool isLiveContent(const TextItem &item)
{
    return !item.isDeleted() && !item.value.isMarker();
}

inline bool isLiveMarker(const TextItem &item)
{
    return !item.isDeleted() && item.value.isMarker();
}

// The end marker of a range carries the start marker's id plus one.
inline Id endIdOf(Id start)
{
    return start + 1;
}
// A counter of 0 names nothing, so the start of an end marker at counter 1 is the null id.
inline Id startIdOf(Id end)
{
    return end.counter() <= 1 ? Id() : end - 1;
}

} // namespace crdt
