#pragma once

// PDF exports over a library document backed by a PDF the tests make, and what the written
// file holds, read back through the project's engine.

#include "export-test-support.h"

#include "../pdf-builder.h"
#include "../pdf-test-files.h"

#include "mupdf/pdfinternal-write.h"
#include "pdfexporter/pdfexporter.h"
#include "pdfiumwrapper/pdfiumdocument.h"
#include "pdfiumwrapper/pdfiumwrapper.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace exporttest {

struct PdfExportRun
{
    // sourcePageCount 0: a notebook.
    explicit PdfExportRun(const QByteArray &source, int documentPages, bool annotate = false)
        : exporter(annotate, {QStringLiteral("pdf"), QStringLiteral("epub")})
    {
        for (int i = 0; i < documentPages; ++i)
            library.addPage();
        library.prepare(exporter, QStringLiteral("Document"));
        exporter.pages.clear();
        if (!source.isEmpty()) {
            qztest::writeFile(library.files.externalDocumentPath(QStringLiteral("pdf")), source);
            exporter.fileType = QStringLiteral("pdf");
        }
        exporter.settings.path = library.dir.filePath(QStringLiteral("out.pdf"));
    }

    bool run()
    {
        if (exporter.pages.isEmpty()) {
            for (std::size_t i = 0; i < library.pages.size(); ++i)
                exporter.pages.append(static_cast<int>(i));
        }
        return library.run(exporter);
    }

    QString output() const { return exporter.settings.path; }

    ExportLibrary library;
    PdfExporter exporter;
};

// What a written PDF holds, page by page.
struct WrittenPage
{
    PdfInternal::PageBoxes boxes;
    // Subtype, "+AP" with a normal appearance stream, "+Quads" with quadrilaterals,
    // "+ReadOnly" when it takes no clicks.
    QStringList annotations;
};

struct WrittenPdf
{
    bool opened = false;
    bool neededPassword = false;
    std::vector<WrittenPage> pages;

    std::vector<double> widths() const
    {
        std::vector<double> result;
        for (const WrittenPage &page : pages)
            result.push_back(page.boxes.width);
        return result;
    }
};

WrittenPdf readWrittenPdf(const QString &path, const QString &password = QString());

// The page rendered by another reader at 227 pixels per inch: "mutool" or "pdftoppm". Null
// when the reader fails; the test fails when the reader is not installed.
QImage renderWithTool(const QString &tool, const QString &pdfPath, int page, const QString &dir);

// Pixels whose channels differ by more than tolerance, as a fraction of the larger image.
double differingFraction(const QImage &a, const QImage &b, int tolerance = 64);

// The scene as the project draws it at one page pixel a pixel, the page's top left at the
// image's.
QImage renderScene(Scene &scene, const QRect &pageRect);

} // namespace exporttest
