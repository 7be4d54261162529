#pragma once

// The entries of a node's item sequence, live and deleted, in the order every copy of the
// page agrees on (idLess), whatever order the sequence holds them in. The page writer and
// the JSON mirror store items in this order.

#include "pagefile/pagefile-items.h"
#include "scene/model/scenetreenode.h"

#include "crdt/uuidindexmap.h"

#include <algorithm>
#include <vector>

namespace scenefile::detail {

inline std::vector<const ItemEntry *> sortedItemEntries(const SceneTreeNode &node,
                                                        const crdt::UuidIndexMap &authors)
{
    std::vector<const ItemEntry *> entries;
    for (const ItemEntry &entry : node.sequence)
        entries.push_back(&entry);
    const auto less = [&authors](const ItemEntry *a, const ItemEntry *b) {
        return crdt::idLess(a->id, b->id, authors);
    };
    // A page drawn by one author mostly holds its items in that order already; the check
    // costs one pass where the sort cost many.
    if (!std::is_sorted(entries.begin(), entries.end(), less))
        std::sort(entries.begin(), entries.end(), less);
    return entries;
}

} // namespace scenefile::detail
