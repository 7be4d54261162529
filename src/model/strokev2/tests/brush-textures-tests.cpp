/*
 * Checks the image resources behind the strokes and the choice of a texture by position. The
 * resource tests guard against files that are absent, blank or of the wrong size, which the loader
 * itself answers with a usable but all-ink texture; the index test compares the hand-written hash
 * with Qt's own.
 */
#include "strokev2/brush-textures.h"

#include "testsupport/category-log.h"

#include <QHashFunctions>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using strokev2::BrushTexture;

TEST(BrushTexturesTest, EveryProgramTextureHasInkAndPaper)
{
    const strokev2::BrushTextures &textures = strokev2::brushTextures();
    struct Row
    {
        const char *name;
        // A reference is enough, as the textures live as long as the program; copies would move 16
        // * 4096 bytes.
        const strokev2::BrushTextureSet &set;
    };
    // A resource that failed to load reads as all ink; that must not pass unnoticed.
    for (const Row &row : {Row {"marker", textures.marker}, Row {"light", textures.pencilLight},
                           Row {"pencil", textures.pencil}, Row {"hard", textures.pencilHard}}) {
        for (std::size_t i = 0; i < row.set.size(); ++i) {
            SCOPED_TRACE(testing::Message() << row.name << i);
            const BrushTexture &t = row.set[i];
            EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](unsigned char v) { return v == 0; }));
            EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](unsigned char v) { return v != 0; }));
        }
    }
    // Light pencil strokes show more paper than hard ones.
    auto paper = [](const BrushTexture &t) {
        return std::count_if(t.begin(), t.end(), [](unsigned char v) { return v != 0; });
    };
    // Only the first texture of each set is compared, and strictly, so two sets loaded from the
    // same file would fail.
    EXPECT_GT(paper(textures.pencilLight[0]), paper(textures.pencil[0]));
    EXPECT_GT(paper(textures.pencil[0]), paper(textures.pencilHard[0]));
}

TEST(BrushTexturesTest, BrushBitmapsAreBlackAndWhite)
{
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // One byte per pixel after the conversion, which lets the loop index a scan line by x.
        const QImage image
            = QImage(strokev2::brushBitmapPath(i)).convertToFormat(QImage::Format_Grayscale8);
        // Has to be an ASSERT: a bitmap that failed to load has no scan lines for the loops below
        // to read.
        ASSERT_EQ(image.size(), QSize(64, 64));
        int black = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int v = image.constScanLine(y)[x];
                EXPECT_TRUE(v == 0 || v == 255) << x << "," << y;
                black += v == 0;
            }
        }
        // Together the two bounds rule out a bitmap of a single colour, which the check of each
        // pixel would let through.
        EXPECT_GT(black, 0);
        EXPECT_LT(black, 64 * 64);
    }
}

TEST(BrushTexturesTest, MissingTextureIsSolidInkAndLogged)
{
    // The capture must exist before the load, because the warning is sent during that call.
    qztest::CategoryLogCapture log("qz.stroke");
    const BrushTexture t = strokev2::loadBrushTexture(QStringLiteral(":/images/none.png"));
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](unsigned char v) { return v == 0; }));
    // Stops the test when nothing was logged, since the next check reads the first message.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0],
              QStringLiteral("stroke texture :/images/none.png is not a 64x64 image"));
}

TEST(BrushTexturesTest, TextureIndexIsTheHashTableHashOfTheSum)
{
    // The program's hash of a float, reduced to its lowest two bits, is what picks a texture.
    for (float x = -40.0f; x <= 40.0f; x += 0.73f) {
        for (float y = -3.0f; y <= 3.0f; y += 0.37f) {
            // Rounded to a float before hashing, as textureIndex() does; the hash works on the
            // bits, so a sum kept in higher precision would not match. Seed 0 keeps Qt's result
            // the same from run to run.
            const float sum = x + y;
            ASSERT_EQ(strokev2::textureIndex(x, y), qHash(sum, 0) % 4) << x << "," << y;
        }
    }
    // Here the sum really is -0.0 on one side, a case the steps of the loop are not sure to meet.
    EXPECT_EQ(strokev2::textureIndex(-0.0f, -0.0f), strokev2::textureIndex(0.0f, 0.0f));
    // Same point, same texture; the sum alone decides.
    EXPECT_EQ(strokev2::textureIndex(12.5f, 7.25f), strokev2::textureIndex(7.25f, 12.5f));
}

} // namespace
