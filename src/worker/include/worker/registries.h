#pragma once

// The two registries through which document workers make renderers and exporters, keyed by
// file-type name ("pdf", "epub"; "pdf", "svg", "png", "html", "qzdoc").

#include "worker/documentexporter.h"
#include "worker/documentrenderer.h"
#include "worker/factory.h"

extern Factory<DocumentRenderer> rendererRegistry;
extern Factory<DocumentExporter> exporterRegistry;
