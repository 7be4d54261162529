/*
 * Turns pen samples into the points of one stroke, giving each point a speed, width, direction and
 * pressure by the width model of the tool. addPoint sends second-generation models to addPointV2
 * and the others to addPointV1; both only compute, and addPoint then packs and appends the point
 * and moves the remembered samples along. Each point depends on the samples or the point before
 * it, so samples must arrive in stroke order. Tuning set by applyV2Tuning affects only points
 * added after it.
 */
#include "scene/model/linebuilder.h"

#include "scene/items/linetools.h"

#include "items/scene-log.h"

#include "pestd/assert.h"
#include "shared/log.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

// Everything here is single precision, as the strokes of old files were computed; the
// constants are the single-precision values of π and its fractions.

namespace {

constexpr float kBuilderPi = 3.1415927f;
constexpr float kBuilderTwoPi = 6.2831855f;
constexpr float kBuilderHalfPi = 1.5707964f;
constexpr float kBuilderThirdPi = 1.0471976f;

// Brings an angle into the range from 0 to 2π, both ends included: -π/2 becomes 3π/2, and 2π
// itself is left alone.
float normaliseBuilderAngle(float angle)
{
    if (angle < 0)
        return std::fmod(angle, kBuilderTwoPi) + kBuilderTwoPi;
    if (angle > kBuilderTwoPi)
        return std::fmod(angle, kBuilderTwoPi);
    return angle;
}

float builderDistance(const PenSample &a, const PenSample &b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

float builderAngle(const PenSample &from, const PenSample &to)
{
    // Two samples at the same place give 0, since atan2(0, 0) is 0.
    return normaliseBuilderAngle(std::atan2(to.y - from.y, to.x - from.x));
}

// None for a value outside the enumeration, which draws nothing.
LineWidthModel widthModel(Line::Tool tool)
{
    const LineToolRow *row = lineTool(tool);
    return row ? row->width : LineWidthModel::None;
}

// Thicker strokes of these tools grow less than the thickness.
float dampedThickness(float thickness)
{
    return thickness > 1 ? thickness / 1.35f : thickness;
}

} // namespace

LineBuilder::LineBuilder(Line::Tool tool, Line::Color color, double thicknessScale,
                         quint32 argbCode)
    : m_tool(tool), m_thicknessScale(thicknessScale)
{
    m_line.setTool(tool);
    m_line.color = color;
    m_line.setThicknessScale(thicknessScale);
    // For any other colour the argbCode argument is ignored.
    if (color == Line::ArgbCode)
        m_line.argbCode = argbCode;
}

// Sets the tuning for the two tools named here and never clears it. It lowers the weights of the
// Paintbrush model and makes PencilV2 widen later as the pen leans.
void LineBuilder::applyV2Tuning(Line::Tool tool)
{
    if (tool == Line::Paintbrushv2 || tool == Line::Pencilv2)
        m_v2Tuning = true;
}

// Returns the area covered by the newest segment, or an empty rectangle for the first point and
// for a tool that draws nothing. The scale must be positive because addPointV1 divides by it.
QRectF LineBuilder::addPoint(const PenSample &sample, float scale, bool legacyConversion,
                             bool rightHanded, float rotation)
{
    PESTD_ASSERT(scale > 0, "a stroke scale of {}", scale);
    // The first sample stands in for both of its predecessors, so the first point gets speed 0 and
    // direction 0.
    if (!m_hasSample) {
        m_current = sample;
        m_previous = sample;
        m_hasSample = true;
    }
    PointValues values;
    if (isSecondGeneration(widthModel(m_tool)))
        values = addPointV2(sample, scale, rightHanded, rotation);
    else if (!addPointV1(sample, scale, legacyConversion, values))
        return QRectF();

    m_line.appendPoint(LinePoint {sample.x, sample.y, LinePoint::quarterUnits(values.speed),
                                  LinePoint::quarterUnits(values.width),
                                  LinePoint::directionUnits(values.direction),
                                  LinePoint::unitFraction(values.pressure)});
    // The old current sample must be saved before it is overwritten, or addPointV1 would lose the
    // older of the two segments it averages.
    m_previous = m_current;
    m_current = sample;
    return lastSegmentRect();
}

// Averages over the last two segments, from m_previous through m_current to the new sample. The
// values are filled in only when it returns true; on false addPoint appends nothing and keeps its
// samples.
bool LineBuilder::addPointV1(const PenSample &sample, float scale, bool legacyConversion,
                             PointValues &values) const
{
    float pressure = std::min((sample.pressure + m_current.pressure) * 0.5f, 1.0f);
    const float direction
        = (builderAngle(m_current, sample) + builderAngle(m_previous, m_current)) * 0.5f;

    // How far the pen leans across the stroke: 1 across it, 0 along it. With no movement
    // the distance is the one from the sample itself, 1.
    const float tiltAngle = std::atan2(sample.tiltY, sample.tiltX);
    const float tilt = std::sqrt(sample.tiltX * sample.tiltX + sample.tiltY * sample.tiltY);
    const QPointF leaning(sample.x + std::cos(tiltAngle), sample.y + std::sin(tiltAngle));
    // The power keeps this small until the pen leans nearly straight across: at 45° the distance
    // of 0.71 becomes about 0.30.
    const float crossing
        = std::pow(Line::perpendicularDistance(leaning, QPointF(m_current.x, m_current.y),
                                               QPointF(sample.x, sample.y)),
                   3.5f);

    const float speed
        = (builderDistance(m_previous, m_current) + builderDistance(m_current, sample)) * scale
        * 0.5f * speedFactor;
    const LineWidthModel model = widthModel(m_tool);
    const bool thinsWithSpeed = model == LineWidthModel::Paintbrush
        || model == LineWidthModel::Pencil || model == LineWidthModel::Marker;
    // Dividing by the scale again makes the thinning independent of it. A quotient of 30 leaves
    // 0.7 of the pressure, and from 50 on half of it remains. Legacy conversion keeps the pressure
    // as it was.
    if (!legacyConversion && thinsWithSpeed)
        pressure *= std::clamp(1.0f - (speed / scale) / 100.0f, 0.5f, 1.0f);

    float thickness = static_cast<float>(m_thicknessScale);
    float stored = pressure;
    float base = 0;
    switch (model) {
    case LineWidthModel::Paintbrush: {
        stored = std::max(0.25f, pressure);
        const float pressureWeight = m_v2Tuning ? 4.5f : 10.0f;
        const float tiltWeight = m_v2Tuning ? 4.5f : 5.0f;
        // With no tilt, half pressure gives about 0.44 untuned, so the minimum of 2 applies; full
        // pressure gives 10, or 4.5 with the tuning.
        base = std::max(
            2.0f, std::pow(stored, 4.5f) * pressureWeight + std::pow(tilt, 4.0f) * tiltWeight);
        break;
    }
    case LineWidthModel::Pencil:
        // The tilt term never falls below 1.5, so an upright pen at half pressure gives 2.25, cut
        // to 2, and at full pressure 3.
        base = std::trunc(
            1.5f * pressure
            + std::clamp((std::pow(tilt, 4.0f) - 0.5f) * 20.0f * crossing, 1.5f, 40.0f));
        thickness = thickness / 1.5f;
        break;
    case LineWidthModel::Ballpoint:
        // At the default thickness a light touch still leaves a full line.
        if (thickness <= 1 && qFuzzyCompare(thickness, 1.0f))
            stored = std::clamp(pressure, 0.7f, 1.0f);
        // Pressure is at most 1 here, so truncation leaves just two base widths: 3 at full
        // pressure and 2 below it.
        base = std::trunc(std::max(2.0f, 3.0f * stored));
        thickness = dampedThickness(thickness);
        break;
    case LineWidthModel::Marker: {
        const float lean = std::min(std::max(std::abs(sample.tiltX), std::abs(sample.tiltY)), 1.0f);
        // The sixth power makes only a strong lean count: a lean of 0.5 straight across adds about
        // 0.16, a lean of 1 adds 10. An upright pen at full pressure gives 6.5, cut to 6.
        base = std::trunc(std::clamp(10.0f * crossing * std::pow(lean, 6.0f) + 2.5f
                                         + std::clamp(4.0f * pressure * pressure, 0.0f, 4.0f),
                                     2.0f, 20.0f));
        break;
    }
    case LineWidthModel::Fineliner:
        base = 2;
        break;
    case LineWidthModel::Highlighter:
        base = 30;
        if (legacyConversion)
            thickness = 1;
        break;
    case LineWidthModel::Eraser:
        base = legacyConversion ? thickness * 10.0f : 10.0f;
        break;
    case LineWidthModel::SharpPencil:
        base = 3;
        thickness = dampedThickness(thickness);
        break;
    case LineWidthModel::Ants:
        base = 2;
        // Replaces the stroke's own scale, so the width is 4 at any thickness.
        thickness = 2;
        break;
    case LineWidthModel::None:
    case LineWidthModel::SharpPencilV2:
    case LineWidthModel::PencilV2:
    case LineWidthModel::BallpointV2:
    case LineWidthModel::MarkerV2:
    case LineWidthModel::Solid:
    case LineWidthModel::Calligraphy:
    case LineWidthModel::ShadingMarker:
        // None comes here for a tool without a row in the tool table; the second-generation models
        // are taken by addPointV2.
        return false;
    }

    values.speed = speed;
    // The minimum applies after the thickness: a base of 3 at thickness 0.5 gives 1.5 and is
    // raised to 2.
    values.width = std::max(base * thickness, 2.0f);
    values.direction = direction;
    values.pressure = stored;
    return true;
}

// Measures only the segment from m_current to the new sample. Where a model smooths, it blends
// with the last stored point instead of with older samples.
LineBuilder::PointValues LineBuilder::addPointV2(const PenSample &sample, float scale,
                                                 bool rightHanded, float rotation) const
{
    // The pen's lean from upright.
    const float tanX = std::tan(sample.tiltX);
    const float tanY = std::tan(sample.tiltY);
    // The angle is in radians and capped at 1, about 57°, just past the end of the pencil's ramp
    // below.
    const float lean = std::min(1.0f, std::atan(std::sqrt(tanX * tanX + tanY * tanY)));
    const float pressure = sample.pressure;
    const float thickness = static_cast<float>(m_thicknessScale);
    const bool hasPoints = !m_line.points.isEmpty();
    const LinePoint last = hasPoints ? m_line.points.constLast() : LinePoint();

    PointValues values;
    values.speed = builderDistance(m_current, sample) * scale * speedFactor;
    values.direction = builderAngle(m_current, sample);
    values.pressure = pressure;

    switch (widthModel(m_tool)) {
    case LineWidthModel::SharpPencilV2: {
        // Eases from 0 to 1 with flat ends. A pressure of 0.25 gives about 0.16 and is stored as
        // about 0.75; the width does not depend on pressure at all.
        const float step = pressure < 0 ? 0.0f
            : pressure > 1              ? 1.0f
                                        : pressure * pressure * (3.0f - 2.0f * pressure);
        values.width = 4.0f * dampedThickness(thickness);
        values.pressure = 0.7f + 0.3f * step;
        break;
    }
    case LineWidthModel::PencilV2: {
        // Leaning the pen between 30° and 55° widens the stroke as the side of a lead would.
        const float ramp = lean < 0.5235988f ? 0.0f
            : lean > 0.9599311f              ? 1.0f
                                             : (lean - 0.5235988f) / 0.4363323f;
        // Halfway up the ramp the square gives 0.25, which adds 3.75 to the width before
        // thickness; the tuned fourth power gives 0.0625 and adds about 0.94.
        const float ramp2 = ramp * ramp;
        const float widening = m_v2Tuning ? ramp2 * ramp2 : ramp2;
        // The share kept from the last point, whose pressure is stored as a byte. The blended
        // value is stored in turn, so a sudden lift from 1 to 0 first gives 0.8 and then fades
        // over the following points.
        constexpr float kPressureSmoothing = 0.8f;
        if (hasPoints)
            values.pressure = kPressureSmoothing * (last.press / 255.0f)
                + (1.0f - kPressureSmoothing) * pressure;
        values.width = (15.0f * widening + values.pressure + 2.0f) * thickness;
        break;
    }
    case LineWidthModel::BallpointV2:
        values.width = std::max(2.0f, 3.0f * pressure) * dampedThickness(thickness);
        break;
    case LineWidthModel::MarkerV2:
        // An upright pen gives 2.5 at any pressure. At the full lean of 1 the base runs from 7.5
        // without pressure to 12.5 at full pressure.
        values.width = (10.0f * lean * lean * (0.5f * pressure + 0.5f) + 2.5f) * thickness;
        break;
    case LineWidthModel::Solid:
        values.width = 2.0f * thickness;
        break;
    case LineWidthModel::Calligraphy: {
        // A flat nib held at a fixed angle to the page: widest when the stroke runs across
        // the nib, as thin as the minimum when it runs along it.
        const float nib = ((rightHanded ? 40.0f : 170.0f) + rotation) * kBuilderPi / 180.0f;
        float azimuth = std::atan2(std::sin(sample.tiltY), std::sin(sample.tiltX));
        if (azimuth < 0)
            azimuth += kBuilderTwoPi;
        // Stroke direction relative to the pen's azimuth. The steps below turn it by the nib's
        // angle and wrap it to between -π and π, so that 0 means widest; for an unrotated
        // right-handed nib that is a direction 50° past the azimuth.
        float offset = values.direction - azimuth;
        if (offset < 0)
            offset += kBuilderTwoPi;
        offset -= kBuilderHalfPi - nib;
        if (offset < 0)
            offset += kBuilderTwoPi;
        if (offset > kBuilderPi)
            offset -= kBuilderTwoPi;
        // Falls evenly from 1 at offset 0 to 0 at 60° on either side, so 30° gives 0.5.
        const float across = std::max(0.0f, (kBuilderThirdPi - std::abs(offset)) / kBuilderThirdPi);
        float width = std::max(
            (across * pressure * calligraphyPressureWeight + calligraphyBaseWeight) * thickness,
            calligraphyMinWidth);
        // Blending with the last stored width keeps the stroke from changing width abruptly; the
        // first point has nothing to blend with.
        if (hasPoints)
            width
                = (1.0f - calligraphySmoothing) * last.widthValue() + calligraphySmoothing * width;
        values.width = width;
        break;
    }
    case LineWidthModel::ShadingMarker: {
        const float ramp = pressure < 0.1f ? 0.0f
            : pressure > 0.3f              ? 1.0f
                                           : (pressure - 0.1f) / (0.3f - 0.1f);
        // The width goes from a third of the full one at pressure 0.1 to all of it at 0.3; a
        // pressure of 0.2 gives two thirds.
        values.width = m_line.maxStrokeWidth(1) * ((1.0f - ramp) * 0.33333334f + ramp);
        if (hasPoints)
            values.speed = 0.9f * last.speedValue() + 0.1f * values.speed;
        break;
    }
    // The first generation's models never come here (addPoint takes them to addPointV1).
    case LineWidthModel::None:
    case LineWidthModel::Paintbrush:
    case LineWidthModel::Pencil:
    case LineWidthModel::Ballpoint:
    case LineWidthModel::Marker:
    case LineWidthModel::Fineliner:
    case LineWidthModel::Highlighter:
    case LineWidthModel::Eraser:
    case LineWidthModel::SharpPencil:
    case LineWidthModel::Ants:
        LOG_WARNING(lcScene, "bad tool type!");
        values.width = 0;
        break;
    }
    return values;
}

// Joins the squares around the last two points, each reaching half its stored width to every side.
// Points at x = 0 and x = 10 of width 4 cover x from -2 to 12.
QRectF LineBuilder::lastSegmentRect() const
{
    const qsizetype count = m_line.points.size();
    if (count < 2)
        return QRectF();
    const auto dab = [](const LinePoint &point) {
        const double radius = point.widthValue() * 0.5f;
        return QRectF(point.x, point.y, 0, 0).adjusted(-radius, -radius, radius, radius);
    };
    return dab(m_line.points[count - 1]).united(dab(m_line.points[count - 2]));
}

// Replaces the points but not the remembered pen samples, so a later addPoint still measures from
// the last sample, while smoothing reads the last of these points. The list is assigned directly,
// so the line's cached bounds must be dropped by hand.
void LineBuilder::setPoints(const QList<LinePoint> &points)
{
    m_line.points = points;
    m_line.invalidateBoundingRect();
}
