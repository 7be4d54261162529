#pragma once

// The formats a document exports to, one row each: what the export task, the document
// worker's exporter registry and the export dialog know of a format. They sit here, with the
// export request, because the export task of this library reads them; the worker adds the
// exporter that writes each format by its type.

#include "entry/documentworker-requests.h"

#include <QLatin1String>

#include <span>

// Where the export task puts what an export writes, from the path the person chose.
enum class ExportDestination {
    // One file: a chosen folder gets a free name for it, any other path is the file.
    File,
    // One file with the document's own files in it; a chosen path without the format's
    // extension is a folder that gets a free name for it.
    Bundle,
    // A file per page, in a new folder named after the document below the chosen one.
    PageFolder,
};

struct ExportFormat
{
    // The number the requests, the stored interface settings and QML carry.
    DocumentWorkerExportSettings::Type type;
    // The key of the format's maker in the worker's exporter registry.
    QLatin1String key;
    // Without its dot.
    QLatin1String extension;
    ExportDestination destination;
    // Untranslated: the export dialog translates it in its own context, "ExportDialog".
    const char *label;
    // Untranslated, of the context "ExportTask"; %1 is the document's visible name. For an
    // export that wrote nothing.
    const char *failureText;
    // The same, for an export that found nothing of the document it exports; null for the
    // formats that always find something.
    const char *nothingToExportText;
};

// In the order the export dialog offers them.
std::span<const ExportFormat> exportFormats();
// Null for a number that is no format's.
const ExportFormat *exportFormat(DocumentWorkerExportSettings::Type type);
