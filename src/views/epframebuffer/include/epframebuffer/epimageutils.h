#pragma once

// Tests of framebuffer contents and region areas that the panel back-ends choose their
// refresh by.

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>

namespace epimageutils {

// True when a pixel of rect (cut to the image) is neither black nor white. Only 32-bit RGB
// and RGB565 images are looked at; every other format counts as grey.
bool imageContainsGrayInRect(const QImage &image, const QRect &rect);
// Looks at RGB565 images only; every other format counts as grey.
bool imageContainsGrayInRegion(const QImage &image, const QRegion &region);
std::uint64_t pixelsInRegion(const QRegion &region);
// The region's area over that of its bounding rectangle; 0 for an empty region.
double regionCoverageRate(const QRegion &region);

} // namespace epimageutils
