#pragma once

// A replicated list of keyed items kept in order by position strings (crdt/ordering.h)
// rather than by origins. Each item carries its position and its deletion as last-writer-
// wins registers, so a move is a new position, a removal a flag, and two copies merge item
// by item. The owner derives its records from ListItem to add registers of its own.

#include "crdt/logging.h"
#include "crdt/lwwregister.h"
#include "crdt/ordering.h"
#include "crdt/uuidindexmap.h"

#include "shared/log.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace crdt {

template<typename T>
class List
{
public:
    class ListItem
    {
    public:
        struct MergeItemResult
        {
            bool positionOrDeletionChanged = false;
            bool dataChanged = false;
        };

        ListItem() = default;
        explicit ListItem(T itemKey) : key(std::move(itemKey)) { }
        virtual ~ListItem() = default;

        // Position first, then deletion. A derived record merges its own registers after
        // these and reports them in dataChanged.
        virtual MergeItemResult merge(const std::shared_ptr<ListItem> &other,
                                      const UuidIndexMap &authors)
        {
            const bool moved = position.merge(other->position, authors);
            const bool deletion = deleted.merge(other->deleted, authors);
            return {moved || deletion, false};
        }
        virtual bool equals(const ListItem &other) const
        {
            return key == other.key && position == other.position && deleted == other.deleted;
        }
        virtual std::shared_ptr<ListItem> clone() const
        {
            return std::make_shared<ListItem>(*this);
        }

        LwwRegister<QByteArray> position;
        LwwRegister<bool> deleted;
        T key {};
    };

    using ItemPointer = std::shared_ptr<ListItem>;

    struct MergeResult
    {
        // Keys whose item became deleted (an owner that reads stored copies lists here
        // every key whose deletion changed, either way).
        std::vector<T> deletionChanged;
        // New keys, and keys whose deletion was undone.
        std::vector<T> added;
        // Keys whose position or deletion register changed while the deletion stayed.
        std::vector<T> moved;
        std::vector<T> changed;
        // Set by the owner when its own registers changed in the same merge.
        bool registersChanged = false;

        bool empty() const
        {
            return deletionChanged.empty() && added.empty() && moved.empty() && changed.empty()
                && !registersChanged;
        }
    };

    explicit List(const UuidIndexMap &authors) : m_authors(&authors) { }
    // A copy of other's items, each cloned, that reads its timestamps against authors (a
    // table numbering the authors as other's does). A document of 100,000 pages is copied
    // each time a worker opens it: its order is taken over, not sorted again.
    List(const List &other, const UuidIndexMap &authors)
        : m_authors(&authors), m_localAuthor(other.m_localAuthor)
    {
        adoptClones(other, [](const ItemPointer &theirs) { return theirs->clone(); });
    }
    // Takes over other's items; authors numbers them as other's table did.
    List(List &&other, const UuidIndexMap &authors) noexcept
        : m_authors(&authors),
          m_visible(std::move(other.m_visible)),
          m_all(std::move(other.m_all)),
          m_localAuthor(other.m_localAuthor)
    { }

    // The author index that stamps this device's writes.
    std::uint16_t localAuthor() const { return m_localAuthor; }
    void setLocalAuthor(std::uint16_t author) { m_localAuthor = author; }

    const std::vector<ItemPointer> &visible() const { return m_visible; }
    const std::map<T, ItemPointer> &all() const { return m_all; }
    std::size_t size() const { return m_visible.size(); }

    ItemPointer find(const T &key) const
    {
        const auto it = m_all.find(key);
        return it == m_all.end() ? nullptr : it->second;
    }
    // size() when the key is absent or deleted. Absent keys cost one map lookup.
    std::size_t indexOf(const T &key) const
    {
        const auto known = m_all.find(key);
        if (known == m_all.end() || known->second->deleted.value)
            return m_visible.size();
        const auto it = std::find(m_visible.begin(), m_visible.end(), known->second);
        return static_cast<std::size_t>(it - m_visible.begin());
    }
    // The caller checks the index of these.
    const ItemPointer &at(std::size_t index) const { return m_visible.at(index); }
    const T &valueAt(std::size_t index) const { return m_visible.at(index)->key; }
    const QByteArray &positionAt(std::size_t index) const
    {
        return m_visible.at(index)->position.value;
    }
    std::uint16_t positionAuthorAt(std::size_t index) const
    {
        return m_visible.at(index)->position.timestamp.author();
    }
    // Every key, deleted ones included, in key order.
    std::vector<T> values() const
    {
        std::vector<T> keys;
        keys.reserve(m_all.size());
        for (const auto &entry : m_all)
            keys.push_back(entry.first);
        return keys;
    }
    std::vector<T> deletedValues() const
    {
        std::vector<T> keys;
        for (const auto &entry : m_all) {
            if (entry.second->deleted.value)
                keys.push_back(entry.first);
        }
        return keys;
    }

    // Puts a new item at index (the end when beyond it). Items that do not sort above the
    // position in front of it (left there by concurrent inserts) move up with it. False for
    // a key already known, live or deleted.
    bool insert(ItemPointer item, std::size_t index);
    // Moves the items at indices, in their present order, in front of the item now at
    // target. False for no indices or one out of range.
    bool move(std::vector<std::size_t> indices, std::size_t target);
    // The caller checks the index.
    void remove(std::size_t index);
    // Undoes the deletion of key's item; false when the key is absent or not deleted.
    bool restore(const T &key);
    // An item read from storage; the reader sorts when it has loaded them all.
    void addLoaded(ItemPointer item);
    // After the owner merged the item of key in place.
    void refresh(const T &key);
    void sort();
    // Merges every item of other, which uses the same author table.
    MergeResult merge(const List &other);
    bool equals(const List &other) const;

private:
    // Fills this empty list with a copy of each of other's items, made by copyOf, in
    // other's order (sorted again only where other was left unsorted).
    template<typename CopyOf>
    void adoptClones(const List &other, CopyOf copyOf)
    {
        std::unordered_map<const ListItem *, ItemPointer> copies;
        copies.reserve(other.m_all.size());
        for (const auto &[key, theirs] : other.m_all) {
            ItemPointer copy = copyOf(theirs);
            copies.emplace(theirs.get(), copy);
            m_all.emplace_hint(m_all.end(), key, std::move(copy));
        }
        m_visible.reserve(other.m_visible.size());
        for (const ItemPointer &theirs : other.m_visible)
            m_visible.push_back(copies.at(theirs.get()));
        sortIfNeeded();
    }
    void sortIfNeeded()
    {
        if (!std::is_sorted(
                m_visible.begin(), m_visible.end(),
                [this](const ItemPointer &a, const ItemPointer &b) { return lessInList(a, b); }))
            sort();
    }
    bool lessInList(const ItemPointer &a, const ItemPointer &b) const
    {
        if (a->position.value != b->position.value)
            return a->position.value < b->position.value;
        const std::uint16_t authorA = a->position.timestamp.author();
        const std::uint16_t authorB = b->position.timestamp.author();
        if (m_authors->uuidLess(authorA, authorB))
            return true;
        if (m_authors->uuidLess(authorB, authorA))
            return false;
        return a->key < b->key;
    }
    // The position after which items inserted at index go. A position read from storage
    // may be empty, which sorts below every string; "a" is as low a bound and leaves room.
    QByteArray lowerBoundAt(std::size_t index) const
    {
        if (index == 0 || positionAt(index - 1).isEmpty())
            return QByteArrayLiteral("a");
        return positionAt(index - 1);
    }
    // count positions for items to stand from index first on, in front of the item at
    // index upper (none when upper is the end).
    std::vector<QByteArray> positionsFor(std::size_t first, std::size_t upper,
                                         std::size_t count) const;

    const UuidIndexMap *m_authors;
    std::vector<ItemPointer> m_visible;
    std::map<T, ItemPointer> m_all;
    std::uint16_t m_localAuthor = 0;
};

template<typename T>
std::vector<QByteArray> List<T>::positionsFor(std::size_t first, std::size_t upper,
                                              std::size_t count) const
{
    QByteArray lower = lowerBoundAt(first);
    if (upper < m_visible.size()) {
        auto between = positionBetween(lower, positionAt(upper), count);
        if (between.size() == count)
            return between;
        LOG_WARNING(categoryList, "No room between positions {} and {}, appending after {}", lower,
                    positionAt(upper), lower);
        return positionsAfter(lower, count);
    }
    // Appending: devices appending behind another author's item at the same time start from
    // different strings, picked by their author index; behind one's own item, or for indices
    // that are multiples of 7, directly after it.
    if (!m_visible.empty() && first != 0
        && m_visible[first - 1]->position.timestamp.author() != m_localAuthor) {
        for (int i = 0; i < m_localAuthor % 7; ++i)
            lower = positionSpread(lower);
    }
    return positionsAfter(lower, count);
}

template<typename T>
bool List<T>::insert(ItemPointer item, std::size_t index)
{
    if (m_all.count(item->key) != 0)
        return false;
    index = std::min(index, m_visible.size());
    const QByteArray lower = lowerBoundAt(index);
    std::size_t colliding = 0;
    while (index + colliding < m_visible.size()
           && positionNotBelow(lower, positionAt(index + colliding)))
        ++colliding;
    const auto positions = positionsFor(index, index + colliding, colliding + 1);
    item->position.set(positions[0], m_localAuthor);
    for (std::size_t k = 0; k < colliding; ++k)
        m_visible[index + k]->position.set(positions[k + 1], m_localAuthor);
    m_all.emplace(item->key, item);
    m_visible.insert(m_visible.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return true;
}

template<typename T>
bool List<T>::move(std::vector<std::size_t> indices, std::size_t target)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    if (indices.empty() || indices.back() >= m_visible.size())
        return false;
    target = std::min(target, m_visible.size());
    const QByteArray lower = lowerBoundAt(target);
    std::vector<ItemPointer> colliding;
    std::size_t j = target;
    for (; j < m_visible.size(); ++j) {
        if (std::binary_search(indices.begin(), indices.end(), j))
            continue;
        if (!positionNotBelow(lower, positionAt(j)))
            break;
        colliding.push_back(m_visible[j]);
    }
    const auto positions = positionsFor(target, j, indices.size() + colliding.size());
    std::size_t next = 0;
    // The positions are taken before any is written: the range's bounds stay as they were.
    std::vector<ItemPointer> moving;
    for (std::size_t index : indices)
        moving.push_back(m_visible[index]);
    for (const ItemPointer &item : moving)
        item->position.set(positions[next++], m_localAuthor);
    for (const ItemPointer &item : colliding)
        item->position.set(positions[next++], m_localAuthor);
    sort();
    return true;
}

template<typename T>
void List<T>::remove(std::size_t index)
{
    const ItemPointer item = m_visible.at(index);
    item->deleted.set(true, m_localAuthor);
    m_visible.erase(m_visible.begin() + static_cast<std::ptrdiff_t>(index));
}

template<typename T>
bool List<T>::restore(const T &key)
{
    const ItemPointer item = find(key);
    if (!item || !item->deleted.value)
        return false;
    item->deleted.set(false, m_localAuthor);
    m_visible.push_back(item);
    sort();
    return true;
}

template<typename T>
void List<T>::addLoaded(ItemPointer item)
{
    if (const auto old = m_all.find(item->key); old != m_all.end()) {
        // A record stored twice: the later one stands.
        std::erase(m_visible, old->second);
        m_all.erase(old);
    }
    if (!item->deleted.value)
        m_visible.push_back(item);
    m_all.emplace(item->key, std::move(item));
}

template<typename T>
void List<T>::refresh(const T &key)
{
    const ItemPointer item = find(key);
    if (!item)
        return;
    const auto it = std::find(m_visible.begin(), m_visible.end(), item);
    if (item->deleted.value && it != m_visible.end())
        m_visible.erase(it);
    else if (!item->deleted.value && it == m_visible.end())
        m_visible.push_back(item);
}

template<typename T>
void List<T>::sort()
{
    std::stable_sort(
        m_visible.begin(), m_visible.end(),
        [this](const ItemPointer &a, const ItemPointer &b) { return lessInList(a, b); });
}

template<typename T>
auto List<T>::merge(const List &other) -> MergeResult
{
    MergeResult result;
    if (equals(other))
        return result;
    // A record's clone may leave out fields that a copy of the document does not carry;
    // merging the original into it brings every field over.
    const auto fullCopy = [this](const ItemPointer &theirs) {
        ItemPointer copy = theirs->clone();
        copy->merge(theirs, *m_authors);
        return copy;
    };
    if (m_all.empty()) {
        // What a document takes from its worker's first load: other's order stands.
        adoptClones(other, fullCopy);
        result.added = values();
        return result;
    }
    // Both maps are in key order: one walk through ours finds each of their keys.
    auto it = m_all.begin();
    for (const auto &[key, theirs] : other.m_all) {
        while (it != m_all.end() && it->first < key)
            ++it;
        if (it == m_all.end() || key < it->first) {
            ItemPointer copy = fullCopy(theirs);
            if (!copy->deleted.value)
                m_visible.push_back(copy);
            m_all.emplace_hint(it, key, std::move(copy));
            result.added.push_back(key);
            continue;
        }
        const ItemPointer &ours = it->second;
        const bool wasDeleted = ours->deleted.value;
        const auto changed = ours->merge(theirs, *m_authors);
        if (changed.dataChanged)
            result.changed.push_back(key);
        if (!changed.positionOrDeletionChanged)
            continue;
        if (ours->deleted.value == wasDeleted) {
            result.moved.push_back(key);
        } else if (ours->deleted.value) {
            std::erase(m_visible, ours);
            result.deletionChanged.push_back(key);
        } else {
            m_visible.push_back(ours);
            result.added.push_back(key);
        }
    }
    sortIfNeeded();
    return result;
}

template<typename T>
bool List<T>::equals(const List &other) const
{
    if (m_all.size() != other.m_all.size() || m_visible.size() != other.m_visible.size())
        return false;
    // Both in key order: equal maps pair up item by item.
    auto theirs = other.m_all.begin();
    for (const auto &[key, item] : m_all) {
        if (!(theirs->first == key) || !item->equals(*theirs->second))
            return false;
        ++theirs;
    }
    return true;
}

} // namespace crdt
