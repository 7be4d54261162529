#pragma once

// The engine's document and page handles, opaque outside src/mupdf and src/pdfiumwrapper.
// They sit below both, as the renders' image buffers do, so that the engine's functions, the
// wrapper over them and the renderer include one way only.

struct pdf_document;
struct pdf_page;

namespace PdfInternal {
using DocumentHandle = pdf_document *;
using PageHandle = pdf_page *;
} // namespace PdfInternal
