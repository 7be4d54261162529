/*
 * Builds a set of highlight rectangles that do not overlap, where an area covered more than once
 * carries the darkened colour. Each new rectangle goes through insertHighlightRect(), which splits
 * it and the ones already there along their common edges. Sorting and joining comes afterwards and
 * merges neighbours in a row that the splitting left apart.
 */
#include "vectorizer/highlightrects.h"

#include "vectorizer/colors.h"

#include <algorithm>

namespace scene::vectorizer {

namespace {

using HighlightRects = std::vector<HighlightRect>;

bool overlapsRect(const HighlightRect &p, const HighlightRect &r)
{
    // Strict comparisons: rectangles that merely share an edge do not overlap and are not cut.
    return p.left < r.right && p.top < r.bottom && p.right > r.left && p.bottom > r.top;
}

bool containsRect(const HighlightRect &outer, const HighlightRect &inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

bool strictlyInside(double v, double low, double high)
{
    return low < v && v < high;
}

// Cuts set[ri] down to its intersection with p; the cut-off pieces keep its colour and go
// directly after it, so that they end up in the order bottom, right, top, left.
void cutToIntersection(HighlightRects &set, std::size_t ri, const HighlightRect &p)
{
    // The insert may move the vector's storage, so the code around it indexes set[ri] afresh
    // instead of holding a reference.
    auto insertAfter = [&](HighlightRect piece) {
        set.insert(set.begin() + static_cast<std::ptrdiff_t>(ri) + 1, piece);
    };
    // Each cut works on what the cuts before it left, so the pieces do not overlap. For a set
    // rectangle 0..10 by 0..10 and p 4..6 by 4..6, the left piece is 0..4 by 0..10, the top 4..10
    // by 0..4, the right 6..10 by 4..10 and the bottom 4..6 by 6..10.
    if (strictlyInside(p.left, set[ri].left, set[ri].right)) {
        HighlightRect piece = set[ri];
        piece.right = p.left;
        set[ri].left = p.left;
        insertAfter(piece);
    }
    if (strictlyInside(p.top, set[ri].top, set[ri].bottom)) {
        HighlightRect piece = set[ri];
        piece.bottom = p.top;
        set[ri].top = p.top;
        insertAfter(piece);
    }
    if (strictlyInside(p.right, set[ri].left, set[ri].right)) {
        HighlightRect piece = set[ri];
        piece.left = p.right;
        set[ri].right = p.right;
        insertAfter(piece);
    }
    if (strictlyInside(p.bottom, set[ri].top, set[ri].bottom)) {
        HighlightRect piece = set[ri];
        piece.top = p.bottom;
        set[ri].bottom = p.bottom;
        insertAfter(piece);
    }
}

// Replaces pending[pi] by its pieces outside r, each inserted before it; returns the index
// after them.
std::size_t cutAround(HighlightRects &pending, std::size_t pi, const HighlightRect &r)
{
    auto insertBefore = [&](HighlightRect piece) {
        pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(pi), piece);
        // Keeps pi on the shrinking rectangle, which the insert has moved up by one.
        ++pi;
    };
    if (strictlyInside(r.left, pending[pi].left, pending[pi].right)) {
        HighlightRect piece = pending[pi];
        piece.right = r.left;
        pending[pi].left = r.left;
        insertBefore(piece);
    }
    if (strictlyInside(r.top, pending[pi].top, pending[pi].bottom)) {
        HighlightRect piece = pending[pi];
        piece.bottom = r.top;
        pending[pi].top = r.top;
        insertBefore(piece);
    }
    if (strictlyInside(r.right, pending[pi].left, pending[pi].right)) {
        HighlightRect piece = pending[pi];
        piece.left = r.right;
        pending[pi].right = r.right;
        insertBefore(piece);
    }
    if (strictlyInside(r.bottom, pending[pi].top, pending[pi].bottom)) {
        HighlightRect piece = pending[pi];
        piece.top = r.bottom;
        pending[pi].bottom = r.bottom;
        insertBefore(piece);
    }
    // What is left of it lies inside r, which carries the darkened colour.
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pi));
    // The pieces before this index lie outside r, so the caller need not test them against it
    // again.
    return pi;
}

} // namespace

void insertHighlightRect(HighlightRects &set, const HighlightRect &rect)
{
    // Holds the parts of the new rectangle that still have to be compared with set[ri] and those
    // after it; the cuts can leave several.
    HighlightRects pending {rect};
    std::size_t ri = 0;
    while (ri < set.size() && !pending.empty()) {
        bool removed = false;
        std::size_t pi = 0;
        while (pi < pending.size()) {
            const HighlightRect p = pending[pi];
            if (!overlapsRect(p, set[ri])) {
                ++pi;
                continue;
            }
            const std::uint32_t e = darken(p.color, set[ri].color);
            // If darkening changes nothing, the existing rectangle stays whole and p loses the
            // overlap. If p covers it fully, it can be recoloured without a cut.
            if (e != set[ri].color && !containsRect(p, set[ri]))
                cutToIntersection(set, ri, p);
            set[ri].color = e;
            if (containsRect(set[ri], p)) {
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pi));
            } else if (e == p.color && containsRect(p, set[ri])) {
                set.erase(set.begin() + static_cast<std::ptrdiff_t>(ri));
                removed = true;
                // set[ri] is now the next rectangle or past the end, so the outer loop checks ri
                // and starts again with the first pending part.
                break;
            } else {
                pi = cutAround(pending, pi, set[ri]);
            }
        }
        if (!removed)
            ++ri;
    }
    // What is still pending overlaps nothing in the set.
    set.insert(set.end(), pending.begin(), pending.end());
}

void sortAndJoinHighlightRects(HighlightRects &set)
{
    std::sort(set.begin(), set.end(), [](const HighlightRect &a, const HighlightRect &b) {
        return a.top < b.top || (a.top == b.top && a.left < b.left);
    });
    // Without this return, the resize below would give an empty set one rectangle.
    if (set.empty())
        return;
    std::size_t current = 0;
    for (std::size_t i = 1; i < set.size(); ++i) {
        HighlightRect &p = set[current];
        const HighlightRect &q = set[i];
        // Edges must match exactly: 0..5 and 5..9 with equal top, bottom and colour become 0..9.
        if (q.color == p.color && q.top == p.top && q.bottom == p.bottom && p.right == q.left) {
            p.right = q.right;
        } else {
            // current stays at or below i, so this overwrites no rectangle that is still to be
            // read.
            set[++current] = q;
        }
    }
    set.resize(current + 1);
}

} // namespace scene::vectorizer
