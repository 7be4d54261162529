#include "sync_core/root-node.h"

#include "sorted-nodes.h"

#include <algorithm>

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
    return detail::getOrCreateByPath(m_entries, id.toByteArrayView(),
                                     [&id] { return std::make_unique<EntryNode>(id); });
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
