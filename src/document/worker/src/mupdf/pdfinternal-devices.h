#pragma once

// The engine's side of the background filter: what a page's content draws, object by object,
// and drawing it with some of those objects changed or left out.
//
// An object is one drawing call of the page's own content: a text (filled, stroked or
// invisible), a path, an image or a shading. What a pattern cell or a soft mask draws is no
// object of the page and is not counted. Texts are numbered in content order; running the same
// page again gives the same calls, so the numbers found by recordPageObjects name the same
// texts when drawPage runs.

#include "pdfbase/pdfium-handles.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QTransform>

#include <atomic>
#include <vector>

namespace PdfInternal {

struct PageObject
{
    enum Kind { Text, Path, Image, Shading };

    Kind kind = Path;
    // In the device space of the run.
    QRectF bounds;
    // The colour drawn with, in sRGB: 0 to 255 each. (0, 0, 0) with alpha 0 for what has none.
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
    // The number of a text; -1 for the other kinds.
    int textIndex = -1;
};

// The objects of the page's content drawn with ctm (from the page's displayed space, in points
// from its top-left corner, to device pixels), in content order. False when the engine failed.
bool recordPageObjects(PageHandle page, const QTransform &ctm, std::vector<PageObject> &objects);

struct DrawFilter
{
    // Text numbers, sorted, drawn black with their own alpha.
    const std::vector<int> *darken = nullptr;
    // When set, only these texts (sorted numbers) of the page's content are drawn; the other
    // objects are left out, but not the clips, groups and masks around them.
    const std::vector<int> *onlyTexts = nullptr;
};

// Draws the page with ctm over what target holds: its content, then its annotations and form
// fields. target is QImage::Format_RGB32 (opaque) or QImage::Format_ARGB32_Premultiplied.
// Without a filter the page is drawn as it is. Images of more than MaxImageSamples are left
// out, and so are pictures held back for what their headers claim (mupdf/picture-guard.h);
// leftOut, when given, gets where those of the page's content lie, in target's pixels.
// False when the engine failed, when interrupt (if given) was set before the run ended,
// which stops it within one drawing call, or when the run went past the limits of one run
// (mupdf/pagerun-budget.h); what was drawn before stays.
bool drawPage(PageHandle page, QImage &target, const QTransform &ctm, const DrawFilter *filter,
              const std::atomic<bool> *interrupt, QList<QRectF> *leftOut = nullptr);

} // namespace PdfInternal
