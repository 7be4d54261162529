#include "mupdf/mupdf-engine.h"
#include "mupdf/pdfinternal.h"

#include <QString>

#include <unordered_set>
#include <utility>

namespace PdfInternal {
namespace {

// The longest web address handed, with its terminating NUL.
constexpr std::size_t MaxUriBytes = 65534;

// The page index of a destination: an explicit destination array, a named one, or the
// destination of a GoTo action; -1 when none leads to a page of the document. Runs inside
// guarded().
int destinationPage(fz_context *ctx, pdf_document *document, pdf_obj *destination, bool *found)
{
    *found = false;
    if (pdf_is_name(ctx, destination) || pdf_is_string(ctx, destination))
        destination = pdf_lookup_dest(ctx, document, destination);
    if (pdf_is_dict(ctx, destination))
        destination = pdf_dict_get(ctx, destination, PDF_NAME(D));
    if (!pdf_is_array(ctx, destination))
        return -1;
    *found = true;
    pdf_obj *target = pdf_array_get(ctx, destination, 0);
    if (pdf_is_number(ctx, target))
        return pdf_to_int(ctx, target);
    return pdf_lookup_page_number(ctx, document, target);
}

// The destination of an outline item or link annotation: its own, or its GoTo action's.
pdf_obj *destinationOf(fz_context *ctx, pdf_obj *item)
{
    pdf_obj *destination = pdf_dict_get(ctx, item, PDF_NAME(Dest));
    if (destination)
        return destination;
    pdf_obj *action = pdf_dict_get(ctx, item, PDF_NAME(A));
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
        return pdf_dict_get(ctx, action, PDF_NAME(D));
    return nullptr;
}

struct RawLink
{
    bool isLink = false;
    bool hasRect = false;
    fz_rect rect {};
    bool hasDestination = false;
    int pageIndex = -1;
    // Points into the document's objects; NUL-terminated, uriLength bytes before the NUL.
    const char *uri = nullptr;
    std::size_t uriLength = 0;
};

RawLink readLink(pdf_document *document, pdf_obj *annotations, int index, bool withUri)
{
    RawLink link;
    pdfengine::guarded([&](fz_context *ctx) {
        pdf_obj *annotation = pdf_array_get(ctx, annotations, index);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, annotation, PDF_NAME(Subtype)), PDF_NAME(Link)))
            return;
        link.isLink = true;
        pdf_obj *rect = pdf_dict_get(ctx, annotation, PDF_NAME(Rect));
        if (pdf_is_array(ctx, rect) && pdf_array_len(ctx, rect) >= 4) {
            link.hasRect = true;
            link.rect = pdf_to_rect(ctx, rect);
        }
        link.pageIndex
            = destinationPage(ctx, document, destinationOf(ctx, annotation), &link.hasDestination);
        if (link.hasDestination || !withUri)
            return;
        pdf_obj *action = pdf_dict_get(ctx, annotation, PDF_NAME(A));
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(URI)))
            return;
        pdf_obj *uri = pdf_dict_get(ctx, action, PDF_NAME(URI));
        if (!pdf_is_string(ctx, uri))
            return;
        link.uri = pdf_to_str_buf(ctx, uri);
        link.uriLength = pdf_to_str_len(ctx, uri);
    });
    return link;
}

struct RawBookmark
{
    const char *title = nullptr;
    int pageIndex = -1;
    pdf_obj *first = nullptr;
};

RawBookmark readBookmark(pdf_document *document, pdf_obj *item)
{
    RawBookmark bookmark;
    pdfengine::guarded([&](fz_context *ctx) {
        bookmark.first = pdf_dict_get(ctx, item, PDF_NAME(First));
        bookmark.title = pdf_dict_get_text_string(ctx, item, PDF_NAME(Title));
        bool found = false;
        bookmark.pageIndex = destinationPage(ctx, document, destinationOf(ctx, item), &found);
    });
    return bookmark;
}

pdf_obj *nextSibling(pdf_obj *item)
{
    pdf_obj *next = nullptr;
    pdfengine::guarded([&](fz_context *ctx) { next = pdf_dict_get(ctx, item, PDF_NAME(Next)); });
    return next;
}

struct OutlineItem
{
    bool isDict = false;
    // Items that are objects of their own, by number; 0 for items written inline, which
    // cannot lead back to themselves.
    int number = 0;
};

OutlineItem outlineItem(pdf_obj *item)
{
    OutlineItem info;
    pdfengine::guarded([&](fz_context *ctx) {
        info.isDict = pdf_is_dict(ctx, item);
        info.number = pdf_is_indirect(ctx, item) ? pdf_to_num(ctx, item) : 0;
    });
    return info;
}

} // namespace

void extractTextLinks(
    DocumentHandle document, PageHandle page, ExtractPdfUrls mode,
    const std::function<void(const QRectF &, int, const std::vector<char> &)> &link)
{
    if (!document || !page)
        return;
    const QTransform transform = pageTransform(page);
    pdf_obj *annotations = nullptr;
    int count = 0;
    pdfengine::guarded([&](fz_context *ctx) {
        annotations = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
        count = pdf_array_len(ctx, annotations);
    });
    const std::vector<char> noUri;
    for (int index = 0; index < count; ++index) {
        const RawLink raw = readLink(document, annotations, index, mode == Yes);
        if (!raw.isLink || !raw.hasRect)
            continue;
        const QRectF rect = transform.mapRect(
            QRectF(raw.rect.x0, raw.rect.y0, raw.rect.x1 - raw.rect.x0, raw.rect.y1 - raw.rect.y0));
        if (raw.hasDestination) {
            link(rect, raw.pageIndex, noUri);
        } else if (raw.uri && raw.uriLength + 1 <= MaxUriBytes) {
            std::vector<char> uri(raw.uri, raw.uri + raw.uriLength);
            uri.push_back(0);
            link(rect, -1, uri);
        }
    }
}

void getChapters(DocumentHandle document,
                 const std::function<void(const char16_t *, std::size_t, int, int)> &chapter)
{
    if (!document)
        return;
    pdf_obj *first = nullptr;
    pdfengine::guarded([&](fz_context *ctx) {
        first = pdf_dict_getp(ctx, pdf_trailer(ctx, document), "Root/Outlines/First");
    });

    // Pre-order with an explicit stack, so that deep outlines do not deepen the call stack.
    // Each item is taken once: an outline whose references lead back to an item already seen
    // ends there instead of running round for ever.
    std::unordered_set<int> seen;
    std::vector<std::pair<pdf_obj *, int>> pending;
    std::vector<pdf_obj *> children;
    const auto pushChildren = [&](pdf_obj *child, int level) {
        children.clear();
        for (; child; child = nextSibling(child)) {
            const OutlineItem info = outlineItem(child);
            if (!info.isDict || (info.number > 0 && !seen.insert(info.number).second))
                break;
            children.push_back(child);
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back(*it, level);
    };

    pushChildren(first, 0);
    while (!pending.empty()) {
        const auto [item, level] = pending.back();
        pending.pop_back();
        const RawBookmark bookmark = readBookmark(document, item);
        const QString title = bookmark.title ? QString::fromUtf8(bookmark.title) : QString();
        chapter(reinterpret_cast<const char16_t *>(title.utf16()),
                static_cast<std::size_t>(title.size()), bookmark.pageIndex, level);
        pushChildren(bookmark.first, level + 1);
    }
}

} // namespace PdfInternal
