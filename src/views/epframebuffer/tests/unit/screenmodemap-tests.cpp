/*
 * Checks the map that assigns a screen mode to every pixel of an area, and the image helpers that
 * look for grey pixels and measure regions. The map tests set modes on rectangles and read the
 * regions back; the helper tests use 10 x 10 images with known pixels or plain regions. None of it
 * needs a window or a framebuffer.
 */
#include "epframebuffer/epimageutils.h"
#include "epframebuffer/epscreenmodemap.h"
#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

TEST(EPScreenModeMap, NewMapIsWhollyContent)
{
    EPScreenModeMap map(QSize(100, 50));
    EXPECT_EQ(map.region(Content), QRegion(0, 0, 100, 50));
    EXPECT_TRUE(map.isOnly(Content));
    map.setModeForRect(QRect(0, 0, 10, 10), Pen);
    EXPECT_FALSE(map.isOnly(Content));
    EXPECT_EQ(map.region(Pen), QRegion(0, 0, 10, 10));
    EXPECT_EQ(map.region(Content), QRegion(0, 0, 100, 50) - QRegion(0, 0, 10, 10));
    // A default map has no area at all.
    EXPECT_FALSE(EPScreenModeMap().isOnly(Content));
    // Without area, isOnly() is false even for Content, so it must not be read as "no other mode
    // is present".
    EXPECT_TRUE(EPScreenModeMap().region(Content).isEmpty());
}

TEST(EPScreenModeMap, SettingAModeTakesTheAreaFromEveryOther)
{
    EPScreenModeMap map(QSize(100, 100));
    map.setModeForRect(QRect(0, 0, 50, 50), Mono);
    // Takes the corner from (25, 25) to (49, 49) away from Mono. The Pen square set next lies
    // inside this one, so it takes its pixels from Animation and leaves Mono as it is.
    map.setModeForRect(QRect(25, 25, 50, 50), Animation);
    map.setModeForRect(QRect(40, 40, 10, 10), Pen);
    QRegion all;
    for (int mode = 0; mode < LastScreenMode; ++mode) {
        const QRegion region = map.region(EPScreenMode(mode));
        // Each region must be disjoint from all before it. Together with the check of the sum
        // after the loop, this proves that every pixel has exactly one mode.
        EXPECT_TRUE((all & region).isEmpty()) << "mode " << mode << " overlaps another";
        all += region;
    }
    EXPECT_EQ(all, QRegion(0, 0, 100, 100));
    EXPECT_EQ(map.region(Mono), QRegion(0, 0, 50, 50) - QRegion(25, 25, 50, 50));
}

TEST(EPScreenModeMap, TranslationStoresTheTranslatedMode)
{
    // The pairs read as "from, to" and apply when a mode is set. region() asks for the stored
    // mode: what was set as Animation is found under Mono, and Animation itself stays empty.
    EPScreenModeMap map(QSize(20, 20), {{Animation, Mono}, {UI, Pen}, {UI, Sleep}});
    map.setModeForRect(QRect(0, 0, 5, 5), Animation);
    EXPECT_EQ(map.region(Mono), QRegion(0, 0, 5, 5));
    EXPECT_TRUE(map.region(Animation).isEmpty());
    // A later translation of the same mode wins.
    map.setModeForRect(QRect(10, 10, 5, 5), UI);
    EXPECT_EQ(map.region(Sleep), QRegion(10, 10, 5, 5));
    EXPECT_TRUE(map.region(Pen).isEmpty());
}

TEST(EPScreenModeMap, ModesOutsideTheTableWarnAndChangeNothing)
{
    qztest::CategoryLogCapture log("default");
    EPScreenModeMap map(QSize(20, 20));
    // An invalid mode must leave the map untouched, so it is still only Content afterwards.
    map.setModeForRegion(QRegion(0, 0, 5, 5), EPScreenMode(7));
    EXPECT_TRUE(map.isOnly(Content));
    EXPECT_TRUE(map.region(EPScreenMode(-1)).isEmpty());
    // A translation into a mode that does not exist is refused instead of indexing past the
    // table.
    EPScreenModeMap translated(QSize(20, 20), {{Mono, EPScreenMode(9)}});
    // With its translation refused, Mono maps to itself and the area is stored as Mono.
    translated.setModeForRect(QRect(0, 0, 5, 5), Mono);
    EXPECT_EQ(translated.region(Mono), QRegion(0, 0, 5, 5));
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList({"Invalid screen mode being set: 7", "Asking for invalid screen mode: -1",
                           "Invalid screen mode translation: 1 -> 9"}));
}

// One row of the grey search: an image filled with one colour, at most one grey pixel at the top
// left of greyPixel, the rectangle to search and the answer.
struct GrayCase
{
    const char *name;
    QImage::Format format;
    QRgb fill;
    QRect greyPixel; // null: none
    QRect rect;
    bool expected;
};

TEST(EPImageUtils, ImageContainsGrayInRect)
{
    // Black and white do not count as grey. ARGB32 gives true even for a white image, so there the
    // answer does not depend on the pixels. The rectangle is cut to the image: (5, 5, 50, 50)
    // still finds the pixel at (9, 9), while a rectangle wholly outside finds nothing although the
    // image is grey all over. A rectangle of width 5 from 0 ends at 4 and misses the pixel at (5,
    // 5).
    const std::vector<GrayCase> cases = {
        {"argb32 is always grey", QImage::Format_ARGB32, 0xffffffff, {}, {0, 0, 10, 10}, true},
        {"all white rgb32", QImage::Format_RGB32, 0xffffffff, {}, {0, 0, 10, 10}, false},
        {"black and white rgb32", QImage::Format_RGB32, 0xff000000, {}, {0, 0, 10, 10}, false},
        {"grey pixel inside", QImage::Format_RGB32, 0xffffffff, {5, 5, 1, 1}, {0, 0, 10, 10}, true},
        {"grey pixel outside rect",
         QImage::Format_RGB32,
         0xffffffff,
         {5, 5, 1, 1},
         {0, 0, 5, 5},
         false},
        {"rect wholly outside", QImage::Format_RGB32, 0xff808080, {}, {20, 20, 5, 5}, false},
        {"rect partly outside",
         QImage::Format_RGB32,
         0xffffffff,
         {9, 9, 1, 1},
         {5, 5, 50, 50},
         true},
        {"white rgb16", QImage::Format_RGB16, 0xffffffff, {}, {0, 0, 10, 10}, false},
        {"grey rgb16", QImage::Format_RGB16, 0xffffffff, {2, 2, 1, 1}, {0, 0, 10, 10}, true},
    };
    for (const GrayCase &row : cases) {
        QImage image(10, 10, row.format);
        image.fill(row.fill);
        if (!row.greyPixel.isNull())
            image.setPixelColor(row.greyPixel.topLeft(), QColor(128, 128, 128));
        EXPECT_EQ(epimageutils::imageContainsGrayInRect(image, row.rect), row.expected) << row.name;
    }
}

TEST(EPImageUtils, ImageContainsGrayInRegionLooksAtRgb16Only)
{
    QImage rgb16(10, 10, QImage::Format_RGB16);
    rgb16.fill(Qt::white);
    const QRegion region = QRegion(0, 0, 2, 2) + QRegion(6, 6, 2, 2);
    EXPECT_FALSE(epimageutils::imageContainsGrayInRegion(rgb16, region));
    // The last pixel of the second square, so the search has to go through every rectangle of the
    // region and up to its edge.
    rgb16.setPixelColor(7, 7, QColor(100, 100, 100));
    EXPECT_TRUE(epimageutils::imageContainsGrayInRegion(rgb16, region));
    QImage rgb32(10, 10, QImage::Format_RGB32);
    rgb32.fill(Qt::white);
    // Here a white RGB32 image gives true, unlike in imageContainsGrayInRect(), which does examine
    // RGB32 pixels. Callers cannot swap one function for the other.
    EXPECT_TRUE(epimageutils::imageContainsGrayInRegion(rgb32, region));
}

TEST(EPImageUtils, RegionAreas)
{
    const QRegion squares = QRegion(0, 0, 10, 10) + QRegion(20, 0, 10, 10);
    EXPECT_EQ(epimageutils::pixelsInRegion(squares), 200u);
    // The rate is the region's area over that of its bounding rectangle: 200 of 30 x 10 = 300
    // pixels, as the gap between the squares counts as uncovered.
    EXPECT_NEAR(epimageutils::regionCoverageRate(squares), 2.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(epimageutils::regionCoverageRate(QRegion(3, 4, 5, 6)), 1.0);
    // An empty region has a bounding rectangle without area; the rate is defined as 0 instead of a
    // division by zero.
    EXPECT_DOUBLE_EQ(epimageutils::regionCoverageRate(QRegion()), 0.0);
}

} // namespace
