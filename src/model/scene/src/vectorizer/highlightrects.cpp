#include "vectorizer/highlightrects.h"

#include "vectorizer/colors.h"

#include <algorithm>

namespace scene::vectorizer {

namespace {

using HighlightRects = std::vector<HighlightRect>;

bool overlapsRect(const HighlightRect &p, const HighlightRect &r)
{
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

// Cuts target down to its intersection with cutter: where an edge of cutter lies strictly
// inside target, the part of target beyond it (target's colour) goes to emit, in the order
// left, top, right, bottom.
template<typename Emit>
void splitOff(HighlightRect &target, const HighlightRect &cutter, Emit &&emit)
{
    if (strictlyInside(cutter.left, target.left, target.right)) {
        HighlightRect piece = target;
        piece.right = cutter.left;
        target.left = cutter.left;
        emit(piece);
    }
    if (strictlyInside(cutter.top, target.top, target.bottom)) {
        HighlightRect piece = target;
        piece.bottom = cutter.top;
        target.top = cutter.top;
        emit(piece);
    }
    if (strictlyInside(cutter.right, target.left, target.right)) {
        HighlightRect piece = target;
        piece.left = cutter.right;
        target.right = cutter.right;
        emit(piece);
    }
    if (strictlyInside(cutter.bottom, target.top, target.bottom)) {
        HighlightRect piece = target;
        piece.top = cutter.bottom;
        target.bottom = cutter.bottom;
        emit(piece);
    }
}

// The pieces of set[ri] outside p go directly after it, so that they end up in the order
// bottom, right, top, left.
void cutToIntersection(HighlightRects &set, std::size_t ri, const HighlightRect &p)
{
    HighlightRect r = set[ri];
    std::vector<HighlightRect> pieces;
    splitOff(r, p, [&](const HighlightRect &piece) { pieces.push_back(piece); });
    set[ri] = r;
    for (const HighlightRect &piece : pieces)
        set.insert(set.begin() + static_cast<std::ptrdiff_t>(ri) + 1, piece);
}

// Replaces pending[pi] by its pieces outside r, each inserted before it; returns the index
// after them. What is left of it lies inside r, which carries the darkened colour.
std::size_t cutAround(HighlightRects &pending, std::size_t pi, const HighlightRect &r)
{
    HighlightRect p = pending[pi];
    std::vector<HighlightRect> pieces;
    splitOff(p, r, [&](const HighlightRect &piece) { pieces.push_back(piece); });
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pi));
    pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(pi), pieces.begin(), pieces.end());
    return pi + pieces.size();
}

} // namespace

void insertHighlightRect(HighlightRects &set, const HighlightRect &rect)
{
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
            if (e != set[ri].color && !containsRect(p, set[ri]))
                cutToIntersection(set, ri, p);
            set[ri].color = e;
            if (containsRect(set[ri], p)) {
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pi));
            } else if (e == p.color && containsRect(p, set[ri])) {
                set.erase(set.begin() + static_cast<std::ptrdiff_t>(ri));
                removed = true;
                break;
            } else {
                pi = cutAround(pending, pi, set[ri]);
            }
        }
        if (!removed)
            ++ri;
    }
    set.insert(set.end(), pending.begin(), pending.end());
}

void sortAndJoinHighlightRects(HighlightRects &set)
{
    std::sort(set.begin(), set.end(), [](const HighlightRect &a, const HighlightRect &b) {
        return a.top < b.top || (a.top == b.top && a.left < b.left);
    });
    if (set.empty())
        return;
    std::size_t current = 0;
    for (std::size_t i = 1; i < set.size(); ++i) {
        HighlightRect &p = set[current];
        const HighlightRect &q = set[i];
        if (q.color == p.color && q.top == p.top && q.bottom == p.bottom && p.right == q.left) {
            p.right = q.right;
        } else {
            set[++current] = q;
        }
    }
    set.resize(current + 1);
}

} // namespace scene::vectorizer
