#pragma once

// The registries through which document workers make renderers and exporters, keyed by
// file-type name ("pdf", "epub"; "pdf", "svg", "png", "html", "qzdoc"), and the kinds of
// document that open in a way of their own ("epub"); a worker opens a PDF and a notebook
// itself when no kind is registered for them.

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

// Stores the cover picture of an EPUB (its path) as the thumbnail at the second path, unless
// one is there; the third argument says whether there is room. The application sets it; the
// thumbnail of an EPUB's first page is drawn the ordinary way without it or when it fails.
using EpubCoverExtractor = std::function<pestd::expected<QString, std::string>(
    const QString &, const QString &, const std::function<bool()> &)>;
extern EpubCoverExtractor epubCoverExtractor;
