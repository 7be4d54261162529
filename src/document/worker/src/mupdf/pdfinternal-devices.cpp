/*
 * Turns a run of a page's content into a list of objects, through an engine device whose callbacks
 * append a kind, device-space bounds, colour and text number for what is painted.
 * recordPageObjects builds that device, wraps it in the bounded device that counts calls and can
 * stop the run, and lets the interpreter drive both. The nesting counts and the text counter live
 * in the device and decide what is recorded and how texts are numbered. That numbering has to
 * advance as the drawing filter's does, since the numbers select texts there.
 */
#include "mupdf/pdfinternal-devices.h"

#include "mupdf/mupdf-engine.h"
#include "mupdf/pagerun-budget.h"

#include <algorithm>
#include <cmath>

// The devices' callbacks run inside the engine. They follow guarded()'s rule: engine calls
// that may raise an error come first, into plain values, and the C++ work after them is
// noexcept, so that no error ever leaves a C++ object behind a longjmp.

namespace PdfInternal {
namespace {

// Pattern cells and soft masks are drawn inside brackets; what is drawn inside is not an
// object of the page. Both devices keep the same count so that they number texts alike.
struct Nesting
{
    int tiles = 0;
    int masks = 0;

    // Both counts have to be back at zero: after a mask opened inside a pattern cell ends, masks
    // is 0 but tiles is still 1, so drawing stays unrecorded until the cell ends too.
    bool inPageContent() const { return tiles == 0 && masks == 0; }
};

// ---- Recording --------------------------------------------------------------------------

struct RecordingDevice
{
    // Has to stay the first member: the engine allocates the whole struct as a device, and
    // recording() casts the device pointer straight back.
    fz_device super;
    std::vector<PageObject> *objects;
    // Set when storing an object threw; the callbacks cannot report it themselves, so
    // recordPageObjects reads it after the run and returns false.
    bool failed;
    Nesting nesting;
    // The number the next text of the page's content gets, starting at 0.
    int texts;
};

struct Colour
{
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
};

// Rounds to the nearest step and clamps, so 0.5 gives 127.5 and then 128, while 1.2 gives 306 and
// then 255.
int byte(float value)
{
    return std::clamp(static_cast<int>(std::lround(value * 255)), 0, 255);
}

// Without a colour space or components the result is all zeros, whatever alpha was passed. The
// conversion may raise an engine error, so it has to run before append() creates any C++ object.
Colour readColour(fz_context *ctx, fz_colorspace *colorspace, const float *color, float alpha,
                  fz_color_params params)
{
    Colour colour;
    if (!colorspace || !color)
        return colour;
    float rgb[3] = {0, 0, 0};
    fz_convert_color(ctx, colorspace, color, fz_device_rgb(ctx), rgb, nullptr, params);
    colour.red = byte(rgb[0]);
    colour.green = byte(rgb[1]);
    colour.blue = byte(rgb[2]);
    colour.alpha = byte(alpha);
    return colour;
}

// Catches everything, because a C++ exception must not travel up through the engine's C frames.
void append(RecordingDevice *device, PageObject::Kind kind, fz_rect bounds, Colour colour,
            bool isText) noexcept
{
    try {
        PageObject object;
        object.kind = kind;
        object.bounds = QRectF(QPointF(bounds.x0, bounds.y0), QPointF(bounds.x1, bounds.y1));
        object.red = colour.red;
        object.green = colour.green;
        object.blue = colour.blue;
        object.alpha = colour.alpha;
        object.textIndex = isText ? device->texts : -1;
        device->objects->push_back(object);
    } catch (...) {
        device->failed = true;
    }
    // Counts the text even when storing it failed, so that later texts keep their numbers.
    if (isText)
        ++device->texts;
}

RecordingDevice *recording(fz_device *device)
{
    return reinterpret_cast<RecordingDevice *>(device);
}

// How a drawing is painted, as the device calls hand it over.
struct Paint
{
    fz_colorspace *colorspace;
    const float *color;
    float alpha;
    fz_color_params params;
};

// The bounds arrive already computed, so by the time append() runs no engine call that could raise
// an error is left.
void recordPainted(fz_context *ctx, fz_device *dev, PageObject::Kind kind, fz_rect bounds,
                   const Paint &paint)
{
    const Colour colour = readColour(ctx, paint.colorspace, paint.color, paint.alpha, paint.params);
    append(recording(dev), kind, bounds, colour, kind == PageObject::Text);
}

void recordFillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int, fz_matrix ctm,
                    fz_colorspace *colorspace, const float *color, float alpha,
                    fz_color_params params)
{
    if (recording(dev)->nesting.inPageContent())
        recordPainted(ctx, dev, PageObject::Path, fz_bound_path(ctx, path, nullptr, ctm),
                      {colorspace, color, alpha, params});
}

void recordStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path,
                      const fz_stroke_state *stroke, fz_matrix ctm, fz_colorspace *colorspace,
                      const float *color, float alpha, fz_color_params params)
{
    // Passing the stroke state makes the bounds take in the line's width, which a fill has no need
    // of.
    if (recording(dev)->nesting.inPageContent())
        recordPainted(ctx, dev, PageObject::Path, fz_bound_path(ctx, path, stroke, ctm),
                      {colorspace, color, alpha, params});
}

void recordFillText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm,
                    fz_colorspace *colorspace, const float *color, float alpha,
                    fz_color_params params)
{
    if (recording(dev)->nesting.inPageContent())
        recordPainted(ctx, dev, PageObject::Text, fz_bound_text(ctx, text, nullptr, ctm),
                      {colorspace, color, alpha, params});
}

void recordStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text,
                      const fz_stroke_state *stroke, fz_matrix ctm, fz_colorspace *colorspace,
                      const float *color, float alpha, fz_color_params params)
{
    if (recording(dev)->nesting.inPageContent())
        recordPainted(ctx, dev, PageObject::Text, fz_bound_text(ctx, text, stroke, ctm),
                      {colorspace, color, alpha, params});
}

// Invisible text (a scan's recognised words, for instance) is text of the page all the same;
// it has no colour of its own here and counts as the usual black.
void recordIgnoreText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    if (!recording(dev)->nesting.inPageContent())
        return;
    const fz_rect bounds = fz_bound_text(ctx, text, nullptr, ctm);
    append(recording(dev), PageObject::Text, bounds, Colour {0, 0, 0, 255}, true);
}

// A shading painted with "sh" has no bounds of its own but the clip it is painted in.
fz_rect clipped(fz_device *dev, fz_rect bounds)
{
    // The engine keeps its open clips and groups as a stack in the device; the last entry holds
    // the innermost scissor.
    if (dev->container_len > 0)
        return fz_intersect_rect(bounds, dev->container[dev->container_len - 1].scissor);
    return bounds;
}

void recordFillShade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float,
                     fz_color_params)
{
    if (!recording(dev)->nesting.inPageContent())
        return;
    const fz_rect bounds = clipped(dev, fz_bound_shade(ctx, shade, ctm));
    append(recording(dev), PageObject::Shading, bounds, Colour {}, false);
}

void recordFillImage(fz_context *, fz_device *dev, fz_image *, fz_matrix ctm, float,
                     fz_color_params)
{
    if (!recording(dev)->nesting.inPageContent())
        return;
    // An image fills the unit square before ctm: scaling by 200 and 100 and moving by 50 and 20
    // gives bounds from (50, 20) to (250, 120).
    append(recording(dev), PageObject::Image, fz_transform_rect(fz_unit_rect, ctm), Colour {},
           false);
}

void recordFillImageMask(fz_context *ctx, fz_device *dev, fz_image *, fz_matrix ctm,
                         fz_colorspace *colorspace, const float *color, float alpha,
                         fz_color_params params)
{
    if (recording(dev)->nesting.inPageContent())
        recordPainted(ctx, dev, PageObject::Image, fz_transform_rect(fz_unit_rect, ctm),
                      {colorspace, color, alpha, params});
}

void recordBeginMask(fz_context *, fz_device *dev, fz_rect, int, fz_colorspace *, const float *,
                     fz_color_params)
{
    ++recording(dev)->nesting.masks;
}

void recordEndMask(fz_context *, fz_device *dev)
{
    --recording(dev)->nesting.masks;
}

int recordBeginTile(fz_context *, fz_device *dev, fz_rect, fz_rect, float, float, fz_matrix, int)
{
    ++recording(dev)->nesting.tiles;
    // Zero tells the interpreter that the cell is not cached, so it runs the cell's content.
    return 0;
}

void recordEndTile(fz_context *, fz_device *dev)
{
    --recording(dev)->nesting.tiles;
}

} // namespace

// Appends to objects without clearing it, and on false the list may hold only part of the page.
// The run is given no interrupt flag, so it obeys the calling thread's PageRunInterruptScope, if
// there is one.
bool recordPageObjects(PageHandle page, const QTransform &ctm, std::vector<PageObject> &objects)
{
    const fz_matrix matrix = pdfengine::toMatrix(ctm);
    pdfengine::PageRun run;
    pdfengine::PageRun *runPointer = &run;
    fz_cookie *cookie = run.cookie();
    // Both devices are kept outside the guarded call so that they can still be dropped when an
    // engine error cuts it short.
    RecordingDevice *device = nullptr;
    fz_device *bounded = nullptr;
    const bool ran = pdfengine::guarded([&](fz_context *ctx) {
        // The engine hands the struct out zeroed, so the nesting counts, the text counter and
        // failed start at 0 without their initialisers running.
        device = fz_new_derived_device(ctx, RecordingDevice);
        device->objects = &objects;
        device->super.fill_path = recordFillPath;
        device->super.stroke_path = recordStrokePath;
        device->super.fill_text = recordFillText;
        device->super.stroke_text = recordStrokeText;
        device->super.ignore_text = recordIgnoreText;
        device->super.fill_shade = recordFillShade;
        device->super.fill_image = recordFillImage;
        device->super.fill_image_mask = recordFillImageMask;
        device->super.begin_mask = recordBeginMask;
        device->super.end_mask = recordEndMask;
        device->super.begin_tile = recordBeginTile;
        device->super.end_tile = recordEndTile;
        bounded = newBoundedDevice(ctx, &device->super, *runPointer);
        runPointer->holdBackPictures(ctx, page);
        pdf_run_page_contents(ctx, page, bounded, matrix, cookie);
        fz_close_device(ctx, bounded);
        fz_close_device(ctx, &device->super);
    });
    // The wrapper goes first, as it still points at the recording device; dropping it does not
    // drop its target.
    if (bounded)
        pdfengine::guarded([bounded](fz_context *ctx) { fz_drop_device(ctx, bounded); });
    // Has to be read before the device is freed below. The cookie is checked as well because a
    // stopped run can end without an engine error, leaving ran true over an incomplete list.
    const bool failed = (device && device->failed) || cookie->abort;
    if (device)
        pdfengine::guarded([device](fz_context *ctx) { fz_drop_device(ctx, &device->super); });
    return ran && !failed;
}

} // namespace PdfInternal
