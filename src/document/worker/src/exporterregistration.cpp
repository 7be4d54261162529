#include "worker/exporterregistration.h"

#include "bundleexporter/bundleexporter.h"
#include "htmlexporter/htmlexporter.h"
#include "pdfexporter/pdfexporter.h"
#include "pngexporter/pngexporter.h"
#include "svgexporter/svgexporter.h"

#include "worker/registries.h"

void registerDocumentExporters(bool annotatePdfs)
{
    exporterRegistry.add(QStringLiteral("pdf"), [annotatePdfs] {
        return std::make_unique<PdfExporter>(
            annotatePdfs, QStringList {QStringLiteral("pdf"), QStringLiteral("epub")});
    });
    exporterRegistry.add(QStringLiteral("svg"), [] { return std::make_unique<SvgExporter>(); });
    exporterRegistry.add(QStringLiteral("png"), [] { return std::make_unique<PngExporter>(); });
    exporterRegistry.add(QStringLiteral("html"), [] { return std::make_unique<HtmlExporter>(); });
    exporterRegistry.add(QStringLiteral("qzdoc"),
                         [] { return std::make_unique<BundleExporter>(); });
}
