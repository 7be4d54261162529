/*
 * Edits a PDF document in memory through the engine and writes the result out. The public
 * functions turn Qt values into plain buffers, rectangles and pointers first, then make their
 * engine calls inside pdfengine::guarded, whose result tells the caller whether the edit went
 * through. Whatever is drawn becomes a form XObject, and that form is either appended to the
 * page's content by drawFormOverPage or hung on an annotation by setAppearance. Edits stay in the
 * document until saveDocument streams it through the caller's callback.
 */
#include "mupdf/pdfinternal-write.h"

#include "mupdf/mupdf-engine.h"
#include "mupdf/pagerun-budget.h"
#include "mupdf/pdfinternal.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace PdfInternal {
namespace {

// An image as the engine takes it: straight (not premultiplied) RGB rows and, when some
// pixel is not opaque, a row of coverage each.
struct PreparedImage
{
    int width = 0;
    int height = 0;
    // Three bytes a pixel in the order red, green, blue, with no padding between rows.
    std::vector<unsigned char> color;
    // One byte a pixel, or empty when the whole image is opaque; addImageObject makes a soft mask
    // only when there is something here.
    std::vector<unsigned char> alpha;
};

// Splits the image into its colour and coverage planes. A 2 by 2 image gives 12 colour bytes and 4
// alpha bytes, and the alpha bytes go again if all four are 255. A null image gives zero sizes and
// empty planes.
PreparedImage prepareImage(const QImage &image)
{
    PreparedImage prepared;
    // This format has a fixed byte order of R, G, B, A on every platform and is not premultiplied,
    // so the loop can pick bytes by position and the colours need no division by alpha.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    prepared.width = rgba.width();
    prepared.height = rgba.height();
    const std::size_t pixels = std::size_t(prepared.width) * std::size_t(prepared.height);
    prepared.color.resize(pixels * 3);
    prepared.alpha.resize(pixels);
    bool opaque = true;
    std::size_t at = 0;
    for (int y = 0; y < prepared.height; ++y) {
        // Rows are fetched one at a time because QImage pads scan lines to whole words in some
        // formats; the running index counts pixels in the unpadded output instead.
        const uchar *row = rgba.constScanLine(y);
        for (int x = 0; x < prepared.width; ++x, ++at) {
            prepared.color[at * 3] = row[x * 4];
            prepared.color[at * 3 + 1] = row[x * 4 + 1];
            prepared.color[at * 3 + 2] = row[x * 4 + 2];
            prepared.alpha[at] = row[x * 4 + 3];
            opaque = opaque && row[x * 4 + 3] == 255;
        }
    }
    // No mask is better than a full one: the empty vector is the sign for opaque.
    if (opaque)
        prepared.alpha.clear();
    return prepared;
}

// Qt's top is the smaller y, which in page space with y up is the lower edge. QRectF(10, 20, 100,
// 50) becomes x0 10, y0 20, x1 110, y1 70, so y0 stays below y1 as the engine expects.
fz_rect toRect(const QRectF &box)
{
    return fz_make_rect(float(box.left()), float(box.top()), float(box.right()),
                        float(box.bottom()));
}

// Inside the engine: a pixmap of n components filled from rows of width * n bytes.
fz_pixmap *filledPixmap(fz_context *ctx, fz_colorspace *space, int width, int height, int n,
                        const unsigned char *samples)
{
    // No separations and no alpha channel, so n has to equal the number of components of the
    // colour space: 3 for RGB, 1 for gray. The copy goes row by row, as the pixmap's stride need
    // not be width times n.
    fz_pixmap *pixmap = fz_new_pixmap(ctx, space, width, height, nullptr, 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(pixmap->samples + std::size_t(y) * pixmap->stride,
                    samples + std::size_t(y) * std::size_t(width) * std::size_t(n),
                    std::size_t(width) * std::size_t(n));
    return pixmap;
}

// Inside the engine: the image object of one prepared image.
pdf_obj *addImageObject(fz_context *ctx, pdf_document *document, const PreparedImage *image)
{
    fz_pixmap *color = nullptr;
    fz_pixmap *coverage = nullptr;
    fz_image *mask = nullptr;
    fz_image *picture = nullptr;
    pdf_obj *object = nullptr;
    // Locals that are set inside fz_try and read in fz_always or after it need fz_var. An engine
    // error leaves by longjmp, and without this the compiler may keep an outdated value in a
    // register, so that a drop would miss the object.
    fz_var(object);
    fz_var(color);
    fz_var(coverage);
    fz_var(mask);
    fz_var(picture);
    fz_try(ctx)
    {
        color = filledPixmap(ctx, fz_device_rgb(ctx), image->width, image->height, 3,
                             image->color.data());
        if (!image->alpha.empty()) {
            coverage = filledPixmap(ctx, fz_device_gray(ctx), image->width, image->height, 1,
                                    image->alpha.data());
            // The coverage becomes an image of its own and is handed over as the mask of the
            // colour image, which ends up as its soft mask in the file.
            mask = fz_new_image_from_pixmap(ctx, coverage, nullptr);
        }
        picture = fz_new_image_from_pixmap(ctx, color, mask);
        object = pdf_add_image(ctx, document, picture);
    }
    fz_always(ctx)
    {
        // The images hold their own references to what they were made from, so the local ones are
        // dropped on success and on failure alike. Those never made are still null, which the drop
        // functions accept.
        fz_drop_image(ctx, picture);
        fz_drop_image(ctx, mask);
        fz_drop_pixmap(ctx, coverage);
        fz_drop_pixmap(ctx, color);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return object;
}

// Inside the engine: the form XObject of a drawing, with its own resources.
pdf_obj *addForm(fz_context *ctx, pdf_document *document, fz_rect bbox, const char *operators,
                 std::size_t size, const GraphicsState *states, int stateCount,
                 const PreparedImage *images, int imageCount)
{
    pdf_obj *resources = nullptr;
    fz_buffer *buffer = nullptr;
    pdf_obj *form = nullptr;
    fz_var(form);
    fz_var(resources);
    fz_var(buffer);
    fz_try(ctx)
    {
        // One buffer serves all names in turn, since the dictionary makes its own key from the
        // text. The names are G0, G1 and so on for states and I0, I1 and so on for images, by
        // position in the lists; the operators must refer to them by exactly these names.
        char name[32];
        resources = pdf_new_dict(ctx, document, 2);
        if (stateCount > 0) {
            pdf_obj *table = pdf_dict_put_dict(ctx, resources, PDF_NAME(ExtGState), stateCount);
            for (int i = 0; i < stateCount; ++i) {
                pdf_obj *state = pdf_new_dict(ctx, document, 4);
                std::snprintf(name, sizeof name, "G%d", i);
                // The state goes into the table before it is filled. From here the table owns it,
                // so an error in one of the puts below frees it along with the resources, and the
                // pointer is only borrowed.
                pdf_dict_puts_drop(ctx, table, name, state);
                pdf_dict_put(ctx, state, PDF_NAME(Type), PDF_NAME(ExtGState));
                // Lower case ca is the opacity of fills, upper case CA that of strokes.
                pdf_dict_put_real(ctx, state, PDF_NAME(ca), states[i].fillAlpha);
                pdf_dict_put_real(ctx, state, PDF_NAME(CA), states[i].strokeAlpha);
                pdf_dict_put_name(ctx, state, PDF_NAME(BM), states[i].darken ? "Darken" : "Normal");
            }
        }
        if (imageCount > 0) {
            pdf_obj *table = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), imageCount);
            for (int i = 0; i < imageCount; ++i) {
                std::snprintf(name, sizeof name, "I%d", i);
                // addImageObject returns a reference of its own, which the table takes over.
                pdf_dict_puts_drop(ctx, table, name, addImageObject(ctx, document, &images[i]));
            }
        }
        buffer = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char *>(operators), size);
        // The identity matrix means that the operators use the same coordinates as bbox. The form
        // keeps what it needs of the resources and the buffer; the caller gets a reference to the
        // form and has to drop it.
        form = pdf_new_xobject(ctx, document, bbox, fz_identity, resources, buffer);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, resources);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return form;
}

// Inside the engine: a stream object holding the buffer, which it drops.
pdf_obj *addBufferStream(fz_context *ctx, pdf_document *document, fz_buffer *buffer)
{
    // Ownership of the buffer passes in with the call, so it is dropped even when adding the
    // stream fails. Callers must not touch it afterwards.
    pdf_obj *stream = nullptr;
    fz_var(stream);
    fz_try(ctx)
    {
        stream = pdf_add_stream(ctx, document, buffer, nullptr, 0);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return stream;
}

// Inside the engine: a stream object holding text.
pdf_obj *addTextStream(fz_context *ctx, pdf_document *document, const char *text)
{
    return addBufferStream(
        ctx, document,
        fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(text),
                                       std::strlen(text)));
}

// Counts the graphics states a content stream saves and leaves open. The engine ignores a
// restore with nothing saved, and after the last operator restores what is still open; the
// marker operator appended to the stream tells the count before that from the count after.
struct StateCounter
{
    // Must stay the first member: the engine passes a pointer to it and the callbacks cast that
    // pointer back to the whole counter.
    pdf_processor super;
    // States saved and not yet restored at this point of the stream; never below zero.
    int depth;
    // The depth kept at the marker or at the end, valid once ended is set.
    int openAtEnd;
    int ended;
};

void countSave(fz_context *, pdf_processor *proc)
{
    ++reinterpret_cast<StateCounter *>(proc)->depth;
}

void countRestore(fz_context *, pdf_processor *proc)
{
    // A restore at depth zero is ignored, as the engine ignores it. For "Q q q Q" the depth goes
    // 0, 1, 2, 1, so one state is left open.
    auto *counter = reinterpret_cast<StateCounter *>(proc);
    if (counter->depth > 0)
        --counter->depth;
}

// The tag has to be one that page content does not use itself, because the first marker point
// carrying it ends the count.
constexpr char EndOfPageMarker[] = "QzEndOfPage";

void countMarker(fz_context *, pdf_processor *proc, const char *tag)
{
    auto *counter = reinterpret_cast<StateCounter *>(proc);
    // Only the first match counts. The engine's own closing restores come later and lower depth
    // again, which must not change openAtEnd.
    if (!counter->ended && tag && std::strcmp(tag, EndOfPageMarker) == 0) {
        counter->openAtEnd = counter->depth;
        counter->ended = 1;
    }
}

void countEnd(fz_context *, pdf_processor *proc)
{
    // A stream that swallowed the marker (an unclosed string or inline image at its end)
    // leaves what the last count says.
    auto *counter = reinterpret_cast<StateCounter *>(proc);
    if (!counter->ended) {
        counter->openAtEnd = counter->depth;
        counter->ended = 1;
    }
}

// Inside the engine: the page's content streams, one after the other as they are drawn.
fz_buffer *pageContents(fz_context *ctx, pdf_obj *page)
{
    // Made before fz_try and not reassigned in it, so it needs no fz_var. On success the caller
    // owns it; on failure the catch block drops it.
    fz_buffer *operators = fz_new_buffer(ctx, 1024);
    fz_buffer *part = nullptr;
    fz_var(part);
    fz_try(ctx)
    {
        pdf_obj *contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        // Contents may be a single stream or an array of them. A page with no Contents takes one
        // turn with a null object, which is no stream, and ends up with an empty buffer.
        const int parts = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1;
        for (int i = 0; i < parts; ++i) {
            pdf_obj *stream
                = pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents;
            if (!pdf_is_stream(ctx, stream))
                continue;
            part = pdf_load_stream(ctx, stream);
            fz_append_buffer(ctx, operators, part);
            // Streams of one page are separate words even without white space at their ends.
            // Without the line feed a stream ending in "cm" and one starting with "q" would join
            // into "cmq".
            fz_append_byte(ctx, operators, '\n');
            fz_drop_buffer(ctx, part);
            // Cleared at once, so that fz_always does not drop the same buffer a second time when
            // a later turn throws.
            part = nullptr;
        }
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, part);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, operators);
        fz_rethrow(ctx);
    }
    return operators;
}

// Inside the engine: how many graphics states the page's own content leaves saved, which
// would otherwise hold whatever is drawn after it (a page that scales itself by a tenth and
// never restores draws the rest at a tenth). The content is run within the run's bounds; a
// stream the engine cannot read to its end, or that runs past them, is counted as far as it
// was read.
int unclosedStates(fz_context *ctx, pdf_document *document, pdf_obj *page, fz_cookie *cookie)
{
    // This early return stands before fz_try on purpose: leaving a try block with return would
    // upset the engine's stack of error frames.
    pdf_obj *contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    if (!contents)
        return 0;
    pdf_obj *marker = nullptr;
    pdf_obj *parts = nullptr;
    StateCounter *counter = nullptr;
    int open = 0;
    fz_var(marker);
    fz_var(parts);
    fz_var(counter);
    fz_var(open);
    fz_try(ctx)
    {
        char text[64];
        // The leading line feed keeps the marker apart from the last operator of the page, and MP
        // is a marked-content point, which draws nothing.
        std::snprintf(text, sizeof text, "\n/%s MP\n", EndOfPageMarker);
        marker = addTextStream(ctx, document, text);
        // A separate array holds the page's streams and then the marker, so the page's own
        // Contents entry is not changed by the counting.
        parts = pdf_new_array(ctx, document, 4);
        if (pdf_is_array(ctx, contents)) {
            const int count = pdf_array_len(ctx, contents);
            for (int i = 0; i < count; ++i)
                pdf_array_push(ctx, parts, pdf_array_get(ctx, contents, i));
        } else {
            pdf_array_push(ctx, parts, contents);
        }
        pdf_array_push(ctx, parts, marker);
        // The engine allocates the size asked for and zeroes it, so depth, openAtEnd and ended
        // start at 0. Operators without a callback are parsed and passed over, hence nothing is
        // drawn.
        counter = static_cast<StateCounter *>(pdf_new_processor(ctx, sizeof(StateCounter)));
        counter->super.op_q = countSave;
        counter->super.op_Q = countRestore;
        counter->super.op_MP = countMarker;
        counter->super.op_END = countEnd;
        pdf_obj *resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        pdf_process_contents(ctx, &counter->super, document, resources, parts, cookie);
        pdf_close_processor(ctx, &counter->super);
    }
    fz_always(ctx)
    {
        // Done in fz_always so that a run that broke off still gives a count: without a marker or
        // an end seen, the depth reached so far is taken. If the error came before the counter
        // existed, open stays 0.
        if (counter)
            open = counter->ended ? counter->openAtEnd : counter->depth;
        pdf_drop_processor(ctx, counter ? &counter->super : nullptr);
        pdf_drop_obj(ctx, parts);
        // Adding the marker stream gave it an object number in the document. The object is deleted
        // here, on every way out, so that counting leaves no stray stream to be saved.
        if (marker)
            pdf_delete_object(ctx, document, pdf_to_num(ctx, marker));
        pdf_drop_obj(ctx, marker);
    }
    fz_catch(ctx)
    {
        const int error = fz_caught(ctx);
        // Running out of memory or data still to come says nothing about the content, so these go
        // on to the caller. Other errors mean damaged content, and the count up to there is used.
        if (error == FZ_ERROR_MEMORY || error == FZ_ERROR_TRYLATER)
            fz_rethrow(ctx);
    }
    return open;
}

// Inside the engine: a stream object restoring the states the page's content left saved
// and the one saved before it, then drawing the form.
pdf_obj *addClosingStream(fz_context *ctx, pdf_document *document, int unclosed, const char *form)
{
    fz_buffer *buffer = fz_new_buffer(ctx, 64);
    fz_try(ctx)
    {
        // One restore more than the page left open: the extra one matches the "q" stream that
        // drawFormOverPage puts in front. With unclosed at 2 the stream is three Q lines, then "q
        // /QzDrawing0 Do Q".
        for (int i = 0; i <= unclosed; ++i)
            fz_append_string(ctx, buffer, "Q\n");
        fz_append_printf(ctx, buffer, "q /%s Do Q\n", form);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, buffer);
        fz_rethrow(ctx);
    }
    return addBufferStream(ctx, document, buffer);
}

// Inside the engine: the page's annotation list, made when missing.
pdf_obj *annotationList(fz_context *ctx, pdf_document *document, pdf_obj *page)
{
    pdf_obj *annotations = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    if (!pdf_is_array(ctx, annotations)) {
        annotations = pdf_new_array(ctx, document, 1);
        // The page takes over the only reference, so the list is returned as a borrowed pointer in
        // both cases and callers must not drop it.
        pdf_dict_put_drop(ctx, page, PDF_NAME(Annots), annotations);
    }
    return annotations;
}

// Inside the engine: an annotation dictionary put on the page; the caller fills it.
pdf_obj *addAnnotation(fz_context *ctx, pdf_document *document, pdf_obj *page, pdf_obj *subtype,
                       fz_rect rect)
{
    // The dictionary is an object of its own, and the list holds a reference to it. That reference
    // is handed over to the list, so the resolved dictionary returned at the end is borrowed and
    // lives as long as the list keeps it.
    pdf_obj *reference = pdf_add_new_dict(ctx, document, 8);
    pdf_array_push_drop(ctx, annotationList(ctx, document, page), reference);
    pdf_obj *annotation = pdf_resolve_indirect(ctx, reference);
    pdf_dict_put(ctx, annotation, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put(ctx, annotation, PDF_NAME(Subtype), subtype);
    pdf_dict_put_rect(ctx, annotation, PDF_NAME(Rect), rect);
    // Printed, as the page's own content is.
    pdf_dict_put_int(ctx, annotation, PDF_NAME(F), 4);
    pdf_dict_put(ctx, annotation, PDF_NAME(P), page);
    return annotation;
}

// Inside the engine: the annotation shows the form.
void setAppearance(fz_context *ctx, pdf_obj *annotation, pdf_obj *form)
{
    pdf_obj *appearance = pdf_dict_put_dict(ctx, annotation, PDF_NAME(AP), 1);
    // N is the normal appearance, the one shown when the annotation is neither hovered nor
    // pressed.
    pdf_dict_put(ctx, appearance, PDF_NAME(N), form);
}

// Inside the engine: the form is drawn after the page's own content, under a name of its
// own in a copy of the page's resources.
void drawFormOverPage(fz_context *ctx, pdf_document *document, pdf_obj *page, pdf_obj *form,
                      fz_cookie *cookie)
{
    pdf_obj *resources = nullptr;
    pdf_obj *table = nullptr;
    pdf_obj *contents = nullptr;
    fz_var(resources);
    fz_var(table);
    fz_var(contents);
    fz_try(ctx)
    {
        // Copies, so that pages sharing their resources with this one keep theirs.
        pdf_obj *inherited = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        // Resources may come from a parent node of the page tree. The copy is put on the page
        // itself further down and from then on takes the place of the inherited entry.
        resources = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited)
                                                : pdf_new_dict(ctx, document, 1);
        pdf_obj *own = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        // Copying a dictionary goes one level deep, so the XObject table inside is still the
        // shared one and needs a copy too before a name is added.
        table = pdf_is_dict(ctx, own) ? pdf_copy_dict(ctx, own) : pdf_new_dict(ctx, document, 1);
        char name[32];
        int number = 0;
        // Takes the first free name. The first drawing on a page is QzDrawing0; a second one finds
        // that taken and becomes QzDrawing1, so earlier drawings stay reachable.
        do
            std::snprintf(name, sizeof name, "QzDrawing%d", number++);
        while (pdf_dict_gets(ctx, table, name));
        pdf_dict_puts(ctx, table, name, form);
        pdf_dict_put(ctx, resources, PDF_NAME(XObject), table);
        pdf_dict_put(ctx, page, PDF_NAME(Resources), resources);

        // The page's own streams run inside q .. Q, so that whatever state they leave
        // (a transform, a clip, a colour) does not reach the drawing; states they save and
        // never restore are restored first.
        const int unclosed = unclosedStates(ctx, document, page, cookie);
        pdf_obj *old = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        contents = pdf_new_array(ctx, document, 3);
        pdf_array_push_drop(ctx, contents, addTextStream(ctx, document, "q\n"));
        if (pdf_is_array(ctx, old)) {
            const int count = pdf_array_len(ctx, old);
            for (int i = 0; i < count; ++i)
                pdf_array_push(ctx, contents, pdf_array_get(ctx, old, i));
        } else if (old) {
            pdf_array_push(ctx, contents, old);
        }
        // The result is an array of "q", the old streams in their order, and the closing stream
        // that restores and draws. The old streams are referenced, not rewritten, so pages sharing
        // them are not affected.
        pdf_array_push_drop(ctx, contents, addClosingStream(ctx, document, unclosed, name));
        pdf_dict_put(ctx, page, PDF_NAME(Contents), contents);
    }
    fz_always(ctx)
    {
        // The page now holds its own references; these drops give back only the local ones.
        pdf_drop_obj(ctx, contents);
        pdf_drop_obj(ctx, table);
        pdf_drop_obj(ctx, resources);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

// A drawing's images and states in plain vectors, laid out so that addForm can read them through
// bare pointers. It has to outlive the guarded call that uses those pointers.
struct PreparedDrawing
{
    std::vector<PreparedImage> images;
    std::vector<GraphicsState> states;
};

PreparedDrawing prepareDrawing(const Drawing &drawing)
{
    PreparedDrawing prepared;
    prepared.states.assign(drawing.states.begin(), drawing.states.end());
    prepared.images.reserve(std::size_t(drawing.images.size()));
    for (const QImage &image : drawing.images)
        prepared.images.push_back(prepareImage(image));
    return prepared;
}

// The write callback's state; plain data, as it lives across the engine's frames.
struct SaveState
{
    // Borrowed from the caller of saveDocument, which keeps it alive until the save returns.
    const std::function<bool(std::span<const char>)> *write;
    // Bytes the writer has accepted so far, which is also the position in the output.
    int64_t written;
};

// Keeps the two kinds of error apart. A C++ exception must not travel through the engine's C
// frames, so it ends here as false; writeSaved then raises the engine's own error, after the catch
// block and its objects are gone.
bool callWriter(SaveState *state, const void *data, std::size_t size) noexcept
{
    try {
        if (!(*state->write)(std::span<const char>(static_cast<const char *>(data), size)))
            return false;
        state->written += static_cast<int64_t>(size);
        return true;
    } catch (...) {
        return false;
    }
}

void writeSaved(fz_context *ctx, void *opaque, const void *data, std::size_t size)
{
    if (!callWriter(static_cast<SaveState *>(opaque), data, size))
        fz_throw(ctx, FZ_ERROR_GENERIC, "write error");
}

int64_t tellSaved(fz_context *, void *opaque)
{
    // The engine needs this position for the byte offsets in the cross-reference table, so it must
    // grow by exactly the bytes handed to the writer.
    return static_cast<SaveState *>(opaque)->written;
}

} // namespace

int pageCount(DocumentHandle document)
{
    return countPages(document);
}

bool deletePage(DocumentHandle document, int index)
{
    if (!document)
        return false;
    // The functions that change the order of pages (this one, insertBlankPage and
    // PageGrafter::graft) call this before the engine touches the page tree. Another function that
    // adds, removes or moves pages has to do the same.
    dropPageTreeIndex(document);
    return pdfengine::guarded([&](fz_context *ctx) { pdf_delete_page(ctx, document, index); });
}

bool insertBlankPage(DocumentHandle document, int index, QSizeF size)
{
    if (!document)
        return false;
    const fz_rect box = fz_make_rect(0, 0, float(size.width()), float(size.height()));
    dropPageTreeIndex(document);
    return pdfengine::guarded([&](fz_context *ctx) {
        // An index outside 0 to count means append. In a document of 5 pages, -1, 5 and 9 all put
        // the new page at index 5.
        const int count = pdf_count_pages(ctx, document);
        pdf_obj *resources = pdf_new_dict(ctx, document, 0);
        fz_buffer *contents = nullptr;
        pdf_obj *page = nullptr;
        fz_var(contents);
        fz_var(page);
        fz_try(ctx)
        {
            contents = fz_new_buffer(ctx, 1);
            // Adding only creates the page object, with rotation 0 and an empty content stream;
            // the page becomes part of the document when it is inserted into the tree.
            page = pdf_add_page(ctx, document, box, 0, resources, contents);
            pdf_insert_page(ctx, document, index < 0 || index > count ? count : index, page);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, page);
            fz_drop_buffer(ctx, contents);
            pdf_drop_obj(ctx, resources);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

// Opens one graft map for the life of the object. If a handle is null or the map cannot be made,
// m_map stays null and graft returns false from then on.
PageGrafter::PageGrafter(DocumentHandle target, DocumentHandle source)
    : m_target(target), m_source(source)
{
    pdf_graft_map *map = nullptr;
    if (target && source)
        pdfengine::guarded([&](fz_context *ctx) { map = pdf_new_graft_map(ctx, target); });
    m_map = map;
}

PageGrafter::~PageGrafter()
{
    auto *map = static_cast<pdf_graft_map *>(m_map);
    if (map)
        pdfengine::guarded([map](fz_context *ctx) { pdf_drop_graft_map(ctx, map); });
}

// Copies one source page into the target. The shared map remembers which objects were copied
// already, so a font used by ten source pages arrives once, not ten times. Both documents have to
// stay open as long as pages are grafted.
bool PageGrafter::graft(int from, int to)
{
    auto *map = static_cast<pdf_graft_map *>(m_map);
    if (!map)
        return false;
    DocumentHandle source = m_source;
    dropPageTreeIndex(m_target);
    return pdfengine::guarded([&](fz_context *ctx) {
        // Checked here so that a wrong page number ends as an error before anything is copied: a
        // source of 3 pages accepts 0, 1 and 2.
        if (from < 0 || from >= pdf_count_pages(ctx, source))
            fz_throw(ctx, FZ_ERROR_GENERIC, "no such source page");
        pdf_graft_mapped_page(ctx, map, to, source, from);
    });
}

bool setPageBoxes(DocumentHandle document, int index, const QRectF *mediaBox, const QRectF *cropBox)
{
    if (!document)
        return false;
    // A null box means leave that entry as it is. The rectangles are converted ahead of the engine
    // call, and the flags decide which of them are written; the empty rectangle only fills the
    // unused one.
    const bool hasMedia = mediaBox != nullptr;
    const bool hasCrop = cropBox != nullptr;
    const fz_rect media = hasMedia ? toRect(*mediaBox) : fz_empty_rect;
    const fz_rect crop = hasCrop ? toRect(*cropBox) : fz_empty_rect;
    return pdfengine::guarded([&](fz_context *ctx) {
        pdf_obj *page = pageObject(ctx, document, index);
        if (hasMedia)
            pdf_dict_put_rect(ctx, page, PDF_NAME(MediaBox), media);
        if (hasCrop)
            pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), crop);
    });
}

bool addDrawing(DocumentHandle document, int index, const Drawing &drawing)
{
    if (!document)
        return false;
    // Nothing to draw counts as success and leaves the page untouched, without an empty form or
    // extra streams.
    if (drawing.isEmpty())
        return true;
    // Everything that allocates C++ memory is done before the guarded call. Inside it an engine
    // error jumps out by longjmp, which runs no destructors, so only plain pointers and numbers
    // are used there.
    const PreparedDrawing prepared = prepareDrawing(drawing);
    const char *operators = drawing.operators.constData();
    const std::size_t size = std::size_t(drawing.operators.size());
    // The page's content is read to count what it leaves saved, within a run's bounds.
    pdfengine::PageRun run;
    fz_cookie *cookie = run.cookie();
    return pdfengine::guarded([&](fz_context *ctx) {
        pdf_obj *page = pageObject(ctx, document, index);
        // The drawing may reach past the page's boxes until they are grown; the form
        // clips nothing that the page shows.
        const fz_rect bbox = fz_make_rect(-1.0e6f, -1.0e6f, 1.0e6f, 1.0e6f);
        pdf_obj *form = addForm(ctx, document, bbox, operators, size, prepared.states.data(),
                                int(prepared.states.size()), prepared.images.data(),
                                int(prepared.images.size()));
        fz_try(ctx)
        {
            drawFormOverPage(ctx, document, page, form, cookie);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, form);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

// Draws a page of another document over this one: its content becomes a form with the placement as
// its matrix. The form carries the page's content alone; annotations of the source page are not
// taken along.
bool addPageOver(DocumentHandle document, int index, DocumentHandle source, int sourcePage,
                 const QTransform &placement)
{
    if (!document || !source)
        return false;
    // QTransform and PDF both multiply row vectors from the left, so the six numbers carry over in
    // order. A shift up by 100 points gives 1 0 0 1 0 100.
    const fz_matrix matrix
        = fz_make_matrix(float(placement.m11()), float(placement.m12()), float(placement.m21()),
                         float(placement.m22()), float(placement.dx()), float(placement.dy()));
    pdfengine::PageRun run;
    fz_cookie *cookie = run.cookie();
    return pdfengine::guarded([&](fz_context *ctx) {
        if (sourcePage < 0 || sourcePage >= pdf_count_pages(ctx, source))
            fz_throw(ctx, FZ_ERROR_GENERIC, "no such source page");
        pdf_obj *target = pageObject(ctx, document, index);
        pdf_obj *from = pageObject(ctx, source, sourcePage);
        fz_rect bbox = pdf_dict_get_rect(ctx, from, PDF_NAME(MediaBox));
        // The form is clipped to its box. If the source page's dictionary gives no usable one, a
        // box of a million points each way stands in, so that the clip does not hide everything.
        if (fz_is_empty_rect(bbox))
            bbox = fz_make_rect(-1.0e6f, -1.0e6f, 1.0e6f, 1.0e6f);
        fz_buffer *operators = nullptr;
        pdf_obj *resources = nullptr;
        pdf_obj *form = nullptr;
        fz_var(operators);
        fz_var(resources);
        fz_var(form);
        fz_try(ctx)
        {
            operators = pageContents(ctx, from);
            pdf_obj *own = pdf_dict_get_inheritable(ctx, from, PDF_NAME(Resources));
            // The resources belong to the source document and have to be copied into this one
            // before the form can refer to them. A source page without any gets an empty
            // dictionary.
            resources = pdf_is_dict(ctx, own) ? pdf_graft_object(ctx, document, own)
                                              : pdf_new_dict(ctx, document, 0);
            form = pdf_new_xobject(ctx, document, bbox, matrix, resources, operators);
            drawFormOverPage(ctx, document, target, form, cookie);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, form);
            pdf_drop_obj(ctx, resources);
            fz_drop_buffer(ctx, operators);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

// Two answers: the return value says whether the page could be looked at, and shown says what was
// found. It is false whenever the call fails.
bool hasShownAnnotations(DocumentHandle document, int index, bool *shown)
{
    *shown = false;
    if (!document)
        return false;
    bool found = false;
    const bool read = pdfengine::guarded([&](fz_context *ctx) {
        pdf_obj *page = pageObject(ctx, document, index);
        pdf_obj *annotations = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        // A page without an annotation list has length 0 here, which makes it a page read
        // successfully with nothing shown.
        const int count = pdf_array_len(ctx, annotations);
        for (int i = 0; i < count && !found; ++i) {
            pdf_obj *subtype
                = pdf_dict_get(ctx, pdf_array_get(ctx, annotations, i), PDF_NAME(Subtype));
            // Links and popups do not count. A page with two links gives false, one with a link
            // and a stamp gives true, and the loop stops at the first hit. An entry without a
            // subtype name is passed over.
            found = pdf_is_name(ctx, subtype) && !pdf_name_eq(ctx, subtype, PDF_NAME(Link))
                && !pdf_name_eq(ctx, subtype, PDF_NAME(Popup));
        }
    });
    *shown = found;
    return read;
}

// Adds a stamp annotation showing the drawing. The form's box and the annotation's rectangle are
// the same, so a viewer maps one onto the other without scaling, and the operators are written in
// page coordinates.
bool addStamp(DocumentHandle document, int index, const QRectF &rect, const Drawing &drawing,
              StampUse use)
{
    if (!document)
        return false;
    const PreparedDrawing prepared = prepareDrawing(drawing);
    const char *operators = drawing.operators.constData();
    const std::size_t size = std::size_t(drawing.operators.size());
    const fz_rect box = toRect(rect);
    const bool inkOfThePage = use == StampUse::PageInk;
    return pdfengine::guarded([&](fz_context *ctx) {
        pdf_obj *page = pageObject(ctx, document, index);
        pdf_obj *form = addForm(ctx, document, box, operators, size, prepared.states.data(),
                                int(prepared.states.size()), prepared.images.data(),
                                int(prepared.images.size()));
        fz_try(ctx)
        {
            pdf_obj *annotation = addAnnotation(ctx, document, page, PDF_NAME(Stamp), box);
            setAppearance(ctx, annotation, form);
            // Replaces the flags addAnnotation wrote, so the print bit has to be repeated here.
            // Print, read-only and locked together are 4 + 64 + 128 = 196.
            if (inkOfThePage)
                pdf_dict_put_int(ctx, annotation, PDF_NAME(F),
                                 PDF_ANNOT_IS_PRINT | PDF_ANNOT_IS_READ_ONLY | PDF_ANNOT_IS_LOCKED);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, form);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

// Writes a highlight twice over: as an appearance stream that is ready to draw, and as the
// QuadPoints, C and CA entries that describe the same mark as data. Both come from the same quads,
// colour and opacity.
bool addHighlight(DocumentHandle document, int index, const QRectF &rect, const QColor &color,
                  const QList<QPolygonF> &quads)
{
    if (!document)
        return false;
    // The appearance: each quadrilateral filled, darkening what lies under it.
    Drawing drawing;
    drawing.states.append(GraphicsState {color.alphaF(), color.alphaF(), true});
    // G0 is the name addForm gives to the first state. Opaque yellow starts the stream with "/G0
    // gs 1.0000 1.0000 0.0000 rg". QByteArray::number ignores the locale, so the decimal sign is a
    // point, as PDF requires.
    drawing.operators = QByteArray("/G0 gs ") + QByteArray::number(color.redF(), 'f', 4) + ' '
        + QByteArray::number(color.greenF(), 'f', 4) + ' '
        + QByteArray::number(color.blueF(), 'f', 4) + " rg\n";
    std::vector<float> points;
    for (const QPolygonF &quad : quads) {
        // Quads without exactly four corners are left out of both the path and the points. That
        // includes a closed polygon made from a QRectF, which has five points.
        if (quad.size() != 4)
            continue;
        for (const QPointF &corner : quad) {
            points.push_back(float(corner.x()));
            points.push_back(float(corner.y()));
        }
        // Corners in the order top left, top right, bottom left, bottom right.
        for (const int corner : {0, 1, 3, 2})
            drawing.operators += QByteArray::number(quad.at(corner).x(), 'f', 3) + ' '
                + QByteArray::number(quad.at(corner).y(), 'f', 3) + (corner == 0 ? " m " : " l ");
        // The path visits 0, 1, 3, 2 to go round the outline; in stored order the edges would
        // cross like a bow tie. Corners (10,70), (110,70), (10,50), (110,50) are drawn as 10 70,
        // 110 70, 110 50, 10 50, then closed and filled.
        drawing.operators += "h f\n";
    }
    const PreparedDrawing prepared = prepareDrawing(drawing);
    const char *operators = drawing.operators.constData();
    const std::size_t size = std::size_t(drawing.operators.size());
    const fz_rect box = toRect(rect);
    const float components[3] = {float(color.redF()), float(color.greenF()), float(color.blueF())};
    const float opacity = float(color.alphaF());
    const float *quadPoints = points.data();
    const std::size_t quadPointCount = points.size();
    return pdfengine::guarded([&](fz_context *ctx) {
        pdf_obj *page = pageObject(ctx, document, index);
        pdf_obj *form
            = addForm(ctx, document, box, operators, size, prepared.states.data(), 1, nullptr, 0);
        fz_try(ctx)
        {
            pdf_obj *annotation = addAnnotation(ctx, document, page, PDF_NAME(Highlight), box);
            pdf_obj *array
                = pdf_dict_put_array(ctx, annotation, PDF_NAME(QuadPoints), int(quadPointCount));
            // Eight numbers a quad, in the stored corner order and not in the path order: two
            // quads give 16 entries.
            for (std::size_t i = 0; i < quadPointCount; ++i)
                pdf_array_push_real(ctx, array, quadPoints[i]);
            pdf_obj *colour = pdf_dict_put_array(ctx, annotation, PDF_NAME(C), 3);
            for (const float component : components)
                pdf_array_push_real(ctx, colour, component);
            pdf_dict_put_real(ctx, annotation, PDF_NAME(CA), opacity);
            setAppearance(ctx, annotation, form);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, form);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

namespace {

// Reads one object into the document's cache; false when it cannot be read. Its own try
// keeps the walk's counters out of the reach of the engine's longjmp.
bool cacheObject(fz_context *ctx, pdf_document *document, int number)
{
    bool cached = true;
    fz_try(ctx)
    {
        pdf_cache_object(ctx, document, number);
    }
    fz_catch(ctx)
    {
        const int error = fz_caught(ctx);
        // These errors say nothing about the object itself. Taking them for a missing object would
        // make freeMissingObjects delete one that is there.
        if (error == FZ_ERROR_MEMORY || error == FZ_ERROR_ABORT || error == FZ_ERROR_TRYLATER)
            fz_rethrow(ctx);
        cached = false;
    }
    return cached;
}

} // namespace

// Deletes the entries of the cross-reference table that point into an object stream but cannot be
// found in it. Loading objects is part of the test, so the document's cache is filled along the
// way.
bool freeMissingObjects(DocumentHandle document)
{
    if (!document)
        return false;
    return pdfengine::guarded([&](fz_context *ctx) {
        // The object streams already read once: reading one fills every object it holds, so
        // an entry of it still empty afterwards is missing, and is not worth another read of
        // the whole stream.
        const int length = pdf_xref_len(ctx, document);
        // One zeroed byte for each object number, set to 1 once that number was read as an object
        // stream. Engine memory is used because it can be freed in fz_always when an error jumps
        // out.
        unsigned char *read = static_cast<unsigned char *>(fz_calloc(ctx, length, 1));
        fz_try(ctx)
        {
            // Starts at 1, as object 0 is the head of the free list and never a real object.
            for (int number = 1; number < length; ++number) {
                pdf_xref_entry *entry = pdf_get_xref_entry(ctx, document, number);
                // Type 'o' marks an object kept inside an object stream. Other types are left
                // alone, and so is an entry that already has its object loaded.
                if (!entry || entry->type != 'o' || entry->obj)
                    continue;
                // For entries of this type the offset field holds the number of the containing
                // stream, not a byte position. The range check makes it fit as an index into read.
                const int64_t stream = entry->ofs;
                const bool known = stream > 0 && stream < length;
                bool missing = known && read[stream];
                // Say stream 12 is listed as holding 5, 6 and 7 but lacks 7. Object 5 is not
                // loaded, so stream 12 is read and fills 5 and 6; 6 is then skipped as loaded; 7
                // is still empty with read[12] set, so it is deleted without another read.
                if (!missing) {
                    if (known)
                        read[stream] = 1;
                    missing = !cacheObject(ctx, document, number);
                }
                if (missing)
                    pdf_delete_object(ctx, document, number);
            }
        }
        fz_always(ctx)
        {
            fz_free(ctx, read);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

bool saveDocument(DocumentHandle document, bool keepEncryption,
                  const std::function<bool(std::span<const char>)> &write)
{
    if (!document)
        return false;
    // Lives in this frame and is passed to the engine by pointer, which holds because the output
    // is dropped before the guarded call returns.
    SaveState state {&write, 0};
    SaveState *statePointer = &state;
    return pdfengine::guarded([&](fz_context *ctx) {
        pdf_write_options options = pdf_default_write_options;
        // Pages deleted while the document was assembled leave their objects behind.
        options.do_garbage = 1;
        options.do_compress = 1;
        options.do_encrypt = keepEncryption ? PDF_ENCRYPT_KEEP : PDF_ENCRYPT_NONE;
        // Bytes are gathered in a buffer of 65536 before they reach writeSaved. There is no close
        // or drop callback, as the state is not the output's to free.
        fz_output *output = fz_new_output(ctx, 65536, statePointer, writeSaved, nullptr, nullptr);
        output->tell = tellSaved;
        fz_try(ctx)
        {
            pdf_write_document(ctx, document, output, &options);
            // Closing flushes the last buffered bytes, so a write failure at the very end is still
            // raised inside the try block. Dropping the output alone would not write them.
            fz_close_output(ctx, output);
        }
        fz_always(ctx)
        {
            fz_drop_output(ctx, output);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

} // namespace PdfInternal
