#pragma once

// What a schema read earlier in the same sync gives the Server side of a node: made once
// from the nodes the schema filled, applied again to a document of the same hash.

#include "run-content.h"
#include "sync_core/entry-node.h"

#include <type_traits>

namespace qzsync::serverside {

// What the schema just read gave the node's Server side: the children that carry a Server
// hash are the schema's, since a batch's tree starts with none.
template<typename Children>
RunContent::ServerSide serverSideOf(const Node &node, const Children &children)
{
    RunContent::ServerSide side {node.hash(Location::Server), node.hints(), {}};
    side.children.reserve(children.size());
    for (const auto &child : children) {
        if (child->hash(Location::Server).isEmpty())
            continue;
        RunContent::ServerSide::Child kept {child->path(), child->hash(Location::Server),
                                            child->hints(), std::nullopt};
        if constexpr (std::is_same_v<std::decay_t<decltype(*child)>, EntryNode>)
            kept.schemaChildCount = child->schemaChildCount();
        side.children.push_back(std::move(kept));
    }
    return side;
}

// The side given to the document, its file nodes taken from the spares where the paths
// match (null for none).
void applyServerSide(EntryNode &entry, const RunContent::ServerSide &side,
                     EntryNode::Children *spares);

} // namespace qzsync::serverside
