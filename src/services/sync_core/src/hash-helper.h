#pragma once

// The hash of a parent node (a document over its files, the library over its documents) in
// one slot, derived from its children's hashes in that slot by the batch's protocol: gentree
// sums them order-independently, sync1_5 version 3 hashes them concatenated in child order,
// and version 4 hashes the parent's schema text.

#include "sync_core/node-hash.h"
#include "sync_core/state.h"

#include <optional>
#include <utility>

namespace qzsync {

class EntryNode;
class RootNode;

std::pair<NodeHash, quint32>
parentNodeHash(const EntryNode &node, Location location, SyncMode mode, SchemaVersion requested,
               std::optional<SchemaVersion> explicitVersion = std::nullopt);
std::pair<NodeHash, quint32>
parentNodeHash(const RootNode &node, Location location, SyncMode mode, SchemaVersion requested,
               std::optional<SchemaVersion> explicitVersion = std::nullopt);

// A document without hashed files at Local or Final has no hash there.
NodeHash computeParentHash(const EntryNode &node, Location location, SyncMode mode,
                           SchemaVersion requested);
NodeHash computeParentHash(const RootNode &node, Location location, SyncMode mode,
                           SchemaVersion requested);

inline NodeHash computeParentHash(const EntryNode &node, Location location, SchemaVersion requested)
{
    return computeParentHash(node, location, SyncMode::Sync1_5, requested);
}
inline NodeHash computeParentHash(const RootNode &node, Location location, SchemaVersion requested)
{
    return computeParentHash(node, location, SyncMode::Sync1_5, requested);
}

} // namespace qzsync
