#pragma once

// Notes kept by document path for a sync, read and written by walks over the library in the
// order of its paths: each batch of a sync asks of every document once, in that order. A
// lookup follows on from where the last one ended instead of hashing the path and landing
// anywhere in memory; a path asked for before the last one starts a new walk. Notes made
// during a walk wait beside the others until the next walk begins, when they are merged in
// one pass: put in their place one by one, each would move the notes after it.

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace qzsync {

template<typename Value>
class PathOrderedNotes
{
public:
    // The path is a node's: holding on to it until the next lookup costs no copy of its bytes.
    const Value *find(const QByteArray &path) const
    {
        if (Value *found = findInMerged(path))
            return found;
        return findAdded(path);
    }

    void insert(const QByteArray &path, Value value)
    {
        if (Value *found = findInMerged(path)) {
            *found = std::move(value);
            return;
        }
        if (Value *found = findAdded(path)) {
            *found = std::move(value);
            return;
        }
        if (!m_added.empty() && QByteArrayView(m_added.back().first).compare(path) >= 0)
            m_addedInOrder = false;
        m_added.emplace_back(path, std::move(value));
    }

    std::size_t size() const { return m_merged.size() + m_added.size(); }

private:
    using Note = std::pair<QByteArray, Value>;

    static bool before(const Note &note, QByteArrayView path)
    {
        return QByteArrayView(note.first).compare(path) < 0;
    }

    Value *findInMerged(const QByteArray &path) const
    {
        if (m_last.isNull() || QByteArrayView(m_last).compare(path) > 0) {
            // A new walk: what the last one noted takes its place first.
            mergeAdded();
            m_cursor = 0;
        }
        m_last = path;
        // Mostly the next note or one a few further on; a long gap is searched.
        constexpr std::size_t kSteps = 8;
        std::size_t steps = 0;
        while (m_cursor < m_merged.size() && before(m_merged[m_cursor], path)) {
            if (++steps == kSteps) {
                m_cursor = std::size_t(std::lower_bound(m_merged.begin() + std::ptrdiff_t(m_cursor),
                                                        m_merged.end(), path, before)
                                       - m_merged.begin());
                break;
            }
            ++m_cursor;
        }
        if (m_cursor < m_merged.size() && QByteArrayView(m_merged[m_cursor].first) == path)
            return &m_merged[m_cursor].second;
        return nullptr;
    }

    Value *findAdded(QByteArrayView path) const
    {
        if (m_added.empty())
            return nullptr;
        if (m_addedInOrder) {
            const auto at = std::lower_bound(m_added.begin(), m_added.end(), path, before);
            return at != m_added.end() && QByteArrayView(at->first) == path ? &at->second : nullptr;
        }
        const auto at = std::find_if(m_added.begin(), m_added.end(), [path](const Note &note) {
            return QByteArrayView(note.first) == path;
        });
        return at != m_added.end() ? &at->second : nullptr;
    }

    void mergeAdded() const
    {
        if (m_added.empty())
            return;
        // Each path is in one list or the other, and once in either.
        if (!m_addedInOrder)
            std::sort(m_added.begin(), m_added.end(),
                      [](const Note &a, const Note &b) { return before(a, b.first); });
        std::vector<Note> merged;
        merged.reserve(m_merged.size() + m_added.size());
        std::merge(std::make_move_iterator(m_merged.begin()),
                   std::make_move_iterator(m_merged.end()),
                   std::make_move_iterator(m_added.begin()), std::make_move_iterator(m_added.end()),
                   std::back_inserter(merged),
                   [](const Note &a, const Note &b) { return before(a, b.first); });
        m_merged = std::move(merged);
        m_added.clear();
        m_addedInOrder = true;
    }

    // A lookup moves the cursor and may merge: the notes stay the same.
    mutable std::vector<Note> m_merged;
    mutable std::vector<Note> m_added;
    mutable bool m_addedInOrder = true;
    mutable std::size_t m_cursor = 0;
    // The path last looked up.
    mutable QByteArray m_last;
};

} // namespace qzsync
