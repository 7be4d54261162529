#include "mupdf/pdfinternal-textpage.h"

#include "mupdf/mupdf-engine.h"
#include "mupdf/pagerun-budget.h"

namespace PdfInternal {
namespace {

QPointF toPage(fz_point point, const fz_matrix &toUserSpace)
{
    const fz_point mapped = fz_transform_point(point, toUserSpace);
    return QPointF(mapped.x, mapped.y);
}

QRectF toPage(const fz_quad &quad, const fz_matrix &toUserSpace)
{
    const fz_rect box = fz_transform_rect(fz_rect_from_quad(quad), toUserSpace);
    return QRectF(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

} // namespace

std::optional<std::vector<TextChar>> loadTextChars(PageHandle page)
{
    fz_stext_page *text = nullptr;
    fz_matrix pageToDisplay = fz_identity;
    pdfengine::PageRun run;
    pdfengine::PageRun *runPointer = &run;
    fz_cookie *cookie = run.cookie();
    const bool read = pdfengine::guarded([&](fz_context *ctx) {
        fz_rect mediabox;
        pdf_page_transform(ctx, page, &mediabox, &pageToDisplay);
        text = fz_new_stext_page(ctx, fz_transform_rect(mediabox, pageToDisplay));
        // Ligatures come apart into their letters and every kind of blank becomes a space,
        // so that a search finds words however the page spells them. Characters outside
        // the page stay: the search decides what of them to show.
        fz_stext_options options {};
        fz_device *device = nullptr;
        fz_device *bounded = nullptr;
        fz_var(device);
        fz_var(bounded);
        fz_try(ctx)
        {
            device = fz_new_stext_device(ctx, text, &options);
            bounded = newBoundedDevice(ctx, device, *runPointer);
            runPointer->holdBackPictures(ctx, page);
            // The page's own content; annotations are no part of its text layer.
            pdf_run_page_contents(ctx, page, bounded, fz_identity, cookie);
            fz_close_device(ctx, bounded);
            fz_close_device(ctx, device);
        }
        fz_always(ctx)
        {
            fz_drop_device(ctx, bounded);
            fz_drop_device(ctx, device);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
    // A stopped run read part of the page: its text would pass for the whole.
    if (!read || cookie->abort) {
        if (text)
            pdfengine::guarded([text](fz_context *ctx) { fz_drop_stext_page(ctx, text); });
        return std::nullopt;
    }

    const fz_matrix toUserSpace = fz_invert_matrix(pageToDisplay);
    std::vector<TextChar> chars;
    std::optional<QPointF> lineEnd;
    for (fz_stext_block *block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line *line = block->u.t.first_line; line; line = line->next) {
            if (!line->first_char)
                continue;
            // The line feed stands where the previous line ends, on its baseline.
            if (lineEnd)
                chars.push_back({*lineEnd, QRectF(*lineEnd, QSizeF(0, 0)), U'\n'});
            for (fz_stext_char *ch = line->first_char; ch; ch = ch->next)
                chars.push_back({toPage(ch->origin, toUserSpace), toPage(ch->quad, toUserSpace),
                                 static_cast<char32_t>(ch->c)});
            const fz_stext_char *last = line->last_char;
            const fz_point farEdge = {last->origin.x + (last->quad.lr.x - last->quad.ll.x),
                                      last->origin.y + (last->quad.lr.y - last->quad.ll.y)};
            lineEnd = toPage(farEdge, toUserSpace);
        }
    }
    pdfengine::guarded([text](fz_context *ctx) { fz_drop_stext_page(ctx, text); });
    return chars;
}

} // namespace PdfInternal
