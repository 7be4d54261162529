#pragma once

// The engine's document and page handles, opaque outside the wrapper's own sources.

struct pdf_document;
struct pdf_page;

namespace PdfInternal {
using Document = pdf_document *;
using Page = pdf_page *;
} // namespace PdfInternal
