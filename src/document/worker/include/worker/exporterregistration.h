#pragma once

// Fills exporterRegistry with an exporter for each export format (entry/exportformats.h),
// under the format's key: "pdf" (based on the PDF among a document's source files, annotating
// source pages when annotatePdfs is set, the program's "AnnotatePdfs" setting of the group
// "Experimental"), "svg", "png", "html" and "qzdoc".
// Called once at start, before any export; clearing the registry is the caller's.

void registerDocumentExporters(bool annotatePdfs);
