#pragma once

// The value type of one pen stroke. Page files store the numeric values of the three
// enumerations and settings and logs their names, so neither may ever change.

#include "scene/items/cachedrect.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <cstdint>
#include <optional>

class QDataStream;
class QRegion;
class QTransform;

// One sample of a stroke. The fields are packed without gaps so that a list of points is a
// contiguous array of 14-byte records, the same bytes that page files hold; code that
// copies points as raw memory relies on it.
#pragma pack(push, 1)
struct LinePoint
{
    float x = -1;
    float y = -1;
    // Quarter units: the stored value is round(speed × 4).
    quint16 speed = 0;
    // Quarter units: width 1.0 is stored as 4.
    quint16 width = 0;
    // 255ths of a full turn.
    quint8 dir = 0;
    // 255ths; some tools keep an opacity here.
    quint8 press = 0;

    // Each rounds half away from zero and keeps the low 16 or 8 bits of the rounded
    // number, so a value outside the field's range wraps.
    static quint16 quarterUnits(float value);
    static quint8 directionUnits(float radians);
    static quint8 unitFraction(float value);

    float speedValue() const { return speed * 0.25f; }
    float widthValue() const { return width * 0.25f; }
    float directionValue() const;
    float pressureValue() const { return press / 255.0f; }

    void setSpeed(float value) { speed = quarterUnits(value); }
    void setWidth(float value) { width = quarterUnits(value); }
    void setDirection(float radians) { dir = directionUnits(radians); }
    void setPressure(float value) { press = unitFraction(value); }

    // A point of the older stored forms: six floats x, y, speed, direction, width,
    // pressure (not the order of the packed record).
    static LinePoint fromFloats(const float *values)
    {
        LinePoint point;
        point.x = values[0];
        point.y = values[1];
        point.setSpeed(values[2]);
        point.setDirection(values[3]);
        point.setWidth(values[4]);
        point.setPressure(values[5]);
        return point;
    }

    // Positions fuzzy-equal in single precision, the other fields exactly equal.
    bool operator==(const LinePoint &other) const;
};
#pragma pack(pop)

static_assert(sizeof(LinePoint) == 14);

// Six floats (x, y and the decoded speed, width, direction and pressure) in the stream's
// floating-point precision.
QDataStream &operator<<(QDataStream &stream, const LinePoint &point);
QDataStream &operator>>(QDataStream &stream, LinePoint &point);

struct SimplifiedLine;

class Line
{
    Q_GADGET
    Q_PROPERTY(Tool tool READ tool CONSTANT)
    Q_PROPERTY(int pointCount READ pointCount)
    Q_PROPERTY(bool isHighlighter READ isHighlighter CONSTANT)
    Q_PROPERTY(bool isSelectionTool READ isSelectionTool CONSTANT)
    Q_PROPERTY(bool isEraserTool READ isEraserTool CONSTANT)
    Q_PROPERTY(bool hasExportedColor READ hasExportedColor CONSTANT)
    Q_PROPERTY(QRectF boundingRect READ boundingRect CONSTANT)

public:
    // A fixed underlying type: files and page files may hold any 32-bit value here.
    enum Tool : qint32 {
        Paintbrush = 0,
        Pencil = 1,
        Ballpoint = 2,
        Marker = 3,
        Fineliner = 4,
        Highlighter = 5,
        Eraser = 6,
        SharpPencil = 7,
        EraseSection = 8,
        ClearPage = 9,
        ZoomTool = 10,
        SelectionTool = 11,
        Paintbrushv2 = 12,
        SharpPencilv2 = 13,
        Pencilv2 = 14,
        Ballpointv2 = 15,
        Markerv2 = 16,
        Finelinerv2 = 17,
        Highlighterv2 = 18,
        SolidPen = 19,
        ReservedPen = 20,
        Calligraphy = 21,
        MaskedEraser = 22,
        ShadingMarker = 23,
        Undefined = 24,
    };
    Q_ENUM(Tool)

    // Values 0 to 15 index a palette of LastColor entries.
    enum Color : qint32 {
        Black = 0,
        Gray = 1,
        White = 2,
        HighlighterYellow = 3,
        HighlighterGreen = 4,
        HighlighterPink = 5,
        Blue = 6,
        Red = 7,
        HighlighterGray = 8,
        ArgbCode = 9,
        Green = 10,
        Cyan = 11,
        Magenta = 12,
        Yellow = 13,
        HighlighterBlue = 14,
        HighlighterOrange = 15,
        LastColor = 16,
    };
    Q_ENUM(Color)

    enum class RenderType : qint32 { Color = 0, Grayscale = 1, Mono = 2 };
    Q_ENUM(RenderType)

    using Point = LinePoint;

    // Only meaningful when color is ArgbCode.
    Color color = Black;
    quint32 argbCode = 0xff000000;
    // Direct assignments leave the cached bounds alone: call invalidateBoundingRect after.
    QList<LinePoint> points;
    // Length of stroke before the first point, so that a texture continues across pieces.
    float startingLength = 0;

    Tool tool() const { return m_tool; }
    void setTool(Tool tool);
    double thicknessScale() const { return m_thicknessScale; }
    void setThicknessScale(double scale);

    int pointCount() const { return static_cast<int>(points.size()); }
    bool isHighlighter() const { return isHighlighterTool(m_tool); }
    bool isSelectionTool() const { return isSelectionTool(m_tool); }
    bool isEraserTool() const { return isEraserTool(m_tool); }
    bool hasExportedColor() const { return color == Blue || color == Red; }
    Q_INVOKABLE float lineLength() const;

    // Warns about a tool outside the enumeration.
    bool isDrawingTool() const;
    bool isMonochrome() const;
    bool isPressureSensitive() const;
    float maxStrokeWidth(float scale) const;

    // The point positions widened on every side by half of maxStrokeWidth(1), or by what the
    // widest point's ink reaches beyond its position when that is more, so that the bounds
    // hold every pixel the stroke can ink. Cached until points, tool or thickness change;
    // several threads may ask at once.
    QRectF boundingRect() const;
    QRectF pointsBoundingRect() const;
    // Null while the bounds are not computed.
    QRectF cachedBoundingRect() const { return m_cachedBoundingRect.value().value_or(QRectF()); }
    QRectF segmentRect(QPointF a, QPointF b, float scale) const;
    QPolygonF toPolygon(double scale) const;
    bool intersectsRegion(const QRegion &region) const;
    bool isInRegion(const QRegion &region) const;

    static bool isEraser(Tool tool) { return tool == Eraser; }
    // MaskedEraser is not one of them.
    static bool isEraserTool(Tool tool) { return tool == Eraser || tool == EraseSection; }
    static bool isHighlighterTool(Tool tool)
    {
        return tool == Highlighter || tool == Highlighterv2;
    }
    static bool isSelectionTool(Tool tool) { return tool == SelectionTool; }
    static bool isDrawingTool(Tool tool);
    static bool isPencilTool(Tool tool);
    static bool isSpeedSensitiveTool(Tool tool);
    static Tool toV2Tool(Tool tool);

    void addPoint(const LinePoint &point);
    void appendPoint(const LinePoint &point);
    // A stroke that starts with a zero width takes the third point's attributes for its
    // first two points. Leaves the cached bounds alone.
    void fixStartPoints();
    void transform(const QTransform &transform);
    void translate(float dx, float dy);
    void invalidateBoundingRect() { m_cachedBoundingRect.invalidate(); }

    // Point i survives unless it lies within `tolerance` of the chord of the points kept
    // around it and its width, pressure and speed differ from the chord's first point by no
    // more than the tolerances given (pressure and speed only for tools that draw with them).
    Line simplify(double tolerance, std::optional<double> pressureTolerance = std::nullopt,
                  std::optional<double> widthTolerance = std::nullopt,
                  std::optional<double> speedTolerance = std::nullopt) const;
    // Fewer than maxPoints points, or exactly maxPoints and truncated.
    SimplifiedLine simplifyToLimit(int maxPoints) const;
    static float perpendicularDistance(QPointF p, QPointF a, QPointF b);

    // Tool, colour, ARGB colour, fuzzy thickness and points; neither the starting length
    // nor the cached bounds.
    bool operator==(const Line &other) const;

private:
    Tool m_tool = ClearPage;
    double m_thicknessScale = 1.0;
    CachedRect m_cachedBoundingRect;
};

struct SimplifiedLine
{
    Line line;
    bool truncated = false;
};

Q_DECLARE_METATYPE(Line)
