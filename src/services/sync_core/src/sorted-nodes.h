#pragma once

// The child lists of entry and root nodes: arrays of owned nodes kept sorted by their key
// bytes (unsigned, a prefix before the longer key), so that lookups are binary searches and
// the nodes themselves never move while others are added.

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace qzsync::detail {

template<typename NodeType>
auto lowerBoundByPath(std::vector<std::unique_ptr<NodeType>> &nodes, QByteArrayView key)
{
    return std::lower_bound(nodes.begin(), nodes.end(), key,
                            [](const std::unique_ptr<NodeType> &node, QByteArrayView wanted) {
                                return QByteArrayView(node->path()).compare(wanted) < 0;
                            });
}

template<typename NodeType>
NodeType *findByPath(const std::vector<std::unique_ptr<NodeType>> &nodes, QByteArrayView key)
{
    auto &list = const_cast<std::vector<std::unique_ptr<NodeType>> &>(nodes);
    const auto it = lowerBoundByPath(list, key);
    return it != list.end() && QByteArrayView((*it)->path()) == key ? it->get() : nullptr;
}

// The node's place, with a node made there when there is none.
template<typename NodeType, typename Make>
auto findOrInsertByPath(std::vector<std::unique_ptr<NodeType>> &nodes, QByteArrayView key,
                        Make make)
{
    const auto it = lowerBoundByPath(nodes, key);
    if (it != nodes.end() && QByteArrayView((*it)->path()) == key)
        return it;
    return nodes.insert(it, make());
}

template<typename NodeType, typename Make>
NodeType &getOrCreateByPath(std::vector<std::unique_ptr<NodeType>> &nodes, QByteArrayView key,
                            Make make)
{
    return **findOrInsertByPath(nodes, key, std::move(make));
}

} // namespace qzsync::detail
