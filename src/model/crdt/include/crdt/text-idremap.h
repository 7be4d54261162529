#pragma once

// Old id to the id that replaced it, read as a chain: undo and redo re-create items under
// fresh ids, and the actions translate the ids they recorded through this map.

#include "crdt/textitem.h"

#include <unordered_map>
#include <vector>

namespace crdt {

using IdRemap = std::unordered_map<Id, Id>;

Id remapId(const IdRemap &remap, Id id);
std::vector<Id> remapIds(const IdRemap &remap, const std::vector<Id> &ids);
// Consecutive results are joined into ranges again.
std::vector<IdRange> remapIdRange(const IdRemap &remap, IdRange range);
// Grows the chain at its end and never closes a cycle.
void recordRemap(IdRemap &remap, Id oldId, Id newId);
// Maps every id of the ranges, in order, to consecutive ids from firstNew on.
void recordRemaps(IdRemap &remap, const std::vector<IdRange> &oldRanges, Id firstNew);

} // namespace crdt
