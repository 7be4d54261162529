#pragma once

// Records and an author table for move-tree tests. The table's index order differs from its
// UUID order, so a test that passes only by comparing indices fails.

#include "crdt/id.h"
#include "crdt/tree.h"
#include "crdt/uuidindexmap.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace crdt {

inline void PrintTo(Id id, std::ostream *out)
{
    *out << fmt::format("{}", id);
}

} // namespace crdt

namespace treetest {

using crdt::Id;
using crdt::Tree;

inline constexpr Id root {0, 1};

// Index 1 has the greatest UUID, index 2 the smallest: among records of one counter, index 1
// goes first, then 3, then 2.
inline crdt::UuidIndexMap threeAuthors()
{
    crdt::UuidIndexMap authors;
    authors.indexOf(crdt::Uuid::fromString("c8c26b6b-749f-4721-b6ef-ac8cf5bc5a8c"));
    authors.indexOf(crdt::Uuid::fromString("0b5566fc-d546-4486-ab8f-305380c6e362"));
    authors.indexOf(crdt::Uuid::fromString("7542aed1-05af-4e31-94c1-c4a96a9b9769"));
    return authors;
}

inline Tree::Move creation(Id id, Id parent)
{
    Tree::Move record;
    record.id = id;
    record.update.parent = parent;
    return record;
}

inline Tree::Move moveOf(Id id, Id node, Id parent)
{
    Tree::Move record;
    record.id = id;
    record.node = node;
    record.update.parent = parent;
    return record;
}

inline Tree::Move deletion(Id id, Id node)
{
    Tree::Move record;
    record.id = id;
    record.node = node;
    record.item = false;
    return record;
}

inline std::vector<Id> logIds(const Tree &tree)
{
    std::vector<Id> ids;
    for (const Tree::LogEntry &entry : tree.log())
        ids.push_back(entry.move.id);
    return ids;
}

// "node>parent" pairs sorted by node, for failure messages.
inline std::string describeParents(const Tree &tree)
{
    std::vector<std::pair<Id, Id>> pairs;
    for (const auto &[node, value] : tree.parents())
        pairs.emplace_back(node, value.parent);
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const auto &[node, parent] : pairs)
        text += fmt::format("{}>{} ", node, parent);
    return text;
}

} // namespace treetest
