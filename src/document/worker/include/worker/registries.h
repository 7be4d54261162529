#pragma once

// The registries through which document workers make renderers and exporters, keyed by the
// file type's key of its row in entryfile/filekinds.h and by the export format's key of its
// row in entry/exportformats.h, and the kinds of document that open in a way of their own; a
// worker opens a PDF and a notebook itself when no kind is registered for them.

#include "worker/documentexporter.h"
#include "worker/documentkind.h"
#include "worker/documentrenderer.h"
#include "worker/factory.h"

#include "pestd/expected.h"

#include <QString>

#include <functional>
#include <string>

extern Factory<DocumentRenderer> rendererRegistry;
extern Factory<DocumentExporter> exporterRegistry;
extern Factory<DocumentKind> documentKindRegistry;

// Stores the cover picture of a document's file (its path; a book's) as the thumbnail at the
// second path, unless one is there; the third argument says whether there is room. The
// registration of a kind with covers sets it; the first page's thumbnail is drawn the
// ordinary way without it or when it fails.
using CoverExtractor = std::function<pestd::expected<QString, std::string>(
    const QString &, const QString &, const std::function<bool()> &)>;
extern CoverExtractor coverExtractor;
