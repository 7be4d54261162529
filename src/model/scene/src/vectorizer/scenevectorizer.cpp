/*
 * Emits one scene page in a fixed order: images and direct lines, then highlight rectangles, then
 * whatever rasterVectorize draws from the sorted items. vectorizePage gathers the items of all
 * visible layers into one SceneItems before these stages, so they work across layers rather than
 * layer by layer. The highlight methods express a highlight through the ordinary path calls.
 * Counts and times gather in m_statistics and are logged once at the end.
 */
#include "scene/vectorizer/scenevectorizer.h"

#include "vectorizer/classification.h"
#include "vectorizer/vectorizer-log.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"

#include "shared/log.h"

#include <QtGlobal>

namespace scene::vectorizer {

namespace {

// Bit 0 collects glyph ranges as highlight rectangles, bit 1 sends fineliner and
// highlighter strokes as direct lines.
int outputMode()
{
    // This variable wins when both are set. Unset or non-integer values read as 0, so the default
    // is 3, both bits on.
    if (qEnvironmentVariableIntValue("VECTORIZER_DIRECT_LINES") != 0)
        return 3;
    if (qEnvironmentVariableIntValue("VECTORIZER_NO_DIRECT_LINES") != 0)
        return 1;
    return 3;
}

double statisticMilliseconds(std::uint64_t nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1000000.0;
}

} // namespace

SceneVectorizer::SceneVectorizer() = default;
SceneVectorizer::~SceneVectorizer() = default;

void SceneVectorizer::beginHighlight(const PathStyle &style)
{
    const PathStyle copy = style;
    beginPath(copy);
}

void SceneVectorizer::addHighlightRect(const QRectF &rect)
{
    // Three lines join the four corners and none returns to the start. Each rectangle begins with
    // its own moveTo, so several can share one beginHighlight and endHighlight pair.
    moveTo(static_cast<float>(rect.left()), static_cast<float>(rect.top()));
    lineTo(static_cast<float>(rect.right()), static_cast<float>(rect.top()));
    lineTo(static_cast<float>(rect.right()), static_cast<float>(rect.bottom()));
    lineTo(static_cast<float>(rect.left()), static_cast<float>(rect.bottom()));
}

void SceneVectorizer::endHighlight()
{
    endPath();
}

void SceneVectorizer::vectorizePage(const Scene *scene)
{
    m_clock.start();
    // Must come before classification, which gets a pointer to the statistics; a later reset would
    // wipe what it records.
    m_statistics = {};
    const int mode = outputMode();
    SceneItems items;

    for (const Scene::LayerState &layer : scene->layerStates()) {
        if (!layer.visible)
            continue;
        const auto node = scene->tree().findNode(layer.id);
        if (!node)
            continue;
        classifyLayer(node->items(), items, {mode, highlightsAsContent, &m_statistics, &m_clock});
    }

    // One sequence holds both kinds, so images and lines keep their order relative to each other.
    for (const ItemOffset &entry : items.directSequence) {
        if (const SceneImageItem *image = asImageItem(entry.item)) {
            // The scene only lends the item; loading its picture goes through the item.
            auto *item = const_cast<SceneImageItem *>(image);
            // QTransform products apply the left factor first: the item's own transform, then the
            // move by the entry's offset. Swapped, a scale of 2 would double the offset too.
            addImage(item->image(), item->bounds.rect,
                     item->bounds.transform * QTransform::fromTranslate(entry.x, entry.y));
        } else if (const SceneLineItem *line = asLineItem(entry.item)) {
            emitDirectLine(line->line, entry.x, entry.y);
        }
    }
    emitHighlights(items.highlightRanges);

    rasterVectorize(scene, items);

    // Taken before logging, so the cost of logging stays out of the page time.
    m_statistics.pageTime = clockNow();
    logStatistics(scene);
}

void SceneVectorizer::logStatistics(const Scene *scene) const
{
    const VectorizerStatistics &s = m_statistics;
    LOG_DEBUG(lcVectorizer,
              "vectorized page: {} paths from {} raster passes in {} layers created in {:.3f}ms.",
              s.pathCount, s.rasterPassCount, scene->layerCount(),
              statisticMilliseconds(s.pageTime));
    LOG_DEBUG(lcVectorizer, " - preprocessing={:.3f}ms, bounds={:.3f}ms",
              statisticMilliseconds(s.preprocessingTime), statisticMilliseconds(s.boundsTime));
    LOG_DEBUG(lcVectorizer, " - {} direct lines in {:.3f}ms, {} points", s.directLineCount,
              statisticMilliseconds(s.directLineTime), s.directPointCount);
    LOG_DEBUG(lcVectorizer,
              " - {} contours, {} points, raster={:.3f}ms, fill={:.3f}ms, evaluate={:.3f}ms, "
              "cluster={:.3f}ms, trace={:.3f}, process={:.3f}",
              s.contourCount, s.contourPointCount, statisticMilliseconds(s.rasterTime),
              statisticMilliseconds(s.fillTime), statisticMilliseconds(s.evaluateTime),
              statisticMilliseconds(s.clusterTime), statisticMilliseconds(s.traceTime),
              statisticMilliseconds(s.processTime));
    LOG_DEBUG(lcVectorizer, " - {:.3f}ms in endPath()", statisticMilliseconds(s.endPathTime));
}

} // namespace scene::vectorizer
