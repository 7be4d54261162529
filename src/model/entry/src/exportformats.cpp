/*
 * Keeps one table of what each export type needs: extension, kind of destination and texts. The
 * texts are only marked for translation here and are translated where they are used, as
 * ExportTask::failureText() does, so the context given here must match the one used there.
 */
#include "entry/exportformats.h"

#include <QtGlobal>

#include <algorithm>

namespace {

using Type = DocumentWorkerExportSettings::Type;

// Static storage, so the span and pointers handed out stay valid while the program runs. A null
// last field means the format has no text of its own for an empty export, and the general failure
// text is used.
constexpr ExportFormat formats[] = {
    {Type::Pdf, QLatin1String("pdf"), QLatin1String("pdf"), ExportDestination::File,
     QT_TRANSLATE_NOOP("ExportDialog", "PDF"),
     QT_TRANSLATE_NOOP("ExportTask", "Unable to export %1 as PDF"), nullptr},
    {Type::Png, QLatin1String("png"), QLatin1String("png"), ExportDestination::PageFolder,
     QT_TRANSLATE_NOOP("ExportDialog", "PNG images"),
     QT_TRANSLATE_NOOP("ExportTask", "Unable to export %1 as PNG"), nullptr},
    {Type::Svg, QLatin1String("svg"), QLatin1String("svg"), ExportDestination::PageFolder,
     QT_TRANSLATE_NOOP("ExportDialog", "SVG images"),
     QT_TRANSLATE_NOOP("ExportTask", "Unable to export %1 as SVG"), nullptr},
    // A document without typed text has nothing to put into a page of text.
    {Type::Html, QLatin1String("html"), QLatin1String("html"), ExportDestination::PageFolder,
     QT_TRANSLATE_NOOP("ExportDialog", "HTML"),
     QT_TRANSLATE_NOOP("ExportTask", "Failed to export %1 as HTML"),
     QT_TRANSLATE_NOOP("ExportTask", "'%1' has no text to export as HTML")},
    {Type::QzBundle, QLatin1String("qzdoc"), QLatin1String("qzdoc"), ExportDestination::Bundle,
     QT_TRANSLATE_NOOP("ExportDialog", "qZ file"),
     QT_TRANSLATE_NOOP("ExportTask", "Unable to export %1 as Bundle"), nullptr},
};

} // namespace

std::span<const ExportFormat> exportFormats()
{
    return formats;
}

const ExportFormat *exportFormat(DocumentWorkerExportSettings::Type type)
{
    const auto found
        = std::find_if(std::begin(formats), std::end(formats),
                       [type](const ExportFormat &format) { return format.type == type; });
    // Null for a type without a row, so callers must check; ExportTask::resolveDestination() then
    // falls back to a page folder.
    return found == std::end(formats) ? nullptr : found;
}
