#pragma once

// Geometry of placed images, whose shape on the page is the quad of their four corners
// after the image transform: its bounds, the range of its corners along a direction (one
// step of a separating-axis overlap test), and a coarse region of an image's opaque
// pixels.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRegion>

#include <array>
#include <utility>

using ImageCorners = std::array<QPointF, 4>;

QRectF quadBoundingRect(const ImageCorners &quad);
// The smallest and largest dot product of direction with a corner.
std::pair<double, double> quadCornerProjectionRange(QPointF direction, const ImageCorners &quad);
// The opaque pixels of the image scaled to at most 16 x 16, as blocks of the full image in
// its pixel coordinates; empty for a null image or one without alpha. Its cost does not
// grow with the image.
QRegion coarseAlphaRegion(const QImage &image);
