#pragma once

// Member definitions of Sequence; included by crdt/sequence.h only.

namespace crdt {

template<typename T>
auto Sequence<T>::find(Id x, iterator hint) -> iterator
{
    if (x.isNull() || isUnseen(x))
        return end();
    // Integration of a batch passes the last result as hint, so the run is usually close.
    const auto near = findNear(x, hint);
    return near != end() ? near : findFrom(x, begin());
}

template<typename T>
auto Sequence<T>::findNear(Id x, iterator hint) -> iterator
{
    if (m_items.empty())
        return end();
    const std::size_t window
        = std::max<std::size_t>(5, static_cast<std::uint32_t>(m_items.size()) / 100);
    if (hint != end() && hint->contains(x))
        return hint;
    auto it = hint;
    for (std::size_t n = 0; n < window && it != begin(); ++n) {
        --it;
        if (it->contains(x))
            return it;
    }
    if (hint == end())
        return end();
    it = hint;
    for (std::size_t n = 0; n < window; ++n) {
        if (++it == end())
            break;
        if (it->contains(x))
            return it;
    }
    return end();
}

template<typename T>
auto Sequence<T>::findFrom(Id x, iterator start) -> iterator
{
    if (x.isNull() || isUnseen(x))
        return end();
    return std::find_if(start, end(), [x](const ItemType &item) { return item.contains(x); });
}

template<typename T>
auto Sequence<T>::itemFor(Id x, iterator start) -> iterator
{
    if (x.isNull())
        return end();
    if (isUnseen(x)) {
        LOG_WARNING(categorySequence, "Asking for unseen Id {}", x);
        return end();
    }
    return findFrom(x, start);
}

template<typename T>
bool Sequence<T>::reaches(iterator from, iterator to) const
{
    if (to == m_items.end())
        return false;
    for (auto it = from; it != m_items.end(); ++it) {
        if (it == to)
            return true;
    }
    return false;
}

template<typename T>
auto Sequence<T>::split(iterator position, Id x) -> iterator
{
    if (position == end())
        return position;
    CRDT_DEBUG(categorySequence, "Splitting {} on Id {}", *position, x);
    if (x.counter() <= position->id.counter()) {
        CRDT_DEBUG(categorySequence, "-- no point in splitting");
        return position;
    }
    if (x.counter() > position->lastId().counter()) {
        CRDT_DEBUG(categorySequence, "-- outside range");
        return position;
    }
    auto second = position->split(x);
    if (!second)
        return position;
    changed();
    return m_items.insert(std::next(position), std::move(*second));
}

template<typename T>
auto Sequence<T>::splitBuried(iterator position, std::uint32_t offset) -> iterator
{
    const auto count = static_cast<std::uint32_t>(position->length()) - offset;
    if constexpr (requires { Traits::dropDeleted(position->value); }) {
        // The tombstone drops its content at once, so the content is shared for that moment
        // instead of copied out of the run (a backspace in the middle of a word).
        ItemType tombstone;
        tombstone.id = position->id + offset;
        tombstone.left = tombstone.id - 1;
        tombstone.right = position->right;
        tombstone.value = position->value;
        bury(tombstone, count);
        Traits::truncate(position->value, offset);
        changed();
        return m_items.insert(std::next(position), std::move(tombstone));
    } else {
        const auto tail = split(position, position->id + offset);
        bury(*tail, count);
        return tail;
    }
}

template<typename T>
auto Sequence<T>::insertBefore(iterator position, ItemType item) -> iterator
{
    const auto it = m_items.insert(position, std::move(item));
    changed();
    if (!it->isDeleted() && inserted)
        inserted(it, 0, static_cast<std::uint32_t>(it->length()));
    return it;
}

template<typename T>
auto Sequence<T>::insertLocal(T value, Id newId, iterator position, std::uint32_t offset)
    -> iterator
{
    if (newId.counter() == 0) {
        LOG_WARNING(categorySequence, "Inserting with invalid id");
        return end();
    }
    if (offset > 0 && position != end())
        position = split(position, position->id + offset);
    else
        offset = 0;
    ItemType item;
    item.id = newId;
    item.left = position == begin() ? Id() : std::prev(position)->lastId();
    item.right = position == end() ? Id() : position->id;
    item.value = std::move(value);
    if (!item.validate()) {
        LOG_WARNING(categorySequence, "Trying to insert invalid item");
        return end();
    }
    noteSeen(item.lastId());
    if (position != begin() && offset == 0) {
        const auto before = std::prev(position);
        const std::uint64_t oldLength = before->length();
        if (before->concat(item)) {
            changed();
            if (inserted)
                inserted(before, static_cast<std::uint32_t>(oldLength),
                         static_cast<std::uint32_t>(item.length()));
            return before;
        }
    }
    return insertBefore(position, std::move(item));
}

// Integration: where does an incoming item p go?
//
//          w                                                     c
//     [ .. pL ] [ o ] [ o ] [ o ] ........................ [ o ] [ pR .. ]
//                \___ items made concurrently with p, or hanging off them ___/
//
// p's left origin pL is the last element of the run w, its right origin pR the first of c
// (both are cut to make it so), and p goes somewhere in the gap. The scan visits every o of
// the gap with r = the run of o's left origin and i = the run of o's right origin, and
// keeps E, the place p goes in front of, which follows o while the flag G is false:
//
//   (1) o is c                    -> stop: p goes in front of E.
//   (2) o's left origin stands    -> o hangs off something older than pL, so o and all
//       in front of pL               behind it come after p: stop.
//       [r..] .. [w] .. [o]
//   (3) o's left origin stands    -> o hangs off an item already passed: pass it, E and G
//       between pL and o             unchanged.
//       [w] .. [r] .. [o]
//   (4) o's left origin is pL: o is a sibling of p
//       (a) o's right origin is pR -> the same two origins: idLessByAuthor decides; stop
//                                     when p goes first, else pass o (G false).
//       (b) o's right origin is    -> pass o (G false).
//           not here
//       (c) o's right origin lies  -> o closes before pR; p may yet belong in front of
//           in front of pR            it: pass o but hold E (G true).
//       (d) o's right origin lies  -> pass o (G false).
//           behind pR
//
// A p with no left origin (or one not found) scans from the first run, and its siblings are
// the items without a left origin. Only a run's first element can be a sibling or stop the
// scan (the others hang off the element in front of them, case 3), so scanning runs is
// scanning elements; the origins are compared as elements, never as the runs holding them,
// because runs are joined and cut differently on every device. When p ends up right behind
// w and continues it (next counter of w's author, same right origin), it joins w.
template<typename T>
auto Sequence<T>::integrate(const ItemType &p, iterator hint) -> iterator
{
    CRDT_DEBUG(categorySequence, "Integrating {}", p);
    if (p.id.counter() == 0) {
        LOG_WARNING(categorySequence, "- invalid id");
        return end();
    }
    if (!p.validate()) {
        LOG_WARNING(categorySequence, "- invalid item");
        return end();
    }
    const std::uint64_t newIds = noteSeen(p.lastId());
    if (m_items.empty()) {
        CRDT_DEBUG(categorySequence, "- empty container, just insert");
        return insertBefore(end(), p);
    }
    if (newIds < p.length()) {
        CRDT_DEBUG(categorySequence, "- we've seen it before");
        if (newIds > 0)
            CRDT_DEBUG(categorySequence, "-- partially, seqDiff: {}", newIds);
        const auto existing = find(p.id, hint);
        if (existing != end())
            return updateExisting(existing, p, newIds);
        LOG_WARNING(categorySequence, "-- couldn't find {}", p);
    }

    return place(p, hint);
}

template<typename T>
auto Sequence<T>::place(const ItemType &p, iterator hint) -> iterator
{
    const bool withoutOrigins = p.left.isNull() && p.right.isNull();
    if (withoutOrigins) {
        if (const auto placed = placeWithoutOrigins(p); placed != end())
            return placed;
    }
    // w: the run ending at p's left origin; end stands for the beginning of the list (no
    // left origin, or one that is not here).
    auto w = find(p.left, hint);
    if (w == end()) {
        if (p.left.isNull())
            CRDT_DEBUG(categorySequence, " - left is: {} - insert at beginning", p.left);
        else
            LOG_WARNING(categorySequence, "- left not found {} - insert at beginning", p.left);
    } else {
        CRDT_DEBUG(categorySequence, "- left found, insert after: {}", *w);
        if (w->lastId() != p.left)
            split(w, p.left + 1);
    }
    const auto scanStart = w == end() ? begin() : std::next(w);

    // c: the run starting at p's right origin, end when there is none.
    auto c = (p.right.isNull() || isUnseen(p.right)) ? end() : findFrom(p.right, scanStart);
    if (c != end()) {
        CRDT_DEBUG(categorySequence, " - right found: {}", *c);
        if (c->id != p.right)
            c = split(c, p.right);
    }

    bool holding = false; // G
    auto insertAt = scanStart; // E
    for (auto o = scanStart;; ++o) {
        if (!holding)
            insertAt = o;
        if (o == c) {
            CRDT_DEBUG(categorySequence, "- right node reached, insert before");
            break;
        }
        if (o == end())
            break;
        // r is looked for from w on: not found, o's left origin stands in front of w.
        const auto r = (o->left.isNull() || isUnseen(o->left))
            ? end()
            : findFrom(o->left, w == end() ? begin() : w);
        if (w == end()) {
            if (r != end())
                continue; // (3)
        } else {
            if (r == end() || (r == w && o->left != w->lastId()))
                break; // (2)
            if (r != w)
                continue; // (3)
        }
        const auto i = itemFor(o->right, r == end() ? begin() : r);
        const bool rightKnown = o->right.isNull() || i != end();
        const bool sameRight = i == c && (i == end() || o->right == p.right);
        if (sameRight) {
            if (rightKnown && idLessByAuthor(p.id, o->id, *m_authors))
                break; // (4a)
            holding = false;
        } else if (i == end()) {
            holding = false; // (4b)
        } else if (c == end() || (i != c && reaches(i, c))) {
            holding = true; // (4c)
        } else {
            holding = false; // (4d)
        }
    }
    if (w != end() && insertAt == std::next(w)) {
        // Right behind its left origin: a continuation of that run joins it.
        const std::uint64_t oldLength = w->length();
        if (w->concat(p)) {
            CRDT_DEBUG(categorySequence, "-- concatted");
            changed();
            if (!p.isDeleted() && inserted)
                inserted(w, static_cast<std::uint32_t>(oldLength),
                         static_cast<std::uint32_t>(p.length()));
            return w;
        }
    }
    if (insertAt == end())
        CRDT_DEBUG(categorySequence, " - insert item at end");
    else
        CRDT_DEBUG(categorySequence, " - insert item before: {}", *insertAt);
    const auto placed = insertBefore(insertAt, p);
    if (withoutOrigins) {
        m_siblings.scanned = true;
        m_siblings.scannedAt = m_changes;
    }
    return placed;
}

template<typename T>
auto Sequence<T>::updateExisting(iterator existing, const ItemType &p, std::uint64_t newIds)
    -> iterator
{
    CRDT_DEBUG(categorySequence, "Updating existing item: {} with {} diff: {}", *existing, p,
               newIds);
    const std::uint64_t offset = p.length() - newIds;
    if (existing->isDeleted() && existing->lastId().counter() >= p.lastId().counter()) {
        CRDT_DEBUG(categorySequence, "- already deleted, nothing to do.");
        return existing;
    }
    if (p.isDeleted()) {
        // Deletion wins over a live copy: the sender deleted these ids.
        const Id lastSeen = p.lastId() - newIds;
        const auto [reached, count] = deleteItems(existing, p.id, lastSeen);
        CRDT_DEBUG(categorySequence, "- new nodes deleted: {}", count);
        // The run now holding the last seen id is where the walk stopped (a deleted tail moves
        // into the tombstone behind it) or a few runs in front of it; it only serves as the
        // hint of what follows, so a short look back is enough.
        const auto holds
            = [lastSeen, this](iterator it) { return it != end() && it->contains(lastSeen); };
        auto holder = reached;
        for (int n = 0; n < 4 && !holds(holder) && holder != begin(); ++n)
            --holder;
        if (!holds(holder))
            holder = reached;
        if (newIds == 0)
            return holder;
        // The ids never seen here are placed like new ones, so that they stand where every
        // other copy has them, whatever came in between.
        auto tail = p.part(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(newIds));
        if (!tail)
            return holder;
        CRDT_DEBUG(categorySequence, "-- unseen deleted length: {} to be put after: {}", newIds,
                   *holder);
        return place(*tail, holder);
    }
    if (newIds == 0) {
        // A live copy of known ids changes nothing; a locally deleted element stays deleted.
        CRDT_DEBUG(categorySequence, "- we've seen item, merged with result: false");
        return existing;
    }
    auto tail = p.part(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(newIds));
    if (!tail)
        return existing;
    CRDT_DEBUG(categorySequence, "- additional data {}", *tail);
    return place(*tail, existing);
}

template<typename T>
template<typename Range>
void Sequence<T>::merge(const Range &incoming)
{
    CRDT_DEBUG(categorySequence, "Merging {} items", std::size(incoming));
    m_hint = begin();
    std::vector<ItemType> waiting;
    for (const ItemType &item : incoming) {
        const auto seenIt = m_seen.find(item.id.author());
        const std::uint64_t seen = seenIt == m_seen.end() ? 0 : seenIt->second;
        // An origin that has not arrived yet would be taken for a missing one; such items
        // wait with those whose author's earlier ids are missing.
        if (item.id.counter() <= seen + 1 && !isUnseenOrigin(item.left)
            && !isUnseenOrigin(item.right))
            m_hint = integrate(item, m_hint);
        else
            waiting.push_back(item);
    }
    if (waiting.empty())
        return;
    std::stable_sort(waiting.begin(), waiting.end(), [this](const ItemType &a, const ItemType &b) {
        return idLess(a.id, b.id, *m_authors);
    });
    CRDT_DEBUG(categorySequence, "Sorted {} tmp items before integration", waiting.size());
    for (const ItemType &item : waiting)
        m_hint = integrate(item, m_hint);
}

template<typename T>
auto Sequence<T>::deleteRange(iterator position, std::uint32_t offset, std::uint32_t count)
    -> DeleteResult
{
    if constexpr (!Traits::runs) {
        // A whole item is one element: it goes entirely.
        (void)count;
        return deleteWhole(position, offset);
    } else {
        if (position == end()) {
            LOG_WARNING(categorySequence, "Trying to delete end()");
            return {end(), 0};
        }
        CRDT_DEBUG(categorySequence, "Delete: {} [{}, {}]", *position, offset, count);
        if (position->isDeleted()) {
            CRDT_DEBUG(categorySequence, "- already deleted");
            return {std::next(position), 0};
        }
        const auto n = static_cast<std::uint32_t>(position->length());
        if (offset >= n) {
            LOG_WARNING(categorySequence, "- offset {} outside {}", offset, *position);
            return {std::next(position), 0};
        }
        if (count == 0 || count > n - offset)
            count = n - offset;
        changed();
        if (removing)
            removing(position, offset, count);

        const auto next = std::next(position);
        if (offset + count == n && next != end() && next->isDeleted()
            && position->canConcat(*next, true)) {
            // The deleted tail continues into the following tombstone: hand it over.
            iterator result;
            if (offset > 0) {
                Traits::truncate(position->value, offset);
                next->id = position->id + offset;
                next->left = next->id - 1;
                next->deletedLength += count;
                result = next;
            } else {
                bury(*position, count + static_cast<std::uint32_t>(next->length()));
                resetHint();
                result = m_items.erase(next);
            }
            if (removed)
                removed(result, count);
            return {result, count};
        }
        if (offset + count < n)
            split(position, position->id + (offset + count));
        if (offset > 0)
            position = splitBuried(position, offset);
        else
            bury(*position, count);
        const auto result = std::next(position);
        if (removed)
            removed(result, count);
        return {result, count};
    }
}

template<typename T>
auto Sequence<T>::deleteWhole(iterator position, std::uint32_t offset) -> DeleteResult
{
    if (position == end()) {
        LOG_WARNING(categorySequence, "Trying to delete end()");
        return {end(), 0};
    }
    CRDT_DEBUG(categorySequence, "Delete: {} [{}, {}]", *position, offset, 0);
    if (position->isDeleted()) {
        CRDT_DEBUG(categorySequence, "- already deleted");
        return {std::next(position), 0};
    }
    const auto count = static_cast<std::uint32_t>(position->length());
    if (offset >= count) {
        LOG_WARNING(categorySequence, "- offset {} outside {}", offset, *position);
        return {std::next(position), 0};
    }
    changed();
    if (removing)
        removing(position, 0, count);
    bury(*position, count);
    auto next = std::next(position);
    if (next != end() && next->isDeleted() && position->canConcat(*next, false)) {
        CRDT_DEBUG(categorySequence, "- concat with next: {}", *next);
        position->deletedLength += next->deletedLength;
        resetHint();
        next = m_items.erase(next);
    }
    if (position != begin()) {
        const auto before = std::prev(position);
        if (before->isDeleted() && before->canConcat(*position, false)) {
            CRDT_DEBUG(categorySequence, "- concat with prev: {}", *before);
            before->deletedLength += position->deletedLength;
            resetHint();
            m_items.erase(position);
        }
    }
    if (removed)
        removed(next, count);
    return {next, count};
}

template<typename T>
auto Sequence<T>::deleteItems(iterator start, Id first, Id last) -> DeleteResult
{
    if (start == end())
        return {end(), 0};
    if (first.counter() == 0 || last.counter() < first.counter() || first.author() != last.author())
        return {start, 0};
    const std::uint64_t total = last.counter() - first.counter() + 1;
    CRDT_DEBUG(categorySequence, "Deleting range {}-{} ({})", first, last, total);
    std::uint64_t covered = 0;
    std::uint64_t deleted = 0;
    auto it = start;
    while (covered < total && it != end()) {
        if (it->id.author() != first.author()) {
            CRDT_DEBUG(categorySequence, "- not same author, skip");
            ++it;
            continue;
        }
        if (it->lastId().counter() < first.counter() || it->id.counter() > last.counter()) {
            CRDT_DEBUG(categorySequence, "- item not within range, skip");
            ++it;
            continue;
        }
        if constexpr (!Traits::runs) {
            if (it->isDeleted()) {
                covered += it->deletedLength;
                ++it;
                continue;
            }
            const auto result = deleteRange(it, 0, 1);
            covered += 1;
            deleted += result.count;
            it = result.next;
        } else {
            // The ids of a run keep their counter order along the list, so the part still to
            // handle starts at first + covered (or at the run, past a gap).
            const std::uint64_t from = std::max(first.counter() + covered, it->id.counter());
            const std::uint64_t at = from - it->id.counter();
            if (at >= it->length()) {
                ++it;
                continue;
            }
            const std::uint64_t count = std::min(total - covered, it->length() - at);
            const Id oldLast = it->lastId();
            const auto result = deleteRange(it, static_cast<std::uint32_t>(at),
                                            static_cast<std::uint32_t>(count));
            if (result.count == 0)
                CRDT_DEBUG(categorySequence, "- already deleted");
            if (result.next != begin()) {
                const auto before = std::prev(result.next);
                if (before->id.author() == oldLast.author()
                    && before->lastId().counter() > oldLast.counter()) {
                    // The deletion absorbed a following tombstone: its ids are handled too.
                    const std::uint64_t expanded = before->lastId().counter() - oldLast.counter();
                    CRDT_DEBUG(categorySequence, " - item expanded: {}", expanded);
                    covered += expanded;
                }
            }
            covered += count;
            deleted += result.count;
            it = result.next;
        }
    }
    CRDT_DEBUG(categorySequence, "Deleted {} of {}", deleted, covered);
    return {it, static_cast<std::uint32_t>(deleted)};
}

template<typename T>
auto Sequence<T>::deleteRunUntil(iterator position, std::uint32_t maxCount,
                                 const SkipPredicate &skip) -> DeleteResult
{
    if (position == end())
        return {end(), 0};
    CRDT_DEBUG(categorySequence, "deleting sequence of {} starting with {}", maxCount, *position);
    resetHint();
    changed();
    const bool wasLive = !position->isDeleted();
    if (wasLive && removing)
        removing(position, 0, static_cast<std::uint32_t>(position->length()));
    std::uint32_t count = 0;
    iterator tombstone;
    iterator walk;
    const auto before = position == begin() ? end() : std::prev(position);
    if (before != end() && before->isDeleted() && before->canConcat(*position, true)) {
        CRDT_DEBUG(categorySequence, "- can concat with prev {}", *before);
        before->deletedLength += static_cast<std::uint32_t>(position->length());
        count = wasLive ? static_cast<std::uint32_t>(position->length()) : 0;
        tombstone = before;
        walk = m_items.erase(position);
    } else {
        CRDT_DEBUG(categorySequence, "- cannot concat with prev");
        if (wasLive) {
            count = static_cast<std::uint32_t>(position->length());
            bury(*position, count);
        }
        tombstone = position;
        walk = std::next(position);
    }
    while (walk != end() && tombstone->canConcat(*walk, true)) {
        if (walk->isDeleted()) {
            tombstone->deletedLength += walk->deletedLength;
        } else if (count < maxCount && !(skip && skip(*walk))) {
            const auto n = static_cast<std::uint32_t>(walk->length());
            if (removing)
                removing(walk, 0, n);
            tombstone->deletedLength += n;
            count += n;
        } else {
            break;
        }
        walk = m_items.erase(walk);
    }
    if (count > 0 && removed)
        removed(walk, count);
    CRDT_DEBUG(categorySequence, "deleted {} items: {}", count, *tombstone);
    return {walk, count};
}

template<typename T>
auto Sequence<T>::deleteNodes(iterator start, std::uint32_t offset, std::uint32_t count,
                              const SkipPredicate &skip) -> DeleteResult
{
    if (start == end())
        return {end(), 0};
    CRDT_DEBUG(categorySequence, "Deleting {} nodes, starting from {} (offset: {})", count, *start,
               offset);
    std::uint32_t done = 0;
    auto it = start;
    while (it != end() && done < count) {
        CRDT_DEBUG(categorySequence, "- deleting {}", *it);
        if (it->isDeleted() || (skip && skip(*it))) {
            CRDT_DEBUG(categorySequence, "- skipped node: {}", *it);
            ++it;
            offset = 0;
            continue;
        }
        if constexpr (!Traits::runs) {
            // The run stops at items to skip too: they are to stay, joined or not.
            const auto result = deleteRunUntil(it, count - done, skip);
            done += result.count;
            it = result.next;
        } else {
            const auto length = static_cast<std::uint32_t>(it->length());
            if (offset >= length) {
                ++it;
                offset = 0;
                continue;
            }
            const auto result = deleteRange(it, offset, std::min(count - done, length - offset));
            done += result.count;
            it = result.next;
        }
        offset = 0;
    }
    CRDT_DEBUG(categorySequence, "Deleted a total of {}", done);
    return {it, done};
}

template<typename T>
void Sequence<T>::deleteAll()
{
    CRDT_DEBUG(categorySequence, "Delete all - number of items: {}", m_items.size());
    auto it = begin();
    while (it != end()) {
        if (it->isDeleted()) {
            ++it;
            continue;
        }
        const auto result = deleteNodes(it, 0, all);
        CRDT_DEBUG(categorySequence, "- deleted length: {}", result.count != 0);
        it = result.next;
    }
}

template<typename T>
std::uint64_t Sequence<T>::hash() const
{
    const auto mixUuid = [](std::uint64_t a, const Uuid &uuid) {
        for (std::uint8_t b : uuid.bytes()) {
            const auto widened = static_cast<std::uint64_t>(
                static_cast<std::int64_t>(static_cast<std::int8_t>(b)));
            a = std::rotl(a ^ widened, 8);
        }
        return a;
    };
    std::uint64_t h = 0;
    for (const ItemType &item : m_items) {
        const Id last = item.lastId();
        if (last.isNull())
            continue;
        const std::uint64_t flag = item.isDeleted() ? 2 : 1;
        const Uuid author = m_authors->uuidAt(item.id.author());
        const Uuid rightAuthor = m_authors->uuidAt(item.right.author());
        Id previous = item.left;
        Uuid previousAuthor = m_authors->uuidAt(previous.author());
        for (std::uint64_t k = item.id.counter(); k <= last.counter(); ++k) {
            std::uint64_t a = mixUuid(k ^ h, author);
            std::uint64_t c = mixUuid(item.right.counter() ^ a, rightAuthor);
            std::uint64_t d = mixUuid(previous.counter() ^ c, previousAuthor);
            h = std::rotl(d ^ flag, 1);
            previous = Id(item.id.author(), k);
            previousAuthor = author;
        }
    }
    return h;
}

} // namespace crdt
