#pragma once

// A traced chain follows the pixel grid, so a slanted or curved edge comes out as a
// staircase. Smoothing replaces the corners of small stairs by points on the line they
// approximate, then drops the points whose direction hardly changes. Both work in place on
// the chain's points (eighths of a pixel); the ends of an open chain keep their places,
// since other pieces attach there, and a closed chain stays closed.

#include "vectorizer/boundary.h"

#include <cstdint>
#include <vector>

namespace scene::vectorizer {

// The share of v that belongs to b.
std::int64_t splitShare(std::int64_t v, std::int64_t b, std::int64_t c);
std::int64_t interpolateShare(std::int64_t v, std::int64_t b, std::int64_t c);

void smoothChain(Chain &chain, std::int64_t tolerance);
// Keeps the first and last points and every point where the direction, normalised to the
// scale tolerance, turns by 2 or more in a component; returns the new point count.
std::size_t simplifyChain(std::vector<TracePoint> &points, std::size_t count,
                          std::int64_t tolerance);

} // namespace scene::vectorizer
