#pragma once

// Turns the content of one notebook page into vector output: images and plain polylines go
// to the sink as they are, text highlights as merged rectangles, and every other stroke is
// rendered into rasters and traced back into filled areas of one colour each. The PDF and
// SVG exporters derive from it and implement the path-sink operations; vectorizePage then
// calls them back for one page.
//
// Everything runs on the calling thread (the export job's document worker); the scene is
// only read and must not change during the call.

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QTransform>

#include <cstdint>
#include <memory>

class Line;
class Scene;
class SceneItem;

namespace scene::vectorizer {

// How a traced area is composited: darken is the look of highlighter ink.
enum class Blend : std::uint8_t {
    Normal = 0,
    Darken = 1,
};

struct PathStyle
{
    // Stroked with the pen below; otherwise filled with the colour.
    bool stroke = false;
    bool darken = false;
    bool evenOdd = false;
    // Qt::PenCapStyle values: 0 flat, 16 square, 32 round.
    std::int32_t capStyle = 32;
    // Qt::PenJoinStyle values: 0 miter, 64 bevel, 128 round.
    std::int32_t joinStyle = 128;
    QColor color = QColor::fromRgba(0xFF000000);
    // Page units; 0 for fills.
    float width = 0;
};

// Clock readings in nanoseconds and counts of one vectorizePage call.
struct VectorizerStatistics
{
    std::uint64_t pageTime = 0;
    // Spent inside the sink's endPath of direct lines.
    std::uint64_t endPathTime = 0;
    std::uint64_t rasterTime = 0;
    std::uint64_t fillTime = 0;
    std::uint64_t evaluateTime = 0;
    std::uint64_t clusterTime = 0;
    std::uint64_t traceTime = 0;
    std::uint64_t processTime = 0;
    // The whole emission of direct lines, sink calls included.
    std::uint64_t directLineTime = 0;
    std::uint64_t preprocessingTime = 0;
    std::uint64_t boundsTime = 0;
    // Direct lines and traced areas; highlight groups are not paths.
    std::int32_t pathCount = 0;
    std::int32_t contourPointCount = 0;
    // Renderings of the page into a window image, four per window that had raster strokes.
    std::int32_t rasterPassCount = 0;
    std::int32_t directLineCount = 0;
    std::int32_t directPointCount = 0;
    // Polygons of the traced areas.
    std::int32_t contourCount = 0;
};

class SceneVectorizer
{
public:
    // The classification of one page. Items are referenced, not owned.
    struct ItemOffset
    {
        const SceneItem *item = nullptr;
        float x = 0;
        float y = 0;
    };
    struct SceneItems
    {
        // Lines sent as direct lines, and glyph ranges while highlightsAsContent is set.
        QSet<const SceneItem *> directSet;
        // Lines vectorized through the rasters.
        QSet<const SceneItem *> rasterSet;
        // Every other classified item.
        QSet<const SceneItem *> otherSet;
        QList<ItemOffset> highlightRanges;
        // Images and direct lines in page order.
        QList<ItemOffset> directSequence;
    };

    SceneVectorizer();
    virtual ~SceneVectorizer();
    SceneVectorizer(const SceneVectorizer &) = delete;
    SceneVectorizer &operator=(const SceneVectorizer &) = delete;

    // The sink. Coordinates are page coordinates; every moveTo starts a new subpath.
    virtual void beginPath(const PathStyle &style) = 0;
    virtual void endPath() = 0;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
    virtual void addImage(const QImage &image, const QRectF &rect, const QTransform &transform) = 0;
    virtual void beginHighlight(const PathStyle &style);
    // Four corners from the top left, clockwise, without a closing segment.
    virtual void addHighlightRect(const QRectF &rect);
    virtual void endHighlight();

    void vectorizePage(const Scene *scene);

    // Raster pixels per page unit.
    std::int32_t scale = 1;
    // Pen colours and raster passes in grey; images unchanged.
    bool grayscale = false;
    // Glyph-range highlights take part in the raster passes as page content.
    bool highlightsAsContent = true;
    // The page area the sink shows, in page units. Raster strokes are traced only inside it
    // (null: inside the export page of the scene, Scene::pageRect). Direct output is not cut.
    QRectF pageRect;

    const VectorizerStatistics &statistics() const { return m_statistics; }

private:
    friend class RasterVectorizer;

    // Direct output.
    void emitDirectLine(const Line &line, float x, float y);
    void emitHighlights(const QList<ItemOffset> &ranges);
    std::uint32_t penColor(std::uint32_t argb) const;

    void rasterVectorize(const Scene *scene, const SceneItems &items);
    void logStatistics(const Scene *scene) const;
    std::uint64_t clockNow() const { return static_cast<std::uint64_t>(m_clock.nsecsElapsed()); }

    QElapsedTimer m_clock;
    VectorizerStatistics m_statistics;
};

} // namespace scene::vectorizer
