#pragma once

// The library folder in the sync tree: the entry nodes, sorted by id. Putting a new root in
// the place of the old one is how the engine empties its tree.

#include "sync_core/entry-node.h"
#include "sync_core/node.h"

#include "entryfile/entry-id.h"
#include "pestd/assert.h"

#include <memory>
#include <vector>

namespace qzsync {

class RootNode : public Node
{
public:
    using Entries = std::vector<std::unique_ptr<EntryNode>>;

    RootNode();
    RootNode(RootNode &&) = default;
    RootNode &operator=(RootNode &&) = default;

    // ".", the key of the root schema's jobs.
    static const entry::Id &id();

    Entries &entries() { return m_entries; }
    const Entries &entries() const { return m_entries; }
    EntryNode *findEntry(const entry::Id &id) const;
    // Inserts a new entry node at its sorted place when there is none; never null.
    EntryNode &getOrCreateEntry(const entry::Id &id);
    // For callers that know the entry is there: a missing one is a programming error that
    // names the caller.
    EntryNode &getEntry(const entry::Id &id, const pestd::source_location &caller) const;

    // Entry nodes with a hash at the location.
    quint32 childCount(Location location) const;

    QByteArray createSchema(Location location, SchemaVersion requested) const;
    pestd::expected<void, SchemaError> buildServerChildrenFromSchema(const QByteArray &schema);

    // Whether the root's Final state must go to the server; a difference in the hash
    // version alone is not a change.
    bool hasChangesToSync(SchemaVersion requested) const;

    // The root itself, any entry or any file is dirty.
    bool isDirty() const;

private:
    Entries m_entries;
};

} // namespace qzsync

#define QZSYNC_GET_ENTRY(root, id) (root).getEntry((id), PESTD_HERE)
