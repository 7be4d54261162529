/*
 * Splits a layer's item list at its groups and sorts each resulting run into the sets and
 * sequences of SceneItems. classifyLayer finds the runs and hands each to classifyRun, which scans
 * the run backwards to accumulate the eraser areas and then forwards to place the items. The
 * forward pass moves to a smaller area at each eraser it meets, so a stroke is tested just against
 * the erasers that follow it. An eraser has no effect beyond its own run, neither into a group nor
 * out of one.
 */
#include "vectorizer/classification.h"

#include "scene/items/linetools.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetreenode.h"

#include <QRegion>

#include <vector>

namespace scene::vectorizer {

namespace {

using SceneItems = SceneVectorizer::SceneItems;

// Without a valid clock each reading is 0, so addTime adds 0 - 0 and needs no clock check of its
// own.
std::uint64_t classifyClock(const ClassifyOptions &options)
{
    return options.clock != nullptr && options.clock->isValid()
        ? static_cast<std::uint64_t>(options.clock->nsecsElapsed())
        : 0;
}

void addTime(const ClassifyOptions &options, std::uint64_t VectorizerStatistics::*field,
             std::uint64_t start)
{
    if (options.statistics != nullptr)
        options.statistics->*field += classifyClock(options) - start;
}

// Handles the items in [first, end). Strokes and erasers of one run are compared in the same
// coordinates, so x and y are not applied to the bounds; they are stored with the sequence and
// highlight entries.
void classifyRun(const QList<SceneItemPtr> &items, qsizetype first, qsizetype end, float x, float y,
                 SceneItems &sceneItems, const ClassifyOptions &options)
{

    // Entry k: the union of the run's last k + 1 erasers, so that taking from the back
    // always leaves the erasers that follow the current item.
    const std::uint64_t preprocessingStart = classifyClock(options);
    std::vector<QRegion> erasers;
    for (qsizetype i = end - 1; i >= first; --i) {
        const SceneLineItem *line = asLineItem(items[i].get());
        if (line == nullptr || line->line.tool() != Line::Eraser)
            continue;
        const QRect rect = line->line.boundingRect().toAlignedRect();
        // With erasers E1, E2, E3 in item order the entries become E3, E3+E2, E3+E2+E1.
        erasers.push_back(erasers.empty() ? QRegion(rect) : erasers.back().united(rect));
    }
    auto takeLast = [&erasers]() {
        if (erasers.empty())
            return QRegion();
        QRegion last = std::move(erasers.back());
        erasers.pop_back();
        return last;
    };
    // Before the first item every eraser is still to come, so the full union is taken here. A run
    // of n erasers makes n + 1 takes, and the last one finds the vector empty and yields an empty
    // region.
    QRegion current = takeLast();
    addTime(options, &VectorizerStatistics::preprocessingTime, preprocessingStart);

    for (qsizetype i = first; i < end; ++i) {
        const SceneItem *item = items[i].get();
        switch (item->type()) {
        case SceneItem::GlyphRange:
            if (options.mode & 1) {
                (options.highlightsAsContent ? sceneItems.directSet : sceneItems.otherSet)
                    .insert(item);
                sceneItems.highlightRanges.append({item, x, y});
            } else {
                sceneItems.otherSet.insert(item);
            }
            break;
        case SceneItem::Image:
            sceneItems.directSequence.append({item, x, y});
            break;
        case SceneItem::Line: {
            const Line &line = static_cast<const SceneLineItem *>(item)->line;
            if (line.tool() == Line::Eraser) {
                // Passing an eraser leaves the union of those after it. The eraser itself enters
                // no set.
                current = takeLast();
                break;
            }
            const std::uint64_t boundsStart = classifyClock(options);
            const QRect rect = line.boundingRect().toAlignedRect();
            addTime(options, &VectorizerStatistics::boundsTime, boundsStart);
            const LineToolRow *tool = lineTool(line.tool());
            const bool plainTool = tool && tool->vectorizesDirectly;
            // Bounding rectangles are compared, so a stroke can go to the raster without its ink
            // meeting an eraser. A tool that lineTool does not find goes there too.
            if ((options.mode & 2) && plainTool && !current.intersects(rect)) {
                sceneItems.directSet.insert(item);
                sceneItems.directSequence.append({item, x, y});
            } else {
                sceneItems.rasterSet.insert(item);
            }
            break;
        }
        default:
            sceneItems.otherSet.insert(item);
            break;
        }
    }
}

} // namespace

void classifyLayer(const QList<SceneItemPtr> &items, SceneItems &sceneItems,
                   const ClassifyOptions &options)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const SceneItem &item = *items[i];
        if (item.type() != SceneItem::Group)
            continue;
        const auto &group = static_cast<const SceneGroupItem &>(item);
        if (!group.node)
            continue;
        const QList<SceneItemPtr> groupItems = group.node->items();
        // An empty group stays in the run, as an other item.
        if (groupItems.isEmpty())
            continue;
        // For [s1, s2, G, s3] the runs are [0, 2), the items of G, and [3, 4). Nothing lies before
        // a group that comes first or directly follows another split group.
        if (start < i)
            classifyRun(items, start, i, 0, 0, sceneItems, options);
        // Nested groups are not split again: they are other items of this run.
        const QPointF origin = group.node->origin();
        classifyRun(groupItems, 0, groupItems.size(), static_cast<float>(origin.x()),
                    static_cast<float>(origin.y()), sceneItems, options);
        start = i + 1;
    }
    if (start < items.size())
        classifyRun(items, start, items.size(), 0, 0, sceneItems, options);
}

} // namespace scene::vectorizer
