#pragma once

// The entries of a node's item sequence, live and deleted, in the order every copy of the
// page agrees on (idLess), whatever order the sequence holds them in. The page writer and
// the JSON mirror store items in this order.

#include "scene/pagefile-items.h"
#include "scene/scenetreenode.h"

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
    std::sort(entries.begin(), entries.end(), [&authors](const auto *a, const auto *b) {
        return crdt::idLess(a->id, b->id, authors);
    });
    return entries;
}

} // namespace scenefile::detail
