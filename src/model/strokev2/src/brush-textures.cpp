/*
 * Reads 64 x 64 grey textures from the program's image resources and picks one of four by
 * position. The sixteen stroke textures are loaded together on the first call of brushTextures()
 * and then shared by all callers for the life of the program. loadBrushTexture() reads a single
 * path and can be used without that set.
 */
#include "strokev2/brush-textures.h"

#include "strokev2/log.h"

#include <shared/log.h>

#include <QImage>

#include <cstring>

// Outside any namespace: the resource initialiser is declared where it is called.
static void registerBrushTextureResources()
{
    // A resource file linked in from a static library is not registered by itself, so both users
    // of the paths call this before they hand one out or open it.
    Q_INIT_RESOURCE(brushtextures);
}

namespace strokev2 {

namespace {

BrushTextureSet loadBrushTextureSet(const char *pattern)
{
    BrushTextureSet set;
    for (int i = 0; i < 4; ++i)
        set[static_cast<std::size_t>(i)] = loadBrushTexture(QString::fromLatin1(pattern).arg(i));
    return set;
}

BrushTextures loadProgramTextures()
{
    registerBrushTextureResources();
    BrushTextures textures;
    textures.marker = loadBrushTextureSet(":/images/marker%1.png");
    textures.pencilLight = loadBrushTextureSet(":/images/pencil%1-light.png");
    textures.pencil = loadBrushTextureSet(":/images/pencil%1.png");
    textures.pencilHard = loadBrushTextureSet(":/images/pencil%1-hard.png");
    return textures;
}

} // namespace

BrushTexture loadBrushTexture(const QString &path)
{
    // Zeroed first, so that the early return below gives defined bytes. A path that cannot be read
    // yields a null image of size 0 x 0 and leaves by that return too.
    BrushTexture texture {};
    const QImage image = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    if (image.width() != kBrushTextureSize || image.height() != kBrushTextureSize) {
        LOG_WARNING(strokeLog, "stroke texture {} is not a {}x{} image", path, kBrushTextureSize,
                    kBrushTextureSize);
        return texture;
    }
    // Rows of the image may be padded; the texture's are not.
    for (int y = 0; y < kBrushTextureSize; ++y)
        std::memcpy(texture.data() + y * kBrushTextureSize, image.constScanLine(y),
                    kBrushTextureSize);
    return texture;
}

const BrushTextures &brushTextures()
{
    static const BrushTextures textures = loadProgramTextures();
    return textures;
}

unsigned textureIndex(float x, float y)
{
    // Adding 0.0f turns a sum of -0.0 into +0.0; their bits differ, and without it the two zeros
    // could pick different textures.
    const float key = x + y + 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    std::uint64_t h = bits;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<unsigned>(h % 4);
}

QString brushBitmapPath(int i)
{
    registerBrushTextureResources();
    return QStringLiteral(":/images/brush%1.png").arg(i);
}

} // namespace strokev2
