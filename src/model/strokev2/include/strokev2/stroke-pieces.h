#pragma once

// What a stroke context remembers of a stroke and hands between its segments, joins and caps.

#include "strokev2/raster-geometry.h"

#include <cstdint>

namespace Quill {

// A point of the stroke as the context remembers it: position, full width, running length
// and the varyings of its two edge vertices.
template<class V>
struct StrokePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float length = 0.0f;
    V plus {};
    V minus {};
};

// A segment's two long edges: A from a0 to a1 and B from b0 to b1.
struct SegmentEdges
{
    Vertex a0, a1, b0, b1;
};

struct Edge
{
    Vertex start, end;
};

enum : std::uint8_t { JoinBevel = 0, JoinRound = 1 };
enum : std::uint8_t { CapNone = 0, CapSquare = 1, CapRound = 2 };

} // namespace Quill
