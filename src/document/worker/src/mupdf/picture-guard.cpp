#include "mupdf/picture-guard.h"

#include <algorithm>

// Engine-side code: what lives across an engine call here is plain values, so that an engine
// error passes through it safely.

namespace pdfengine {
namespace {

// What one look through a page's resources may cost: objects looked at, and forms within
// forms. Real pages come to a few hundred objects.
constexpr int MaxVisits = 20000;
constexpr int MaxDepth = 64;

std::uint32_t bigEndian32(const unsigned char *bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16
        | std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

std::uint16_t bigEndian16(const unsigned char *bytes)
{
    return std::uint16_t(bytes[0] << 8 | bytes[1]);
}

constexpr std::uint32_t boxType(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16
        | std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// What a picture's header claims: from a raw codestream's SIZ marker, or from a JP2 file's
// image header box and its codestream's SIZ, whichever claims more.
struct JpxHeader
{
    bool found = false;
    // The search reached its bound before the header.
    bool hidden = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int components = 0;

    std::int64_t samples() const { return width * height * std::max(components, 1); }
};

// The bytes of a picture's data read so far, within the bound of the search.
struct HeaderReader
{
    fz_context *ctx;
    fz_stream *stream;
    std::size_t used = 0;
    // The bound was reached before the header.
    bool exhausted = false;

    bool read(unsigned char *out, std::size_t size)
    {
        if (size > MaxJpxHeaderSearch - used) {
            exhausted = true;
            return false;
        }
        const std::size_t got = fz_read(ctx, stream, out, size);
        used += got;
        return got == size;
    }

    bool skip(std::uint64_t size)
    {
        if (size > MaxJpxHeaderSearch - used) {
            exhausted = true;
            return false;
        }
        const std::size_t got = fz_skip(ctx, stream, std::size_t(size));
        used += got;
        return got == size;
    }
};

void claim(JpxHeader &header, std::int64_t width, std::int64_t height, int components)
{
    header.found = true;
    header.width = std::max(header.width, width);
    header.height = std::max(header.height, height);
    header.components = std::max(header.components, components);
}

// The SIZ marker segment that follows the start of a codestream (whose first two bytes, the
// start marker, are read).
bool readSiz(HeaderReader &reader, JpxHeader &header)
{
    unsigned char marker[2];
    if (!reader.read(marker, 2) || marker[0] != 0xFF || marker[1] != 0x51)
        return false;
    // Its length, capabilities, the grid's far corner and its offset, the tiles' size and
    // offset, and the number of components.
    unsigned char siz[38];
    if (!reader.read(siz, sizeof(siz)))
        return false;
    const std::int64_t right = bigEndian32(siz + 4);
    const std::int64_t bottom = bigEndian32(siz + 8);
    const std::int64_t left = bigEndian32(siz + 12);
    const std::int64_t top = bigEndian32(siz + 16);
    claim(header, std::max<std::int64_t>(right - left, 0), std::max<std::int64_t>(bottom - top, 0),
          bigEndian16(siz + 36));
    return true;
}

// The boxes of a JP2 file after its signature: the image header inside the header box, and
// the codestream's own header.
void readBoxes(HeaderReader &reader, JpxHeader &header)
{
    for (;;) {
        unsigned char box[8];
        if (!reader.read(box, sizeof(box)))
            return;
        std::uint64_t length = bigEndian32(box);
        const std::uint32_t type = bigEndian32(box + 4);
        std::uint64_t headerLength = 8;
        if (length == 1) {
            unsigned char extended[8];
            if (!reader.read(extended, sizeof(extended)))
                return;
            length = std::uint64_t(bigEndian32(extended)) << 32 | bigEndian32(extended + 4);
            headerLength = 16;
        }
        // The header box holds other boxes: they are read as they come.
        if (type == boxType("jp2h"))
            continue;
        if (type == boxType("jp2c")) {
            unsigned char start[2];
            if (reader.read(start, 2) && start[0] == 0xFF && start[1] == 0x4F)
                readSiz(reader, header);
            return;
        }
        // A box without a length runs to the end of the file.
        if (length == 0 || length < headerLength)
            return;
        std::uint64_t rest = length - headerLength;
        if (type == boxType("ihdr") && rest >= 14) {
            unsigned char ihdr[14];
            if (!reader.read(ihdr, sizeof(ihdr)))
                return;
            claim(header, bigEndian32(ihdr + 4), bigEndian32(ihdr), bigEndian16(ihdr + 8));
            rest -= 14;
        }
        if (!reader.skip(rest))
            return;
    }
}

JpxHeader readJpxHeader(fz_context *ctx, fz_stream *stream)
{
    JpxHeader header;
    HeaderReader reader {ctx, stream};
    unsigned char start[2] = {};
    if (reader.read(start, 2) && start[0] == 0xFF && start[1] == 0x4F) {
        readSiz(reader, header);
    } else if (!reader.exhausted && start[0] == 0 && start[1] == 0) {
        // The rest of the signature box.
        unsigned char signature[10];
        if (reader.read(signature, sizeof(signature)) && signature[1] == 0x0C
            && bigEndian32(signature + 2) == boxType("jP  "))
            readBoxes(reader, header);
    }
    header.hidden = reader.exhausted;
    return header;
}

// ---- Stand-ins -------------------------------------------------------------------------

fz_pixmap *standInPixmap(fz_context *ctx, fz_image *, fz_irect *, int, int, int *)
{
    fz_throw(ctx, FZ_ERROR_GENERIC, "picture left out for its size");
}

std::size_t standInSize(fz_context *, fz_image *)
{
    return sizeof(fz_image);
}

void dropStandIn(fz_context *, fz_image *) { }

fz_image *newStandIn(fz_context *ctx)
{
    return fz_new_image_of_size(ctx, 1, 1, 8, fz_device_gray(ctx), 96, 96, 0, 0, nullptr, nullptr,
                                nullptr, sizeof(fz_image), standInPixmap, standInSize, dropStandIn);
}

void hold(fz_context *ctx, HeldPictures *held, pdf_obj *picture)
{
    if (held->count == held->capacity) {
        const int capacity = std::max(8, held->capacity * 2);
        held->images = fz_realloc_array(ctx, held->images, capacity, fz_image *);
        held->capacity = capacity;
    }
    fz_image *standIn = newStandIn(ctx);
    fz_try(ctx)
    {
        pdf_store_item(ctx, picture, standIn, standInSize(ctx, standIn));
    }
    fz_catch(ctx)
    {
        fz_drop_image(ctx, standIn);
        fz_rethrow(ctx);
    }
    held->images[held->count++] = standIn;
}

// ---- The look through the resources ----------------------------------------------------

// Object numbers seen, in an open-addressed table that grows at half full; 0 marks a free
// slot, so numbers are kept plus one.
struct ObjectSet
{
    int *slots = nullptr;
    int capacity = 0;
    int count = 0;
};

void placeNumber(int *slots, int capacity, int stored)
{
    unsigned slot = unsigned(stored) * 2654435761u;
    for (;; ++slot) {
        int &at = slots[slot & unsigned(capacity - 1)];
        if (at == 0) {
            at = stored;
            return;
        }
    }
}

// False when the number was there already.
bool insertNumber(fz_context *ctx, ObjectSet &set, int number)
{
    const int stored = number + 1;
    if (set.capacity > 0) {
        for (unsigned slot = unsigned(stored) * 2654435761u;; ++slot) {
            const int at = set.slots[slot & unsigned(set.capacity - 1)];
            if (at == stored)
                return false;
            if (at == 0)
                break;
        }
    }
    if (2 * (set.count + 1) > set.capacity) {
        const int capacity = std::max(256, set.capacity * 2);
        int *slots = static_cast<int *>(fz_calloc(ctx, std::size_t(capacity), sizeof(int)));
        for (int i = 0; i < set.capacity; ++i) {
            if (set.slots[i] != 0)
                placeNumber(slots, capacity, set.slots[i]);
        }
        fz_free(ctx, set.slots);
        set.slots = slots;
        set.capacity = capacity;
    }
    placeNumber(set.slots, set.capacity, stored);
    ++set.count;
    return true;
}

struct Walk
{
    HeldPictures *held;
    const volatile int *stop;
    ObjectSet seen;
    int visits = 0;
};

// Whether to look into the object now: once for an object of its own number, within the
// bounds of the walk.
bool visit(fz_context *ctx, Walk &walk, pdf_obj *object)
{
    if (!object || walk.visits >= MaxVisits || (walk.stop && *walk.stop))
        return false;
    ++walk.visits;
    if (pdf_is_indirect(ctx, object))
        return insertNumber(ctx, walk.seen, pdf_to_num(ctx, object));
    return true;
}

bool isJpx(fz_context *ctx, pdf_obj *object)
{
    return pdf_is_stream(ctx, object) && pdf_is_jpx_image(ctx, object);
}

// Whether the picture's header claims more than may be decoded, or lies beyond the search.
// A picture whose data cannot be read is the decoder's to refuse.
bool claimsTooMuch(fz_context *ctx, pdf_obj *picture)
{
    if (!isJpx(ctx, picture))
        return false;
    bool tooMuch = false;
    fz_stream *stream = nullptr;
    fz_var(stream);
    fz_try(ctx)
    {
        // Every filter but the picture's own coding, which the decoder undoes.
        stream = pdf_open_stream(ctx, picture);
        const JpxHeader header = readJpxHeader(ctx, stream);
        tooMuch = header.hidden || (header.found && header.samples() > MaxJpxSamples);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx)
    {
        tooMuch = false;
    }
    return tooMuch;
}

void checkPicture(fz_context *ctx, Walk &walk, pdf_obj *picture)
{
    // The engine decodes a picture's soft mask and mask with it, without its cache: the
    // picture is held back for theirs too.
    pdf_obj *softMask = pdf_dict_get(ctx, picture, PDF_NAME(SMask));
    pdf_obj *mask = pdf_dict_get(ctx, picture, PDF_NAME(Mask));
    if (!isJpx(ctx, picture) && !isJpx(ctx, softMask) && !isJpx(ctx, mask))
        return;
    // Decoded already, or held back.
    if (fz_image *cached
        = static_cast<fz_image *>(pdf_find_item(ctx, fz_drop_image_imp, picture))) {
        fz_drop_image(ctx, cached);
        return;
    }
    if (claimsTooMuch(ctx, picture) || claimsTooMuch(ctx, softMask) || claimsTooMuch(ctx, mask))
        hold(ctx, walk.held, picture);
}

void walkResources(fz_context *ctx, Walk &walk, pdf_obj *resources, int depth);

// A form, a pattern's cell or an appearance: what its own resources reach.
void walkContent(fz_context *ctx, Walk &walk, pdf_obj *content, int depth)
{
    if (depth <= MaxDepth && visit(ctx, walk, content))
        walkResources(ctx, walk, pdf_dict_get(ctx, content, PDF_NAME(Resources)), depth + 1);
}

void walkXObject(fz_context *ctx, Walk &walk, pdf_obj *xobject, int depth)
{
    pdf_obj *subtype = pdf_dict_get(ctx, xobject, PDF_NAME(Subtype));
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
        if (visit(ctx, walk, xobject))
            checkPicture(ctx, walk, xobject);
    } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form))) {
        walkContent(ctx, walk, xobject, depth);
    }
}

template<typename Each>
void forEachValue(fz_context *ctx, Walk &walk, pdf_obj *dictionary, Each &&each)
{
    if (!visit(ctx, walk, dictionary))
        return;
    const int length = pdf_dict_len(ctx, dictionary);
    for (int i = 0; i < length && walk.visits < MaxVisits; ++i)
        each(pdf_dict_get_val(ctx, dictionary, i));
}

void walkResources(fz_context *ctx, Walk &walk, pdf_obj *resources, int depth)
{
    if (depth > MaxDepth || !visit(ctx, walk, resources))
        return;
    forEachValue(ctx, walk, pdf_dict_get(ctx, resources, PDF_NAME(XObject)),
                 [&](pdf_obj *xobject) { walkXObject(ctx, walk, xobject, depth); });
    forEachValue(ctx, walk, pdf_dict_get(ctx, resources, PDF_NAME(Pattern)),
                 [&](pdf_obj *pattern) { walkContent(ctx, walk, pattern, depth); });
    forEachValue(ctx, walk, pdf_dict_get(ctx, resources, PDF_NAME(ExtGState)), [&](pdf_obj *state) {
        pdf_obj *softMask = pdf_dict_get(ctx, state, PDF_NAME(SMask));
        if (pdf_is_dict(ctx, softMask))
            walkContent(ctx, walk, pdf_dict_get(ctx, softMask, PDF_NAME(G)), depth);
    });
    forEachValue(ctx, walk, pdf_dict_get(ctx, resources, PDF_NAME(Font)), [&](pdf_obj *font) {
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)))
            walkContent(ctx, walk, font, depth);
    });
}

void walkAnnotations(fz_context *ctx, Walk &walk, pdf_obj *annotations)
{
    const int count = pdf_array_len(ctx, annotations);
    for (int i = 0; i < count && walk.visits < MaxVisits; ++i) {
        pdf_obj *appearances = pdf_dict_get(ctx, pdf_array_get(ctx, annotations, i), PDF_NAME(AP));
        pdf_obj *normal = pdf_dict_get(ctx, appearances, PDF_NAME(N));
        if (pdf_is_stream(ctx, normal))
            walkContent(ctx, walk, normal, 0);
        else
            forEachValue(ctx, walk, normal,
                         [&](pdf_obj *state) { walkContent(ctx, walk, state, 0); });
    }
}

} // namespace

void holdBackOversizedPictures(fz_context *ctx, pdf_page *page, HeldPictures *held,
                               const volatile int *stop)
{
    Walk walk {held, stop, {}};
    fz_var(walk);
    fz_try(ctx)
    {
        walkResources(ctx, walk, pdf_page_resources(ctx, page), 0);
        walkAnnotations(ctx, walk, pdf_dict_get(ctx, page->obj, PDF_NAME(Annots)));
    }
    fz_always(ctx)
    {
        fz_free(ctx, walk.seen.slots);
    }
    fz_catch(ctx)
    {
        // A damaged object ends the look where it is, with what it found held: the
        // interpreter meets the object as it would have without the look.
    }
}

void releaseHeldPictures(fz_context *ctx, HeldPictures *held)
{
    for (int i = 0; i < held->count; ++i)
        fz_drop_image(ctx, held->images[i]);
    fz_free(ctx, held->images);
    *held = HeldPictures();
}

bool isHeldBackPicture(const fz_image *image)
{
    return image && image->get_pixmap == standInPixmap;
}

} // namespace pdfengine
