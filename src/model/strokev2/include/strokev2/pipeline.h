#pragma once

// The polymorphic face of a stroke pipeline: points in, triangles out through its stroke
// context. The tool pipelines derive from it and apply their per-point rules (tool parameters
// from pressure and speed) before handing the point on.

#include "strokev2/stroke-context.h"

#include <cstdint>

namespace strokev2 {

// The values of one stroke point as the line stores them, untransformed. Speed and width
// are in quarter units, direction 255 per full turn, pressure 255 = full.
struct PointSample
{
    float x = 0.0f;
    float y = 0.0f;
    std::uint16_t speed = 0;
    std::uint16_t width = 0;
    std::uint8_t direction = 0;
    std::uint8_t pressure = 0;
};

template<class V>
class Pipeline
{
public:
    explicit Pipeline(Quill::StrokeContext<V> *context = nullptr) : context(context) { }
    virtual ~Pipeline() = default;

    // x, y and width in target pixels; `sample` is the point the values came from.
    virtual void addPoint(float x, float y, float width, const PointSample &sample)
    {
        context->width = width;
        context->lineTo(x, y);
        context->drawStartCap();
    }

    // Finishes the stroke: end cap or closing join, then the context's reset.
    virtual void flush() { context->finish(); }

    // After the last point of a whole line.
    virtual void endStroke() { flush(); }

    // Not owned; one context per varying type is shared by the pipelines of a renderer.
    Quill::StrokeContext<V> *context;
};

} // namespace strokev2
