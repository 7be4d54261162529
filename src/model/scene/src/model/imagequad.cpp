/*
 * Reduces the four corners of a placed image to bounds or to an interval along a direction, and an
 * image's alpha channel to a few blocks. The functions stand alone and share no state.
 */
#include "model/imagequad.h"

#include <QTransform>

#include <algorithm>

QRectF quadBoundingRect(const ImageCorners &quad)
{
    // Starting from a corner rather than from zero keeps the origin out of the bounds of a quad
    // that lies away from it.
    double left = quad[0].x(), right = left, top = quad[0].y(), bottom = top;
    for (const QPointF &corner : quad) {
        left = std::min(left, corner.x());
        right = std::max(right, corner.x());
        top = std::min(top, corner.y());
        bottom = std::max(bottom, corner.y());
    }
    return QRectF(left, top, right - left, bottom - top);
}

std::pair<double, double> quadCornerProjectionRange(QPointF direction, const ImageCorners &quad)
{
    // The direction is not normalised, so ranges compare only when taken along the same vector.
    const auto project
        = [direction](QPointF p) { return direction.x() * p.x() + direction.y() * p.y(); };
    double smallest = project(quad[0]);
    double largest = smallest;
    for (const QPointF &corner : quad) {
        smallest = std::min(smallest, project(corner));
        largest = std::max(largest, project(corner));
    }
    return {smallest, largest};
}

QRegion coarseAlphaRegion(const QImage &image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return {};
    // A side shorter than 16 pixels keeps its length, so the scaling never enlarges.
    const int width = std::min(image.width(), 16);
    const int height = std::min(image.height(), 16);
    const QImage coarse
        = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The 1-bit mask read directly: a QBitmap would need the GUI thread.
    const QImage mask = coarse.createAlphaMask();
    QRegion cells;
    for (int y = 0; y < mask.height(); ++y) {
        int runStart = -1;
        // x runs one past the last column, where opaque is false, which closes a run that reaches
        // the right edge. In a row of 4 with columns 2 and 3 opaque, the run ends at x = 4 and is
        // 2 wide.
        for (int x = 0; x <= mask.width(); ++x) {
            const bool opaque = x < mask.width() && mask.pixelIndex(x, y) == 1;
            if (opaque && runStart < 0) {
                runStart = x;
            } else if (!opaque && runStart >= 0) {
                cells += QRect(runStart, y, x - runStart, 1);
                runStart = -1;
            }
        }
    }
    // For a 160 x 80 image each coarse cell becomes a block of 10 x 5 pixels.
    return QTransform::fromScale(double(image.width()) / coarse.width(),
                                 double(image.height()) / coarse.height())
        .map(cells);
}
