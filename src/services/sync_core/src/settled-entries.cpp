/*
 * Holds entries whose Previous hashes also stand for the later locations, with a phase that says
 * how far that reaches. While they are held, holds() and find() answer for them. When an entry
 * goes back to ordinary use, putInPhase() writes the Previous hash into the locations the phase
 * covers.
 */
#include "sync_core/settled-entries.h"

#include <algorithm>
#include <atomic>

namespace qzsync {

namespace {

std::atomic<bool> holdingSettledEntries {true};

} // namespace

bool SettledEntries::holds(Location location) const
{
    switch (location) {
    case Location::Previous:
        return true;
    case Location::Server:
        return m_phase >= Phase::ServerBuilt;
    case Location::Local:
        return m_phase >= Phase::LocalBuilt;
    case Location::Final:
        return m_phase >= Phase::Resolved;
    }
    return false;
}

std::size_t SettledEntries::find(QByteArrayView path) const
{
    // The binary search needs m_items sorted by the path bytes of the entries. A path that is not
    // there gives m_items.size(), so callers compare with the size before indexing.
    const auto item = std::partition_point(m_items.begin(), m_items.end(), [path](const Item &i) {
        return QByteArrayView(i.entry->path()).compare(path) < 0;
    });
    if (item == m_items.end() || QByteArrayView(item->entry->path()) != path)
        return m_items.size();
    return std::size_t(item - m_items.begin());
}

std::vector<SettledEntries::Item> SettledEntries::takeAll()
{
    m_phase = Phase::Taken;
    return std::exchange(m_items, {});
}

void SettledEntries::putInPhase(Item &item, Phase phase)
{
    if (phase == Phase::Taken)
        return;
    EntryNode &entry = *item.entry;
    // With phase LocalBuilt, for example, Server and Local take the Previous hash and Final stays
    // as it was.
    const auto fill = [phase](Node &node) {
        const NodeHash &previous = node.hash(Location::Previous);
        node.hash(Location::Server) = previous;
        if (phase >= Phase::LocalBuilt)
            node.hash(Location::Local) = previous;
        if (phase >= Phase::Resolved)
            node.hash(Location::Final) = previous;
    };
    fill(entry);
    for (const auto &child : entry.children())
        fill(*child);
    entry.setHints(item.hints);
    if (item.schemaChildCount)
        entry.setSchemaChildCount(*item.schemaChildCount);
}

bool SettledEntries::enabled()
{
    return holdingSettledEntries.load(std::memory_order_relaxed);
}

void SettledEntries::setEnabled(bool on)
{
    holdingSettledEntries.store(on, std::memory_order_relaxed);
}

} // namespace qzsync
