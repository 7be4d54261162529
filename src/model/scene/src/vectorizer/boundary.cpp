/*
 * Builds border polylines from directed segments that arrive one by one. A segment is matched by
 * its end points against the ends of the existing chains and then starts, extends, closes or joins
 * chains, while points in the middle of a straight run are dropped. Ambiguous diagonal cells wait
 * in pending until a neighbouring chain end decides them, and the segments they add can decide
 * further cells.
 */
#include "vectorizer/boundary.h"

namespace scene::vectorizer {

namespace {

int stepSign(std::int64_t v)
{
    return (v > 0) - (v < 0);
}

// The first chain that ends at a, or that starts at b; -1 when there is none.
template<typename Match>
std::ptrdiff_t firstChain(const std::vector<Chain> &chains, Match &&match)
{
    const auto it = std::find_if(chains.begin(), chains.end(), match);
    return it == chains.end() ? -1 : it - chains.begin();
}

std::ptrdiff_t chainEndingAt(const std::vector<Chain> &chains, TracePoint a)
{
    return firstChain(chains, [a](const Chain &chain) { return chain.back() == a; });
}

std::ptrdiff_t chainStartingAt(const std::vector<Chain> &chains, TracePoint b)
{
    return firstChain(chains, [b](const Chain &chain) { return chain.front() == b; });
}

// Adds the segment from the chain's back to its front. The last point goes if it lies on a
// straight run, and so does the old front: (4,0) (8,0) (8,8) (0,8) (0,0) becomes (0,0) (8,0) (8,8)
// (0,8) (0,0), closed without another point.
void closeChain(Chain &chain)
{
    if (chain.size() >= 3
        && continuesStraight(chain[chain.size() - 2], chain.back(), chain.front()))
        chain.popBack();
    if (chain.size() >= 2 && continuesStraight(chain.back(), chain.front(), chain[1]))
        chain.front() = chain.back();
    else
        chain.pushBack(chain.front());
}

// q ends where p starts: p's points continue q, which takes the earlier array position.
void joinChains(std::vector<Chain> &chains, std::size_t qi, std::size_t pi)
{
    Chain &q = chains[qi];
    const Chain &p = chains[pi];
    // The new segment runs from q's back to p's front, and either point may now be mid-run. With q
    // (0,0) (4,0) and p (8,0) (12,0), first (4,0) goes, then (8,0) is tested against the new back
    // (0,0) and skipped, leaving (0,0) (12,0).
    if (q.size() >= 2 && continuesStraight(q[q.size() - 2], q.back(), p.front()))
        q.popBack();
    std::size_t from = 0;
    if (p.size() >= 2 && continuesStraight(q.back(), p.front(), p[1]))
        from = 1;
    q.append(p, from);
    // The searches return the first match, so the array order matters: the joined chain takes the
    // lower index and the others keep their order. p must be copied into q before this, as the
    // move overwrites it.
    if (pi < qi) {
        chains[pi] = std::move(chains[qi]);
        chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(qi));
    } else {
        chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(pi));
    }
}

} // namespace

void Chain::pushFront(TracePoint point)
{
    if (m_head == 0) {
        // Room in front as large as the chain, so that a chain growing backwards moves its
        // points only log n times.
        const std::size_t room = std::max<std::size_t>(size(), 4);
        // A chain of 10 points without room gets 10 blank slots, and the new point goes into slot
        // 9, right before the old front.
        m_points.insert(m_points.begin(), room, TracePoint {});
        m_head = room;
    }
    m_points[--m_head] = point;
}

// Only chains and candidates turn round here; first, second and pieces keep their values.
void Boundary::reverse()
{
    for (Chain &chain : chains)
        chain.reverse();
    for (SaddleCell &cell : pending)
        cell.reverse();
}

bool continuesStraight(const TracePoint &p, const TracePoint &q, const TracePoint &n)
{
    const std::int64_t d1x = q.x - p.x, d1y = q.y - p.y;
    const std::int64_t d2x = n.x - q.x, d2y = n.y - q.y;
    if (d1x == 0 && d2x == 0)
        return true;
    if (d1y == 0 && d2y == 0)
        return true;
    // Diagonals are compared by sign, not by slope, so dropping the middle point keeps the line
    // exact only for steps of equal slope, as in (0,0) (4,4) (8,8).
    return d1x != 0 && d1y != 0 && d2x != 0 && d2y != 0 && stepSign(d1x) == stepSign(d2x)
        && stepSign(d1y) == stepSign(d2y);
}

void appendPoint(Chain &chain, TracePoint n)
{
    if (chain.size() >= 2 && continuesStraight(chain[chain.size() - 2], chain.back(), n))
        chain.back() = n;
    else
        chain.pushBack(n);
}

void prependPoint(Chain &chain, TracePoint n)
{
    if (chain.size() >= 2 && continuesStraight(n, chain.front(), chain[1]))
        chain.front() = n;
    else
        chain.pushFront(n);
}

void addSegment(Boundary &boundary, TracePoint a, TracePoint b)
{
    std::vector<Chain> &chains = boundary.chains;
    const std::ptrdiff_t q = chainEndingAt(chains, a);
    const std::ptrdiff_t p = chainStartingAt(chains, b);
    if (q < 0 && p < 0) {
        chains.push_back(Chain {a, b});
    } else if (p < 0) {
        appendPoint(chains[static_cast<std::size_t>(q)], b);
    } else if (q < 0) {
        // Reached when no chain ends at a, so the one starting at b grows backwards.
        prependPoint(chains[static_cast<std::size_t>(p)], a);
    } else if (p == q) {
        closeChain(chains[static_cast<std::size_t>(q)]);
    } else {
        joinChains(chains, static_cast<std::size_t>(q), static_cast<std::size_t>(p));
    }
}

void appendSegment(Boundary &boundary, TracePoint a, TracePoint b)
{
    const std::ptrdiff_t q = chainEndingAt(boundary.chains, a);
    if (q < 0)
        boundary.chains.push_back(Chain {a, b});
    else
        appendPoint(boundary.chains[static_cast<std::size_t>(q)], b);
}

void prependSegment(Boundary &boundary, TracePoint a, TracePoint b)
{
    const std::ptrdiff_t p = chainStartingAt(boundary.chains, b);
    if (p < 0)
        boundary.chains.push_back(Chain {a, b});
    else
        prependPoint(boundary.chains[static_cast<std::size_t>(p)], a);
}

bool resolveSaddle(Boundary &boundary, const SaddleCell &cell)
{
    for (std::size_t k = 0; k < 4; ++k) {
        const TracePoint from = cell.points[k];
        const TracePoint to = cell.points[k + 4];
        // An even candidate is decided by a chain that starts where it ends, an odd one by a
        // chain that ends where it starts.
        const bool decided = (k % 2 == 0) ? chainStartingAt(boundary.chains, to) >= 0
                                          : chainEndingAt(boundary.chains, from) >= 0;
        if (!decided)
            continue;
        addSegment(boundary, from, to);
        // Flipping the lowest bit pairs 0 with 1 and 2 with 3: if candidate 2 is decided, 3 is
        // added as well. Lower candidates are tried first, so pairing A wins when both could be
        // decided.
        const std::size_t partner = k ^ 1;
        addSegment(boundary, cell.points[partner], cell.points[partner + 4]);
        return true;
    }
    return false;
}

void resolvePendingSaddles(Boundary &boundary)
{
    bool resolvedAny = true;
    while (resolvedAny && !boundary.pending.empty()) {
        resolvedAny = false;
        // A resolved cell is erased without advancing i, since the next one moves into its place.
        // Its segments may decide a cell already passed over, hence another pass; each repeat
        // needs a removal, so the loop ends, and undecided cells stay pending.
        for (std::size_t i = 0; i < boundary.pending.size();) {
            const SaddleCell cell = boundary.pending[i];
            if (resolveSaddle(boundary, cell)) {
                boundary.pending.erase(boundary.pending.begin() + static_cast<std::ptrdiff_t>(i));
                resolvedAny = true;
            } else {
                ++i;
            }
        }
    }
}

} // namespace scene::vectorizer
