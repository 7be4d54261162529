/*
 * Inspects image areas and regions: whether an area holds anything besides pure black and white,
 * how many pixels a region covers, and what share of its bounding box that is.
 */
#include "epframebuffer/epimageutils.h"

#include <algorithm>

namespace epimageutils {

namespace {

template<typename Pixel>
bool rowsContainGray(const QImage &image, const QRect &rect, Pixel black, Pixel white)
{
    // Neither rows nor columns are checked here, so the caller must clip the rectangle to the
    // image first.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto *row = reinterpret_cast<const Pixel *>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (row[x] != black && row[x] != white)
                return true;
        }
    }
    return false;
}

} // namespace

bool imageContainsGrayInRect(const QImage &image, const QRect &rect)
{
    const QRect clipped = rect & image.rect();
    // Formats not read here count as gray, so false means the area was looked at or is empty.
    switch (image.format()) {
    case QImage::Format_RGB32:
        return !clipped.isEmpty()
            && rowsContainGray<quint32>(image, clipped, 0xFF000000u, 0xFFFFFFFFu);
    case QImage::Format_RGB16:
        return !clipped.isEmpty() && rowsContainGray<quint16>(image, clipped, 0x0000, 0xFFFF);
    default:
        return true;
    }
}

bool imageContainsGrayInRegion(const QImage &image, const QRegion &region)
{
    if (image.format() != QImage::Format_RGB16)
        return true;
    return std::any_of(region.begin(), region.end(),
                       [&](const QRect &rect) { return imageContainsGrayInRect(image, rect); });
}

std::uint64_t pixelsInRegion(const QRegion &region)
{
    // A region's rectangles never overlap, so no pixel is counted twice.
    std::uint64_t pixels = 0;
    for (const QRect &rect : region)
        pixels += std::uint64_t(rect.width()) * std::uint64_t(rect.height());
    return pixels;
}

double regionCoverageRate(const QRegion &region)
{
    // Two 10 by 10 squares touching at a corner cover 200 of 400 pixels, which gives 0.5; an empty
    // region gives 0.
    const QRect bounds = region.boundingRect();
    const double area = double(bounds.width()) * double(bounds.height());
    return area > 0 ? double(pixelsInRegion(region)) / area : 0.0;
}

} // namespace epimageutils
