#include "render/itemculling.h"

#include "scene/items/sceneitem.h"
#include "scene/model/scenetreenode.h"

#include <algorithm>
#include <cmath>

namespace scene::renderer {

namespace {

// About this many items share a cell, so that a tile looks at few beyond its own.
constexpr double kItemsPerCell = 4.0;
constexpr int kMaxCellsPerSide = 256;
// An item of more cells than this is looked at by every tile instead.
constexpr int kMaxCellsPerItem = 64;

bool isFiniteRect(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right())
        && std::isfinite(r.bottom());
}

// The first and last cell of [from, to] along an axis of `count` cells of `size` from
// `origin`: the same formula for the items entered and the rectangles asked about, so that
// an item and a rectangle that share a point share that point's cell.
void cellSpan(double from, double to, double origin, double size, int count, int &first, int &last)
{
    auto cell = [&](double v) {
        if (!(size > 0))
            return 0;
        const double i = std::floor((v - origin) / size);
        return static_cast<int>(std::clamp(i, 0.0, static_cast<double>(count - 1)));
    };
    first = cell(from);
    last = cell(to);
}

} // namespace

const ItemCulling::Node &ItemCulling::node(const SceneTreeNode &node)
{
    const std::lock_guard lock(m_mutex);
    std::unique_ptr<Node> &entry = m_nodes[&node];
    if (!entry) {
        entry = std::make_unique<Node>();
        for (const SceneTreeNode::ItemRun &run : node.sequence) {
            if (run.isDeleted() || !run.value)
                continue;
            entry->items.push_back(run.value.get());
            entry->erases = entry->erases || run.value->isEraserStroke();
        }
        entry->build();
    }
    return *entry;
}

void ItemCulling::Node::build()
{
    std::vector<QRectF> bounds;
    bounds.reserve(items.size());
    QRectF grid;
    bool first = true;
    for (const SceneItem *item : items) {
        const QRectF r = item->boundingRect();
        if (!isFiniteRect(r)) {
            bounds.push_back(r);
            continue;
        }
        // Normalised here: the painter's test takes a rectangle either way round.
        const QRectF n(QPointF(std::min(r.left(), r.right()), std::min(r.top(), r.bottom())),
                       QPointF(std::max(r.left(), r.right()), std::max(r.top(), r.bottom())));
        bounds.push_back(n);
        if (first) {
            grid = n;
            first = false;
            continue;
        }
        grid.setLeft(std::min(grid.left(), n.left()));
        grid.setTop(std::min(grid.top(), n.top()));
        grid.setRight(std::max(grid.right(), n.right()));
        grid.setBottom(std::max(grid.bottom(), n.bottom()));
    }
    m_grid = grid;
    const double cells = std::max(1.0, static_cast<double>(items.size()) / kItemsPerCell);
    const double area = std::max(grid.width(), 1.0) * std::max(grid.height(), 1.0);
    const double side = std::sqrt(area / cells);
    auto count = [&](double length) {
        return static_cast<int>(
            std::clamp(std::ceil(length / side), 1.0, static_cast<double>(kMaxCellsPerSide)));
    };
    m_columns = count(grid.width());
    m_rows = count(grid.height());
    m_cells.assign(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), {});
    const double cellWidth = grid.width() / m_columns;
    const double cellHeight = grid.height() / m_rows;
    for (std::uint32_t i = 0; i < bounds.size(); ++i) {
        const QRectF &b = bounds[i];
        if (first || !isFiniteRect(b)) {
            m_everywhere.push_back(i);
            continue;
        }
        int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        cellSpan(b.left(), b.right(), grid.left(), cellWidth, m_columns, c0, c1);
        cellSpan(b.top(), b.bottom(), grid.top(), cellHeight, m_rows, r0, r1);
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerItem) {
            m_everywhere.push_back(i);
            continue;
        }
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c)
                m_cells[static_cast<std::size_t>(r) * m_columns + c].push_back(i);
        }
    }
}

void ItemCulling::Node::candidates(const QRectF &rect, std::vector<std::uint32_t> &out) const
{
    const std::size_t from = out.size();
    if (!isFiniteRect(rect)) {
        for (std::uint32_t i = 0; i < items.size(); ++i)
            out.push_back(i);
        return;
    }
    out.insert(out.end(), m_everywhere.begin(), m_everywhere.end());
    const bool meetsGrid = !m_cells.empty() && rect.right() >= m_grid.left()
        && rect.left() <= m_grid.right() && rect.bottom() >= m_grid.top()
        && rect.top() <= m_grid.bottom();
    if (meetsGrid) {
        int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        cellSpan(rect.left(), rect.right(), m_grid.left(), m_grid.width() / m_columns, m_columns,
                 c0, c1);
        cellSpan(rect.top(), rect.bottom(), m_grid.top(), m_grid.height() / m_rows, m_rows, r0, r1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const std::vector<std::uint32_t> &cell
                    = m_cells[static_cast<std::size_t>(r) * m_columns + c];
                out.insert(out.end(), cell.begin(), cell.end());
            }
        }
    }
    // An item of several cells is met once for each.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(from), out.end()), out.end());
}

} // namespace scene::renderer
