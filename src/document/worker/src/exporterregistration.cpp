#include "worker/exporterregistration.h"

#include "bundleexporter/bundleexporter.h"
#include "htmlexporter/htmlexporter.h"
#include "pdfexporter/pdfexporter.h"
#include "pngexporter/pngexporter.h"
#include "svgexporter/svgexporter.h"

#include "worker/registries.h"

#include <utility>

void registerDocumentExporters(bool annotatePdfs)
{
    using Type = DocumentWorkerExportSettings::Type;
    // The writer of each export format, under the format's own key.
    const std::pair<Type, Factory<DocumentExporter>::Maker> makers[] = {
        {Type::Pdf,
         [annotatePdfs] {
             return std::make_unique<PdfExporter>(
                 annotatePdfs, QStringList {QStringLiteral("pdf"), QStringLiteral("epub")});
         }},
        {Type::Png, [] { return std::make_unique<PngExporter>(); }},
        {Type::Svg, [] { return std::make_unique<SvgExporter>(); }},
        {Type::Html, [] { return std::make_unique<HtmlExporter>(); }},
        {Type::QzBundle, [] { return std::make_unique<BundleExporter>(); }},
    };
    for (const auto &[type, maker] : makers)
        exporterRegistry.add(exporterKey(type), maker);
}
