/*
 * Walks two trees in step and returns a text for the first place where they disagree, or an empty
 * string. The tree comparison takes metadata, root, entries and children in that order, and hands
 * each pair of nodes to the node comparison, which in turn compares hashes by their text. A test
 * can therefore expect "" and see the place of the difference when it fails.
 */
#pragma once

// Where two sync trees differ, slot by slot, for the tests that compare a tree kept in memory
// with the one its file gives.

#include "sync_core/state-tree.h"

#include <fmt/format.h>

#include <string>

namespace synctest {

// Two hashes count as equal when these texts match, so a property left out here would go
// uncompared. A missing version is written as -1, which keeps it apart from version 0.
inline std::string hashText(const qzsync::NodeHash &hash)
{
    return fmt::format("{} v{} size {} stamp {}", hash.toHex().toStdString(),
                       hash.version() ? int(*hash.version()) : -1, hash.size(), hash.stamp());
}

// The first difference of the two nodes' own slots; empty when there is none.
inline std::string nodeDifference(const qzsync::Node &a, const qzsync::Node &b)
{
    using qzsync::Location;
    // Nodes are paired by position, so a node missing on one side or a different order shows up
    // here first: [p, q] against [q, p] gives "path p != q".
    if (a.path() != b.path())
        return fmt::format("path {} != {}", a.path().toStdString(), b.path().toStdString());
    for (const Location location :
         {Location::Previous, Location::Local, Location::Server, Location::Final}) {
        const std::string left = hashText(a.hash(location));
        const std::string right = hashText(b.hash(location));
        if (left != right)
            return fmt::format("{} hash {} != {}", int(location), left, right);
    }
    if (a.markers() != b.markers())
        return fmt::format("markers {:#x} != {:#x}", a.markers(), b.markers());
    if (a.hints() != b.hints() || a.isDirty() != b.isDirty())
        return "hints or dirty flag";
    // Trees with equal hashes can still disagree on what has already been written, which matters
    // for what a journal appends next.
    if (a.isStored() != b.isStored() || a.storedMarkers() != b.storedMarkers())
        return "what the file holds of it";
    return {};
}

// The first difference of the two trees, named by the node's path; empty when there is none.
inline std::string treeDifference(const qzsync::StateTree &a, const qzsync::StateTree &b)
{
    const qzsync::TreeMetadata &left = a.metadata;
    const qzsync::TreeMetadata &right = b.metadata;
    if (left.generation != right.generation || left.lastSyncTimestamp != right.lastSyncTimestamp
        || left.version != right.version || left.userId != right.userId)
        return "metadata";
    if (std::string d = nodeDifference(a.root, b.root); !d.empty())
        return ". " + d;
    // The loop below indexes both lists with one counter, so their sizes must be equal before it
    // starts.
    if (a.root.entries().size() != b.root.entries().size())
        return fmt::format("{} entries != {}", a.root.entries().size(), b.root.entries().size());
    for (std::size_t e = 0; e < a.root.entries().size(); ++e) {
        const qzsync::EntryNode &x = *a.root.entries()[e];
        const qzsync::EntryNode &y = *b.root.entries()[e];
        if (std::string d = nodeDifference(x, y); !d.empty())
            return x.path().toStdString() + ": " + d;
        // These belong to entries alone, so the node comparison shared with root and children does
        // not cover them.
        if (x.serverGeneration() != y.serverGeneration()
            || x.syncedGeneration() != y.syncedGeneration()
            || x.schemaChildCount() != y.schemaChildCount())
            return x.path().toStdString() + ": generations or schema child count";
        if (x.children().size() != y.children().size())
            return fmt::format("{}: {} children != {}", x.path().toStdString(), x.children().size(),
                               y.children().size());
        for (std::size_t c = 0; c < x.children().size(); ++c) {
            if (std::string d = nodeDifference(*x.children()[c], *y.children()[c]); !d.empty())
                return x.children()[c]->path().toStdString() + ": " + d;
        }
    }
    return {};
}

} // namespace synctest
