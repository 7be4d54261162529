#pragma once

// Seeded pages of handwriting for the tests that compare renders: every tool a page can
// hold, every palette colour and translucent ARGB colours, widths from hairline to far
// beyond a tool's own, and lines drawn in groups with one pen.

#include "scene/items/line.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/render/renderer.h"
#include "scene/render/scenerendercontext.h"

#include <QImage>
#include <QRectF>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace exactnesstest {

// Every tool whose strokes stay on a page (the transient ones never do).
inline const std::vector<Line::Tool> kPageTools
    = {Line::Paintbrush,   Line::Pencil,        Line::Ballpoint,     Line::Marker,
       Line::Fineliner,    Line::Highlighter,   Line::Eraser,        Line::SharpPencil,
       Line::Paintbrushv2, Line::SharpPencilv2, Line::Pencilv2,      Line::Ballpointv2,
       Line::Markerv2,     Line::Finelinerv2,   Line::Highlighterv2, Line::SolidPen,
       Line::ReservedPen,  Line::Calligraphy,   Line::ShadingMarker, Line::Undefined};

class AntialiasingConfig : public scene::renderer::Renderer::IConfigurator
{
public:
    explicit AntialiasingConfig(bool on) : m_on(on) { }
    void configureForeignLayer(scene::ForeignLayerRenderRequest &) const override { }
    void configureContext(SceneRenderContext &context) const override
    {
        context.antialiasing = m_on;
    }

private:
    bool m_on;
};

// A wandering line of 1 to 40 points in `area` (scene units).
inline Line randomLine(std::mt19937 &rng, Line::Tool tool, const QRectF &area)
{
    std::uniform_real_distribution<float> startX(area.left(), area.right());
    std::uniform_real_distribution<float> startY(area.top(), area.bottom());
    std::uniform_real_distribution<float> step(-9.0f, 9.0f);
    std::uniform_int_distribution<int> points(1, 40);
    // Quarter units: up to 50 scene units, wider than most tools draw.
    std::uniform_int_distribution<int> width(0, 200);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> colour(0, 16);
    std::uniform_int_distribution<int> speed(0, 600);
    Line line;
    line.setTool(tool);
    const int c = colour(rng);
    if (c == 16) {
        line.color = Line::ArgbCode;
        line.argbCode = static_cast<quint32>(byte(rng)) << 24
            | static_cast<quint32>(byte(rng)) << 16 | static_cast<quint32>(byte(rng)) << 8
            | static_cast<quint32>(byte(rng));
    } else {
        line.color = static_cast<Line::Color>(c);
    }
    float x = startX(rng), y = startY(rng);
    const int n = points(rng);
    for (int i = 0; i < n; ++i) {
        LinePoint p;
        p.x = x;
        p.y = y;
        p.width = static_cast<quint16>(width(rng));
        p.press = static_cast<quint8>(byte(rng));
        p.speed = static_cast<quint16>(speed(rng));
        p.dir = static_cast<quint8>(byte(rng));
        line.points.append(p);
        x += step(rng);
        y += step(rng);
    }
    line.startingLength = static_cast<float>(byte(rng));
    return line;
}

// Two layers of lines in groups of one to four drawn with one pen: one tool, one colour.
inline std::unique_ptr<Scene> randomPage(unsigned seed, const std::vector<Line::Tool> &tools,
                                         int lines, const QRectF &area)
{
    std::mt19937 rng(seed);
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    scene->addLayer();
    std::uniform_int_distribution<std::size_t> pick(0, tools.size() - 1);
    std::uniform_int_distribution<int> groupSize(1, 4);
    std::uint64_t groups = 9000;
    for (int i = 0; i < lines;) {
        const Line pen = randomLine(rng, tools[pick(rng)], area);
        const int size = groupSize(rng);
        const crdt::Id group = size > 1 ? crdt::Id(1, ++groups) : crdt::Id();
        SceneTreeNode &layer = *scene->tree().findNode(scene->layerIdAt(i % 2));
        for (int k = 0; k < size && i < lines; ++k, ++i) {
            Line line = randomLine(rng, pen.tool(), area);
            line.color = pen.color;
            line.argbCode = pen.argbCode;
            auto item = std::make_shared<SceneLineItem>(line);
            item->lineGroupId = group;
            layer.appendItem(item);
        }
    }
    return scene;
}

// Both images RGB32.
inline void copyInto(QImage &to, const QImage &from, QPoint at)
{
    const QRect area = to.rect().intersected(QRect(at, from.size()));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(from.constScanLine(y - at.y()));
        auto *out = reinterpret_cast<QRgb *>(to.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            out[x] = in[x - at.x()];
    }
}

// Empty when `image` shows the pixels of `reference` from `at` on; otherwise how many differ
// and the first few. Both images RGB32.
inline std::string differences(const QImage &reference, const QImage &image, QPoint at)
{
    int count = 0;
    std::string first;
    for (int y = 0; y < image.height(); ++y) {
        const auto *want = reinterpret_cast<const QRgb *>(reference.constScanLine(at.y() + y));
        const auto *got = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (want[at.x() + x] == got[x])
                continue;
            if (++count <= 4) {
                char text[96];
                std::snprintf(text, sizeof text, " (%d, %d): #%08x, not #%08x", at.x() + x,
                              at.y() + y, got[x], want[at.x() + x]);
                first += text;
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ;" + first;
}

} // namespace exactnesstest
