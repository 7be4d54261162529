#pragma once

// The PDF engine: free functions on a document and a page handle of the wrapper's cache,
// giving their results as Qt values or through callbacks called synchronously on the
// calling thread. Every call runs while the calling thread alone holds the handles (inside
// PdfiumWrapper's withDocument or withPage, whose lock the callbacks run under), so they
// must not call back into the wrapper.
//
// Shared rules:
// - Handles are borrowed; what a function opens itself it closes before it returns.
// - A null document handle (and, for page functions, a null page handle) gives the empty
//   value or calls no callback, without touching the engine.
// - An engine error on one item (a character, a link, a bookmark) skips that item; an error
//   on the whole call gives what was gathered before it, or the empty value.
// - Coordinates come out in device pixels: 227 per inch, origin at the top left of the
//   visible page (crop box within the media box) as displayed after the page's rotation.

#include "pdfbase/pdfium-handles.h"

#include <QChar>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <limits>

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

struct fz_context;
struct pdf_obj;

namespace pdfengine {
class Context;
}

namespace PdfInternal {

// Device pixels per PDF point.
inline constexpr double PixelsPerPoint = 227.0 / 72.0;

struct Metadata
{
    int pageCount = 0;
    QString title;
    QString author;
};

enum Orientation {
    // Both orientations among the examined pages, or no document.
    Mixed = 0,
    // Every examined page taller than wide, also when no page could be examined.
    Portrait = 1,
    // Every examined page at least as wide as tall.
    Landscape = 2,
};

enum ExtractPdfUrls {
    // Links with a destination in the document.
    No = 0,
    // Those, and links whose action is a URI action.
    Yes = 1,
};

enum FilterType {
    // Plain render on white.
    Off = 0,
    // The page's objects decide which enhancement is applied.
    Auto = 1,
    // The scan enhancement over the whole image.
    FullPage = 2,
};

// What a page's boxes say, in PDF points (y up): the rotation in quarter turns clockwise and
// the media and crop boxes as (left, bottom, right, top).
struct PageBoxes
{
    int rotation = 0;
    QRectF mediaBox;
    bool hasMediaBox = false;
    QRectF cropBox;
    bool hasCropBox = false;
    // The displayed width and height in points, used where the media box is missing.
    double width = 0;
    double height = 0;
    // The box the engine shows, in user space: the media box cut to the crop box, a letter
    // page for a missing or empty media box, a unit square for nothing left; and the size
    // of a user space unit in points (/UserUnit). Where the page is drawn from.
    QRectF shownBox;
    double userUnit = 1;
};

// Maps page space (PDF points, origin bottom left, y up) to device space for those boxes.
// Boxes are QRectF(left, bottom, right - left, top - bottom).
QTransform pageTransform(const PageBoxes &boxes);

// The pages the document holds: its page tree's count, but no more than the pages the tree
// really lists, nor than atMost. A walk the thread's interrupt stopped counts short: its
// caller asks pdfengine::pageRunInterrupted() before it keeps the count.
int countPages(DocumentHandle document, int atMost = std::numeric_limits<int>::max());

// What a document may cost to open. The engine finds a page by walking down from the root
// of the page tree and checks each step against every node above it, so a page d levels
// down costs d * d steps, for every look-up of it; a file nested a million levels deep held
// its import for minutes. Real files stay within a dozen levels.
inline constexpr int MaxPageTreeDepth = 256;
inline constexpr int MaxPages = 100000;

enum class PageTreeShape {
    // Within both bounds (or no page tree at all, which the page count then tells).
    Bounded,
    TooDeep,
    TooManyPages,
    // The thread's interrupt stopped the walk.
    Unchecked,
};
// Walks the whole tree once, each node once, and stops at the first bound it passes.
// indexable, when given, tells whether the tree is one indexPageTree may index.
PageTreeShape checkPageTree(DocumentHandle document, bool *indexable = nullptr);

// The engine finds page n of a flat list of kids by reading the n kids before it, so that
// going through a document of 100,000 pages that way read some five billion objects.
// indexPageTree walks the tree once more and keeps every page's reference, when the tree is
// within the bounds and one whose pages the index lists as the engine's look-up finds them;
// otherwise pages are looked up as before. True when the document is indexed. The index
// must be dropped before the tree changes (a page deleted, inserted or grafted) and before
// the document is closed, in the context it is closed in (the thread's when null);
// dropPageTreeIndex may be called on any document.
bool indexPageTree(DocumentHandle document);
void dropPageTreeIndex(DocumentHandle document, pdfengine::Context *context = nullptr);
// Indexes the document as indexPageTree does and has the engine keep an index of its own,
// which its loads of pages use; for a document whose tree and pages' objects stay as they
// are (the engine's index hands out a page's object rather than its reference). Dropped
// with the index.
bool indexPageLoads(DocumentHandle document);
// pdf_load_page, and what the engine's index needs besides. Called inside a guarded body.
pdf_page *loadPage(fz_context *ctx, DocumentHandle document, int index);
// Page index of the document, through its index when it has one; throws as the engine's
// look-up does for a page it does not have. Called inside a guarded body.
pdf_obj *pageObject(fz_context *ctx, DocumentHandle document, int index);
Metadata readMetadata(DocumentHandle document);
// QSizeF() for a null handle.
QSizeF pageSize(DocumentHandle document, PageHandle page);
Orientation findOrientation(DocumentHandle document);
// The page's own boxes; never null.
PageBoxes pageBoxes(PageHandle page);
QTransform pageTransform(PageHandle page);

// reserve once with the character count, then glyph once per character in text order.
void extractTextGlyphs(DocumentHandle document, PageHandle page,
                       const std::function<void(int)> &reserve,
                       const std::function<void(QPointF, QRectF, QChar)> &glyph);

// box once for each picture (image) of the page's own content, in the space of the glyphs;
// nothing when the engine cannot read the page.
void extractPictureBoxes(PageHandle page, const std::function<void(QRectF)> &box);

// hit once for each line of each match: the line's box, the baseline of its last matched
// character, and whether it is the first rectangle handed for its match. Case is ignored and
// the text is found anywhere, also inside words.
void search(DocumentHandle document, PageHandle page, const QString &text,
            const std::function<void(QRectF, double, bool)> &hit);

// link once per link annotation handed, in the page's annotation order: its rectangle, the
// target page index (-1 for a web link) and, for a web link, the address bytes with a
// terminating NUL.
void extractTextLinks(
    DocumentHandle document, PageHandle page, ExtractPdfUrls mode,
    const std::function<void(const QRectF &, int, const std::vector<char> &)> &link);

// chapter once per outline entry in pre-order: title (valid during the call), its length in
// UTF-16 units, target page index (-1 without one) and depth (0 at the top).
void getChapters(DocumentHandle document,
                 const std::function<void(const char16_t *, std::size_t, int, int)> &chapter);

// The largest render: an image of at most MaxImagePixels, no side above MaxImageSide, taken
// from a page scaled to no more than MaxScaledPageSide a side. Callers check before they
// allocate the image.
inline constexpr int MaxImageSide = 1 << 15;
inline constexpr qint64 MaxImagePixels = qint64(1) << 26;
inline constexpr double MaxScaledPageSide = 1 << 20;
bool renderSizeAllowed(QSize imageSize, QSizeF scaledPageSize, QPointF offset);

// The most samples (pixels times colour components) an image may have to be drawn. The
// engine inflates every sample of an image, however small it is drawn, at some 300 MB a
// second here and without a look at anything else meanwhile: one image of a 66 KB file
// declared 60,000 by 60,000 pixels of 16-bit CMYK and held a render for 95 s. A scan of an
// A2 page at 600 dpi in colour has 418 million samples.
inline constexpr qint64 MaxImageSamples = qint64(1) << 29;

// Draws the page, or the tile of it at offset inside the page scaled to scaledPageSize, into
// image, and applies the background filter; images of more than MaxImageSamples, and pictures
// whose headers claim more than may be decoded, are left out. leftOutImages, when given,
// gets where those of the page's content lie, in image pixels. 0 when drawn; 3 when the image is
// not QImage::Format_RGB32 and 4 when the sizes are out of bounds (nothing drawn in either case); 5
// when the engine failed while drawing, or when interrupt (if given) was set before the drawing
// ended, which it stops within one drawing call; 6 when the page's content ran past the limits of
// one run (too complex to draw).
int render(QImage &image, PageHandle page, QSizeF scaledPageSize, QPointF offset, FilterType filter,
           const std::atomic<bool> *interrupt = nullptr, QList<QRectF> *leftOutImages = nullptr);

} // namespace PdfInternal
