/*
 * Turns label blocks into border segments by visiting cells of 2 x 2 pixels, each formed from one
 * pixel and its neighbours above, to the left and diagonally between. traceBlock and
 * traceUniformBlock gather the four root labels, count the cell as traced and move the border
 * arrays forward; traceCell then looks at each pair of distinct labels in the cell. A table
 * indexed by the corner pattern tells which segment the pair gets and how it is added to the
 * pair's Boundary. Clusters are not merged or created here, so roots stay fixed while a block is
 * traced.
 */
#include "vectorizer/clustertracer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace scene::vectorizer {

namespace {

// Where a segment of a cell starts or ends, around the cell's centre (the common corner of
// its four pixels).
enum class Side : std::uint8_t { Top, Right, Bottom, Left, Centre };

// Add is for a segment that crosses the cell from side to side. Append ends at the centre and
// Prepend starts there, both where a third cluster meets the pair.
enum class Operation : std::uint8_t { None, Add, Append, Prepend, Saddle };

// For a saddle, from and to are unused, and entries i and i + 4 of saddle are the start and end of
// one segment: i = 0, 1 form pairing A, i = 2, 3 pairing B.
struct Handler
{
    Operation operation = Operation::None;
    Side from = Side::Centre;
    Side to = Side::Centre;
    std::array<Side, 8> saddle {};
};

// Cell centres lie 8 units apart and sides 4 from the centre, so neighbouring cells share their
// points exactly. The right side of cell (2, 3) is (16 + 4, 24), and the left side of cell (3, 3)
// is (24 - 4, 24), both (20, 24).
TracePoint sidePoint(Side side, std::int64_t x, std::int64_t y)
{
    switch (side) {
    case Side::Top:
        return {x, y - 4};
    case Side::Right:
        return {x + 4, y};
    case Side::Bottom:
        return {x, y + 4};
    case Side::Left:
        return {x - 4, y};
    case Side::Centre:
        break;
    }
    return {x, y};
}

// Corner codes of one pair (a lower, b higher, '.' a third cluster) in the order TL TR BL
// BR give the handler's index: code(TL) * 64 + code(TR) * 16 + code(BL) * 4 + code(BR).
constexpr std::size_t patternIndex(std::string_view pattern)
{
    // Pattern "aabb" gives 0, 0, 1, 1 and so index 5; ".aab" gives 2 * 64 + 1 = 129. The highest
    // index is 170, for a third cluster in all corners, which fits the table of 256.
    std::size_t index = 0;
    for (char corner : pattern)
        index = index * 4 + (corner == 'a' ? 0 : corner == 'b' ? 1 : 2);
    return index;
}

// Groups up to three patterns that yield the same segment, since a corner held by a third cluster
// often does not change it.
struct HandlerRow
{
    std::array<std::string_view, 3> patterns;
    Operation operation;
    Side from;
    Side to;
};

// Every segment runs with a on its left. Patterns where the pair meets only at the centre
// (a..b, b..a, .ab., .ba.) add nothing.
constexpr auto kRows = std::to_array<HandlerRow>({
    {{"aaab", ".aab", ""}, Operation::Add, Side::Bottom, Side::Right},
    {{"aaba", "a.ba", ""}, Operation::Add, Side::Left, Side::Bottom},
    {{"aabb", "", ""}, Operation::Add, Side::Left, Side::Right},
    {{"aab.", "a.bb", "a.b."}, Operation::Append, Side::Left, Side::Centre},
    {{"aa.b", ".abb", ".a.b"}, Operation::Prepend, Side::Centre, Side::Right},
    {{"abaa", "ab.a", ""}, Operation::Add, Side::Right, Side::Top},
    {{"abab", "", ""}, Operation::Add, Side::Bottom, Side::Top},
    {{"aba.", "ab.b", "ab.."}, Operation::Prepend, Side::Centre, Side::Top},
    {{"abbb", "abb.", ""}, Operation::Add, Side::Left, Side::Top},
    {{"a.ab", ".bab", "..ab"}, Operation::Append, Side::Bottom, Side::Centre},
    {{"baaa", "baa.", ""}, Operation::Add, Side::Top, Side::Left},
    {{"baba", "", ""}, Operation::Add, Side::Top, Side::Bottom},
    {{"babb", "ba.b", ""}, Operation::Add, Side::Top, Side::Right},
    {{"bab.", "ba.a", "ba.."}, Operation::Append, Side::Top, Side::Centre},
    {{"bbaa", "", ""}, Operation::Add, Side::Right, Side::Left},
    {{"bbab", "b.ab", ""}, Operation::Add, Side::Bottom, Side::Left},
    {{"bba.", "b.aa", "b.a."}, Operation::Prepend, Side::Centre, Side::Left},
    {{"bbba", ".bba", ""}, Operation::Add, Side::Right, Side::Bottom},
    {{"bb.a", ".baa", ".b.a"}, Operation::Append, Side::Right, Side::Centre},
    {{"b.ba", ".aba", "..ba"}, Operation::Prepend, Side::Centre, Side::Bottom},
});

std::array<Handler, 256> makeHandlers()
{
    std::array<Handler, 256> handlers {};
    for (const HandlerRow &row : kRows) {
        for (std::string_view pattern : row.patterns) {
            if (!pattern.empty())
                handlers[patternIndex(pattern)] = {row.operation, row.from, row.to, {}};
        }
    }
    // Pairing A cuts off the two corners of a, so that b runs on through the cell; pairing B
    // cuts off the corners of b.
    handlers[patternIndex("abba")] = {Operation::Saddle,
                                      Side::Centre,
                                      Side::Centre,
                                      {Side::Left, Side::Right, Side::Left, Side::Right, Side::Top,
                                       Side::Bottom, Side::Bottom, Side::Top}};
    // Pairing A here is Top to Right and Bottom to Left, the same segments as the rows "babb" and
    // "bbab"; pairing B is Top to Left and Bottom to Right, as in "baaa" and "aaab".
    handlers[patternIndex("baab")] = {Operation::Saddle,
                                      Side::Centre,
                                      Side::Centre,
                                      {Side::Top, Side::Bottom, Side::Top, Side::Bottom,
                                       Side::Right, Side::Left, Side::Left, Side::Right}};
    return handlers;
}

// The table is built on the first call and shared by all later ones.
const std::array<Handler, 256> &handlers()
{
    static const std::array<Handler, 256> table = makeHandlers();
    return table;
}

// Expects a < b, both roots. Searching the list of b is enough because a new boundary is entered
// in both lists. The returned reference stays valid when the lists grow, as they hold shared
// pointers to the boundary.
Boundary &boundaryOf(ClusterTracer &tracer, std::uint32_t a, std::uint32_t b)
{
    std::vector<BoundaryPtr> &list = tracer.clusters[b].boundaries;
    for (const BoundaryPtr &boundary : list) {
        if (boundary->first == a && boundary->second == b)
            return *boundary;
    }
    auto boundary = std::make_shared<Boundary>();
    boundary->first = a;
    boundary->second = b;
    list.push_back(boundary);
    tracer.clusters[a].boundaries.push_back(boundary);
    return *boundary;
}

void runHandler(const Handler &handler, Boundary &boundary, std::int64_t x, std::int64_t y)
{
    const TracePoint from = sidePoint(handler.from, x, y);
    const TracePoint to = sidePoint(handler.to, x, y);
    switch (handler.operation) {
    case Operation::None:
        break;
    case Operation::Add:
        addSegment(boundary, from, to);
        break;
    case Operation::Append:
        appendSegment(boundary, from, to);
        break;
    case Operation::Prepend:
        prependSegment(boundary, from, to);
        break;
    case Operation::Saddle: {
        SaddleCell cell;
        for (std::size_t i = 0; i < 8; ++i)
            cell.points[i] = sidePoint(handler.saddle[i], x, y);
        // A saddle that cannot be decided yet is kept in pending with all eight points, so that it
        // can be resolved later without the labels.
        if (!resolveSaddle(boundary, cell))
            boundary.pending.push_back(cell);
        break;
    }
    }
}

// A cell is charged to the cluster of its upper-left pixel, so each pixel accounts for one cell.
// Label 0 is left out and its count is not brought down.
void countTracedCell(ClusterTracer &tracer, std::uint32_t topLeft)
{
    if (topLeft != 0)
        --tracer.clusters[topLeft].pendingCells;
}

} // namespace

void traceCell(ClusterTracer &tracer, std::int64_t column, std::int64_t row, std::uint32_t tl,
               std::uint32_t tr, std::uint32_t bl, std::uint32_t br)
{
    if (tl == tr && tl == bl && tl == br)
        return;
    std::array<std::uint32_t, 4> labels = {tl, tr, bl, br};
    // After sorting, the loops below produce every pair with a < b, the order that boundaryOf and
    // the pattern table expect. Four distinct labels give six pairs.
    std::sort(labels.begin(), labels.end());
    const auto distinctEnd = std::unique(labels.begin(), labels.end());
    const std::int64_t x = 8 * column;
    const std::int64_t y = 8 * row;
    for (auto ai = labels.begin(); ai != distinctEnd; ++ai) {
        for (auto bi = ai + 1; bi != distinctEnd; ++bi) {
            const std::uint32_t a = *ai;
            const std::uint32_t b = *bi;
            auto code = [&](std::uint32_t corner) -> std::size_t {
                return corner == a ? 0 : corner == b ? 1 : 2;
            };
            // With corners 3, 3, 5, 7 the pair (3, 5) reads "aab." and appends Left to Centre, (3,
            // 7) reads "aa.b" and prepends Centre to Right, and (5, 7) reads "..ab" and appends
            // Bottom to Centre. The three borders meet at the centre.
            const std::size_t index = code(tl) * 64 + code(tr) * 16 + code(bl) * 4 + code(br);
            const Handler &handler = handlers()[index];
            // Checked before boundaryOf, which would otherwise create an empty boundary for a pair
            // that touches only at the centre.
            if (handler.operation == Operation::None)
                continue;
            runHandler(handler, boundaryOf(tracer, a, b), x, y);
        }
    }
}

void traceBlock(ClusterTracer &tracer, const std::uint32_t *labels, std::int64_t columnOffset,
                std::int64_t rowOffset, std::uint64_t stride, const RasterRegion &region)
{
    for (std::uint64_t i = region.sourceY; i < region.sourceY + region.height; ++i) {
        const std::uint32_t *rowLabels = labels + (region.y + (i - region.sourceY)) * stride;
        for (std::uint64_t j = region.sourceX; j < region.sourceX + region.width; ++j) {
            const std::uint32_t label = rowLabels[region.x + (j - region.sourceX)];
            // Most cells lie inside one cluster: one lookup, and no border to trace.
            if (label == tracer.cornerLabels[i] && label == tracer.aboveLabels[j]
                && label == tracer.leftLabels[i]) {
                const std::uint32_t r = tracer.rootOf(label);
                countTracedCell(tracer, r);
                tracer.cornerLabels[i] = r;
                tracer.leftLabels[i] = r;
                tracer.aboveLabels[j] = r;
                continue;
            }
            // Stored labels may differ and still belong to one cluster after a merge. Comparing
            // roots makes traceCell return early for such a cell, so no border appears inside a
            // cluster.
            const std::uint32_t tl = tracer.rootOf(tracer.cornerLabels[i]);
            const std::uint32_t tr = tracer.rootOf(tracer.aboveLabels[j]);
            const std::uint32_t bl = tracer.rootOf(tracer.leftLabels[i]);
            const std::uint32_t br = tracer.rootOf(label);
            countTracedCell(tracer, tl);
            traceCell(tracer, static_cast<std::int64_t>(j) + columnOffset - tracer.originX,
                      static_cast<std::int64_t>(i) + rowOffset - tracer.originY, tl, tr, bl, br);
            // The label above this pixel is the upper-left corner of the next cell in the row, so
            // it is saved here before aboveLabels takes the new label. All four corners must be
            // read before these writes.
            tracer.cornerLabels[i] = tr;
            tracer.leftLabels[i] = br;
            tracer.aboveLabels[j] = br;
        }
    }
}

void traceUniformBlock(ClusterTracer &tracer, std::uint32_t label, std::int64_t columnOffset,
                       std::int64_t rowOffset, const RasterRegion &region)
{
    // The sizes are unsigned, so width - 1 and height - 1 below would wrap around for an empty
    // region.
    if (region.width == 0 || region.height == 0)
        return;
    // Every cell strictly inside has four equal corners and yields nothing: only the first
    // row and the first column are traced.
    const std::uint32_t r = tracer.rootOf(label);
    // The skipped cells all have their upper-left pixel in this block. For 64 x 64 pixels that is
    // 63 * 63 = 3969 cells at once; the 127 cells of the first row and column are counted one by
    // one.
    if (r != 0)
        tracer.clusters[r].pendingCells
            -= static_cast<std::int64_t>((region.width - 1) * (region.height - 1));
    auto cell = [&](std::uint64_t j, std::uint64_t i) {
        const std::uint32_t tl = tracer.rootOf(tracer.cornerLabels[i]);
        const std::uint32_t tr = tracer.rootOf(tracer.aboveLabels[j]);
        const std::uint32_t bl = tracer.rootOf(tracer.leftLabels[i]);
        countTracedCell(tracer, tl);
        traceCell(tracer, static_cast<std::int64_t>(j) + columnOffset - tracer.originX,
                  static_cast<std::int64_t>(i) + rowOffset - tracer.originY, tl, tr, bl, r);
        tracer.cornerLabels[i] = tr;
        tracer.leftLabels[i] = r;
        tracer.aboveLabels[j] = r;
    };
    // The row must come before the column: it sets aboveLabels at sourceX to r, which the second
    // row reads as its upper-right corner. Afterwards the three arrays hold what tracing every
    // cell would have left, since the skipped cells would only have written r again.
    for (std::uint64_t j = region.sourceX; j < region.sourceX + region.width; ++j)
        cell(j, region.sourceY);
    for (std::uint64_t i = region.sourceY + 1; i < region.sourceY + region.height; ++i)
        cell(region.sourceX, i);
}

} // namespace scene::vectorizer
