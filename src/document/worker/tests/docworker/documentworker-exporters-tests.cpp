/*
 * Exports a three-page notebook through a running worker, once per output format, and compares the
 * file names the worker reports with a table. A table row gets its own fixture, worker and output
 * folder, while the exporter registry is shared: it is filled before the first row and cleared
 * after the last. The reported files must exist on disk, and PDF output is also opened again with
 * PDFium to count its pages.
 */
#include "worker-test-support.h"

#include "worker/exporterregistration.h"
#include "worker/registries.h"

#include "mupdf/pdfinternal-write.h"
#include "pdfiumwrapper/pdfiumdocument.h"
#include "pdfiumwrapper/pdfiumwrapper.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using workertest::WorkerFixture;

struct ExporterFormatRow
{
    const char *label;
    DocumentWorkerExportSettings::Type type;
    // Files the export reports, by name.
    QStringList names;
};

// A notebook of three pages exported through the worker's job, with the program's makers.
TEST(DocumentWorkerExport, ExportsANotebookInEveryPerPageFormat)
{
    registerDocumentExporters(false);
    const std::vector<ExporterFormatRow> rows = {
        {"png",
         DocumentWorkerExportSettings::Type::Png,
         {"Notes - page 1.png", "Notes - page 2.png", "Notes - page 3.png"}},
        {"svg",
         DocumentWorkerExportSettings::Type::Svg,
         {"Notes - page 1.svg", "Notes - page 2.svg", "Notes - page 3.svg"}},
        {"pdf", DocumentWorkerExportSettings::Type::Pdf, {"Notes.pdf"}},
    };
    for (const ExporterFormatRow &row : rows) {
        SCOPED_TRACE(row.label);
        WorkerFixture fixture(3);
        fixture.make();
        fixture.worker->start();
        // Only the second page is drawn on; the untouched pages must still come out, so the image
        // rows expect three names.
        ASSERT_TRUE(fixture.drawStroke(fixture.pageId(1)));
        const QString folder = fixture.dir.makeDir(QStringLiteral("out"));
        DocumentWorkerExportSettings settings;
        settings.type = row.type;
        settings.name = QStringLiteral("Notes");
        // A PDF is one file, so the path names that file. The image formats take a folder, and
        // their file names are built from settings.name: "Notes" gives "Notes - page 1.png".
        settings.path = row.type == DocumentWorkerExportSettings::Type::Pdf
            ? folder + QStringLiteral("/Notes.pdf")
            : folder;
        // Connected before the request, so that an export that ends quickly is still counted.
        QSignalSpy finished(fixture.worker.get(), &IDocumentWorker::exportFinished);
        fixture.worker->requestExportDocument(settings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 30000));
        QStringList reported;
        for (const QString &path : finished.at(0).at(2).toStringList()) {
            EXPECT_TRUE(QFile::exists(path)) << qPrintable(path);
            reported << QFileInfo(path).fileName();
        }
        EXPECT_EQ(reported, row.names);
        if (row.type == DocumentWorkerExportSettings::Type::Pdf) {
            // PDFium is not thread-safe, so the lock is held while the document is opened and
            // counted. Declared before the document, it is also released after the document has
            // been closed.
            const auto held = PdfiumWrapper::instance().lock();
            auto document = PdfiumFileDocument::open(settings.path);
            ASSERT_TRUE(document && document->load(nullptr));
            EXPECT_EQ(PdfInternal::pageCount(document->document), 3);
        }
    }
    exporterRegistry.clear();
}

} // namespace
