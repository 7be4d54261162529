#pragma once

// Which items of a node may meet a tile, for the tiles of one update. Every tile of an
// update paints the same scene, and each would otherwise map every item's bounds to learn
// that most of them lie elsewhere; the first tile to reach a node sorts its live items into a
// grid of cells over their bounds, and every tile then looks only at the items of the cells
// it covers. What the grid gives is a superset, in painting order: the painter still makes
// its own test of each, so the items painted are the ones it painted before.
//
// The scene is not edited while its tiles are painted (edits run on the scene's thread,
// which paints tiles itself or waits for them), so what the grid holds stays true for the
// update; the pool threads painting together share it under a lock.

#include <QRectF>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class SceneItem;
class SceneTreeNode;

namespace scene::renderer {

class ItemCulling
{
public:
    struct Node
    {
        // The node's live items in painting order.
        std::vector<SceneItem *> items;
        // Whether one of them is an eraser stroke.
        bool erases = false;

        // Appends to `out` the positions in `items` of those whose bounds may meet `rect`
        // (node coordinates), ascending.
        void candidates(const QRectF &rect, std::vector<std::uint32_t> &out) const;

    private:
        friend class ItemCulling;
        void build();

        QRectF m_grid;
        int m_columns = 0;
        int m_rows = 0;
        std::vector<std::vector<std::uint32_t>> m_cells;
        // Items looked at by every tile: bounds that are not finite, or that would fill
        // too many cells to be worth entering.
        std::vector<std::uint32_t> m_everywhere;
    };

    // The node's items as it holds them now, sorted on the first call.
    const Node &node(const SceneTreeNode &node);

private:
    std::mutex m_mutex;
    std::unordered_map<const SceneTreeNode *, std::unique_ptr<Node>> m_nodes;
};

} // namespace scene::renderer
