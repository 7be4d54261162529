#pragma once

// Paints Lines into one image. Most pen tools are drawn by the software stroke rasterizer:
// each line selects one of the pipelines prepared when the renderer was built, by tool,
// colour and the renderer's settings, and its points are fed to it. The first-generation
// tools are painted per tool, through texture and grain strokes or a QPainter.
//
// Pipeline work may be pending after a line was fed (the end cap of a live line, the shading
// marker's composition, the stroke masks of a run of lines): it lands in the image at the
// next flush. The renderer flushes before it selects for a whole line, and callers flush
// before they paint anything else with the painter.
//
// A renderer draws into one image for its whole life and is used by one thread at a time.
// The image's pixels are taken once: a caller that reallocates the image, or shares it with
// another QImage that could detach it, makes a new renderer.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

class Line;
struct LinePoint;

namespace Quill {
struct VaryingNoop;
template<std::size_t N>
struct VaryingN;
} // namespace Quill

namespace strokev2 {
template<class V>
class Pipeline;
class PencilPipeline;
class ShaderPipeline;
class BallpointPipeline;
class AntsPipeline;
struct BrushTextures;
} // namespace strokev2

class StrokeRenderer
{
public:
    // One ARGB value for every Line::Color value 0 to 15.
    using Palette = std::array<std::uint32_t, 16>;
    static constexpr Palette kDefaultPalette = {
        0xFF000000, 0xFF909090, 0xFFFFFFFF, 0xFFFEFD60, 0xFFA9FA5C, 0xFFFF55CF,
        0xFF304AE0, 0xFFC23132, 0x40000000, 0xFF000000, 0xFF91DA71, 0xFF74D2E8,
        0xFFC07FD2, 0xFFFAE719, 0xFFBEEAFE, 0xFFFFC38C,
    };

    // What a pipeline is selected by.
    struct PipelineKey
    {
        std::int32_t tool = 0;
        std::int32_t color = 0;
        // The line's own colour, used for Line::ArgbCode.
        std::uint32_t argbCode = 0;
        // The first point's width in line units; 1.0 for a line without points.
        float width = 1.0f;
        // 1 for a whole line, else the mode of the live drawing.
        std::int32_t mode = 1;

        static PipelineKey fromLine(const Line &line, int mode);
    };

    // The selected pipeline: which kind, and the prepared object. The masked eraser travels
    // as kind 0; kind 2 is never chosen.
    struct ActivePipeline
    {
        using Pointer = std::variant<
            strokev2::Pipeline<Quill::VaryingNoop> *, strokev2::Pipeline<Quill::VaryingN<2>> *,
            strokev2::Pipeline<Quill::VaryingN<4>> *, strokev2::PencilPipeline *,
            strokev2::ShaderPipeline *, strokev2::BallpointPipeline *, strokev2::AntsPipeline *>;

        Pointer pipeline;
        bool engaged = false;

        // -1 while nothing is engaged.
        int kind() const { return engaged ? static_cast<int>(pipeline.index()) : -1; }
    };

    // target must outlive the renderer; clip is in target pixels and is cut to the image.
    StrokeRenderer(QImage &target, const QTransform &transform, QRect clip);
    // The clip rect becomes the bounding rect of the (cut) region.
    StrokeRenderer(QImage &target, const QTransform &transform, const QRegion &clip);
    // Flushes what is pending, finishes live strokes and ends the painter.
    ~StrokeRenderer();
    StrokeRenderer(const StrokeRenderer &) = delete;
    StrokeRenderer &operator=(const StrokeRenderer &) = delete;

    // Mode 1: the whole line, flushed before and after. Mode 0: the newest point of a line
    // that grows by one point per call, on a renderer made for that line; the stroke ends at
    // the next flush.
    void drawLine(const Line &line, int mode = 1);
    // A run of lines that share one pipeline: beginRun flushes, selects for the line and
    // feeds it; drawRunLine feeds the next line into the same pipeline, so that a pixel that
    // several lines of the run cover is composed once. Neither flushes afterwards.
    void beginRun(const Line &line);
    void drawRunLine(const Line &line);
    // Finishes the active pipeline and lands its pending work in the image.
    void flushPipeline();

    // Chooses and prepares the pipeline of a key; not engaged for tools painted per tool.
    ActivePipeline selectPipeline(const PipelineKey &key);
    // Paints a line of a tool without a pipeline.
    void renderByTool(const Line &line, int mode);

    // Replaces the pixels of rect (target pixels, cut to the clip rect) with colour, as
    // QImage::fill would store it; only for 32-bit RGB, premultiplied ARGB and RGB565 images.
    void fillRect(QRect rect, QColor colour);
    // Keeps a copy of the target as it is now: eraser strokes paint it back, uncovering what
    // lay under the strokes drawn since.
    void captureBackground();
    // Paints through QPainter what lies in `sceneArea`, one cell of a fixed grid of the page
    // at a time, so that the pixels do not depend on where the target begins: QPainter's
    // rasterizer and its text start their walks and choose their ways by where the image
    // begins. `paint` gets a painter whose transform maps scene coordinates and the cell's
    // scene rectangle; it may be called for cells it paints nothing into.
    using PageCellPainting = std::function<void(QPainter &, const QRectF &cell)>;
    void paintInPageCells(const QRectF &sceneArea, const PageCellPainting &paint);

    // Made on first use with the clip, the transform and the antialiasing switch; a painter
    // that is not active when the image is null.
    QPainter *painter();

    void setAntialiasing(bool on);
    bool antialiasing() const;
    // Dithered composition of the shading marker on 32-bit images; on by default.
    void setShadingDither(bool on);
    bool shadingDither() const;
    // The masked eraser paints its checkerboard in yellow and cyan instead of white.
    void setEraserMarking(bool on);
    void setPalette(const Palette &palette);
    const Palette &palette() const;
    // Later points are mapped through the new transform; the scale stays the one the
    // renderer was built with.
    void setTransform(const QTransform &transform);
    const QTransform &transform() const;
    float scale() const;
    QImage *targetImage() const;

    // The pen of one segment of the first brush, at point.
    static QPen setupBrushPen(const Line &line, const LinePoint &point);
    // Loads the stroke textures; the program calls it once at start-up, before rendering.
    static void textureBrush();
    // Textures for the first-generation tools other than the program's own (not owned).
    void setBrushTextures(const strokev2::BrushTextures *textures);

    // How many selections engaged a pipeline.
    int pipelineSetups() const;

    class Impl;

private:
    std::unique_ptr<Impl> d;
};
