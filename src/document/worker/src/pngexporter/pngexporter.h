#pragma once

// Writes each exported page as one PNG file in the request's folder: the page content the
// worker rendered, named after the document and the page number.

#include "worker/documentexporter.h"

class PngExporter : public DocumentExporter
{
    Q_OBJECT

public:
    static constexpr DocumentWorkerExportSettings::Type format
        = DocumentWorkerExportSettings::Type::Png;

    using DocumentExporter::DocumentExporter;

    bool needsContentImage() override { return true; }
    // False when the output folder is missing: no page could be written into it.
    bool beginExport() override;
    // Reports the file only when it was written.
    void exportPage(Page *page, int index) override;
    void endExport() override;
    // Files already written stay.
    void cancelExport() override;
};
