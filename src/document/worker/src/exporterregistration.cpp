#include "worker/exporterregistration.h"

#include "bundleexporter/bundleexporter.h"
#include "htmlexporter/htmlexporter.h"
#include "pdfexporter/pdfexporter.h"
#include "pngexporter/pngexporter.h"
#include "svgexporter/svgexporter.h"

#include "worker/registries.h"

#include "entry/exportformats.h"
#include "entryfile/filekinds.h"

#include <algorithm>
#include <utility>

namespace {

using Type = DocumentWorkerExportSettings::Type;

// The writers, each of the format its class names: every row of the table has exactly one,
// and each writes a row of it.
template<class... Exporters>
struct ExportWriters
{
    static constexpr Type formats[] = {Exporters::format...};

    static constexpr bool eachRowOnce()
    {
        if (std::size(formats) != exportFormats().size())
            return false;
        for (const ExportFormat &row : exportFormats()) {
            if (std::count(std::begin(formats), std::end(formats), row.type) != 1)
                return false;
        }
        return true;
    }

    template<class Exporter>
    static constexpr bool holds()
    {
        return std::count(std::begin(formats), std::end(formats), Exporter::format) == 1;
    }
};

using Writers = ExportWriters<PdfExporter, PngExporter, SvgExporter, HtmlExporter, BundleExporter>;
static_assert(Writers::eachRowOnce(), "an export format without its writer, or with two");

// The maker of Exporter under the key of its own format's row.
template<class Exporter, class Make>
std::pair<Type, Factory<DocumentExporter>::Maker> writer(Make make)
{
    static_assert(Writers::holds<Exporter>(), "a writer that Writers does not list");
    return {Exporter::format, [make] { return std::unique_ptr<DocumentExporter>(make()); }};
}

template<class Exporter>
std::pair<Type, Factory<DocumentExporter>::Maker> writer()
{
    return writer<Exporter>([] { return std::make_unique<Exporter>(); });
}

} // namespace

void registerDocumentExporters(bool annotatePdfs)
{
    // A document whose source files hold a PDF (an imported PDF, a book printed into one) is
    // exported from that PDF.
    QStringList basedOnPdf;
    for (const entry::kinds::FileKind &kind : entry::kinds::kFileKinds) {
        if (kind.sourceFiles.value.contains(u".pdf"))
            basedOnPdf.append(entry::kinds::qs(kind.key.value).toString());
    }
    const std::pair<Type, Factory<DocumentExporter>::Maker> makers[] = {
        writer<PdfExporter>([annotatePdfs, basedOnPdf] {
            return std::make_unique<PdfExporter>(annotatePdfs, basedOnPdf);
        }),
        writer<PngExporter>(),
        writer<SvgExporter>(),
        writer<HtmlExporter>(),
        writer<BundleExporter>(),
    };
    for (const auto &[type, maker] : makers)
        exporterRegistry.add(exporterKey(type), maker);
}
