#pragma once

// The 64 x 64 grey textures of the first-generation tools. A texture value of 0 lets ink
// through where a texture-mask stroke masks; anything else leaves the paper. Each set holds
// four textures, and a segment picks one by the position of its end point, so a stroke
// redrawn over another tile keeps its grain.

#include <QString>

#include <array>
#include <cstdint>

namespace strokev2 {

inline constexpr int kBrushTextureSize = 64;

using BrushTexture = std::array<unsigned char, kBrushTextureSize * kBrushTextureSize>;
using BrushTextureSet = std::array<BrushTexture, 4>;

struct BrushTextures
{
    BrushTextureSet marker {};
    BrushTextureSet pencilLight {};
    BrushTextureSet pencil {};
    BrushTextureSet pencilHard {};
};

// The program's own textures from its resources, loaded on first use, from whichever thread
// gets there first; never freed before exit.
const BrushTextures &brushTextures();

// Reads one texture resource as 8-bit grey. A resource that is missing or not 64 x 64 is
// logged and gives a texture of zeros (solid ink), so that no fill reads past an array.
BrushTexture loadBrushTexture(const QString &path);

// 0 to 3 from the f32 sum x + y: its bits through the 64-bit integer hash of the program's
// hash tables (seed 0). Adding 0.0 first makes -0.0 and 0.0 the same key.
unsigned textureIndex(float x, float y);

// The resource path of brush bitmap i (0 to 3) of the first brush.
QString brushBitmapPath(int i);

} // namespace strokev2
