#pragma once

// Member definitions of Sequence for runs without origins; included by crdt/sequence.h only.
//
// A run p without origins is placed by the scan of Sequence::place from the first run with
// w and c both at the end, where each run o of the list is one of:
//
//   o's left origin is held here         -> (3) passed, E and G unchanged
//   o has no right origin (a sibling     -> (4a) stops the scan when idLessByAuthor puts p
//     without origins)                      first; otherwise passed, G false
//   o's right origin is not held here    -> (4b) passed, G false
//   o's right origin is held here        -> (4c) passed, E held (G true)
//
// Only (4a) depends on p, so the place of p is decided by the first sibling without origins
// that idLessByAuthor puts after p. That sibling stands above all siblings without origins
// in front of it: it is one of the records of the list, which grow along it. The index holds
// the records with the place E had when the scan reached each, and the place a scan that no
// record stopped ends at: a run is then placed with one look-up.
//
// Placing p in front of E changes no entry: E was either the stopping record itself or a
// (4c) run that G held since the last sibling, and p, a sibling now standing in front of it,
// resets G just as the scan found it. p itself becomes a record (it is above every sibling
// in front of it, which the scan passed) unless one of them equals it in the order; a run
// stopped by p goes right in front of it.

#include <algorithm>
#include <utility>
#include <vector>

namespace crdt {

template<typename T>
auto Sequence<T>::placeWithoutOrigins(const ItemType &p) -> iterator
{
    SiblingIndex &index = m_siblings;
    const bool current
        = index.valid && index.changes == m_changes && index.authorCount == m_authors->size();
    if (!current) {
        index.valid = false;
        index.stops.clear();
        // A single run without origins is placed by the scan, which may well stop at once;
        // the index, a walk of the whole list, pays from the second one in a row.
        if (!index.scanned || index.scannedAt != m_changes)
            return end();
        indexSiblingsWithoutOrigins();
    }
    const auto stop = index.stops.upper_bound(p.id);
    const iterator insertAt = stop == index.stops.end() ? index.atEnd : stop->second;
    LOG_DEBUG(categorySequence, " - no origins, placed by the sibling index");
    const std::uint64_t before = m_changes;
    const iterator placed = insertBefore(insertAt, p);
    index.stops.emplace(p.id, placed);
    index.changes = m_changes;
    // A callback that changed the list on its own leaves the index behind.
    index.valid = m_changes == before + 1;
    return placed;
}

template<typename T>
void Sequence<T>::indexSiblingsWithoutOrigins()
{
    // Which ids the list holds: ranges by author and first counter, each carrying the highest
    // last counter of its author up to it, so that one binary search tells whether any run
    // holds an id (as findFrom from the first run would, without the walk).
    struct Range
    {
        std::uint16_t author;
        std::uint64_t first;
        std::uint64_t last;
    };
    std::vector<Range> ranges;
    ranges.reserve(m_items.size());
    for (const ItemType &item : m_items) {
        const std::uint64_t n = std::max<std::uint64_t>(item.length(), 1);
        ranges.push_back({item.id.author(), item.id.counter(), item.id.counter() + n - 1});
    }
    const auto byStart = [](const Range &a, const Range &b) {
        return std::pair(a.author, a.first) < std::pair(b.author, b.first);
    };
    std::sort(ranges.begin(), ranges.end(), byStart);
    for (std::size_t k = 1; k < ranges.size(); ++k) {
        if (ranges[k].author == ranges[k - 1].author)
            ranges[k].last = std::max(ranges[k].last, ranges[k - 1].last);
    }
    const auto held = [&](Id x) {
        if (x.isNull() || isUnseen(x))
            return false;
        auto it = std::upper_bound(ranges.begin(), ranges.end(), Range {x.author(), x.counter(), 0},
                                   byStart);
        if (it == ranges.begin())
            return false;
        --it;
        return it->author == x.author() && it->last >= x.counter();
    };

    SiblingIndex &index = m_siblings;
    index.stops = decltype(index.stops)(ByAuthorLess {m_authors});
    bool holding = false; // G
    auto insertAt = begin(); // E
    for (auto o = begin(); o != end(); ++o) {
        if (!holding)
            insertAt = o;
        if (held(o->left))
            continue; // (3)
        if (o->right.isNull()) {
            if (index.stops.empty()
                || idLessByAuthor(index.stops.rbegin()->first, o->id, *m_authors))
                index.stops.emplace_hint(index.stops.end(), o->id, insertAt);
            holding = false; // (4a)
            continue;
        }
        if (isUnseen(o->right))
            LOG_WARNING(categorySequence, "Asking for unseen Id {}", o->right);
        holding = held(o->right); // (4c), else (4b)
    }
    index.atEnd = holding ? insertAt : end();
    index.changes = m_changes;
    index.authorCount = m_authors->size();
    index.valid = true;
}

} // namespace crdt
