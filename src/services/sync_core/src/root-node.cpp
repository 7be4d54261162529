#include "sync_core/root-node.h"

#include "sorted-nodes.h"

#include <algorithm>
#include <iterator>

namespace qzsync {

RootNode::RootNode() : Node(QByteArray(".")) { }

const entry::Id &RootNode::id()
{
    static const entry::Id rootId(".");
    return rootId;
}

EntryNode *RootNode::findEntry(const entry::Id &id) const
{
    if (!m_settled.empty() && m_settled.find(id.toByteArrayView()) < m_settled.size())
        putBackSettled();
    return detail::findByPath(m_entries, id.toByteArrayView());
}

EntryNode &RootNode::getOrCreateEntry(const entry::Id &id)
{
    if (!m_settled.empty() && m_settled.find(id.toByteArrayView()) < m_settled.size())
        putBackSettled();
    if (!m_waiting.empty() && findEntry(id) == nullptr) {
        if (const EntryNode *waiting = m_waiting.find(id.toByteArrayView())) {
            if (m_waiting.phase() == WaitingEntries::Phase::Built)
                return takeWaiting(*waiting);
            // Past the check, a document asked for takes its place with all the others.
            restoreWaiting();
        }
    }
    return detail::getOrCreateByPath(m_entries, id.toByteArrayView(),
                                     [&id] { return std::make_unique<EntryNode>(id); });
}

namespace {

// The state the whole way gives a document still to come at the phase.
void putInPhase(EntryNode &entry, WaitingEntries::Phase phase)
{
    const Markers rolledBack = Marker::Rollback | Marker::Rehash;
    switch (phase) {
    case WaitingEntries::Phase::Built:
        return;
    case WaitingEntries::Phase::Deferred:
        // As the check's rollback leaves it.
        for (const auto &child : entry.children()) {
            child->hash(Location::Final) = child->hash(Location::Server);
            child->clearMarkers();
        }
        entry.setMarkers(rolledBack);
        entry.hash(Location::Final) = entry.hash(Location::Server);
        return;
    case WaitingEntries::Phase::Saved:
        // The save gave each node its Previous hash, which is the untouched one, again.
        entry.setMarkers(rolledBack);
        return;
    }
}

// The items' entries put into the tree's, both in path order, each readied first.
template<typename Item, typename Ready>
void mergeByPath(RootNode::Entries &entries, std::vector<Item> items, Ready ready)
{
    RootNode::Entries merged;
    merged.reserve(entries.size() + items.size());
    auto next = entries.begin();
    for (Item &item : items) {
        if (!item.entry)
            continue;
        ready(item);
        const QByteArrayView path(item.entry->path());
        while (next != entries.end() && QByteArrayView((*next)->path()).compare(path) < 0)
            merged.push_back(std::move(*next++));
        merged.push_back(std::move(item.entry));
    }
    std::move(next, entries.end(), std::back_inserter(merged));
    entries = std::move(merged);
}

} // namespace

void RootNode::restoreWaiting()
{
    if (m_waiting.empty())
        return;
    const WaitingEntries::Phase phase = m_waiting.phase();
    if (phase == WaitingEntries::Phase::Deferred)
        mark(Marker::Rehash);
    mergeByPath(m_entries, m_waiting.takeAll(),
                [phase](WaitingEntries::Item &item) { putInPhase(*item.entry, phase); });
}

void RootNode::putBackSettled() const
{
    const SettledEntries::Phase phase = m_settled.phase();
    mergeByPath(m_entries, m_settled.takeAll(),
                [phase](SettledEntries::Item &item) { SettledEntries::putInPhase(item, phase); });
}

EntryNode &RootNode::insertEntry(std::unique_ptr<EntryNode> entry)
{
    const QByteArrayView path(entry->path());
    const auto place
        = std::partition_point(m_entries.begin(), m_entries.end(), [path](const auto &e) {
              return QByteArrayView(e->path()).compare(path) < 0;
          });
    return **m_entries.insert(place, std::move(entry));
}

std::unique_ptr<EntryNode> RootNode::waitingOrNewEntry(QByteArrayView id)
{
    if (!m_waiting.empty()) {
        if (const EntryNode *waiting = m_waiting.find(id)) {
            // The callers build the tree before the check, while what waits is as built.
            PESTD_ASSERT(m_waiting.phase() == WaitingEntries::Phase::Built,
                         "a waiting entry taken after the check");
            return m_waiting.take(waiting);
        }
    }
    return std::make_unique<EntryNode>(entry::Id(id));
}

EntryNode &RootNode::takeWaiting(const EntryNode &waiting)
{
    PESTD_ASSERT(m_waiting.phase() == WaitingEntries::Phase::Built, "takeWaiting after the check");
    std::unique_ptr<EntryNode> entry = m_waiting.take(&waiting);
    PESTD_ASSERT(entry != nullptr, "takeWaiting: {} does not wait", waiting.path());
    return insertEntry(std::move(entry));
}

EntryNode &RootNode::getEntry(const entry::Id &id, const pestd::source_location &caller) const
{
    EntryNode *found = findEntry(id);
    PESTD_ASSERT(found != nullptr, "getEntry: not found for {}. Called from {} ({})", id,
                 caller.file, caller.line);
    return *found;
}

quint32 RootNode::childCount(Location location) const
{
    // Each settled one has its Previous hash in every slot the batch's steps filled so far.
    const std::size_t settled = m_settled.holds(location) ? m_settled.size() : 0;
    return static_cast<quint32>(
        settled + std::count_if(m_entries.begin(), m_entries.end(), [location](const auto &entry) {
            return !entry->hash(location).isEmpty();
        }));
}

bool RootNode::isDirty() const
{
    // A settled document is never dirty: it is held only as the file holds it.
    if (Node::isDirty())
        return true;
    return std::any_of(m_entries.begin(), m_entries.end(), [](const auto &entry) {
        return entry->isDirty()
            || std::any_of(entry->children().begin(), entry->children().end(),
                           [](const auto &child) { return child->isDirty(); });
    });
}

} // namespace qzsync
