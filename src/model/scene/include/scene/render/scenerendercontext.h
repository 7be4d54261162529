#pragma once

// Where, what and how one picture of a page is painted: the target image and the part of it
// to fill, the transform from scene coordinates to its pixels, the switches that choose
// what is painted, the colour palette, and the flag that abandons a pass. Between begin and
// end it carries the stroke renderer that scene items paint through.
//
// A context belongs to one pass on one thread. Only the interruption flag is shared: another
// thread sets it to abandon the pass, and painters read it before and between items.

#include "scene/render/interrupter.h"
#include "scene/render/strokerenderer.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SceneItem;

namespace scene::renderer {
class ItemCulling;
}

class SceneRenderContext
{
    Q_GADGET

public:
    enum ColorTheme : std::int32_t {
        // The root text's selection is black under white text.
        DeviceTheme = 0,
        // A translucent blue under black text.
        LightTheme = 1,
    };
    Q_ENUM(ColorTheme)

    using Palette = StrokeRenderer::Palette;
    // The colour of each Line::Color value: the stroke renderer's own.
    static constexpr Palette defaultPalette = StrokeRenderer::kDefaultPalette;

    SceneRenderContext() = default;
    // targetImage may point at ownedImage, which a copy would leave dangling.
    SceneRenderContext(const SceneRenderContext &) = delete;
    SceneRenderContext &operator=(const SceneRenderContext &) = delete;

    QImage ownedImage;
    QImage *targetImage = nullptr;
    bool antialiasing = false;
    bool rendererOption = true;
    bool templateQuality = false;
    // Items in their node's selection; group items are painted either way.
    bool drawSelectedItems = false;
    bool drawUnselectedItems = true;
    bool drawTextSelection = true;
    bool drawTemplate = true;
    bool drawRootText = true;
    QTransform transform;
    // The target rect's colour when there is no base image.
    QColor fillColor = Qt::white;
    // targetRect in scene coordinates, set by begin.
    QRectF sceneRect;
    // The pixels of the target to paint; null means nothing to draw.
    QRect targetRect;
    Palette palette = defaultPalette;
    QElapsedTimer timer;
    // Set by another thread to abandon the pass; null: never.
    const std::atomic<bool> *interrupted = nullptr;
    // The same, shared with whoever started the work (a tile request); null: never.
    std::shared_ptr<const Interrupter> interrupter;
    // When set, only items for which it answers true are painted.
    std::function<bool(const SceneItem &)> itemFilter;
    // Shared by the tiles of one update, which paint the same scene, so that each looks
    // only at the items near it; null: every item is looked at. Not owned.
    scene::renderer::ItemCulling *itemCulling = nullptr;
    // Painted under everything (the foreign page's image of the tile).
    QImage baseImage;
    ColorTheme colorTheme = DeviceTheme;
    // Highlights first turn grey pixels under them black or white (tiles of views that
    // ask for it).
    bool textClampToBackground = false;

    // ownedImage becomes a new image of that size and format, and the target.
    void allocateImage(int width, int height, QImage::Format format);
    void setBaseImage(const QImage &image) { baseImage = image; }
    // Also handed to the active stroke renderer.
    void setTransform(const QTransform &newTransform);

    // Starts a pass: times it, computes sceneRect, makes a fresh stroke renderer on the
    // target and fills the target rect (with the base image and white around it, or with
    // fillColor). Needs a target image.
    void begin();
    // Drops the stroke renderer, finishing its painter; nothing without one.
    void end() { m_strokeRenderer.reset(); }

    bool isInterrupted() const
    {
        return (interrupted != nullptr && interrupted->load(std::memory_order_relaxed))
            || (interrupter != nullptr && interrupter->isInterrupted());
    }

    bool hasStrokeRenderer() const { return m_strokeRenderer.has_value(); }
    // Between begin and end only.
    StrokeRenderer &strokeRenderer();
    QPainter *painter() { return strokeRenderer().painter(); }

private:
    std::optional<StrokeRenderer> m_strokeRenderer;
};
