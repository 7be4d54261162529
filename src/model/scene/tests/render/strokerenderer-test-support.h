#pragma once

// Lines and images for the stroke renderer tests.

#include "scene/items/line.h"
#include "scene/render/strokerenderer.h"

#include "strokev2/brush-textures.h"

#include <QImage>

#include <initializer_list>
#include <memory>

namespace stroketest {

// width, speed and pressure as the line stores them: quarter units and 255ths.
inline LinePoint point(float x, float y, quint16 width = 16, quint8 pressure = 128,
                       quint16 speed = 0)
{
    LinePoint p;
    p.x = x;
    p.y = y;
    p.width = width;
    p.press = pressure;
    p.speed = speed;
    return p;
}

inline Line line(Line::Tool tool, std::initializer_list<LinePoint> points,
                 Line::Color color = Line::Black)
{
    Line l;
    l.setTool(tool);
    l.color = color;
    for (const LinePoint &p : points)
        l.points.append(p);
    return l;
}

// The first count points of a line: how a live line looks after its count-th point.
inline Line prefix(const Line &whole, int count)
{
    Line l = whole;
    l.points = whole.points.mid(0, count);
    return l;
}

inline QImage paper(int width, int height,
                    QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(width, height, format);
    image.fill(Qt::white);
    return image;
}

inline void drawWhole(QImage &image, const Line &l, const QTransform &transform = {},
                      bool antialiasing = false, const strokev2::BrushTextures *textures = nullptr)
{
    StrokeRenderer renderer(image, transform, image.rect());
    renderer.setAntialiasing(antialiasing);
    renderer.setBrushTextures(textures);
    renderer.drawLine(l, 1);
}

// Point by point on a renderer made for the line, as the pen input draws.
inline void drawLive(QImage &image, const Line &l, const QTransform &transform = {},
                     bool antialiasing = false, const strokev2::BrushTextures *textures = nullptr)
{
    StrokeRenderer renderer(image, transform, image.rect());
    renderer.setAntialiasing(antialiasing);
    renderer.setBrushTextures(textures);
    for (int n = 1; n <= l.pointCount(); ++n)
        renderer.drawLine(prefix(l, n), 0);
}

inline int changedPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Every texture of every set lets ink through only on the columns x % 4 == column.
inline std::unique_ptr<strokev2::BrushTextures> columnTextures(int marker, int light, int pencil,
                                                               int hard)
{
    auto textures = std::make_unique<strokev2::BrushTextures>();
    auto fill = [](strokev2::BrushTextureSet &set, int column) {
        for (strokev2::BrushTexture &t : set)
            for (int i = 0; i < strokev2::kBrushTextureSize * strokev2::kBrushTextureSize; ++i)
                t[static_cast<std::size_t>(i)] = (i % 4) == column ? 0 : 200;
    };
    fill(textures->marker, marker);
    fill(textures->pencilLight, light);
    fill(textures->pencil, pencil);
    fill(textures->pencilHard, hard);
    return textures;
}

} // namespace stroketest
