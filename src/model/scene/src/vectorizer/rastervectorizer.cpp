#include "vectorizer/rastervectorizer.h"

#include "vectorizer/colors.h"
#include "vectorizer/contouremission.h"
#include "vectorizer/outlinequeue.h"
#include "vectorizer/rasterwalks.h"
#include "vectorizer/vectorizer-log.h"

#include "scene/items/linetools.h"
#include "scene/model/scene.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/render/scenerendercontext.h"

#include "shared/log.h"

#include <QFuture>
#include <QImage>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace scene::vectorizer {

namespace {

constexpr std::uint64_t kWindowSize = 1024;
constexpr int kWindowSide = int(kWindowSize);
constexpr std::size_t kWindowsAhead = 4;
// A window is rendered in bands of rows on threads of the pool, so that the first window,
// which the labelling waits for, is drawn by several threads.
constexpr int kBands = 4;
constexpr int kBandRows = kWindowSide / kBands;
constexpr std::int64_t kRasterMargin = 64;
// One entry more than a window and its two margins: cornerLabels, leftLabels, aboveLabels.
constexpr std::size_t kCornerEntries = 1153;
constexpr std::size_t kBorderEntries = 1152;

std::uint64_t clampedEnd(std::uint64_t start, std::uint64_t length, std::uint64_t limit)
{
    return std::min(start + length, limit);
}

// The page rectangles of the raster strokes, each also where the group's origin puts it,
// so that a window none of them meets is known to draw nothing in the colour pass.
std::vector<QRectF> rasterItemRects(const Scene &scene, const SceneVectorizer::SceneItems &items)
{
    std::vector<QRectF> rects;
    auto add = [&](const SceneItem &item, QPointF origin) {
        if (!items.rasterSet.contains(&item))
            return;
        const QRectF rect = item.boundingRect();
        rects.push_back((rect | rect.translated(origin)).adjusted(-2, -2, 2, 2));
    };
    for (const Scene::LayerState &layer : scene.layerStates()) {
        if (!layer.visible)
            continue;
        const auto node = scene.tree().findNode(layer.id);
        if (!node)
            continue;
        for (const SceneItemPtr &item : node->items()) {
            if (item->type() == SceneItem::Group) {
                const auto &group = static_cast<const SceneGroupItem &>(*item);
                if (group.node) {
                    for (const SceneItemPtr &inner : group.node->items())
                        add(*inner, group.node->origin());
                }
            } else {
                add(*item, QPointF());
            }
        }
    }
    return rects;
}

void convertToGrey(QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            row[x] = toGrey(row[x]);
    }
}

using PassFilters = std::array<std::function<bool(const SceneItem &)>, 4>;

PassFilters passFilters(const SceneVectorizer::SceneItems &itemSets)
{
    const SceneVectorizer::SceneItems *sets = &itemSets;
    return {
        [sets](const SceneItem &item) {
            return item.type() == SceneItem::Group || sets->rasterSet.contains(&item);
        },
        [sets](const SceneItem &item) {
            return item.type() == SceneItem::Group || sets->directSet.contains(&item);
        },
        [sets](const SceneItem &item) {
            return item.type() == SceneItem::Group || !sets->otherSet.contains(&item);
        },
        [sets](const SceneItem &item) {
            if (item.type() == SceneItem::Group)
                return true;
            const SceneLineItem *line = asLineItem(&item);
            if (line == nullptr)
                return false;
            const LineToolRow *tool = lineTool(line->line.tool());
            if (tool && tool->marksOver)
                return false;
            return !sets->otherSet.contains(&item);
        },
    };
}

void forEachItem(const SceneTreeNode &node, const std::function<void(const SceneItem &)> &visit)
{
    for (const SceneItemPtr &item : node.items()) {
        visit(*item);
        if (item->type() == SceneItem::Group) {
            const auto &group = static_cast<const SceneGroupItem &>(*item);
            if (group.node)
                forEachItem(*group.node, visit);
        }
    }
}

// For each pass, the first pass that lets exactly the same items through: the two render the
// same pixels, so the later one takes the earlier one's picture (a page of one kind of pen
// renders the same strokes in three of the four passes).
std::array<std::size_t, 4> passesOfTheSameItems(const Scene &scene, const PassFilters &filters)
{
    std::array<std::vector<bool>, 4> passed;
    for (const Scene::LayerState &layer : scene.layerStates()) {
        const auto node = scene.tree().findNode(layer.id);
        if (!node)
            continue;
        forEachItem(*node, [&](const SceneItem &item) {
            for (std::size_t pass = 0; pass < 4; ++pass)
                passed[pass].push_back(filters[pass](item));
        });
    }
    std::array<std::size_t, 4> same {};
    for (std::size_t pass = 0; pass < 4; ++pass) {
        same[pass] = pass;
        for (std::size_t earlier = 0; earlier < pass; ++earlier) {
            if (passed[earlier] == passed[pass]) {
                same[pass] = earlier;
                break;
            }
        }
    }
    return same;
}

// The renderings of one window, one image per pass; passes of the same items share one.
struct WindowPictures
{
    // False when no raster stroke may meet the window or it lies wholly in the margin.
    bool drawn = false;
    RasterRegion copy;
    std::array<QImage, 4> images;
    std::uint64_t renderTime = 0;
};

// A window's rendering: its pictures and the bands of rows that draw them at once.
struct WindowRender
{
    WindowPictures pictures;
    // Each band's rendering time.
    std::vector<QFuture<std::uint64_t>> bands;
};

// The first pixel of each pass's image, or nullptr for a pass that takes another's.
using BandTargets = std::array<uchar *, 4>;

class PageRaster
{
public:
    PageRaster(SceneVectorizer &vectorizer, VectorizerStatistics &statistics,
               const QElapsedTimer &clock, Scene &scene, const SceneVectorizer::SceneItems &items,
               const RasterGeometry &geometry, bool smoothing)
        : m_vectorizer(vectorizer),
          m_statistics(statistics),
          m_clock(clock),
          m_scene(scene),
          m_items(items),
          m_geometry(geometry),
          m_width(geometry.rasterWidth()),
          m_height(geometry.rasterHeight()),
          m_passBlocks(kPixelsPerBlock),
          m_passTables(kBlocksPerTile),
          m_color(m_width, m_height, m_passTables, m_passBlocks),
          m_direct(m_width, m_height, m_passTables, m_passBlocks),
          m_composite(m_width, m_height, m_passTables, m_passBlocks),
          m_cover(m_width, m_height, m_passTables, m_passBlocks),
          m_mask(m_width, m_height),
          m_labels(m_width, m_height),
          m_borders(kCornerEntries + 2 * kBorderEntries, 0),
          m_itemRects(rasterItemRects(scene, items))
    {
        std::uint32_t *borders = m_borders.data();
        m_tracer.cornerLabels = std::span(borders, kCornerEntries);
        m_tracer.leftLabels = std::span(borders + kCornerEntries, kBorderEntries);
        m_tracer.aboveLabels = std::span(borders + kCornerEntries + kBorderEntries, kBorderEntries);
        m_tracer.originX = kRasterMargin - geometry.x0;
        m_tracer.originY = kRasterMargin - geometry.y0;
        m_tracer.options.scale = static_cast<std::uint64_t>(geometry.scale);
        m_tracer.options.directionTolerance = 16;
        m_tracer.options.smoothing = smoothing;
        m_tracer.mergeThreshold = 10;
        m_tracer.resetClusters();

        m_tilesAcross = m_color.tilesAcross();
        m_tilesDown = m_color.tilesDown();
        m_sameItemsAs = passesOfTheSameItems(scene, m_filters);
        // Passes of the same items one after the other, the colour pass first: after it the
        // others may be left out. Each pass fills its own raster, so their order is free.
        std::stable_sort(
            m_passOrder.begin(), m_passOrder.end(),
            [this](std::size_t a, std::size_t b) { return m_sameItemsAs[a] < m_sameItemsAs[b]; });
    }

    void run()
    {
        // The windows are rendered on threads of the pool, several at once, while the ones
        // before them are labelled and traced here: the renderings only read the scene. At
        // most kWindowsAhead wait, each holding up to four window images.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> windows;
        for (std::uint64_t r = 0; r < m_tilesDown; ++r) {
            for (std::uint64_t c = 0; c < m_tilesAcross; ++c)
                windows.emplace_back(c, r);
        }
        QThreadPool *pool = QThreadPool::globalInstance();
        const std::size_t ahead
            = static_cast<std::size_t>(std::clamp(pool->maxThreadCount(), 1, int(kWindowsAhead)));
        std::deque<WindowRender> rendering;
        // The outlines of the clusters each window completes are made while the next ones
        // are labelled and traced; the sink gets their paths here, in the same order.
        OutlineQueue outlines(m_tracer.options);
        std::size_t next = 0;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            while (next < windows.size() && next < i + ahead) {
                const auto window = windows[next++];
                rendering.push_back(startWindow(window.first, window.second, pool));
            }
            WindowRender &render = rendering.front();
            for (QFuture<std::uint64_t> &band : render.bands)
                render.pictures.renderTime += band.result();
            windowStep(windows[i].first, windows[i].second, render.pictures, outlines);
            rendering.pop_front();
        }
        outlines.push(retireCompleteClusters(m_tracer.clusters));
        sendPaths(outlines.take(true));
    }

private:
    struct WindowArea
    {
        std::uint64_t x, y, w, h;
    };

    void sendPaths(const std::vector<TracedPaths> &batches)
    {
        for (const TracedPaths &paths : batches) {
            m_statistics.pathCount += static_cast<std::int32_t>(paths.paths.size());
            m_statistics.contourCount += static_cast<std::int32_t>(paths.contourEnds.size());
            m_statistics.contourPointCount += static_cast<std::int32_t>(paths.points.size());
            sendTracedPaths(m_vectorizer, paths);
        }
    }

    std::uint64_t now() const { return static_cast<std::uint64_t>(m_clock.nsecsElapsed()); }

    bool windowMayHaveStrokes(std::uint64_t x, std::uint64_t y) const
    {
        const double s = static_cast<double>(m_geometry.scale);
        const QRectF page((double(x) - kRasterMargin + double(m_geometry.x0)) / s,
                          (double(y) - kRasterMargin + double(m_geometry.y0)) / s,
                          double(kWindowSize) / s, double(kWindowSize) / s);
        for (const QRectF &rect : m_itemRects) {
            if (rect.intersects(page))
                return true;
        }
        return false;
    }

    // The window clipped to the page area inside the margin; empty when none of it is.
    RasterRegion copyRegion(std::uint64_t x, std::uint64_t y, std::uint64_t w,
                            std::uint64_t h) const
    {
        const std::uint64_t pageRight
            = static_cast<std::uint64_t>(m_geometry.width) + kRasterMargin;
        const std::uint64_t pageBottom
            = static_cast<std::uint64_t>(m_geometry.height) + kRasterMargin;
        const std::uint64_t copyX = std::max<std::uint64_t>(x, kRasterMargin);
        const std::uint64_t copyY = std::max<std::uint64_t>(y, kRasterMargin);
        const std::uint64_t copyEndX = std::min(pageRight, x + w);
        const std::uint64_t copyEndY = std::min(pageBottom, y + h);
        if (copyX >= copyEndX || copyY >= copyEndY)
            return {};
        return {copyX, copyY, copyEndX - copyX, copyEndY - copyY, copyX - x, copyY - y};
    }

    // The window's images, one per distinct pass, and its bands started on the pool.
    WindowRender startWindow(std::uint64_t c, std::uint64_t r, QThreadPool *pool) const
    {
        WindowRender render;
        WindowPictures &pictures = render.pictures;
        const WindowArea area = windowArea(c, r);
        if (!windowMayHaveStrokes(area.x, area.y))
            return render;
        pictures.copy = copyRegion(area.x, area.y, area.w, area.h);
        if (pictures.copy.width == 0)
            return render;
        pictures.drawn = true;
        // The bands write into the images through these, each into rows of its own: an
        // image's own accessors would detach it, which is no thing to do from several
        // threads.
        BandTargets targets {};
        for (const std::size_t pass : m_passOrder) {
            const std::size_t same = m_sameItemsAs[pass];
            if (same != pass) {
                pictures.images[pass] = pictures.images[same];
                continue;
            }
            pictures.images[pass]
                = QImage(kWindowSide, kWindowSide, QImage::Format_ARGB32_Premultiplied);
            targets[pass] = pictures.images[pass].bits();
        }
        for (int band = 0; band < kBands; ++band) {
            render.bands.push_back(QtConcurrent::run(
                pool, [this, area, targets, band] { return renderBand(area, targets, band); }));
        }
        return render;
    }

    // On a thread of the pool: the scene is only read, into the band's rows of the window's
    // images. The stroke renderer clips to the band, drawing there what it draws for the
    // whole window.
    std::uint64_t renderBand(const WindowArea &area, const BandTargets &targets, int band) const
    {
        SceneRenderContext context;
        context.targetRect = QRect(0, band * kBandRows, kWindowSide, kBandRows);
        context.fillColor = Qt::transparent;
        context.palette = SceneRenderContext::defaultPalette;
        context.antialiasing = false;
        context.drawTemplate = false;
        context.drawRootText = false;
        // An export shows the strokes of a selection like any other.
        context.drawSelectedItems = true;
        context.drawUnselectedItems = true;
        const double s = static_cast<double>(m_geometry.scale);
        context.setTransform(
            QTransform(s, 0, 0, s, double(kRasterMargin) - double(area.x) - double(m_geometry.x0),
                       double(kRasterMargin) - double(area.y) - double(m_geometry.y0)));

        const std::uint64_t t0 = now();
        for (const std::size_t pass : m_passOrder) {
            if (targets[pass] == nullptr)
                continue;
            QImage image(targets[pass], kWindowSide, kWindowSide, kWindowSide * 4,
                         QImage::Format_ARGB32_Premultiplied);
            context.targetImage = &image;
            context.itemFilter = m_filters[pass];
            m_scene.render(context);
        }
        return now() - t0;
    }

    // False when the window has nothing to evaluate.
    bool renderPasses(std::uint64_t c, std::uint64_t r, const WindowPictures &pictures)
    {
        if (!pictures.drawn)
            return false;
        const RasterRegion &copy = pictures.copy;
        const QRect imageArea(int(copy.sourceX), int(copy.sourceY), int(copy.width),
                              int(copy.height));
        m_statistics.rasterTime += pictures.renderTime;
        std::array<ColorRaster *, 4> targets = {&m_color, &m_direct, &m_composite, &m_cover};
        for (const std::size_t pass : m_passOrder) {
            const std::uint64_t t1 = now();
            ++m_statistics.rasterPassCount;
            const QImage *image = &pictures.images[pass];
            QImage grey;
            if (pass < 3 && m_vectorizer.grayscale) {
                grey = image->copy();
                convertToGrey(grey, imageArea);
                image = &grey;
            }
            copyRows(*targets[pass], copy, image->constBits(), image->bytesPerLine(), kCompactAll);
            m_statistics.fillTime += now() - t1;
            // Without raster strokes in the window the other passes change nothing.
            const ColorRaster::Tile &tile = m_color.tile(r * m_tilesAcross + c);
            if (pass == 0 && ColorRaster::isUniform(tile) && std::get<0>(tile) == 0)
                return false;
        }
        return true;
    }

    WindowArea windowArea(std::uint64_t c, std::uint64_t r) const
    {
        const std::uint64_t x = std::min(kWindowSize * c, m_width);
        const std::uint64_t y = std::min(kWindowSize * r, m_height);
        return {x, y, clampedEnd(x, kWindowSize, m_width) - x,
                clampedEnd(y, kWindowSize, m_height) - y};
    }

    void windowStep(std::uint64_t c, std::uint64_t r, const WindowPictures &pictures,
                    OutlineQueue &outlines)
    {
        const bool lastColumn = c + 1 == m_tilesAcross;
        const bool lastRow = r + 1 == m_tilesDown;
        const WindowArea area = windowArea(c, r);
        const RasterRegion window {area.x, area.y, area.w, area.h, 0, 0};

        const bool rendered = renderPasses(c, r, pictures);

        std::uint64_t t = now();
        if (rendered) {
            PassRasters rasters {m_color, m_mask, m_direct, m_composite, m_cover};
            evaluatePasses(rasters, window);
            m_direct.fill(window, 0);
            m_composite.fill(window, 0);
            m_cover.fill(window, 0);
        }
        m_statistics.evaluateTime += now() - t;

        t = now();
        const std::uint64_t labelX = kWindowSize * c;
        const std::uint64_t labelY = kWindowSize * r;
        const std::uint64_t labelW = clampedEnd(labelX, kWindowSize, m_width + 1) - labelX;
        const std::uint64_t labelH = clampedEnd(labelY, kWindowSize, m_height + 1) - labelY;
        std::fill(m_tracer.aboveLabels.begin(), m_tracer.aboveLabels.end(), 0);
        std::fill(m_tracer.leftLabels.begin(), m_tracer.leftLabels.end(), 0);
        if (r > 0)
            readRow(m_labels, labelX, labelY - 1, labelW, m_tracer.aboveLabels);
        if (c > 0)
            readColumn(m_labels, labelX - 1, labelY, labelH, m_tracer.leftLabels);
        labelRegion(m_tracer, m_labels, m_color, m_mask, {labelX, labelY, labelW, labelH, 0, 0});
        m_statistics.clusterTime += now() - t;

        t = now();
        // Tracing lags labelling by a margin: the last cells of a window wait for the next.
        const std::uint64_t traceX = c > 0 ? labelX - kRasterMargin : 0;
        const std::uint64_t traceY = r > 0 ? labelY - kRasterMargin : 0;
        const std::uint64_t traceEndX
            = clampedEnd(labelX, kWindowSize, m_width + 1) - (lastColumn ? 0 : kRasterMargin);
        const std::uint64_t traceEndY
            = clampedEnd(labelY, kWindowSize, m_height + 1) - (lastRow ? 0 : kRasterMargin);
        const std::uint64_t traceW = traceEndX - traceX;
        const std::uint64_t traceH = traceEndY - traceY;
        std::fill(m_tracer.aboveLabels.begin(), m_tracer.aboveLabels.end(), 0);
        std::fill(m_tracer.cornerLabels.begin(), m_tracer.cornerLabels.end(), 0);
        std::fill(m_tracer.leftLabels.begin(), m_tracer.leftLabels.end(), 0);
        if (traceY > 0)
            readRow(m_labels, traceX, traceY - 1, traceW, m_tracer.aboveLabels);
        if (traceX > 0) {
            // cornerLabels[i] is the label at (traceX - 1, traceY + i - 1).
            if (traceY > 0)
                readColumn(m_labels, traceX - 1, traceY - 1, traceH + 1, m_tracer.cornerLabels);
            else
                readColumn(m_labels, traceX - 1, 0, traceH, m_tracer.cornerLabels.subspan(1));
            for (std::size_t i = 0; i < kBorderEntries; ++i)
                m_tracer.leftLabels[i] = m_tracer.cornerLabels[i + 1];
        }
        traceRegion(m_tracer, m_labels, {traceX, traceY, traceW, traceH, 0, 0},
                    static_cast<std::int64_t>(traceX), static_cast<std::int64_t>(traceY));
        m_statistics.traceTime += now() - t;

        t = now();
        outlines.push(retireCompleteClusters(m_tracer.clusters));
        sendPaths(outlines.take(false));
        m_statistics.processTime += now() - t;

        // What no later window reads: the colours and labels up to a margin before the
        // window's right and bottom edges.
        const std::uint64_t clearEndX
            = clampedEnd(labelX, kWindowSize, m_width + 1) - (lastColumn ? 0 : 2 * kRasterMargin);
        const std::uint64_t clearEndY
            = clampedEnd(labelY, kWindowSize, m_height + 1) - (lastRow ? 0 : 2 * kRasterMargin);
        const std::uint64_t clearX = kWindowSize * (std::max<std::uint64_t>(c, 1) - 1);
        const std::uint64_t clearY = kWindowSize * (std::max<std::uint64_t>(r, 1) - 1);
        const RasterRegion behind {clearX, clearY, clearEndX - clearX, clearEndY - clearY, 0, 0};
        m_color.fill(behind, 0);
        m_labels.fill(behind, 0);

        const std::uint32_t n = compactClusters(m_tracer, 1);
        if (n < m_tracer.clusters.size()) {
            relabelRows(m_labels, m_tracer, r);
            m_tracer.clusters.resize(n);
            for (std::uint32_t i = 1; i < n; ++i)
                m_tracer.clusters[i].root = i;
        }
    }

    SceneVectorizer &m_vectorizer;
    VectorizerStatistics &m_statistics;
    const QElapsedTimer &m_clock;
    Scene &m_scene;
    const SceneVectorizer::SceneItems &m_items;
    RasterGeometry m_geometry;
    std::uint64_t m_width;
    std::uint64_t m_height;
    std::uint64_t m_tilesAcross = 0;
    std::uint64_t m_tilesDown = 0;
    // The shared pools outlive the pass rasters, the table pool going before the block pool.
    ColorRaster::BlockPool m_passBlocks;
    ColorRaster::TablePool m_passTables;
    ColorRaster m_color;
    ColorRaster m_direct;
    ColorRaster m_composite;
    ColorRaster m_cover;
    MaskRaster m_mask;
    ColorRaster m_labels;
    std::vector<std::uint32_t> m_borders;
    ClusterTracer m_tracer;
    std::vector<QRectF> m_itemRects;
    // The items each pass renders: the raster strokes; the direct ones; all but the others;
    // those of the third without the highlighters.
    const PassFilters m_filters = passFilters(m_items);
    std::array<std::size_t, 4> m_sameItemsAs {};
    std::array<std::size_t, 4> m_passOrder {0, 1, 2, 3};
};

} // namespace

RasterGeometry RasterGeometry::around(const QRectF &area, std::int64_t scale, std::int64_t maxSide)
{
    RasterGeometry g;
    g.scale = std::max<std::int64_t>(scale, 1);
    const double s = static_cast<double>(g.scale);
    // Past the renderer's integer pixels there is nothing it could draw.
    const double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (!(std::abs(area.left() * s) < limit && std::abs(area.top() * s) < limit))
        return g;
    // Whole raster pixels: the traced outline and the renderings share one pixel grid.
    const double left = std::floor(area.left() * s);
    const double top = std::floor(area.top() * s);
    const double right = std::ceil(std::min(area.right() * s, left + double(maxSide)));
    const double bottom = std::ceil(std::min(area.bottom() * s, top + double(maxSide)));
    g.cut = area.right() * s > right || area.bottom() * s > bottom;
    g.x0 = static_cast<std::int64_t>(left);
    g.y0 = static_cast<std::int64_t>(top);
    g.width = static_cast<std::int64_t>(right - left);
    g.height = static_cast<std::int64_t>(bottom - top);
    return g;
}

RasterVectorizer::RasterVectorizer(SceneVectorizer &vectorizer, const Scene &scene,
                                   const SceneVectorizer::SceneItems &items, bool smoothing)
    : m_vectorizer(vectorizer), m_scene(scene), m_items(items), m_smoothing(smoothing)
{ }

void RasterVectorizer::run()
{
    if (m_items.rasterSet.isEmpty())
        return;
    const QRectF items = m_scene.calculateBoundingRect(Scene::Items | Scene::VisibleOnly);
    const QRectF page = m_vectorizer.pageRect.isNull()
        ? m_scene.pageRect(false) | m_scene.pageRect(true)
        : m_vectorizer.pageRect;
    const RasterGeometry geometry
        = RasterGeometry::around(items & page, m_vectorizer.scale, kMaxTracedSide);
    if (geometry.isEmpty())
        return;
    if (geometry.cut)
        LOG_WARNING(lcVectorizer,
                    "raster strokes of the page traced only in the first {} x {} pixels",
                    geometry.width, geometry.height);
    // The scene is only read; rendering goes through its non-const entry point.
    PageRaster raster(m_vectorizer, m_vectorizer.m_statistics, m_vectorizer.m_clock,
                      const_cast<Scene &>(m_scene), m_items, geometry, m_smoothing);
    raster.run();
}

void SceneVectorizer::rasterVectorize(const Scene *scene, const SceneItems &items)
{
    RasterVectorizer(*this, *scene, items).run();
}

} // namespace scene::vectorizer
