#pragma once

// Handwriting-like pen lines for benchmarks: from a start point each point wanders up to
// three units in x and y, so the same generator state always gives the same line.

#include "scene/items/line.h"

#include <random>

namespace benchsupport {

struct WalkPen
{
    Line::Tool tool = Line::Ballpointv2;
    float width = 2;
    float pressure = 0.5f;
    float speed = 0;
};

inline Line randomWalkLine(std::mt19937 &rng, int points, float x, float y, WalkPen pen = {})
{
    std::uniform_real_distribution<float> step(-3.0f, 3.0f);
    Line line;
    line.setTool(pen.tool);
    for (int i = 0; i < points; ++i) {
        LinePoint point;
        point.x = x += step(rng);
        point.y = y += step(rng);
        point.setWidth(pen.width);
        point.setPressure(pen.pressure);
        point.setSpeed(pen.speed);
        line.points.append(point);
    }
    return line;
}

} // namespace benchsupport
