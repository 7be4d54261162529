/*
 * Keeps waiting documents in two lists: m_items owns the nodes in the order of their places,
 * m_checkOrder points at them by size, smallest first. append() fills both and sortForCheck()
 * brings the newcomers into order. release() only empties slots, so that indexes into m_checkOrder
 * stay valid during a pass; dropReleased() then closes the gaps, which find() relies on. take()
 * removes a document from both lists at once.
 */
#include "sync_core/waiting-entries.h"

#include "pestd/assert.h"

#include <algorithm>
#include <atomic>

namespace qzsync {

namespace {

std::atomic<bool> holdingWaitingEntries {true};

// Equal sizes fall back to the place, so the order is fixed: (10 bytes, place 5), (3, 9), (10, 2)
// become (3, 9), (10, 2), (10, 5).
bool waitingInCheckOrder(const WaitingEntries::Candidate &a, const WaitingEntries::Candidate &b)
{
    if (a.bytes != b.bytes)
        return a.bytes < b.bytes;
    return a.sideIndex < b.sideIndex;
}

} // namespace

void WaitingEntries::append(Item item)
{
    // The raw pointer has to be read before the move below empties item.entry.
    m_checkOrder.push_back({item.entry.get(), item.bytes, item.sideIndex});
    ++m_unsorted;
    m_items.push_back(std::move(item));
}

void WaitingEntries::sortForCheck()
{
    if (m_unsorted == 0)
        return;
    // Mostly a few added to many that stay from the batch before: those are in order already.
    const auto middle = m_checkOrder.end() - std::ptrdiff_t(m_unsorted);
    std::sort(middle, m_checkOrder.end(), waitingInCheckOrder);
    std::inplace_merge(m_checkOrder.begin(), middle, m_checkOrder.end(), waitingInCheckOrder);
    m_unsorted = 0;
}

std::unique_ptr<EntryNode> WaitingEntries::take(const EntryNode *entry)
{
    const auto candidate = std::find_if(m_checkOrder.begin(), m_checkOrder.end(),
                                        [entry](const Candidate &c) { return c.entry == entry; });
    if (candidate != m_checkOrder.end()) {
        // One appended and not yet sorted is among the last ones.
        if (candidate >= m_checkOrder.end() - std::ptrdiff_t(m_unsorted))
            --m_unsorted;
        m_checkOrder.erase(candidate);
    }
    const auto item = std::find_if(m_items.begin(), m_items.end(),
                                   [entry](const Item &i) { return i.entry.get() == entry; });
    if (item == m_items.end())
        return nullptr;
    std::unique_ptr<EntryNode> taken = std::move(item->entry);
    m_items.erase(item);
    return taken;
}

std::unique_ptr<EntryNode> WaitingEntries::release(std::size_t at)
{
    // Throws std::out_of_range for an index past the end.
    Candidate &candidate = m_checkOrder.at(at);
    // The items are in the order of their places in the side.
    const auto item
        = std::partition_point(m_items.begin(), m_items.end(), [&candidate](const Item &i) {
              // A released item keeps its sideIndex, so the binary search still works between
              // emptied slots.
              return i.sideIndex < candidate.sideIndex;
          });
    if (candidate.entry == nullptr || item == m_items.end() || item->entry.get() != candidate.entry)
        return nullptr;
    candidate.entry = nullptr;
    ++m_released;
    // The move leaves a null entry behind, the mark by which dropReleased() finds the item.
    return std::move(item->entry);
}

void WaitingEntries::dropReleased()
{
    if (std::exchange(m_released, 0) == 0)
        return;
    std::erase_if(m_checkOrder, [](const Candidate &c) { return c.entry == nullptr; });
    std::erase_if(m_items, [](const Item &item) { return item.entry == nullptr; });
}

const EntryNode *WaitingEntries::find(QByteArrayView path) const
{
    // A released item has no node, and the search below would dereference it. It also needs
    // m_items ascending by path.
    PESTD_ASSERT(m_released == 0, "a search among documents being released");
    const auto item = std::partition_point(m_items.begin(), m_items.end(), [path](const Item &i) {
        return QByteArrayView(i.entry->path()).compare(path) < 0;
    });
    if (item == m_items.end() || QByteArrayView(item->entry->path()) != path)
        return nullptr;
    return item->entry.get();
}

std::vector<WaitingEntries::Item> WaitingEntries::takeAll()
{
    // The candidates' pointers must not outlive the hand-over of the nodes they point to.
    m_checkOrder.clear();
    m_unsorted = 0;
    m_released = 0;
    return std::exchange(m_items, {});
}

bool WaitingEntries::enabled()
{
    // Relaxed is enough: the flag stands alone and publishes no other data.
    return holdingWaitingEntries.load(std::memory_order_relaxed);
}

void WaitingEntries::setEnabled(bool on)
{
    holdingWaitingEntries.store(on, std::memory_order_relaxed);
}

} // namespace qzsync
