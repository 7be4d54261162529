#include "sync_core/entry-node.h"

#include "sorted-nodes.h"
#include "sync-log.h"

#include <algorithm>
#include <utility>

namespace qzsync {

EntryNode::EntryNode(const entry::Id &id) : Node(id.data()) { }

void EntryNode::resetToStored(NodeHash previous, Markers kept)
{
    Node::resetToStored(std::move(previous), kept);
    m_syncedGeneration = 0;
    m_serverGeneration = 0;
    m_schemaChildCount.reset();
}

EntryNode::Children EntryNode::resetToNew()
{
    Children children = std::exchange(m_children, {});
    Node::resetToNew();
    m_syncedGeneration = 0;
    m_serverGeneration = 0;
    m_schemaChildCount.reset();
    return children;
}

Node *EntryNode::findChild(QByteArrayView path) const
{
    return detail::findByPath(m_children, path);
}

Node &EntryNode::getOrCreateChild(QByteArrayView path)
{
    return detail::getOrCreateByPath(m_children, path,
                                     [path] { return std::make_unique<Node>(path.toByteArray()); });
}

quint32 EntryNode::childCount(Location location) const
{
    const auto count
        = std::count_if(m_children.begin(), m_children.end(),
                        [location](const auto &child) { return !child->hash(location).isEmpty(); });
    if (count > 0)
        return static_cast<quint32>(count);
    if (location == Location::Final && m_schemaChildCount
        && hash(Location::Final).bytes() == hash(Location::Server).bytes()) {
        LOG_DEBUG(lcSynchronizer, "Using doc schema child count ({}) for {}", *m_schemaChildCount,
                  path());
        return static_cast<quint32>(*m_schemaChildCount);
    }
    return 0;
}

void EntryNode::setServerGeneration(qint64 generation)
{
    if (generation <= m_syncedGeneration || generation <= m_serverGeneration) {
        LOG_WARNING(lcSynchronizer, "Set non-increasing server generation {} ({}/{}) for entry {}",
                    generation, m_syncedGeneration, m_serverGeneration, path());
    }
    LOG_DEBUG(lcSynchronizer, "Updating server generation from {} to {} for entry {}",
              m_serverGeneration, generation, path());
    m_serverGeneration = generation;
}

void EntryNode::storeSyncedGeneration(qint64 generation)
{
    if (generation < m_syncedGeneration || generation < m_serverGeneration) {
        LOG_WARNING(lcSynchronizer, "Store lower synced generation {} ({}/{}) for entry {}",
                    generation, m_syncedGeneration, m_serverGeneration, path());
    }
    LOG_DEBUG(lcSynchronizer, "Updating synced generation from {} to {} for entry {}",
              m_syncedGeneration, generation, path());
    m_syncedGeneration = generation;
    m_serverGeneration = generation;
}

bool EntryNode::hasMissingUpstream() const
{
    return isMarked(Marker::MissingUpstream)
        || std::any_of(m_children.begin(), m_children.end(),
                       [](const auto &child) { return child->isMarked(Marker::MissingUpstream); });
}

bool EntryNode::isInactive(ProtocolFlag flag) const
{
    return flag == ProtocolFlag::Limited && isMarked(Marker::Inactive) && !hasMissingUpstream();
}

void EntryNode::setMissingFinalStamps(qint64 stamp)
{
    const auto fill = [stamp](Node &node) {
        NodeHash &final = node.hash(Location::Final);
        if (final.stamp() == 0)
            final.setStamp(stamp);
    };
    fill(*this);
    for (auto &child : m_children)
        fill(*child);
}

} // namespace qzsync
