#pragma once

// Turns pen samples into the points of a stroke, computing each point's speed, width,
// direction and pressure by the rules of the stroke's tool: the look of each pen. One
// builder serves one stroke, on one thread at a time.

#include "scene/items/line.h"

#include <QList>
#include <QRectF>

struct PenSample
{
    // In the line's coordinates.
    float x = 0;
    float y = 0;
    // 0 to 1.
    float pressure = 0;
    // The pen's lean along the two axes, in radians; 0 without tilt input.
    float tiltX = 0;
    float tiltY = 0;
};

class LineBuilder
{
public:
    // Process-wide tuning, read without a lock: set them before strokes are drawn.
    static inline float speedFactor = 1.0f;
    static inline float calligraphyPressureWeight = 4.5f;
    static inline float calligraphyBaseWeight = 1.0f;
    static inline float calligraphyMinWidth = 1.5f;
    // The weight of the new width against the previous point's.
    static inline float calligraphySmoothing = 0.25f;

    // The ARGB colour is kept only for the colour ArgbCode.
    LineBuilder(Line::Tool tool, Line::Color color, double thicknessScale, quint32 argbCode);

    // Only Paintbrushv2 and Pencilv2 have a tuned variant; other tools leave it as it is.
    void applyV2Tuning(Line::Tool tool);

    // Appends the point of one sample and returns the area to repaint (empty until the line
    // has two points, and for tools that draw nothing). `scale` is the number of device
    // pixels per scene unit of the view showing the stroke and must be positive;
    // `legacyConversion` chooses the rules of old files; `rightHanded` and `rotation` (the
    // display rotation in degrees) only shape calligraphy strokes.
    QRectF addPoint(const PenSample &sample, float scale, bool legacyConversion, bool rightHanded,
                    float rotation);
    // The dabs of the last two points.
    QRectF lastSegmentRect() const;
    void setPoints(const QList<LinePoint> &points);

    const Line &line() const { return m_line; }
    Line::Tool tool() const { return m_tool; }
    double thicknessScale() const { return m_thicknessScale; }
    bool v2Tuning() const { return m_v2Tuning; }

private:
    struct PointValues
    {
        float speed = 0;
        float width = 0;
        float direction = 0;
        float pressure = 0;
    };

    // False for the tools that draw nothing.
    bool addPointV1(const PenSample &sample, float scale, bool legacyConversion,
                    PointValues &values) const;
    PointValues addPointV2(const PenSample &sample, float scale, bool rightHanded,
                           float rotation) const;

    Line::Tool m_tool;
    double m_thicknessScale;
    PenSample m_current;
    PenSample m_previous;
    bool m_hasSample = false;
    Line m_line;
    bool m_v2Tuning = false;
};
