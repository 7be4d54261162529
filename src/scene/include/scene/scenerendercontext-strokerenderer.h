#pragma once

// The painter of one render pass: it owns the QPainter on the pass's target image and draws
// the strokes of the scene's line items. The pipelines of the stroke rasterizer are chosen
// per line by its tool, colour and width; this renderer keeps the same state (which line's
// settings are in force, whether work is pending) and draws with a plain QPainter stroke,
// so that pages draw correctly until the rasterizer pipelines take over behind the same
// operations.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <array>
#include <cstdint>
#include <memory>

class Line;

class StrokeRenderer
{
public:
    // One ARGB value for every Line::Color value 0 to 15.
    using Palette = std::array<std::uint32_t, 16>;

    // target must outlive the renderer; clip is in target pixels.
    StrokeRenderer(QImage &target, const QTransform &transform, QRect clip);
    ~StrokeRenderer();
    StrokeRenderer(const StrokeRenderer &) = delete;
    StrokeRenderer &operator=(const StrokeRenderer &) = delete;

    // Replaces the pixels of rect (target pixels, clipped to the target and to the clip
    // rect) with colour, whatever the transform.
    void fillRect(QRect rect, QColor colour);

    // Made on first use with the clip rect, the transform and the antialiasing switch.
    QPainter *painter();

    void setAntialiasing(bool on);
    bool antialiasing() const { return m_antialiasing; }
    void setPalette(const Palette &palette) { m_palette = palette; }
    const Palette &palette() const { return m_palette; }
    // A switch of the rasterizer's pipeline state; the plain strokes do not depend on it.
    void setRendererOption(bool on) { m_rendererOption = on; }
    bool rendererOption() const { return m_rendererOption; }

    void setTransform(const QTransform &transform);
    const QTransform &transform() const { return m_transform; }

    // Finishes the pending work of the pipeline in force.
    void flushPipeline();

    // Keeps a copy of the target as it is now: eraser strokes of the node about to be drawn
    // paint it back, uncovering what lay under the node's earlier strokes.
    void holdTargetCopy();
    bool holdsTargetCopy() const { return !m_targetCopy.isNull(); }

    // Flushes, sets the pipeline up for line (tool, colour, ARGB colour, width of its first
    // point) and draws it.
    void drawLine(const Line &line);
    // Draws line with the pipeline in force (a further line of one line group); sets one up
    // from line when none is.
    void drawLineInPipeline(const Line &line);

    // How many pipelines were set up; the stroke rasterizer pays for each one.
    int pipelineSetups() const { return m_pipelineSetups; }

private:
    struct Pipeline
    {
        int tool = 0;
        QColor colour;
        double width = 0;
    };

    void setUpPipeline(const Line &line);
    void strokeLine(const Line &line);

    QImage *m_target;
    QTransform m_transform;
    QRect m_clip;
    std::unique_ptr<QPainter> m_painter;
    bool m_antialiasing = false;
    bool m_rendererOption = true;
    Palette m_palette {};
    QImage m_targetCopy;
    bool m_pipelineActive = false;
    Pipeline m_pipeline;
    int m_pipelineSetups = 0;
};
