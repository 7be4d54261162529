#include "pdfexporter/pdfexportgeometry.h"

namespace pdfexport {
namespace {

// Scene units per point are 227/72; these are the exact factors the page layout uses.
constexpr double PointsPerSceneUnit = 0.31718061674008813;
constexpr double HalfWidthFactor = 0.6343612334801763;

} // namespace

QRectF effectiveMediaBox(const PdfInternal::PageBoxes &boxes)
{
    // A missing or empty media box is shown as the engine's default page, cut to the crop
    // box: as the media box, that keeps the page as it is shown.
    return hasUsableMediaBox(boxes) ? boxes.mediaBox : boxes.shownBox;
}

bool hasUsableMediaBox(const PdfInternal::PageBoxes &boxes)
{
    return boxes.hasMediaBox && !boxes.mediaBox.isEmpty();
}

QTransform renderMatrix(const PdfInternal::PageBoxes &boxes, PageType type,
                        const QRectF &sceneOnPage)
{
    // The page is drawn from the box the engine shows, whatever the media and crop boxes
    // say on their own, so the ink lands where the window shows it.
    const QRectF &shown = boxes.shownBox;
    // Boxes hold y upwards: QRectF's top is the PDF bottom.
    const double left = shown.left();
    const double bottom = shown.top();
    const double right = shown.right();
    const double top = shown.bottom();
    // The displayed width is in points; user space counts in units of /UserUnit points.
    const double dx = type == PageType::Note ? -sceneOnPage.x() : boxes.width / HalfWidthFactor;
    const double k = PointsPerSceneUnit / boxes.userUnit;
    // X = (x + dx) k and Y = y k, placed by the quarter turns the page is shown with.
    switch (boxes.rotation) {
    case 0:
        return QTransform(k, 0, 0, -k, left + k * dx, top);
    case 1:
        return QTransform(0, k, k, 0, left, bottom + k * dx);
    case 2:
        return QTransform(-k, 0, 0, k, right - k * dx, bottom);
    case 3:
        return QTransform(0, -k, -k, 0, right, top - k * dx);
    default:
        return QTransform(k, 0, 0, k, k * dx, 0);
    }
}

QRectF grownCropBox(const QRectF &cropBox, const QRectF &mappedItems, const QRectF &mappedContent,
                    bool *moved)
{
    *moved = false;
    if (mappedItems.isNull())
        return cropBox;
    double left = cropBox.left();
    double bottom = cropBox.top();
    double right = cropBox.right();
    double top = cropBox.bottom();
    if (mappedItems.left() < left) {
        left = mappedContent.left() - CropMargin;
        *moved = true;
    }
    if (mappedItems.right() > right) {
        right = mappedContent.right() + CropMargin;
        *moved = true;
    }
    if (mappedItems.top() < bottom) {
        bottom = mappedContent.top() - CropMargin;
        *moved = true;
    }
    if (mappedItems.bottom() > top) {
        top = mappedContent.bottom() + CropMargin;
        *moved = true;
    }
    return QRectF(left, bottom, right - left, top - bottom);
}

} // namespace pdfexport
