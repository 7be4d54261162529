#pragma once

// The hash of a parent node (a document over its files, the library over its documents) in
// one slot, derived from its children's hashes in that slot by the batch's protocol: gentree
// sums them order-independently, sync1_5 version 3 hashes them concatenated in child order,
// and version 4 hashes the parent's schema text.

#include "gentree/rolling-checksum.h"
#include "sync_core/hash.h"
#include "sync_core/node-hash.h"
#include "sync_core/state.h"

#include <array>
#include <concepts>
#include <optional>
#include <utility>

namespace qzsync {

class EntryNode;
class Node;
class RootNode;

// A parent's hash made from its children given one by one, in the parent's order: what
// parentNodeHash gives when every child was given, for a walk over the children that has its
// own business with each (the save's walk over the library makes the root's hash as it goes).
// A child is given once its slot holds what the hash is made of.
class ParentHashFeed
{
public:
    template<typename Parent>
    requires std::same_as<Parent, EntryNode> || std::same_as<Parent, RootNode>
    ParentHashFeed(const Parent &node, Location location, SyncMode mode, SchemaVersion requested,
                   std::optional<SchemaVersion> explicitVersion = std::nullopt)
        : ParentHashFeed(static_cast<const Node &>(node), location, mode, requested,
                         explicitVersion)
    {
        if constexpr (std::same_as<Parent, EntryNode>)
            m_entry = &node;
        else
            m_root = &node;
    }

    void add(const Node &child);
    // The child, with the slot given standing for its slot at the location.
    void addSlot(const Node &child, const NodeHash &slot);
    // A child without a hash at the location, which adds nothing but dates the parent now.
    void addEmpty() { m_anyEmpty = true; }
    bool ofSchema() const { return m_ofSchema; }
    // The hash and the number of children with a hash at the location.
    std::pair<NodeHash, quint32> finish();

private:
    ParentHashFeed(const Node &node, Location location, SyncMode mode, SchemaVersion requested,
                   std::optional<SchemaVersion> explicitVersion);
    void flushRun();

    const EntryNode *m_entry = nullptr;
    const RootNode *m_root = nullptr;
    const Node &m_node;
    Location m_location;
    SyncMode m_mode;
    SchemaVersion m_version;
    bool m_ofSchema;
    qint64 m_size = 0;
    qint64 m_stamp = 0;
    quint32 m_count = 0;
    bool m_anyEmpty = false;
    RollingChecksum m_sum;
    DigestContext m_context;
    // The children's hashes go to the digest in runs: for the library's root one call for
    // every document cost more than the hashing itself. The bytes hashed are the same.
    qsizetype m_runSize = 0;
    std::array<char, 4096> m_run;
};

// Gives the feed the root's entries and, in path order among them, the documents that wait
// and the settled ones held beside the tree, each with what the whole way holds in its slot
// at the location.
void feedWithHeldEntries(ParentHashFeed &feed, const RootNode &root, Location location);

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
