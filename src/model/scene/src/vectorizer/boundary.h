#pragma once

// The traced border between two clusters. Points are in eighths of a pixel (x right, y
// down): pixel (c, r) covers x from 8c to 8c + 8 and y from 8r to 8r + 8. Every segment of a
// boundary runs with the lower-labelled cluster (first) on its left and the higher one
// (second) on its right; segments that meet are joined into chains as they arrive.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace scene::vectorizer {

struct TracePoint
{
    std::int64_t x = 0;
    std::int64_t y = 0;

    friend bool operator==(const TracePoint &, const TracePoint &) = default;
};

// A polyline of at least two points that grows at both ends; closed when its first and last
// points are equal. The points sit in one array with room kept in front, so that prepending
// costs as little as appending.
class Chain
{
public:
    Chain() = default;
    Chain(std::initializer_list<TracePoint> points) : m_points(points) { }

    std::size_t size() const { return m_points.size() - m_head; }
    bool empty() const { return size() == 0; }
    TracePoint &operator[](std::size_t i) { return m_points[m_head + i]; }
    const TracePoint &operator[](std::size_t i) const { return m_points[m_head + i]; }
    TracePoint &front() { return m_points[m_head]; }
    const TracePoint &front() const { return m_points[m_head]; }
    TracePoint &back() { return m_points.back(); }
    const TracePoint &back() const { return m_points.back(); }
    const TracePoint *begin() const { return m_points.data() + m_head; }
    const TracePoint *end() const { return m_points.data() + m_points.size(); }
    bool isClosed() const { return size() >= 2 && front() == back(); }

    void pushBack(TracePoint point) { m_points.push_back(point); }
    void popBack() { m_points.pop_back(); }
    void pushFront(TracePoint point);
    void append(const Chain &other, std::size_t from)
    {
        m_points.insert(m_points.end(), other.begin() + from, other.end());
    }
    // Drops points from index size on.
    void truncate(std::size_t size) { m_points.resize(m_head + size); }
    void reverse() { std::reverse(m_points.begin() + m_head, m_points.end()); }

    friend bool operator==(const Chain &a, const Chain &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::vector<TracePoint> m_points;
    std::size_t m_head = 0;
};

// A cell whose two clusters meet diagonally: candidate segment k runs from points[k] to
// points[k + 4]; pairing A is candidates 0 and 1, pairing B candidates 2 and 3.
struct SaddleCell
{
    std::array<TracePoint, 8> points;

    // Every candidate then runs the other way.
    void reverse() { std::rotate(points.begin(), points.begin() + 4, points.end()); }
};

struct OutlinePoint
{
    float x = 0;
    float y = 0;

    friend bool operator==(const OutlinePoint &, const OutlinePoint &) = default;
};

// One converted chain: its ends in trace units (after smoothing) and its points in page
// units.
struct OutlinePiece
{
    TracePoint start;
    TracePoint end;
    std::vector<OutlinePoint> points;

    void reverse()
    {
        std::swap(start, end);
        std::reverse(points.begin(), points.end());
    }
};

// Both labels of a boundary whose chains were converted into pieces.
inline constexpr std::uint32_t kConvertedLabel = 0xFFFFFFFFu;

struct Boundary
{
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::vector<Chain> chains;
    std::vector<SaddleCell> pending;
    std::vector<OutlinePiece> pieces;

    bool isLive() const { return first != kConvertedLabel; }
    // Swaps the clusters' sides: every chain and candidate runs the other way.
    void reverse();
};

using BoundaryPtr = std::shared_ptr<Boundary>;

// P, Q, N continue straight: both steps along one axis, or both diagonal in one direction.
bool continuesStraight(const TracePoint &p, const TracePoint &q, const TracePoint &n);
void appendPoint(Chain &chain, TracePoint n);
void prependPoint(Chain &chain, TracePoint n);

// The segment a -> b, joined to the chains that end at a and start at b.
void addSegment(Boundary &boundary, TracePoint a, TracePoint b);
// b is a cell centre, where no chain can start.
void appendSegment(Boundary &boundary, TracePoint a, TracePoint b);
// a is a cell centre.
void prependSegment(Boundary &boundary, TracePoint a, TracePoint b);
// True when the chains around the cell decide one pairing, which is then added.
bool resolveSaddle(Boundary &boundary, const SaddleCell &cell);
// Passes over the pending cells until a pass resolves none or none is left.
void resolvePendingSaddles(Boundary &boundary);

} // namespace scene::vectorizer
