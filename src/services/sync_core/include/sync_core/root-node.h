#pragma once

// The library folder in the sync tree: the entry nodes, sorted by id. Putting a new root in
// the place of the old one is how the engine empties its tree.

#include "sync_core/entry-node.h"
#include "sync_core/node.h"
#include "sync_core/settled-entries.h"
#include "sync_core/waiting-entries.h"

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

    // Every entry of the tree, the settled ones held beside it put back first.
    Entries &entries()
    {
        restoreSettled();
        return m_entries;
    }
    const Entries &entries() const
    {
        restoreSettled();
        return m_entries;
    }
    // The entries in the tree alone, for a walk that knows what the settled ones held beside
    // it hold at the batch's phase.
    Entries &entriesBesideSettled() { return m_entries; }
    const Entries &entriesBesideSettled() const { return m_entries; }
    // A settled entry of the id puts every one back first.
    EntryNode *findEntry(const entry::Id &id) const;
    // Inserts a new entry node at its sorted place when there is none (the waiting one of the
    // id, if it waits); never null.
    EntryNode &getOrCreateEntry(const entry::Id &id);

    // The documents still to come held out of the tree in this batch.
    WaitingEntries &waiting() { return m_waiting; }
    const WaitingEntries &waiting() const { return m_waiting; }
    // Puts every waiting document into the tree, in its place, as the whole way would hold it
    // at the waiting list's phase.
    void restoreWaiting();
    // The documents of the library that the local build left out of this batch's tree: new
    // ones, without a node, met once the batch refused every lock. The whole way would give
    // each a node with nothing in any slot, rolled back; they are only still to move. In the
    // order of their paths.
    std::vector<QByteArray> &leftOut() { return m_leftOut; }
    const std::vector<QByteArray> &leftOut() const { return m_leftOut; }
    // The documents settled by earlier batches, held beside the tree.
    SettledEntries &settled() { return m_settled; }
    const SettledEntries &settled() const { return m_settled; }
    // Puts every settled document back into the tree, in its place, as the whole way would
    // hold it at the list's phase. Asked by a const walk too: the tree it gives is the same.
    void restoreSettled() const
    {
        if (!m_settled.empty())
            putBackSettled();
    }
    // Puts the entry into the tree at its place; the node in the tree.
    EntryNode &insertEntry(std::unique_ptr<EntryNode> entry);
    // Puts the waiting document into the tree at its place, as the server build left it; the
    // node in the tree.
    EntryNode &takeWaiting(const EntryNode &waiting);
    // For an id the tree lacks: the waiting node of the id, taken out of the waiting list, or
    // a new one; the caller puts it into the tree at its place.
    std::unique_ptr<EntryNode> waitingOrNewEntry(QByteArrayView id);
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
    void putBackSettled() const;

    // Mutable for restoreSettled alone.
    mutable Entries m_entries;
    mutable SettledEntries m_settled;
    WaitingEntries m_waiting;
    std::vector<QByteArray> m_leftOut;
};

} // namespace qzsync

#define QZSYNC_GET_ENTRY(root, id) (root).getEntry((id), PESTD_HERE)
