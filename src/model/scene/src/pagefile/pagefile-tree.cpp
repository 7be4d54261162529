/*
 * Builds a node with a null id and fills it from the payload; if the payload reader throws, the
 * shared pointer frees the half-filled node.
 */
#include "pagefile/pagefile-tree.h"

namespace scenefile {

std::shared_ptr<SceneTreeNode> readTreeNode(serialization::MemoryReader &reader,
                                            const crdt::UuidIndexMap &authors,
                                            std::uint32_t payloadLength, std::uint8_t version,
                                            std::uint8_t minVersion)
{
    auto node = std::make_shared<SceneTreeNode>(authors, crdt::Id(), nullptr);
    readTreeNodePayload(reader, *node, payloadLength, version, minVersion);
    return node;
}

} // namespace scenefile
