#include "crdt/text-idremap.h"

namespace crdt {

Id remapId(const IdRemap &remap, Id id)
{
    // recordRemap never closes a cycle; the bound keeps a map from elsewhere from looping.
    for (std::size_t steps = 0; steps <= remap.size(); ++steps) {
        const auto it = remap.find(id);
        if (it == remap.end())
            return id;
        id = it->second;
    }
    return id;
}

std::vector<Id> remapIds(const IdRemap &remap, const std::vector<Id> &ids)
{
    std::vector<Id> result;
    result.reserve(ids.size());
    for (Id id : ids)
        result.push_back(remapId(remap, id));
    return result;
}

std::vector<IdRange> remapIdRange(const IdRemap &remap, IdRange range)
{
    std::vector<IdRange> result;
    if (range.first.isNull() || range.last.isNull() || range.first.author() != range.last.author()
        || range.last.counter() < range.first.counter())
        return result;
    for (std::uint64_t c = range.first.counter(); c <= range.last.counter(); ++c) {
        const Id mapped = remapId(remap, Id(range.first.author(), c));
        if (!result.empty() && !result.back().last.isNull() && result.back().last + 1 == mapped)
            result.back().last = mapped;
        else
            result.push_back({mapped, mapped});
    }
    return result;
}

void recordRemap(IdRemap &remap, Id oldId, Id newId)
{
    for (std::size_t steps = 0; steps <= remap.size(); ++steps) {
        if (remapId(remap, newId) == oldId)
            return;
        const auto it = remap.find(oldId);
        if (it == remap.end()) {
            remap.emplace(oldId, newId);
            return;
        }
        oldId = it->second;
    }
}

void recordRemaps(IdRemap &remap, const std::vector<IdRange> &oldRanges, Id firstNew)
{
    Id next = firstNew;
    for (const IdRange &range : oldRanges) {
        if (range.first.isNull() || range.last.counter() < range.first.counter())
            continue;
        for (std::uint64_t c = range.first.counter(); c <= range.last.counter(); ++c) {
            recordRemap(remap, Id(range.first.author(), c), next);
            next = next + 1;
        }
    }
}

} // namespace crdt
