#pragma once

// Pictures that the engine decodes whole as it loads them, before any device sees them: the
// JPEG 2000 ones. Their decoder allocates the whole picture from the C library's heap, where
// the engine's bound on its memory does not reach, and a picture of a kilobyte that claims
// 100,000 by 100,000 pixels took gigabytes and the rest of its page with it. So before a page
// runs, the pictures its content can reach are looked up, the header of each such picture is
// read, and one that claims more than a page may decode is replaced, in the engine's cache of
// loaded pictures, by a stand-in that no device draws.
//
// Engine-side code, called inside pdfengine::guarded().

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>

namespace pdfengine {

// The decoder keeps four bytes a sample: a quarter of what other pictures may have. That
// still holds a colour scan of an A4 page at 600 dpi.
inline constexpr std::int64_t MaxJpxSamples = std::int64_t(1) << 27;
// How far into a picture's data its header is looked for; a picture whose header lies
// farther is refused as well, its size unknown.
inline constexpr std::size_t MaxJpxHeaderSearch = std::size_t(1) << 20;

// The stand-ins put into the cache for one run, kept while it runs: the cache drops only
// what nobody else holds, so they stay there until the run has ended.
struct HeldPictures
{
    fz_image **images = nullptr;
    int count = 0;
    int capacity = 0;
};

// Looks through the resources of the page's content, of the forms, patterns and Type 3
// fonts it uses and of its annotations' appearances; an engine error ends the look early,
// without leaving it. stop, when it becomes non-zero, ends it early too (the run's cookie).
void holdBackOversizedPictures(fz_context *ctx, pdf_page *page, HeldPictures *held,
                               const volatile int *stop);
void releaseHeldPictures(fz_context *ctx, HeldPictures *held);

// Whether the image is such a stand-in.
bool isHeldBackPicture(const fz_image *image);

} // namespace pdfengine
