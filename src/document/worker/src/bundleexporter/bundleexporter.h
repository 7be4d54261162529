#pragma once

// Packs one document, with every file that makes it up, into a document bundle: a zip whose
// member names are the files' paths relative to the library root, so that each begins with
// the entry id. The library's import reads it back under a new id. All the work is done in
// beginExport; the pages exported do not matter.

#include "worker/documentexporter.h"

#include "archive/zip.h"

#include <memory>

class BundleExporter : public DocumentExporter
{
    Q_OBJECT

public:
    static constexpr DocumentWorkerExportSettings::Type format
        = DocumentWorkerExportSettings::Type::QzBundle;

    using DocumentExporter::DocumentExporter;
    ~BundleExporter() override;

    // False, leaving no bundle at the path, when any file of the document cannot be packed.
    bool beginExport() override;
    void exportPage(Page *, int) override { }
    void endExport() override { }
    void cancelExport() override { }

private:
    bool writeBundle();
    // A file that must be there: false when it is missing or cannot be added.
    bool addFile(const QString &path);
    // Every file directly in the folder, with the images of each page file after it.
    bool addFolder(const QString &folder, bool withPageImages);

    std::unique_ptr<archive::ZipArchive> m_archive;
};
