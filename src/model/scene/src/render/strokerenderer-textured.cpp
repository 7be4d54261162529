#include "render/strokerenderer-impl.h"

#include "scene/render/strokecolor.h"

#include "shared/log.h"
#include "strokev2/brush-textures.h"
#include "strokev2/log.h"
#include "strokev2/pixie.h"

namespace {

// How one first-generation textured tool walks its line.
struct TextureMaskTool
{
    // Points per piece: two for the pens, three for the marker and the pencil, whose inner
    // segments are drawn again by the next piece with that piece's texture.
    int pieceSize;
    std::uint8_t capStyle;
    // Every piece a stroke of its own, with its own caps.
    bool finishEachPiece;
};

TextureMaskTool textureMaskTool(Line::Tool tool)
{
    switch (tool) {
    case Line::Marker:
    case Line::Pencil:
        return {3, Quill::CapNone, false};
    default:
        return {2, Quill::CapRound, true};
    }
}

const strokev2::BrushTexture &pieceTexture(const strokev2::BrushTextures &textures, Line::Tool tool,
                                           const LinePoint &point)
{
    const unsigned index = strokev2::textureIndex(point.x, point.y);
    switch (tool) {
    case Line::SharpPencil:
        return textures.pencilHard[index];
    case Line::Pencil: {
        const float p = point.pressureValue();
        if (p < 0.75f)
            return textures.pencilLight[index];
        if (p < 0.9f)
            return textures.pencil[index];
        return textures.pencilHard[index];
    }
    default:
        return textures.marker[index];
    }
}

bool pieceMasked(Line::Tool tool, const LinePoint &point)
{
    switch (tool) {
    case Line::Marker:
        // Fast or light marker strokes show the paper through the ink.
        return point.speedValue() > 10.0f || point.pressureValue() < 0.9f;
    case Line::SharpPencil:
    case Line::Pencil:
        return true;
    default:
        // The ballpoint pressed hard enough inks solid.
        return point.pressureValue() < 0.8f;
    }
}

} // namespace

void StrokeRenderer::Impl::renderTextureMask(const Line &line, int mode, const char *name)
{
    LOG_DEBUG(strokev2::strokeLog, "{}: pointCount={}, mode={}, color={}", name, line.pointCount(),
              mode, static_cast<int>(line.color));
    drawTexturedLine(line, mode, target.scale, static_cast<float>(target.pageTransform.dx()),
                     static_cast<float>(target.pageTransform.dy()));
}

void StrokeRenderer::Impl::drawTexturedLine(const Line &line, int mode, float scale, float dx,
                                            float dy)
{
    const Line::Tool tool = line.tool() == Line::Undefined ? Line::Ballpoint : line.tool();
    const TextureMaskTool rule = textureMaskTool(tool);
    const int count = line.pointCount();
    if (count < rule.pieceSize)
        return;

    strokev2::TextureMaskContext stroke(target);
    auto &context = stroke.context;
    context.joinStyle = Quill::JoinBevel;
    context.capStyle = rule.capStyle;
    context.width = 1.0f;
    const std::uint32_t colour = lineColorArgb(palette, line);
    stroke.raster.fill.colour32 = colour;
    stroke.raster.fill.colour16 = qzgfx::pixie::argb32_to_rgb565(colour);
    stroke.raster.fill.textureMask = true;
    const strokev2::BrushTextures &set = brushTextures();

    // Only the scale and the translation of the transform place these strokes.
    auto moveOrLine = [&](int i, bool move) {
        const LinePoint p = line.points[i];
        const float x = p.x * scale + dx;
        const float y = p.y * scale + dy;
        if (move)
            context.moveTo(x, y);
        else
            context.lineTo(x, y);
    };
    const int first = mode == 1 ? rule.pieceSize - 1 : count - 1;
    for (int i = first; i < count; ++i) {
        const LinePoint last = line.points[i];
        stroke.raster.fill.texture = pieceTexture(set, tool, last).data();
        stroke.raster.fill.textureMask = pieceMasked(tool, last);
        context.width = static_cast<float>(last.width) * 0.25f * scale;
        const int start = i - rule.pieceSize + 1;
        moveOrLine(start, true);
        for (int j = start + 1; j <= i; ++j)
            moveOrLine(j, false);
        if (rule.finishEachPiece && mode == 1)
            context.finish();
    }
    context.finish();
}
