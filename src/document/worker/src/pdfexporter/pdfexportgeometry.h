#pragma once

// Where a page's scene lands on a PDF page: the transform from scene coordinates to the
// page's default user space, and the crop box grown to hold strokes that reach past it.

#include "mupdf/pdfinternal.h"

#include <QRectF>
#include <QTransform>

namespace pdfexport {

enum class PageType {
    // A page taken from the source PDF.
    NativePdf = 0,
    // A page made by the exporter.
    Note = 1,
};

// Media box (left, bottom, width, height) in points: the page's own, else the box it is
// shown with.
QRectF effectiveMediaBox(const PdfInternal::PageBoxes &boxes);
// Whether the page names a media box with room on it; an empty one is shown as none.
bool hasUsableMediaBox(const PdfInternal::PageBoxes &boxes);

// Scene x = 0 is the horizontal middle of a source page; a note page starts at the left of
// sceneOnPage. Scene y = 0 is the top of the shown box, as the page is displayed; a scene
// unit is 72/227 points, whatever size /UserUnit gives user space.
QTransform renderMatrix(const PdfInternal::PageBoxes &boxes, PageType type,
                        const QRectF &sceneOnPage);

// 5 mm in points: the room left around strokes that grew a crop box.
inline constexpr double CropMargin = 14.173228346456693;

// The crop box with each side that the mapped items reach past moved out to the mapped
// content plus the margin. Unchanged (moved false) when the items fit.
QRectF grownCropBox(const QRectF &cropBox, const QRectF &mappedItems, const QRectF &mappedContent,
                    bool *moved);

} // namespace pdfexport
