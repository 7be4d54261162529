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
    return detail::findByPath(m_entries, id.toByteArrayView());
}

EntryNode &RootNode::getOrCreateEntry(const entry::Id &id)
{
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

} // namespace

void RootNode::restoreWaiting()
{
    if (m_waiting.empty())
        return;
    const WaitingEntries::Phase phase = m_waiting.phase();
    if (phase == WaitingEntries::Phase::Deferred)
        mark(Marker::Rehash);
    std::vector<WaitingEntries::Item> items = m_waiting.takeAll();
    Entries merged;
    merged.reserve(m_entries.size() + items.size());
    auto next = m_entries.begin();
    for (WaitingEntries::Item &item : items) {
        if (!item.entry)
            continue;
        putInPhase(*item.entry, phase);
        const QByteArrayView path(item.entry->path());
        while (next != m_entries.end() && QByteArrayView((*next)->path()).compare(path) < 0)
            merged.push_back(std::move(*next++));
        merged.push_back(std::move(item.entry));
    }
    std::move(next, m_entries.end(), std::back_inserter(merged));
    m_entries = std::move(merged);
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
    const QByteArrayView path(entry->path());
    const auto place
        = std::partition_point(m_entries.begin(), m_entries.end(), [path](const auto &e) {
              return QByteArrayView(e->path()).compare(path) < 0;
          });
    return **m_entries.insert(place, std::move(entry));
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
    return static_cast<quint32>(
        std::count_if(m_entries.begin(), m_entries.end(),
                      [location](const auto &entry) { return !entry->hash(location).isEmpty(); }));
}

bool RootNode::isDirty() const
{
    if (Node::isDirty())
        return true;
    return std::any_of(m_entries.begin(), m_entries.end(), [](const auto &entry) {
        return entry->isDirty()
            || std::any_of(entry->children().begin(), entry->children().end(),
                           [](const auto &child) { return child->isDirty(); });
    });
}

} // namespace qzsync
