#pragma once

// A walk over the library's documents reads each document's node, then its files' nodes,
// then their paths: a chain of loads of which, in a large library, hardly any is in the
// cache, each waiting for the one before. Asking for the later links of the documents a few
// steps ahead lets the memory serve them side by side with the document at hand. Only a
// hint to the processor: what the walk reads and does stays the same.

#include "sync_core/entry-node.h"

#include <cstddef>

namespace qzsync {

namespace walkahead {

inline void fetchBytes(const void *address, std::size_t bytes)
{
    const char *at = static_cast<const char *>(address);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(at + offset);
}

// The document's own node, whose list of files the next stage reads.
inline void fetchEntry(const EntryNode &entry)
{
    fetchBytes(&entry, sizeof(EntryNode));
}

// The files' nodes of a document whose node was fetched a stage earlier.
inline void fetchFiles(const EntryNode &entry)
{
    for (const auto &child : entry.children())
        fetchBytes(child.get(), sizeof(Node));
}

// The files' paths, once their nodes are near. A node holds its hashes' bytes itself: they
// come with the node.
inline void fetchFilePaths(const EntryNode &entry)
{
    for (const auto &child : entry.children())
        __builtin_prefetch(child->path().constData());
}

} // namespace walkahead

// What a walk reads of each document beyond its node and its files' nodes.
struct FetchedLinks
{
    // The files' paths.
    bool paths = false;
};

// Fetches, for the document at index `at` of the list, the later links of the ones ahead
// of it, each stage a few documents beyond the next so that each finds the one before done.
// The document's own path is fetched with its files' nodes.
template<typename Entries>
void fetchAhead(const Entries &entries, std::size_t at, FetchedLinks links = {})
{
    constexpr std::size_t kStage = 4;
    const std::size_t count = entries.size();
    if (at + 3 * kStage < count)
        walkahead::fetchEntry(*entries[at + 3 * kStage]);
    if (at + 2 * kStage < count) {
        const EntryNode &entry = *entries[at + 2 * kStage];
        __builtin_prefetch(entry.path().constData());
        walkahead::fetchFiles(entry);
    }
    if (links.paths && at + kStage < count)
        walkahead::fetchFilePaths(*entries[at + kStage]);
}

} // namespace qzsync
