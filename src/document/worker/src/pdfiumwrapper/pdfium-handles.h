#pragma once

// The engine's document and page handles, opaque outside src/mupdf and src/pdfiumwrapper.

struct pdf_document;
struct pdf_page;

namespace PdfInternal {
using DocumentHandle = pdf_document *;
using PageHandle = pdf_page *;
} // namespace PdfInternal
