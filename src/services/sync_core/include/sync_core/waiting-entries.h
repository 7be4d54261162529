#pragma once

// The documents still to come in a download of many batches: the cloud has them, this device
// never had them, and the batch has no lock left for them. Each batch would otherwise take
// every one of them into its tree only to leave it as it was: built from the side it was
// built from before, estimated, refused by the check of downloads and rolled back, left out of
// the saved file and put aside again. They are held beside the tree instead, untouched, from
// the server build on, each as the whole way would have it at the step the batch is at (the
// phase); a step that has no use of its own for them puts them back into the tree first
// (RootNode::restoreWaiting), which gives it the tree the whole way would have given it.
//
// They serve only while the root's side they were built from is the cloud's side again: each
// batch that finds another side puts them back among the spare nodes, which the server build
// checks as before.

#include "sync_core/entry-node.h"
#include "sync_core/node-hash.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qzsync {

class WaitingEntries
{
public:
    // Built: as the server build leaves a document built as before (no marks).
    // Deferred: as the check of downloads leaves it when it rolls it back.
    // Saved: as the save leaves a rolled-back document that the file does not hold.
    enum class Phase { Built, Deferred, Saved };

    struct Item
    {
        std::unique_ptr<EntryNode> entry;
        // The room its download takes, of the disk and of the cache alike: its files' sizes.
        qint64 bytes = 0;
        // Its place among the children of the side it was built from, which are in the order
        // of their paths.
        std::uint32_t sideIndex = 0;
    };

    // A document in the order the check of downloads takes the documents still to come.
    struct Candidate
    {
        EntryNode *entry = nullptr;
        qint64 bytes = 0;
        std::uint32_t sideIndex = 0;
    };

    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }
    // In the order of their paths.
    const std::vector<Item> &items() const { return m_items; }

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase) { m_phase = phase; }

    // The Server hash of the root whose side they were built from.
    const NodeHash &side() const { return m_side; }
    void setSide(const NodeHash &side) { m_side = side; }

    // The list is made again in path order, from what rebuild gives back: carry for an item
    // that was there (its place in the check's order stands), append for a new one; then
    // sortForCheck.
    std::vector<Item> rebuild() { return std::exchange(m_items, {}); }
    void carry(Item item) { m_items.push_back(std::move(item)); }
    void append(Item item);
    // Puts the items appended into the check's order.
    void sortForCheck();
    // By the room they take, then by path: the side's children are in path order.
    const std::vector<Candidate> &checkOrder() const { return m_checkOrder; }

    // The check of downloads walks the order and takes some of the documents: release gives
    // the node of the candidate at that place of the order, leaving its item and its place
    // empty; dropReleased then takes the empty ones out.
    std::unique_ptr<EntryNode> release(std::size_t at);
    void dropReleased();

    // Takes the entry out of the check's order and out of the list; null when the list does
    // not hold it.
    std::unique_ptr<EntryNode> take(const EntryNode *entry);
    // The document of the path, if it waits: a search over the paths.
    const EntryNode *find(QByteArrayView path) const;
    // Every item in path order, the list emptied.
    std::vector<Item> takeAll();

    // Whether the holding of documents still to come is used; on unless a test compares it
    // with the whole way.
    static bool enabled();
    static void setEnabled(bool on);

private:
    std::vector<Item> m_items;
    std::vector<Candidate> m_checkOrder;
    // Appended since the last sortForCheck.
    std::size_t m_unsorted = 0;
    // Released since the last dropReleased.
    std::size_t m_released = 0;
    NodeHash m_side;
    Phase m_phase = Phase::Built;
};

} // namespace qzsync
