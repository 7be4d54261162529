#pragma once

// Pages for the vectorizer tests: strokes drawn into a scene's layers and groups, the
// rasterizer's own picture of a page, and the comparison of two pictures.

#include "scene/model/scene.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/render/scenerendercontext.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace vectortest {

inline LinePoint penPoint(float x, float y, float width = 4, float pressure = 0.6f,
                          float speed = 1.0f)
{
    LinePoint p;
    p.x = x;
    p.y = y;
    p.setWidth(width);
    p.setPressure(pressure);
    p.setSpeed(speed);
    return p;
}

QImage rasterizedPage(Scene &scene, const QRect &rect);

// The ink of image: the smallest rect of pixels that are not white.
inline QRect inkRect(const QImage &image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// A line whose bounds cover all it draws, as the pen input makes them: the thickness grows
// until the line's bounding rect holds its ink.
inline Line makeLine(Line::Tool tool, QList<LinePoint> points, Line::Color color = Line::Black)
{
    Line line;
    line.setTool(tool);
    line.color = color;
    line.points = std::move(points);
    line.invalidateBoundingRect();
    const QRect area = line.pointsBoundingRect().toAlignedRect().adjusted(-80, -80, 80, 80);
    Scene scene {scene::makeSceneHelpers};
    scene.tree().findNode(scene.layerIdAt(0))->appendItem(std::make_shared<SceneLineItem>(line));
    const QRect ink = inkRect(rasterizedPage(scene, area)).translated(area.topLeft());
    // Erasers leave no ink on white paper.
    if (ink.isEmpty())
        return line;
    const QRectF centres = line.pointsBoundingRect();
    const double reach
        = std::max({centres.left() - ink.left(), centres.top() - ink.top(),
                    ink.right() + 1 - centres.right(), ink.bottom() + 1 - centres.bottom(), 0.0});
    const double factor = line.maxStrokeWidth(1) - 2.0;
    if (factor > 0)
        line.setThicknessScale(std::max(1.0, (2.0 * reach + 2.0) / factor));
    line.invalidateBoundingRect();
    return line;
}

// A curved stroke from (x, y) to the right, pressing harder along its way.
inline Line curvedLine(Line::Tool tool, float x, float y, float length, float width,
                       Line::Color color = Line::Black, int points = 24)
{
    QList<LinePoint> list;
    for (int i = 0; i < points; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(points - 1);
        list.append(penPoint(x + length * t, y + 18.0f * std::sin(t * 5.0f), width,
                             0.35f + 0.6f * t, 0.5f + 2.0f * t));
    }
    return makeLine(tool, list, color);
}

inline std::shared_ptr<SceneLineItem> lineItem(Line line)
{
    return std::make_shared<SceneLineItem>(std::move(line));
}

inline SceneTreeNode &layerNode(Scene &scene, int index)
{
    return *scene.tree().findNode(scene.layerIdAt(index));
}

// A group node under the layer, holding items; its origin as given.
inline std::shared_ptr<SceneTreeNode> addGroup(Scene &scene, int layer, crdt::Id id,
                                               QPointF origin = {})
{
    SceneTreeNode &parent = layerNode(scene, layer);
    auto node = std::make_shared<SceneTreeNode>(scene.authors(), id, &scene.tree());
    node->setOrigin(origin);
    parent.addChildNode(node, false);
    parent.appendItem(std::make_shared<SceneGroupItem>(id, node));
    return node;
}

// The page area of rect drawn by the stroke renderer without antialiasing, on white.
inline QImage rasterizedPage(Scene &scene, const QRect &rect)
{
    SceneRenderContext context;
    context.allocateImage(rect.width(), rect.height(), QImage::Format_ARGB32_Premultiplied);
    context.targetRect = QRect(0, 0, rect.width(), rect.height());
    context.fillColor = Qt::white;
    context.antialiasing = false;
    context.drawTemplate = false;
    context.drawRootText = false;
    context.setTransform(QTransform::fromTranslate(-rect.x(), -rect.y()));
    scene.render(context);
    return context.ownedImage.convertToFormat(QImage::Format_ARGB32);
}

struct PictureDifference
{
    int differing = 0;
    // Differing pixels with no pixel of the other picture within one pixel that matches:
    // more than an edge moved by a pixel.
    int misplaced = 0;
    int inked = 0;
    int total = 0;

    // Of the pixels where either picture shows ink.
    double inkedFraction() const { return inked == 0 ? 0.0 : double(differing) / inked; }
    double fraction() const { return total == 0 ? 0.0 : double(differing) / total; }
    double misplacedFraction() const { return inked == 0 ? 0.0 : double(misplaced) / inked; }
};

// A pixel differs when any channel differs by more than tolerance; ink is anything not white.
inline PictureDifference compareWithTolerance(const QImage &a, const QImage &b, int tolerance)
{
    PictureDifference d;
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32);
    auto close = [tolerance](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                         std::abs(qBlue(p) - qBlue(q))})
            <= tolerance;
    };
    auto matchesNear = [&](const QImage &image, int x, int y, QRgb colour) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < image.width() && ny < image.height()
                    && close(image.pixel(nx, ny), colour))
                    return true;
            }
        }
        return false;
    };
    for (int y = 0; y < pa.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(pa.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(pb.constScanLine(y));
        for (int x = 0; x < pa.width(); ++x) {
            ++d.total;
            const bool ink = (ra[x] & 0xFFFFFF) != 0xFFFFFF || (rb[x] & 0xFFFFFF) != 0xFFFFFF;
            if (ink)
                ++d.inked;
            if (close(ra[x], rb[x]))
                continue;
            ++d.differing;
            if (!matchesNear(pb, x, y, ra[x]) || !matchesNear(pa, x, y, rb[x]))
                ++d.misplaced;
        }
    }
    return d;
}

} // namespace vectortest
