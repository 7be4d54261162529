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
    if (degrees < 0)
        degrees = 360 - ((-degrees) % 360);
    if (degrees >= 360)
        degrees %= 360;
    degrees = 90 * ((degrees + 45) / 90);
    return degrees >= 360 ? 0 : degrees / 90;
}

// QRectF(left, bottom, width, height) of a box array, or false when the page has none.
bool readBox(fz_context *ctx, pdf_obj *page, pdf_obj *key, fz_rect *box)
{
    pdf_obj *array = pdf_dict_get_inheritable(ctx, page, key);
    if (!pdf_is_array(ctx, array) || pdf_array_len(ctx, array) < 4)
        return false;
    *box = pdf_to_rect(ctx, array);
    return true;
}

QRectF boxRect(const fz_rect &box)
{
    return QRectF(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

} // namespace

QTransform pageTransform(const PageBoxes &boxes)
{
    QRectF media = boxes.mediaBox;
    if (!boxes.hasMediaBox) {
        const bool upright = boxes.rotation == 0 || boxes.rotation == 2;
        media = QRectF(0, 0, upright ? boxes.width : boxes.height,
                       upright ? boxes.height : boxes.width);
    }
    const QRectF crop = boxes.hasCropBox ? boxes.cropBox : media;
    // The visible box, in single precision like the boxes the file holds.
    const float left = static_cast<float>(std::max(media.left(), crop.left()));
    const float bottom = static_cast<float>(std::max(media.top(), crop.top()));
    const float right = static_cast<float>(std::min(media.right(), crop.right()));
    const float top = static_cast<float>(std::min(media.bottom(), crop.bottom()));
    const double k = static_cast<double>(227.0f / 72.0f);

    QTransform transform;
    transform.scale(k, k);
    switch (boxes.rotation) {
    case 0:
        transform.scale(1, -1);
        transform.translate(-left, -top);
        break;
    case 1:
        transform.scale(1, -1);
        transform.rotate(270);
        transform.translate(-left, -bottom);
        break;
    case 2:
        transform.scale(-1, 1);
        transform.translate(-right, -bottom);
        break;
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

PageBoxes pageBoxes(PageHandle page)
{
    fz_rect media {};
    fz_rect crop {};
    fz_rect bounds {};
    fz_rect shown {};
    fz_matrix ctm = fz_identity;
    int rotate = 0;
    bool hasMedia = false;
    bool hasCrop = false;
    pdfengine::guarded([&](fz_context *ctx) {
        rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Rotate)));
        hasMedia = readBox(ctx, page->obj, PDF_NAME(MediaBox), &media);
        hasCrop = readBox(ctx, page->obj, PDF_NAME(CropBox), &crop);
        bounds = pdf_bound_page(ctx, page);
        pdf_page_transform(ctx, page, &shown, &ctm);
    });
    PageBoxes boxes;
    boxes.rotation = quarterTurns(rotate);
    boxes.hasMediaBox = hasMedia;
    boxes.mediaBox = boxRect(media);
    boxes.hasCropBox = hasCrop;
    boxes.cropBox = boxRect(crop);
    boxes.width = bounds.x1 - bounds.x0;
    boxes.height = bounds.y1 - bounds.y0;
    boxes.shownBox = boxRect(shown);
    // The engine scales user space by the unit and turns it by quarter turns only.
    const double unit = std::sqrt(std::abs(double(ctm.a) * ctm.d - double(ctm.b) * ctm.c));
    boxes.userUnit = unit > 0 ? unit : 1;
    return boxes;
}

QTransform pageTransform(PageHandle page)
{
    return pageTransform(pageBoxes(page));
}

QSizeF pageSize(DocumentHandle document, PageHandle page)
{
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
    const int count = countPages(document, OrientationPageLimit);
    int portrait = 0;
    int landscape = 0;
    for (int index = 0; index < std::min(count, OrientationPageLimit); ++index) {
        fz_rect bounds {};
        // The page's boxes decide, without loading its resources.
        const bool read = pdfengine::guarded([&](fz_context *ctx) {
            pdf_obj *object = pdf_lookup_page_obj(ctx, document, index);
            fz_rect box;
            fz_matrix ctm;
            pdf_page_obj_transform(ctx, object, &box, &ctm);
            bounds = fz_transform_rect(box, ctm);
        });
        if (!read)
            continue;
        if (bounds.y1 - bounds.y0 > bounds.x1 - bounds.x0)
            ++portrait;
        else
            ++landscape;
        if (portrait > 0 && landscape > 0)
            return Mixed;
    }
    return landscape > 0 ? Landscape : Portrait;
}

} // namespace PdfInternal
