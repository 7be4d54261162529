#pragma once

// Small rasters for the labelling and tracing tests: a picture given as rows of characters
// is labelled and traced in one window, the way the driver does for a page of one tile.

#include "vectorizer/clustertracer.h"
#include "vectorizer/contouremission.h"
#include "vectorizer/rasterwalks.h"
#include "vectorizer/tiledraster.h"

#include <map>
#include <string>
#include <vector>

namespace vectortest {

using namespace scene::vectorizer;

// A tracer with its own border arrays, set up as the driver sets it up.
struct TracerFixture
{
    std::vector<std::uint32_t> borders = std::vector<std::uint32_t>(1153 + 2 * 1152, 0);
    ClusterTracer tracer;

    TracerFixture()
    {
        tracer.cornerLabels = std::span(borders.data(), 1153);
        tracer.leftLabels = std::span(borders.data() + 1153, 1152);
        tracer.aboveLabels = std::span(borders.data() + 2305, 1152);
        tracer.resetClusters();
    }
    void clearBorders() { std::fill(borders.begin(), borders.end(), 0); }
};

// Rows of characters, each a colour of palette ('.' transparent).
struct CharPicture
{
    std::vector<std::string> rows;
    std::map<char, std::uint32_t> palette;
    std::map<char, std::uint8_t> blends;

    std::uint64_t width() const { return rows.empty() ? 0 : rows[0].size(); }
    std::uint64_t height() const { return rows.size(); }
};

struct TracedPicture
{
    TracerFixture fixture;
    ColorRaster colors;
    MaskRaster masks;
    ColorRaster labels;

    explicit TracedPicture(const CharPicture &picture)
        : colors(picture.width(), picture.height()),
          masks(picture.width(), picture.height()),
          labels(picture.width(), picture.height())
    {
        for (std::uint64_t y = 0; y < picture.height(); ++y) {
            for (std::uint64_t x = 0; x < picture.width(); ++x) {
                const char c = picture.rows[y][x];
                const auto color = picture.palette.find(c);
                if (color != picture.palette.end() && color->second != 0)
                    colors.fill({x, y, 1, 1, 0, 0}, color->second);
                const auto blend = picture.blends.find(c);
                if (blend != picture.blends.end())
                    masks.fill({x, y, 1, 1, 0, 0}, blend->second);
            }
        }
    }

    std::uint32_t labelAt(std::uint64_t x, std::uint64_t y) const
    {
        return fixture.tracer.rootOf(labels.pixel(x, y));
    }

    // Labels one column and one row beyond the picture, as the driver's last window does.
    void label()
    {
        fixture.clearBorders();
        labelRegion(fixture.tracer, labels, colors, masks,
                    {0, 0, colors.width() + 1, colors.height() + 1, 0, 0});
    }
    void trace()
    {
        fixture.clearBorders();
        traceRegion(fixture.tracer, labels, {0, 0, colors.width() + 1, colors.height() + 1, 0, 0},
                    0, 0);
    }

    struct Emitted
    {
        std::vector<Polygon> polygons;
        std::uint32_t color;
        Blend blend;
    };
    std::vector<Emitted> emit(bool smoothing)
    {
        std::vector<Emitted> result;
        OutlineOptions options = fixture.tracer.options;
        options.smoothing = smoothing;
        emitCompleteClusters(
            fixture.tracer.clusters, options,
            [&](const std::vector<Polygon> &polygons, std::uint32_t color, Blend blend) {
                result.push_back({polygons, color, blend});
            });
        return result;
    }
};

} // namespace vectortest
