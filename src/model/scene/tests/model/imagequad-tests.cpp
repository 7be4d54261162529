#include "model/imagequad.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace imagequadtests {

TEST(ImageQuad, BoundsAndProjectionsOfCorners)
{
    const ImageCorners square {QPointF(10, 20), QPointF(40, 20), QPointF(40, 60), QPointF(10, 60)};
    EXPECT_EQ(quadBoundingRect(square), QRectF(10, 20, 30, 40));
    // Rotated by 45 degrees around its middle: wider and higher than itself.
    const ImageCorners diamond {QPointF(0, -1), QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0)};
    EXPECT_EQ(quadBoundingRect(diamond), QRectF(-1, -1, 2, 2));
    EXPECT_EQ(quadCornerProjectionRange(QPointF(1, 0), square), std::pair(10.0, 40.0));
    EXPECT_EQ(quadCornerProjectionRange(QPointF(1, 1), diamond), std::pair(-1.0, 1.0));
    // The direction need not be of unit length.
    EXPECT_EQ(quadCornerProjectionRange(QPointF(0, 2), square), std::pair(40.0, 120.0));
}

TEST(ImageQuad, CoarseAlphaRegionCoversTheOpaqueBlocks)
{
    QImage halves(1000, 500, QImage::Format_ARGB32);
    halves.fill(Qt::transparent);
    {
        QPainter painter(&halves);
        painter.fillRect(0, 0, 500, 500, Qt::black);
    }
    EXPECT_EQ(coarseAlphaRegion(halves), QRegion(0, 0, 500, 500));

    // Small enough to stay as it is: one block per pixel.
    QImage small(10, 4, QImage::Format_ARGB32);
    small.fill(Qt::transparent);
    small.setPixelColor(3, 2, Qt::red);
    EXPECT_EQ(coarseAlphaRegion(small), QRegion(3, 2, 1, 1));

    QImage opaque(10, 10, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    EXPECT_TRUE(coarseAlphaRegion(opaque).isEmpty());
    EXPECT_TRUE(coarseAlphaRegion(QImage()).isEmpty());
}

} // namespace imagequadtests
