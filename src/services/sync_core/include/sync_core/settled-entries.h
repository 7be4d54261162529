#pragma once

// The documents an earlier batch of a sync left as it found them: their files, the cloud's
// side and the saved tree all hold the same hashes, and the batch changed nothing of them
// (every slot of every node the one it had, no marks). The next batch of the same sync would
// do the same with each of them again, at every step: take the cloud's side as its Previous
// hash, take it unchanged from the library, resolve it as settled, save it as it is and turn
// it back into the form the file holds. Late in a large sync those are most of the library,
// and each step's walk over them cost more than the batch's own work.
//
// They are held beside the tree instead, in the form the file holds (Previous hashes only),
// while the cloud's root side is the one they settled under and the library finds each of them
// unchanged. The phase says which steps of the batch have passed: what the whole way would hold
// in their slots then is their Previous hash in each slot those steps filled. A step that has
// no use of its own for them puts them back into the tree at that phase (RootNode::entries and
// every look-up by path do it by themselves), which gives it the tree the whole way would have
// given it.

#include "sync_core/entry-node.h"
#include "sync_core/node-hash.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qzsync {

class SettledEntries
{
public:
    // Taken: as the batch takes the tree (the file's form).
    // ServerBuilt: the server build took their Previous hashes as the cloud's.
    // LocalBuilt: the local build took them unchanged, Previous as Local.
    // Resolved: resolved as settled, Local as Final; the save leaves them so.
    enum class Phase { Taken, ServerBuilt, LocalBuilt, Resolved };

    struct Item
    {
        std::unique_ptr<EntryNode> entry;
        // What the cloud's root side gives the entry beside its hash, once it is built.
        qint32 hints = 0;
        std::optional<quint64> schemaChildCount;
    };

    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }
    // In the order of their paths.
    const std::vector<Item> &items() const { return m_items; }
    std::vector<Item> &items() { return m_items; }

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase) { m_phase = phase; }
    // Whether the slot holds the Previous hash at this phase.
    bool holds(Location location) const;

    // The Server hash of the root whose side they settled under.
    const NodeHash &side() const { return m_side; }
    void setSide(const NodeHash &side) { m_side = side; }

    // Whether the batch's end may hold the documents it settled: only where the server build
    // found the batch one that holds them.
    bool mayGrow() const { return m_mayGrow; }
    void setMayGrow(bool may) { m_mayGrow = may; }

    // The place of the path among the items, or size() when none has it.
    std::size_t find(QByteArrayView path) const;
    // Every item in path order, the list emptied and its phase back at Taken.
    std::vector<Item> takeAll();

    // Each node of the entry with the slots of the phase filled, as the whole way holds it.
    static void putInPhase(Item &item, Phase phase);

    // Whether settled documents are held; on unless a test compares it with the whole way.
    static bool enabled();
    static void setEnabled(bool on);

private:
    std::vector<Item> m_items;
    NodeHash m_side;
    Phase m_phase = Phase::Taken;
    bool m_mayGrow = false;
};

} // namespace qzsync
