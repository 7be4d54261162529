#pragma once

// Building PDF files with the engine: page assembly (blank pages, pages taken from another
// document, deletions, boxes), drawings added over a page as one form, stamp and highlight
// annotations whose appearances are made here, and saving. A document is worked on by one
// thread at a time (its owner's); a failure is a false result, and what was changed before
// it stays.
//
// Drawings are content-stream operators in the page's default user space (PDF points,
// y up). Inside them "/G<n> gs" selects graphics state n and "/I<n> Do" draws image n of
// the drawing's own lists, so that their names never meet the page's own resources.

#include "mupdf/pdfinternal.h"
#include "pdfbase/pdfium-handles.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <span>

namespace PdfInternal {

struct GraphicsState
{
    // 0..1.
    double fillAlpha = 1;
    double strokeAlpha = 1;
    bool darken = false;

    friend bool operator==(const GraphicsState &, const GraphicsState &) = default;
};

struct Drawing
{
    QByteArray operators;
    QList<GraphicsState> states;
    // Drawn on the unit square.
    QList<QImage> images;

    bool isEmpty() const { return operators.isEmpty(); }
};

int pageCount(DocumentHandle document);
bool deletePage(DocumentHandle document, int index);
// A page of size points with no content at index (the end for the page count).
bool insertBlankPage(DocumentHandle document, int index, QSizeF size);

// Copies pages of one source into a target, the resources they share copied once.
class PageGrafter
{
public:
    PageGrafter(DocumentHandle target, DocumentHandle source);
    ~PageGrafter();
    PageGrafter(const PageGrafter &) = delete;
    PageGrafter &operator=(const PageGrafter &) = delete;

    // Source page from becomes target page to.
    bool graft(int from, int to);

private:
    DocumentHandle m_target;
    DocumentHandle m_source;
    void *m_map = nullptr;
};

// Sets the page's own media and crop boxes, (left, bottom, width, height).
bool setPageBoxes(DocumentHandle document, int index, const QRectF *mediaBox,
                  const QRectF *cropBox);

// Draws over the page, after its own content, which is kept from changing the drawing's
// graphics state.
bool addDrawing(DocumentHandle document, int index, const Drawing &drawing);
// Draws page sourcePage of source over the page, as addDrawing does, its user space mapped
// into the page's through placement.
bool addPageOver(DocumentHandle document, int index, DocumentHandle source, int sourcePage,
                 const QTransform &placement);
// Whether the page has annotations that draw over its content (any but links and pop-ups).
// False when the page cannot be read.
bool hasShownAnnotations(DocumentHandle document, int index, bool *shown);
enum class StampUse {
    // A mark a reader may select, move or delete, as the user's other comments.
    Comment,
    // Part of the page as it was drawn: it takes no clicks, so that what lies under it (a
    // form's fields) is still reached, and it is not moved or deleted by accident.
    PageInk,
};
// A stamp annotation over rect that shows the drawing, after the page's other annotations.
bool addStamp(DocumentHandle document, int index, const QRectF &rect, const Drawing &drawing,
              StampUse use = StampUse::Comment);
// A highlight annotation over rect marking the quadrilaterals, each given by its corners
// top left, top right, bottom left, bottom right.
bool addHighlight(DocumentHandle document, int index, const QRectF &rect, const QColor &color,
                  const QList<QPolygonF> &quads);

// Frees every entry of the cross-reference table that names an object stream lacking its
// object. Such an entry reads as null wherever a page refers to it, but stops the engine's
// writer; some rewriters leave them when they cut pages out of a file with object streams
// (the object's place in the stream holds a bare null). A free entry reads as null too.
// False when the engine failed otherwise (out of memory, or stopped), the document then
// partly mended.
bool freeMissingObjects(DocumentHandle document);

// Writes the document through write, which returns false on failure. keepEncryption keeps
// the document's password protection, otherwise the copy has none. Only deleted objects are
// left out.
bool saveDocument(DocumentHandle document, bool keepEncryption,
                  const std::function<bool(std::span<const char>)> &write);

} // namespace PdfInternal

namespace PdfInternal {
// The boxes of page index, loaded for the call; ok false when it cannot be loaded.
PageBoxes pageBoxesAt(DocumentHandle document, int index, bool *ok);
} // namespace PdfInternal
