#pragma once

// The engine's document and page handles, opaque outside the wrapper's own sources.

struct pdf_document;
struct pdf_page;

namespace PdfInternal {
using DocumentHandle = pdf_document *;
using PageHandle = pdf_page *;
} // namespace PdfInternal
