/*
 * Reads page boxes, rotation and unit through the engine and turns them into the transform from
 * PDF user space, with y upwards, to page pixels, with y downwards. Engine calls run inside
 * guarded(), which fills plain values; Qt objects are built from these afterwards. Boxes come
 * either from a loaded page or from the page object alone, and both ways end in the same
 * conversion. Page size, metadata and the document's orientation are read in the same manner, each
 * with a fallback result when reading fails.
 */
#include "mupdf/pdfinternal-write.h"
#include "mupdf/pdfinternal.h"

#include "mupdf/mupdf-engine.h"

#include <algorithm>
#include <cmath>

namespace PdfInternal {
namespace {

// Pages examined for the document's orientation at the most.
constexpr int OrientationPageLimit = 256;

// The engine draws a page turned by its /Rotate snapped to a quarter turn; text and links
// must turn the same way.
int quarterTurns(int degrees)
{
    // Brings a negative angle to its positive equivalent: -90 becomes 270, and -360 becomes 360,
    // which the next step takes to 0.
    if (degrees < 0)
        degrees = 360 - ((-degrees) % 360);
    if (degrees >= 360)
        degrees %= 360;
    // Rounds to the nearest quarter, halves upwards: 44 gives 0 and 45 gives 90. From 315 on this
    // reaches 360, which the return folds back to 0.
    degrees = 90 * ((degrees + 45) / 90);
    return degrees >= 360 ? 0 : degrees / 90;
}

// QRectF(left, bottom, width, height) of a box array, or false when the page has none.
bool readBox(fz_context *ctx, pdf_obj *page, pdf_obj *key, fz_rect *box)
{
    // Looks through the parent nodes too, as a page may inherit its boxes. On a false return the
    // caller's box is left untouched.
    pdf_obj *array = pdf_dict_get_inheritable(ctx, page, key);
    if (!pdf_is_array(ctx, array) || pdf_array_len(ctx, array) < 4)
        return false;
    *box = pdf_to_rect(ctx, array);
    return true;
}

QRectF boxRect(const fz_rect &box)
{
    // y0 lands in top(), so for these rectangles top() is the lower edge on the page and bottom()
    // the upper one.
    return QRectF(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

} // namespace

QTransform pageTransform(const PageBoxes &boxes)
{
    QRectF media = boxes.mediaBox;
    if (!boxes.hasMediaBox) {
        // Width and height are measured after rotation, so a quarter turn swaps them back: a page
        // shown as 792 x 612 with rotation 1 gets a 612 x 792 box.
        const bool upright = boxes.rotation == 0 || boxes.rotation == 2;
        media = QRectF(0, 0, upright ? boxes.width : boxes.height,
                       upright ? boxes.height : boxes.width);
    }
    const QRectF crop = boxes.hasCropBox ? boxes.cropBox : media;
    // The visible box, in single precision like the boxes the file holds.
    const float left = static_cast<float>(std::max(media.left(), crop.left()));
    // The names swap here on purpose: the rectangle's top() holds the smaller y.
    const float bottom = static_cast<float>(std::max(media.top(), crop.top()));
    const float right = static_cast<float>(std::min(media.right(), crop.right()));
    const float top = static_cast<float>(std::min(media.bottom(), crop.bottom()));
    // About 3.1528, divided in single precision and only then widened, so its last digits differ
    // from a division in double.
    const double k = static_cast<double>(227.0f / 72.0f);

    QTransform transform;
    // QTransform applies the latest call to a point first: the translation puts one corner of the
    // visible box at the origin, then come the turn, the flip and this scale. Unrotated, with a
    // box of 612 x 792, the point (612, 0) goes to (612, -792), then (612, 792), then about
    // (1929.5, 2497).
    transform.scale(k, k);
    switch (boxes.rotation) {
    case 0:
        transform.scale(1, -1);
        transform.translate(-left, -top);
        break;
    // The lower left corner becomes the upper left: x, y ends at (y - bottom, x - left) before
    // scaling.
    case 1:
        transform.scale(1, -1);
        transform.rotate(270);
        transform.translate(-left, -bottom);
        break;
    // The lower right corner becomes the upper left, at (right - x, y - bottom). Mirroring x is
    // enough, as the half turn and the y flip cancel out in y.
    case 2:
        transform.scale(-1, 1);
        transform.translate(-right, -bottom);
        break;
    // The upper right corner becomes the upper left, at (top - y, right - x).
    case 3:
        transform.scale(1, -1);
        transform.rotate(90);
        transform.translate(-right, -top);
        break;
    default:
        break;
    }
    return transform;
}

namespace {

// Plain values for the guarded callbacks to fill. The defaults stand for whatever an engine error
// leaves unread.
struct ReadBoxes
{
    fz_rect media {};
    fz_rect crop {};
    // As the engine gives them for a loaded page of that object.
    fz_rect bounds {};
    fz_rect shown {};
    fz_matrix ctm = fz_identity;
    int rotate = 0;
    bool hasMedia = false;
    bool hasCrop = false;
};

void readOwnBoxes(fz_context *ctx, pdf_obj *page, ReadBoxes &read)
{
    read.rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
    read.hasMedia = readBox(ctx, page, PDF_NAME(MediaBox), &read.media);
    read.hasCrop = readBox(ctx, page, PDF_NAME(CropBox), &read.crop);
}

PageBoxes boxesOf(const ReadBoxes &read)
{
    PageBoxes boxes;
    boxes.rotation = quarterTurns(read.rotate);
    boxes.hasMediaBox = read.hasMedia;
    boxes.mediaBox = boxRect(read.media);
    boxes.hasCropBox = read.hasCrop;
    boxes.cropBox = boxRect(read.crop);
    boxes.width = read.bounds.x1 - read.bounds.x0;
    boxes.height = read.bounds.y1 - read.bounds.y0;
    boxes.shownBox = boxRect(read.shown);
    // The engine scales user space by the unit and turns it by quarter turns only.
    const fz_matrix &ctm = read.ctm;
    // The root of the determinant gives the unit whatever the turn: with unit 2, a = 2 and d = -2,
    // or b = c = 2, both give sqrt(4) = 2. A zero determinant falls back to 1.
    const double unit = std::sqrt(std::abs(double(ctm.a) * ctm.d - double(ctm.b) * ctm.c));
    boxes.userUnit = unit > 0 ? unit : 1;
    return boxes;
}

} // namespace

PageBoxes pageBoxes(PageHandle page)
{
    ReadBoxes read;
    // The result is not checked: after an error, what was read so far is still converted. The page
    // must not be null.
    pdfengine::guarded([&](fz_context *ctx) {
        readOwnBoxes(ctx, page->obj, read);
        read.bounds = pdf_bound_page(ctx, page);
        pdf_page_transform(ctx, page, &read.shown, &read.ctm);
    });
    return boxesOf(read);
}

PageBoxes pageBoxesAt(DocumentHandle document, int index, bool *ok)
{
    *ok = false;
    if (!document)
        return PageBoxes();
    ReadBoxes read;
    // From the page's object alone: loading the page would look it up in the tree again.
    *ok = pdfengine::guarded([&](fz_context *ctx) {
        pdf_obj *page = pageObject(ctx, document, index);
        // The throw makes guarded() return false, so the caller gets empty boxes and *ok stays
        // false.
        if (!pdf_is_dict(ctx, page))
            fz_throw(ctx, FZ_ERROR_GENERIC, "no page object");
        readOwnBoxes(ctx, page, read);
        pdf_page_obj_transform(ctx, page, &read.shown, &read.ctm);
        read.bounds = fz_transform_rect(read.shown, read.ctm);
    });
    return *ok ? boxesOf(read) : PageBoxes();
}

QTransform pageTransform(PageHandle page)
{
    return pageTransform(pageBoxes(page));
}

QSizeF pageSize(DocumentHandle document, PageHandle page)
{
    // A default QSizeF is invalid, with -1 for both sides, which tells failure from a real size.
    if (!document || !page)
        return QSizeF();
    fz_rect bounds {};
    if (!pdfengine::guarded([&](fz_context *ctx) { bounds = pdf_bound_page(ctx, page); }))
        return QSizeF();
    return QSizeF((bounds.x1 - bounds.x0) * PixelsPerPoint,
                  (bounds.y1 - bounds.y0) * PixelsPerPoint);
}

Metadata readMetadata(DocumentHandle document)
{
    Metadata metadata;
    if (!document)
        return metadata;
    int count = 0;
    const char *title = nullptr;
    const char *author = nullptr;
    count = countPages(document);
    pdfengine::guarded([&](fz_context *ctx) {
        pdf_obj *info = pdf_dict_get(ctx, pdf_trailer(ctx, document), PDF_NAME(Info));
        // The texts stay with their objects, which live as long as the document.
        title = pdf_dict_get_text_string(ctx, info, PDF_NAME(Title));
        author = pdf_dict_get_text_string(ctx, info, PDF_NAME(Author));
    });
    metadata.pageCount = std::max(count, 0);
    // Copied after the guarded call, so a title already read survives an error while reading the
    // author.
    if (title && *title)
        metadata.title = QString::fromUtf8(title);
    if (author && *author)
        metadata.author = QString::fromUtf8(author);
    return metadata;
}

Orientation findOrientation(DocumentHandle document)
{
    if (!document)
        return Mixed;
    // In a document of 300 pages only the first 256 count.
    const int count = countPages(document, OrientationPageLimit);
    int portrait = 0;
    int landscape = 0;
    for (int index = 0; index < std::min(count, OrientationPageLimit); ++index) {
        fz_rect bounds {};
        // The page's boxes decide, without loading its resources.
        const bool read = pdfengine::guarded([&](fz_context *ctx) {
            pdf_obj *object = pageObject(ctx, document, index);
            fz_rect box;
            fz_matrix ctm;
            pdf_page_obj_transform(ctx, object, &box, &ctm);
            bounds = fz_transform_rect(box, ctm);
        });
        if (!read)
            continue;
        // A square page counts as landscape, and a page that could not be read counts for neither.
        if (bounds.y1 - bounds.y0 > bounds.x1 - bounds.x0)
            ++portrait;
        else
            ++landscape;
        if (portrait > 0 && landscape > 0)
            return Mixed;
    }
    // Reached when the pages read all agree; with none read the answer is Portrait.
    return landscape > 0 ? Landscape : Portrait;
}

} // namespace PdfInternal
