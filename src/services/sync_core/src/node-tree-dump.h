#pragma once

// A text dump of the sync node tree, one line per node with its four hash slots, child
// count, markers and path, written when DUMP_NODE_TREE was set at start-up.

#include "shared/enum-names.h"

#include <cstdint>
#include <string>

namespace qzsync {

class EntryNode;
class Node;
class RootNode;

#define QZ_SYNC_TREE_STATE_LIST(X) X(Final, 0) X(Local, 1) X(Saved, 2) X(Resolved, 3)
enum class TreeState : std::int32_t { QZ_SYNC_TREE_STATE_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(TreeState, QZ_SYNC_TREE_STATE_LIST)

// Level 0 is the root (with the column header before it), 1 an entry, 2 a file.
std::string dumpNode(const Node &node, int level, std::uint64_t childCount);
std::string dumpEntry(const EntryNode &entry);
void printNodeTree(TreeState state, const RootNode &root);
// Whether printNodeTree writes anything.
bool nodeTreeDumped();

} // namespace qzsync
