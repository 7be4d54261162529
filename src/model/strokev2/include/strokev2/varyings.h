#pragma once

// Per-vertex values of stroke triangles ("varyings") and the generators that give each edge
// vertex of a stroke its values. The fills read them, interpolated, as stroke coordinates:
// length along the stroke, signed distance from the centre line, half width, threshold.

#include <cstddef>

namespace Quill {

// Component-wise arithmetic in f32, the only operations interpolation needs.
template<std::size_t N>
struct VaryingN
{
    float v[N] = {};

    float &operator[](std::size_t i) { return v[i]; }
    float operator[](std::size_t i) const { return v[i]; }

    friend VaryingN operator+(VaryingN a, const VaryingN &b)
    {
        for (std::size_t i = 0; i < N; ++i)
            a.v[i] += b.v[i];
        return a;
    }
    friend VaryingN operator-(VaryingN a, const VaryingN &b)
    {
        for (std::size_t i = 0; i < N; ++i)
            a.v[i] -= b.v[i];
        return a;
    }
    friend VaryingN operator*(VaryingN a, float s)
    {
        for (std::size_t i = 0; i < N; ++i)
            a.v[i] *= s;
        return a;
    }
    friend VaryingN operator/(VaryingN a, float s)
    {
        for (std::size_t i = 0; i < N; ++i)
            a.v[i] /= s;
        return a;
    }
    VaryingN &operator+=(const VaryingN &b) { return *this = *this + b; }
    friend bool operator==(const VaryingN &, const VaryingN &) = default;
};

struct VaryingNoop
{
    friend VaryingNoop operator+(VaryingNoop, VaryingNoop) { return {}; }
    friend VaryingNoop operator-(VaryingNoop, VaryingNoop) { return {}; }
    friend VaryingNoop operator*(VaryingNoop, float) { return {}; }
    friend VaryingNoop operator/(VaryingNoop, float) { return {}; }
    VaryingNoop &operator+=(VaryingNoop) { return *this; }
    friend bool operator==(VaryingNoop, VaryingNoop) { return true; }
};

using Varying2D = VaryingN<2>;
using Varying4D = VaryingN<4>;

} // namespace Quill

namespace strokev2 {

// Called by a stroke context for every edge vertex it creates: L the running length at the
// vertex, h half the stroke width there, s -1 for one edge and +1 for the other.
template<class V>
class IVaryingsGenerator
{
public:
    virtual ~IVaryingsGenerator() = default;
    virtual V generate(float L, float h, float s) = 0;
};

class VaryingGenerator_Noop final : public IVaryingsGenerator<Quill::VaryingNoop>
{
public:
    Quill::VaryingNoop generate(float, float, float) override { return {}; }
};

// (half width, signed distance): the antialiased solid fills turn it into edge coverage.
class VaryingGenerator_AA final : public IVaryingsGenerator<Quill::Varying2D>
{
public:
    Quill::Varying2D generate(float, float h, float s) override { return {{h, h * s}}; }
};

class VaryingGenerator_WidthLength final : public IVaryingsGenerator<Quill::Varying2D>
{
public:
    float lengthScale = 1.0f;
    float widthScale = 1.0f;

    Quill::Varying2D generate(float L, float h, float s) override
    {
        return {{L * lengthScale, (h * s) * widthScale}};
    }
};

class VaryingGenerator_ThresholdAndWidth final : public IVaryingsGenerator<Quill::Varying4D>
{
public:
    float threshold = 0.0f;
    float lengthScale = 1.0f;
    float widthScale = 1.0f;

    VaryingGenerator_ThresholdAndWidth() = default;
    VaryingGenerator_ThresholdAndWidth(float threshold, float lengthScale, float widthScale)
        : threshold(threshold), lengthScale(lengthScale), widthScale(widthScale)
    { }

    Quill::Varying4D generate(float L, float h, float s) override
    {
        return {{L * lengthScale, (h * s) * widthScale, threshold, widthScale * h}};
    }
};

} // namespace strokev2
