#pragma once

// The replicated ordered list: runs (Item) in document order, tombstones included. Local
// edits make runs with fresh ids; runs from stored files or other devices are integrated by
// one fixed rule that every device applies alike, so all copies converge. Deleted content
// stays as tombstones so that later runs still find their origins, and runs that continue
// one another are joined to keep the list, and so every linear look-up, short.
//
// The list has no index by id: look-ups walk it, starting from a hint near the last place
// worked on, and the per-author record of seen counters turns away unseen ids without a
// walk. A sequence belongs to one thread and is neither copied nor moved (iterators, the
// hint among them, point into its list).

#include "crdt/item.h"
#include "crdt/logging.h"
#include "crdt/uuidindexmap.h"

#include "shared/log.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <memory_resource>
#include <new>
#include <utility>
#include <vector>

namespace crdt {

template<typename T>
class Sequence
{
public:
    using ItemType = Item<T>;
    using Traits = ItemValueTraits<T>;
    using List = std::pmr::list<ItemType>;
    using iterator = typename List::iterator;
    using const_iterator = typename List::const_iterator;

    // A position in the list and how many elements an operation deleted.
    struct DeleteResult
    {
        iterator next;
        std::uint32_t count = 0;
    };

    // Live elements entered: a new live run (offset 0, its length), or elements appended
    // to a live run by joining (offset = its old length).
    using InsertedCallback
        = std::function<void(iterator, std::uint32_t offset, std::uint32_t length)>;
    // Before elements at offset, count of a live run become deleted.
    using RemovingCallback
        = std::function<void(iterator, std::uint32_t offset, std::uint32_t count)>;
    // After count elements became deleted: the run behind the new tombstone, or the
    // tombstone that absorbed them.
    using RemovedCallback = std::function<void(iterator, std::uint32_t count)>;
    using SkipPredicate = std::function<bool(const ItemType &)>;

    // deleteNodes: no limit.
    static constexpr std::uint32_t all = std::numeric_limits<std::uint32_t>::max();

    explicit Sequence(const UuidIndexMap &authors)
        : m_items(m_nodes.resource()), m_authors(&authors), m_hint(m_items.end())
    { }
    Sequence(const Sequence &) = delete;
    Sequence &operator=(const Sequence &) = delete;

    // Optional; an empty one is skipped.
    InsertedCallback inserted;
    RemovingCallback removing;
    RemovedCallback removed;
    // The end of the sequence's own stored record that the reader did not decode.
    std::vector<std::uint8_t> trailingBytes;

    // Runs may be changed in place; runs leave the list only through the sequence, which
    // keeps its hint valid.
    List &items() { return m_items; }
    const List &items() const { return m_items; }
    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }

    const UuidIndexMap &authors() const { return *m_authors; }
    // Per author index, the highest counter taken in.
    const std::map<std::uint16_t, std::uint64_t> &seen() const { return m_seen; }
    // The highest counter of any author taken in.
    std::uint64_t clock() const { return m_clock; }

    bool isUnseen(Id x) const
    {
        const auto it = m_seen.find(x.author());
        return it == m_seen.end() || x.counter() > it->second;
    }

    // Records the ids up to lastId as seen; returns how many of them were new.
    std::uint64_t noteSeen(Id lastId)
    {
        m_clock = std::max(m_clock, lastId.counter());
        std::uint64_t &seen = seenOf(lastId.author());
        if (seen >= lastId.counter())
            return 0;
        const std::uint64_t fresh = lastId.counter() - seen;
        seen = lastId.counter();
        return fresh;
    }

    // The run holding x, looked for around the hint first, then from the beginning.
    iterator find(Id x, iterator hint);
    // The run holding x among the neighbours of hint only: hint and the c items in front of
    // it, then the c items behind it, c being 1% of the items but at least 5. End when none
    // of them holds x.
    iterator findNear(Id x, iterator hint);
    // The first run from start on holding x.
    iterator findFrom(Id x, iterator start);
    // As findFrom, with a warning for an unseen id.
    iterator itemFor(Id x, iterator start);

    // Cuts the run at position so that x starts a run, and returns that run; the run itself
    // when x is its first id or lies beyond it. No content appears, so nothing is reported.
    iterator split(iterator position, Id x);
    iterator splitAt(iterator position, std::uint32_t offset)
    {
        return split(position, position->id + offset);
    }

    // Links a copy of item in front of position and reports live content.
    iterator insertBefore(iterator position, ItemType item);
    // Links a copy of item at the end, as it stands, and notes its ids as seen: for loading
    // a stored list that is already in document order, without integration.
    iterator append(ItemType item)
    {
        if (const Id last = item.lastId(); !last.isNull())
            noteSeen(last);
        return insertBefore(end(), std::move(item));
    }

    // A local insertion of value under newId in front of element offset of the run at
    // position (end: at the end). The new run is joined to the one in front when it
    // continues it, so typing a word makes one run. End when refused.
    iterator insertLocal(T value, Id newId, iterator position, std::uint32_t offset);

    // Places a run made on any device and returns the run that holds its ids; end when the
    // run is refused.
    iterator integrate(const ItemType &item, iterator hint);
    // integrate with the sequence's own hint, which follows the result, so that a batch in
    // id order finds each run's origins close to the last one placed.
    iterator integrateWithHint(const ItemType &item)
    {
        m_hint = integrate(item, m_hint);
        return m_hint;
    }
    iterator integrateNext(const ItemType &item) { return integrateWithHint(item); }
    // Folds an incoming run, some or all of whose ids were seen, into existing (the run
    // holding its first id); newIds counts its trailing ids that were new.
    iterator updateExisting(iterator existing, const ItemType &item, std::uint64_t newIds);

    // Integrates a batch: runs whose author's earlier ids and whose origins are all here go
    // at once, in the given order; the others wait and follow sorted by idLess (an origin is
    // always older than the run naming it), so origins arrive first.
    template<typename Range>
    void merge(const Range &incoming);
    void merge(const Sequence &other) { merge(other.m_items); }

    // Deletes count elements from offset of one run (0: to its end). Runs are cut as needed
    // and a deleted tail joins a following tombstone; whole items join the tombstones on
    // both sides.
    DeleteResult deleteRange(iterator position, std::uint32_t offset, std::uint32_t count);
    // Turns the run at position into a tombstone and joins it with tombstones on both sides.
    DeleteResult deleteItem(iterator position) { return deleteWhole(position, 0); }
    // Deletes the ids first..last of one author, walking forward from start.
    DeleteResult deleteItems(iterator start, Id first, Id last);
    // Deletes consecutive items from position into one tombstone, at most maxCount live
    // ones (whole items).
    DeleteResult deleteRun(iterator position, std::uint32_t maxCount)
    {
        return deleteRunUntil(position, maxCount, {});
    }
    // Deletes up to count live elements from start, passing tombstones and the items skip
    // selects. Whole items go run by run; runs of elements are cut, offset applying to the
    // first run only.
    DeleteResult deleteNodes(iterator start, std::uint32_t offset, std::uint32_t count,
                             const SkipPredicate &skip = {});
    // Deletes the run holding id; true when anything was deleted.
    bool deleteId(Id id) { return deleteRange(findFrom(id, begin()), 0, 0).count != 0; }
    void deleteAll();

    // A hash of the structure (ids, origins, deletion) that does not depend on how the
    // author table numbered the authors; values do not enter it.
    std::uint64_t hash() const;

private:
    // Finds the place of a run none of whose ids is here yet and links it in there.
    iterator place(const ItemType &item, iterator hint);
    // place for a run without origins; end when the sibling index is not worth taking yet.
    iterator placeWithoutOrigins(const ItemType &item);
    void indexSiblingsWithoutOrigins();
    // Cuts the live run at position in front of element offset (at least 1) and turns the
    // part behind it into a tombstone, which it returns.
    iterator splitBuried(iterator position, std::uint32_t offset);
    DeleteResult deleteWhole(iterator position, std::uint32_t offset);
    // deleteRun that also stops in front of a live item skip selects.
    DeleteResult deleteRunUntil(iterator position, std::uint32_t maxCount,
                                const SkipPredicate &skip);
    // Whether to is reached walking forward from from (end never is).
    bool reaches(iterator from, iterator to) const;
    void resetHint() { m_hint = m_items.end(); }
    // Turns a live item into a tombstone of length ids.
    static void bury(ItemType &item, std::uint32_t length)
    {
        item.deletedLength = length;
        if constexpr (requires { Traits::dropDeleted(item.value); })
            Traits::dropDeleted(item.value);
    }
    // Every change of the list (runs linked in, cut, joined, deleted or taken out) counts, so
    // that what was learnt about the list can tell whether it still holds.
    void changed() { ++m_changes; }
    bool isUnseenOrigin(Id origin) const { return !origin.isNull() && isUnseen(origin); }
    // An author's entry of m_seen. Ids arrive in long stretches of one author (every
    // keystroke notes its id), so the last entry asked for is kept at hand; entries of a
    // map stay where they are.
    std::uint64_t &seenOf(std::uint16_t author)
    {
        if (m_lastSeen == nullptr || m_lastSeenAuthor != author) {
            m_lastSeen = &m_seen[author];
            m_lastSeenAuthor = author;
        }
        return *m_lastSeen;
    }

    // Runs of text are many and small: their nodes come from chunks of the sequence's own,
    // without an allocator header each and close to their neighbours, and a node given back
    // is the next one handed out (a general pool took 190 instructions a node). Sequences of
    // whole items are many and short (one per scene tree node), so they allocate as usual.
    class RunPool final : public std::pmr::memory_resource
    {
    public:
        RunPool() = default;
        RunPool(const RunPool &) = delete;
        RunPool &operator=(const RunPool &) = delete;
        ~RunPool() override
        {
            for (void *chunk : m_chunks)
                ::operator delete(chunk);
        }
        std::pmr::memory_resource *resource() { return this; }

    private:
        struct FreeNode
        {
            FreeNode *next;
        };
        static constexpr std::size_t align = alignof(std::max_align_t);
        // Chunks double up to this many nodes, so that a short text holds little.
        static constexpr std::size_t maxChunkNodes = 256;

        bool fits(std::size_t bytes, std::size_t alignment) const
        {
            return bytes <= m_nodeBytes && alignment <= align;
        }
        void *do_allocate(std::size_t bytes, std::size_t alignment) override
        {
            if (m_nodeBytes == 0) // The list's node size: the first thing it allocates.
                m_nodeBytes = (std::max(bytes, sizeof(FreeNode)) + align - 1) / align * align;
            if (!fits(bytes, alignment))
                return ::operator new(bytes, std::align_val_t(alignment));
            if (m_free) {
                FreeNode *node = m_free;
                m_free = node->next;
                return node;
            }
            if (m_left == 0) {
                m_chunkNodes = std::min(maxChunkNodes, m_chunkNodes * 2);
                const std::size_t chunkBytes = m_chunkNodes * m_nodeBytes;
                m_next = static_cast<std::byte *>(::operator new(chunkBytes));
                m_chunks.push_back(m_next);
                m_left = m_chunkNodes;
            }
            void *node = m_next;
            m_next += m_nodeBytes;
            --m_left;
            return node;
        }
        void do_deallocate(void *p, std::size_t bytes, std::size_t alignment) override
        {
            if (!fits(bytes, alignment)) {
                ::operator delete(p, std::align_val_t(alignment));
                return;
            }
            m_free = ::new (p) FreeNode {m_free};
        }
        bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override
        {
            return this == &other;
        }

        std::size_t m_nodeBytes = 0;
        FreeNode *m_free = nullptr;
        std::byte *m_next = nullptr;
        std::size_t m_left = 0;
        std::size_t m_chunkNodes = 4;
        std::vector<void *> m_chunks;
    };
    struct NoPool
    {
        static std::pmr::memory_resource *resource() { return std::pmr::new_delete_resource(); }
    };
    [[no_unique_address]] std::conditional_t<Traits::runs, RunPool, NoPool> m_nodes;
    List m_items;
    const UuidIndexMap *m_authors;
    std::map<std::uint16_t, std::uint64_t> m_seen;
    std::uint64_t *m_lastSeen = nullptr;
    std::uint16_t m_lastSeenAuthor = 0;
    std::uint64_t m_clock = 0;
    // The last integration's result; reset whenever joining takes a run out of the list.
    iterator m_hint;
    std::uint64_t m_changes = 0;

    struct ByAuthorLess
    {
        const UuidIndexMap *authors = nullptr;
        bool operator()(Id a, Id b) const { return idLessByAuthor(a, b, *authors); }
    };
    // For runs without origins, which a batch of them (a text that lost its origins, or a
    // hostile one) would otherwise each place by a scan of the whole list. Such a scan stops
    // only at a sibling without origins that idLessByAuthor puts behind the run, and the
    // first one it meets always stands above every such sibling in front of it; everything
    // else the scan decides is the same for every run. So the index keeps those record
    // siblings by idLessByAuthor with the place a run stopped by each one goes, and the
    // place of a run that no sibling stops. It holds while nothing else changed the list
    // nor the author table since it was taken or last updated.
    struct SiblingIndex
    {
        std::map<Id, iterator, ByAuthorLess> stops;
        iterator atEnd;
        std::uint64_t changes = 0;
        std::size_t authorCount = 0;
        bool valid = false;
        // The changes count right after the last run without origins was placed by a scan: a
        // second one in a row is what makes taking the index pay.
        std::uint64_t scannedAt = 0;
        bool scanned = false;
    };
    SiblingIndex m_siblings;
};

} // namespace crdt

#include "crdt/sequence-impl.h"
#include "crdt/sequence-siblings-impl.h"
