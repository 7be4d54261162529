#pragma once

// The formats a document exports to, one row each: what the export task, the document
// worker's exporter registry and the export dialog know of a format. They sit here, with the
// export request, because the export task of this library reads them; the worker adds the
// exporter that writes each format by its type.

#include "entry/documentworker-requests.h"

#include <QLatin1String>
#include <QtGlobal>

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

// In the order the export dialog offers them. A constant, so that the worker's registration
// of the writers checks at compile time that each row has one writer and each writer a row.
inline constexpr ExportFormat kExportFormats[] = {
    {DocumentWorkerExportSettings::Type::Pdf, QLatin1String("pdf"), QLatin1String("pdf"),
     ExportDestination::File, QT_TRANSLATE_NOOP("ExportDialog", "PDF"),
     QT_TRANSLATE_NOOP("ExportTask", "Unable to export %1 as PDF"), nullptr},
    {DocumentWorkerExportSettings::Type::Png, QLatin1String("png"), QLatin1String("png"),
     ExportDestination::PageFolder, QT_TRANSLATE_NOOP("ExportDialog", "PNG images"),
     QT_TRANSLATE_NOOP("ExportTask", "Unable to export %1 as PNG"), nullptr},
    {DocumentWorkerExportSettings::Type::Svg, QLatin1String("svg"), QLatin1String("svg"),
     ExportDestination::PageFolder, QT_TRANSLATE_NOOP("ExportDialog", "SVG images"),
     QT_TRANSLATE_NOOP("ExportTask", "Unable to export %1 as SVG"), nullptr},
    // A document without typed text has nothing to put into a page of text.
    {DocumentWorkerExportSettings::Type::Html, QLatin1String("html"), QLatin1String("html"),
     ExportDestination::PageFolder, QT_TRANSLATE_NOOP("ExportDialog", "HTML"),
     QT_TRANSLATE_NOOP("ExportTask", "Failed to export %1 as HTML"),
     QT_TRANSLATE_NOOP("ExportTask", "'%1' has no text to export as HTML")},
    {DocumentWorkerExportSettings::Type::QzBundle, QLatin1String("qzdoc"), QLatin1String("qzdoc"),
     ExportDestination::Bundle, QT_TRANSLATE_NOOP("ExportDialog", "qZ file"),
     QT_TRANSLATE_NOOP("ExportTask", "Unable to export %1 as Bundle"), nullptr},
};

constexpr std::span<const ExportFormat> exportFormats()
{
    return kExportFormats;
}

// Null for a number that is no format's.
constexpr const ExportFormat *exportFormat(DocumentWorkerExportSettings::Type type)
{
    for (const ExportFormat &format : kExportFormats) {
        if (format.type == type)
            return &format;
    }
    return nullptr;
}
