#include "mupdf/pdfinternal-devices.h"

#include "mupdf/mupdf-engine.h"
#include "mupdf/pagerun-budget.h"
#include "mupdf/picture-guard.h"

#include "worker-log.h"

#include "mupdf/pdfinternal.h"
#include "shared/log.h"

#include <algorithm>
#include <atomic>

// A device between the page's content and the draw device that changes or leaves out objects,
// leaves out images too large to decode, and stops the run once it is interrupted. Its
// callbacks only forward to the draw device; they hold no C++ object, so an engine error
// raised while forwarding passes through them safely.

namespace PdfInternal {
namespace {

// Where images left out lie: the first few each, the others joined into the last.
constexpr int MaxLeftOutAreas = 8;

struct FilterDevice
{
    fz_device super;
    fz_device *target;
    const std::vector<int> *darken;
    const std::vector<int> *onlyTexts;
    // Set from another thread; read before every drawing call.
    const std::atomic<bool> *interrupt;
    // The run's: once set, the interpreter stops at its next operator.
    fz_cookie *cookie;
    // The run's count of drawing calls, which its watcher holds to the run's limit: nested
    // forms multiply the calls far beyond the operators the interpreter counts.
    std::atomic<std::int64_t> *calls;
    int tiles;
    int masks;
    int texts;
    int refusedImages;
    // In device space, for the images of the page's own content.
    fz_rect leftOut[MaxLeftOutAreas];
    int leftOutAreas;
};

FilterDevice *filter(fz_device *device)
{
    return reinterpret_cast<FilterDevice *>(device);
}

// A call that draws nothing but still costs the run its time, such as the clip of each form.
fz_device *counted(fz_device *device)
{
    if (filter(device)->calls)
        filter(device)->calls->fetch_add(1, std::memory_order_relaxed);
    return filter(device)->target;
}

// Whether drawing goes on. An interrupted run stops drawing at once and makes the interpreter
// stop at its next operator; what opens and closes clips, groups and masks still passes, so
// that the draw device's stack stays balanced while the run unwinds.
bool drawing(FilterDevice *device)
{
    if (device->calls)
        device->calls->fetch_add(1, std::memory_order_relaxed);
    if (device->cookie && device->cookie->abort)
        return false;
    if (!device->interrupt || !device->interrupt->load(std::memory_order_relaxed))
        return true;
    device->cookie->abort = 1;
    return false;
}

// The engine decodes an image whole, even to draw it a few pixels wide, and checks nothing
// while it inflates: the samples of one image (and of its soft mask) bound its time. What
// stands in for a picture held back before the run is left out too.
bool imageAllowed(FilterDevice *device, const fz_image *image, fz_matrix ctm)
{
    const auto samples = [](const fz_image *of) {
        return qint64(std::max(of->w, 0)) * std::max(of->h, 0) * std::max<qint64>(of->n, 1);
    };
    const bool heldBack = pdfengine::isHeldBackPicture(image);
    if (!heldBack && samples(image) <= MaxImageSamples
        && (!image->mask || samples(image->mask) <= MaxImageSamples))
        return true;
    // Those the run has logged already.
    if (!heldBack)
        ++device->refusedImages;
    if (device->tiles == 0 && device->masks == 0) {
        const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
        if (device->leftOutAreas < MaxLeftOutAreas)
            device->leftOut[device->leftOutAreas++] = area;
        else
            device->leftOut[MaxLeftOutAreas - 1]
                = fz_union_rect(device->leftOut[MaxLeftOutAreas - 1], area);
    }
    return false;
}

bool contains(const std::vector<int> *numbers, int number) noexcept
{
    return numbers && std::binary_search(numbers->begin(), numbers->end(), number);
}

// Whether a drawing that is not text passes: everything inside masks and pattern cells does,
// since those belong to what they are used by; in the page's content only when all passes.
bool passesGraphics(const FilterDevice *device)
{
    return !device->onlyTexts || device->masks > 0;
}

enum class TextFate { Drop, Draw, Darken };

// Numbers the text like the recording device does, and says what becomes of it.
TextFate textFate(FilterDevice *device)
{
    if (device->masks > 0)
        return TextFate::Draw;
    if (device->tiles > 0)
        return device->onlyTexts ? TextFate::Drop : TextFate::Draw;
    const int number = device->texts++;
    if (device->onlyTexts && !contains(device->onlyTexts, number))
        return TextFate::Drop;
    return contains(device->darken, number) ? TextFate::Darken : TextFate::Draw;
}

const float Black[1] = {0};

void filterFillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd,
                    fz_matrix ctm, fz_colorspace *colorspace, const float *color, float alpha,
                    fz_color_params params)
{
    if (drawing(filter(dev)) && passesGraphics(filter(dev)))
        fz_fill_path(ctx, filter(dev)->target, path, evenOdd, ctm, colorspace, color, alpha,
                     params);
}

void filterStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path,
                      const fz_stroke_state *stroke, fz_matrix ctm, fz_colorspace *colorspace,
                      const float *color, float alpha, fz_color_params params)
{
    if (drawing(filter(dev)) && passesGraphics(filter(dev)))
        fz_stroke_path(ctx, filter(dev)->target, path, stroke, ctm, colorspace, color, alpha,
                       params);
}

void filterClipPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd,
                    fz_matrix ctm, fz_rect scissor)
{
    fz_clip_path(ctx, counted(dev), path, evenOdd, ctm, scissor);
}

void filterClipStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path,
                          const fz_stroke_state *stroke, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_path(ctx, counted(dev), path, stroke, ctm, scissor);
}

void filterFillText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm,
                    fz_colorspace *colorspace, const float *color, float alpha,
                    fz_color_params params)
{
    if (!drawing(filter(dev)))
        return;
    switch (textFate(filter(dev))) {
    case TextFate::Drop:
        return;
    case TextFate::Darken:
        fz_fill_text(ctx, filter(dev)->target, text, ctm, fz_device_gray(ctx), Black, alpha,
                     params);
        return;
    case TextFate::Draw:
        fz_fill_text(ctx, filter(dev)->target, text, ctm, colorspace, color, alpha, params);
        return;
    }
}

void filterStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text,
                      const fz_stroke_state *stroke, fz_matrix ctm, fz_colorspace *colorspace,
                      const float *color, float alpha, fz_color_params params)
{
    if (!drawing(filter(dev)))
        return;
    switch (textFate(filter(dev))) {
    case TextFate::Drop:
        return;
    case TextFate::Darken:
        fz_stroke_text(ctx, filter(dev)->target, text, stroke, ctm, fz_device_gray(ctx), Black,
                       alpha, params);
        return;
    case TextFate::Draw:
        fz_stroke_text(ctx, filter(dev)->target, text, stroke, ctm, colorspace, color, alpha,
                       params);
        return;
    }
}

void filterIgnoreText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    if (drawing(filter(dev)) && textFate(filter(dev)) != TextFate::Drop)
        fz_ignore_text(ctx, filter(dev)->target, text, ctm);
}

void filterClipText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm,
                    fz_rect scissor)
{
    fz_clip_text(ctx, filter(dev)->target, text, ctm, scissor);
}

void filterClipStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text,
                          const fz_stroke_state *stroke, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_text(ctx, filter(dev)->target, text, stroke, ctm, scissor);
}

void filterFillShade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
                     fz_color_params params)
{
    if (drawing(filter(dev)) && passesGraphics(filter(dev)))
        fz_fill_shade(ctx, filter(dev)->target, shade, ctm, alpha, params);
}

void filterFillImage(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha,
                     fz_color_params params)
{
    if (drawing(filter(dev)) && passesGraphics(filter(dev))
        && imageAllowed(filter(dev), image, ctm))
        fz_fill_image(ctx, filter(dev)->target, image, ctm, alpha, params);
}

void filterFillImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm,
                         fz_colorspace *colorspace, const float *color, float alpha,
                         fz_color_params params)
{
    if (drawing(filter(dev)) && passesGraphics(filter(dev))
        && imageAllowed(filter(dev), image, ctm))
        fz_fill_image_mask(ctx, filter(dev)->target, image, ctm, colorspace, color, alpha, params);
}

// A mask that is not decoded clips everything away: what it would let through is unknown.
void filterClipImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm,
                         fz_rect scissor)
{
    if (drawing(filter(dev)) && imageAllowed(filter(dev), image, ctm)) {
        fz_clip_image_mask(ctx, filter(dev)->target, image, ctm, scissor);
        return;
    }
    fz_path *nothing = fz_new_path(ctx);
    fz_try(ctx)
    {
        fz_clip_path(ctx, filter(dev)->target, nothing, 0, ctm, fz_empty_rect);
    }
    fz_always(ctx)
    {
        fz_drop_path(ctx, nothing);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

void filterPopClip(fz_context *ctx, fz_device *dev)
{
    fz_pop_clip(ctx, filter(dev)->target);
}

void filterBeginMask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity,
                     fz_colorspace *colorspace, const float *background, fz_color_params params)
{
    ++filter(dev)->masks;
    fz_begin_mask(ctx, filter(dev)->target, area, luminosity, colorspace, background, params);
}

void filterEndMask(fz_context *ctx, fz_device *dev)
{
    --filter(dev)->masks;
    fz_end_mask(ctx, filter(dev)->target);
}

void filterBeginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *colorspace,
                      int isolated, int knockout, int blendmode, float alpha)
{
    fz_begin_group(ctx, filter(dev)->target, area, colorspace, isolated, knockout, blendmode,
                   alpha);
}

void filterEndGroup(fz_context *ctx, fz_device *dev)
{
    fz_end_group(ctx, filter(dev)->target);
}

// While texts are numbered, a pattern cell is drawn each time it is used, never taken from
// the draw device's cache: its content must run so that the texts are numbered as they were
// when recorded. While only texts pass, a pattern is graphics and its cells are left out with
// what they draw.
int filterBeginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep,
                    float ystep, fz_matrix ctm, int id)
{
    ++filter(dev)->tiles;
    if (filter(dev)->onlyTexts && filter(dev)->masks == 0)
        return 0;
    const bool numbered = filter(dev)->onlyTexts || filter(dev)->darken;
    return fz_begin_tile_id(ctx, filter(dev)->target, area, view, xstep, ystep, ctm,
                            numbered ? 0 : id);
}

void filterEndTile(fz_context *ctx, fz_device *dev)
{
    --filter(dev)->tiles;
    if (filter(dev)->onlyTexts && filter(dev)->masks == 0)
        return;
    fz_end_tile(ctx, filter(dev)->target);
}

void filterRenderFlags(fz_context *ctx, fz_device *dev, int set, int clear)
{
    fz_render_flags(ctx, filter(dev)->target, set, clear);
}

void filterSetDefaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *spaces)
{
    fz_set_default_colorspaces(ctx, filter(dev)->target, spaces);
}

void filterBeginLayer(fz_context *ctx, fz_device *dev, const char *name)
{
    fz_begin_layer(ctx, filter(dev)->target, name);
}

void filterEndLayer(fz_context *ctx, fz_device *dev)
{
    fz_end_layer(ctx, filter(dev)->target);
}

FilterDevice *newFilterDevice(fz_context *ctx, fz_device *target, const DrawFilter *options,
                              const std::atomic<bool> *interrupt, fz_cookie *cookie,
                              std::atomic<std::int64_t> *calls)
{
    FilterDevice *device = fz_new_derived_device(ctx, FilterDevice);
    device->calls = calls;
    device->target = target;
    device->darken = options ? options->darken : nullptr;
    device->onlyTexts = options ? options->onlyTexts : nullptr;
    device->interrupt = interrupt;
    device->cookie = cookie;
    device->super.fill_path = filterFillPath;
    device->super.stroke_path = filterStrokePath;
    device->super.clip_path = filterClipPath;
    device->super.clip_stroke_path = filterClipStrokePath;
    device->super.fill_text = filterFillText;
    device->super.stroke_text = filterStrokeText;
    device->super.clip_text = filterClipText;
    device->super.clip_stroke_text = filterClipStrokeText;
    device->super.ignore_text = filterIgnoreText;
    device->super.fill_shade = filterFillShade;
    device->super.fill_image = filterFillImage;
    device->super.fill_image_mask = filterFillImageMask;
    device->super.clip_image_mask = filterClipImageMask;
    device->super.pop_clip = filterPopClip;
    device->super.begin_mask = filterBeginMask;
    device->super.end_mask = filterEndMask;
    device->super.begin_group = filterBeginGroup;
    device->super.end_group = filterEndGroup;
    device->super.begin_tile = filterBeginTile;
    device->super.end_tile = filterEndTile;
    device->super.render_flags = filterRenderFlags;
    device->super.set_default_colorspaces = filterSetDefaultColorspaces;
    device->super.begin_layer = filterBeginLayer;
    device->super.end_layer = filterEndLayer;
    return device;
}

} // namespace

fz_device *newBoundedDevice(fz_context *ctx, fz_device *target, pdfengine::PageRun &run)
{
    return &newFilterDevice(ctx, target, nullptr, nullptr, run.cookie(), run.calls())->super;
}

namespace {

// Inside the engine: the page's annotations and form fields drawn in the order the page
// lists them, as other readers draw them. The engine keeps the two in lists of their own
// and would draw every field over every other annotation, so a drawing added over a form
// as the last annotation would go under its fields.
void runAnnotationsInOrder(fz_context *ctx, pdf_page *page, fz_device *device, fz_matrix ctm,
                           fz_cookie *cookie)
{
    pdf_annot *annotation = pdf_first_annot(ctx, page);
    pdf_annot *field = pdf_first_widget(ctx, page);
    pdf_obj *listed = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
    const int count = pdf_array_len(ctx, listed);
    for (int i = 0; i < count && (annotation || field); ++i) {
        if (cookie && cookie->abort)
            return;
        pdf_obj *entry = pdf_resolve_indirect(ctx, pdf_array_get(ctx, listed, i));
        if (annotation && pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, annotation)) == entry) {
            pdf_run_annot(ctx, annotation, device, ctm, cookie);
            annotation = pdf_next_annot(ctx, annotation);
        } else if (field && pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, field)) == entry) {
            pdf_run_annot(ctx, field, device, ctm, cookie);
            field = pdf_next_widget(ctx, field);
        }
    }
    // Whatever the list did not lead to, in the engine's order.
    for (; annotation && !(cookie && cookie->abort); annotation = pdf_next_annot(ctx, annotation))
        pdf_run_annot(ctx, annotation, device, ctm, cookie);
    for (; field && !(cookie && cookie->abort); field = pdf_next_widget(ctx, field))
        pdf_run_annot(ctx, field, device, ctm, cookie);
}

} // namespace

bool drawPage(PageHandle page, QImage &target, const QTransform &ctm, const DrawFilter *options,
              const std::atomic<bool> *interrupt, QList<QRectF> *leftOut)
{
    const bool opaque = target.format() == QImage::Format_RGB32;
    if (!opaque && target.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // The engine draws straight into the image's pixels. Both formats are B, G, R, A in
    // memory, premultiplied; the RGB32 image is filled opaque, so drawing keeps it opaque.
    const int width = target.width();
    const int height = target.height();
    const int stride = static_cast<int>(target.bytesPerLine());
    unsigned char *samples = target.bits();
    const fz_matrix matrix = pdfengine::toMatrix(ctm);
    const DrawFilter *filterOptions = options;
    pdfengine::PageRun run(interrupt);
    fz_cookie *cookie = run.cookie();
    int refusedImages = 0;
    fz_rect leftOutAreas[MaxLeftOutAreas];
    int leftOutCount = 0;
    pdfengine::PageRun *runPointer = &run;
    const bool drawn = pdfengine::guarded([&](fz_context *ctx) {
        fz_pixmap *pixmap = nullptr;
        fz_device *draw = nullptr;
        FilterDevice *content = nullptr;
        fz_var(pixmap);
        fz_var(draw);
        fz_var(content);
        fz_try(ctx)
        {
            pixmap = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), width, height, nullptr, 1,
                                             stride, samples);
            draw = fz_new_draw_device(ctx, fz_identity, pixmap);
            content = newFilterDevice(ctx, draw, filterOptions, interrupt, cookie, run.calls());
            runPointer->holdBackPictures(ctx, page);
            pdf_run_page_contents(ctx, page, &content->super, matrix, cookie);
            // The annotations and form fields are no objects of the content: they pass whole.
            content->darken = nullptr;
            content->onlyTexts = nullptr;
            runAnnotationsInOrder(ctx, page, &content->super, matrix, cookie);
            fz_close_device(ctx, &content->super);
            fz_close_device(ctx, draw);
        }
        fz_always(ctx)
        {
            if (content) {
                refusedImages = content->refusedImages;
                leftOutCount = content->leftOutAreas;
                std::copy(content->leftOut, content->leftOut + leftOutCount, leftOutAreas);
            }
            fz_drop_device(ctx, content ? &content->super : nullptr);
            fz_drop_device(ctx, draw);
            fz_drop_pixmap(ctx, pixmap);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
    if (refusedImages > 0)
        LOG_WARNING(lcPdfium, "Left out {} images of more than {} samples", refusedImages,
                    MaxImageSamples);
    if (leftOut) {
        leftOut->clear();
        for (int i = 0; i < leftOutCount; ++i) {
            const fz_rect &area = leftOutAreas[i];
            leftOut->append(QRectF(QPointF(area.x0, area.y0), QPointF(area.x1, area.y1)));
        }
    }
    if (run.exceeded())
        LOG_WARNING(lcPdfium, "Stopped drawing a page that ran past its limits");
    // An interrupted run ends early, maybe without an error: what it drew is not the page.
    return drawn && !run.exceeded() && !cookie->abort && !(interrupt && interrupt->load());
}

} // namespace PdfInternal
