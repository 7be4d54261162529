#pragma once

// The state of one StrokeRenderer: the painter, the eraser's background and colours, the
// palette, the selected pipeline, the first-generation contexts, the target and every
// prepared pipeline. Nothing here allocates per line: the objects are reused from stroke to
// stroke, and a selection only rewrites their fields.

#include "scene/items/line.h"
#include "scene/render/strokerenderer.h"

#include "strokev2/legacy-contexts.h"
#include "strokev2/pipeline-set.h"
#include "strokev2/stroke-target.h"

#include <functional>
#include <memory>

class StrokeRenderer::Impl
{
public:
    explicit Impl(const StrokeTarget &target);
    ~Impl();
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;

    // Lands pending work, finishes the first-generation contexts, drops the background
    // and the painter.
    void cleanup();

    // Whether the software paths may draw at all: a null image has no pixels, and the fills
    // know only 16 and 32 bits per pixel.
    bool drawable() const;

    void drawLine(const Line &line, int mode);
    void beginRun(const Line &line);
    void drawRunLine(const Line &line);
    ActivePipeline selectPipeline(const PipelineKey &key);
    void flushPipeline();

    // The feedings (the active pipeline must be engaged).
    void feedLine(const Line &line);
    void feedNewestPoint(const Line &line);
    void feedPoint(const LinePoint &point, float widthOffset);
    float widthOffset() const { return target.antialiasing ? 0.75f : 0.0f; }
    float startLength(const Line &line) const { return target.scale * line.startingLength; }

    // The per-tool painting.
    void renderByTool(const Line &line, int mode);
    void renderPaintBrush(const Line &line, int mode);
    void renderTextureMask(const Line &line, int mode, const char *name);
    void renderEraserSolid(const Line &line, int mode);
    void renderGrain(const Line &line, int mode);
    void drawTexturedLine(const Line &line, int mode, float scale, float dx, float dy);
    template<class Context, class PointParameters>
    void feedLegacyContext(Context &context, const Line &line, int mode,
                           PointParameters &&parameters);

    void paintInPageCells(const QRectF &sceneArea, const PageCellPainting &paint);

    QPainter *ensurePainter();
    void fillRect_Quill(QRect rect, QColor colour);
    const strokev2::BrushTextures &brushTextures() const;

    std::unique_ptr<QPainter> painter;
    // The image of one page cell, reused from stroke to stroke.
    QImage cellImage;
    QImage background;
    std::uint32_t eraser32 = 0x00000000u;
    std::uint16_t eraser16 = 0xFFFF;
    Palette palette = kDefaultPalette;
    ActivePipeline active;
    std::unique_ptr<strokev2::GrainContext> paintbrushContext;
    std::unique_ptr<strokev2::GrainContext> markerContext;
    std::unique_ptr<strokev2::EraserContext> eraserContext;
    StrokeTarget target;
    strokev2::PipelineSet pipelines;
    const strokev2::BrushTextures *textures = nullptr;
    int pipelineSetups = 0;
};
