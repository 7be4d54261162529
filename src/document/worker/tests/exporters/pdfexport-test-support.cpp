/*
 * Reads exported PDFs back and compares how they look. One part opens a file through the project's
 * engine and collects page boxes and annotation summaries; another has an external program render
 * a page to a PNG and loads it. The scene can be drawn at the same scale by the project's own
 * renderer, and the last helper turns two such images into one number for a test to bound. A
 * missing or failing external program is reported as a test failure and gives a null image.
 */
#include "pdfexport-test-support.h"

#include "mupdf/mupdf-engine.h"

#include "scene/render/scenerendercontext.h"

#include "testsupport/helper-process.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace exporttest {

WrittenPdf readWrittenPdf(const QString &path, const QString &password)
{
    WrittenPdf written;
    // Held until the function returns, as the raw document handle is used throughout. Being
    // declared before the document, it is released only after the document is closed.
    const auto held = PdfiumWrapper::instance().lock();
    std::unique_ptr<PdfiumFileDocument> document = PdfiumFileDocument::open(path);
    const QByteArray utf8 = password.toUtf8();
    // On failure the caller gets the default result: opened is false and there are no pages.
    if (!document || !document->load(utf8.constData()))
        return written;
    written.opened = true;
    written.neededPassword = document->neededPassword();
    const int count = PdfInternal::pageCount(document->document);
    for (int i = 0; i < count; ++i) {
        WrittenPage page;
        bool ok = false;
        page.boxes = PdfInternal::pageBoxesAt(document->document, i, &ok);
        pdf_document *handle = document->document;
        // Subtypes of the page's annotations and whether each has a normal appearance.
        char names[16][32] = {};
        // MuPDF raises errors with longjmp, which skips C++ destructors. The callback therefore
        // writes into plain character arrays, and the strings are made after it. At most 16
        // annotations are taken, each cut to 31 characters; "Highlight+AP+Quads+ReadOnly" needs
        // 27.
        int named = 0;
        pdfengine::guarded([&](fz_context *ctx) {
            pdf_obj *annotations
                = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, handle, i), PDF_NAME(Annots));
            for (int a = 0; a < pdf_array_len(ctx, annotations) && named < 16; ++a) {
                pdf_obj *annotation = pdf_array_get(ctx, annotations, a);
                // True only for a stream. An appearance entry that is a dictionary of states does
                // not get "+AP".
                const bool appearance = pdf_is_stream(ctx, pdf_dict_getp(ctx, annotation, "AP/N"));
                const bool quads
                    = pdf_is_array(ctx, pdf_dict_get(ctx, annotation, PDF_NAME(QuadPoints)));
                const bool readOnly
                    = pdf_dict_get_int(ctx, annotation, PDF_NAME(F)) & PDF_ANNOT_IS_READ_ONLY;
                std::snprintf(names[named++], sizeof names[0], "%s%s%s%s",
                              pdf_to_name(ctx, pdf_dict_get(ctx, annotation, PDF_NAME(Subtype))),
                              appearance ? "+AP" : "", quads ? "+Quads" : "",
                              readOnly ? "+ReadOnly" : "");
            }
        });
        for (int a = 0; a < named; ++a)
            page.annotations << QString::fromLatin1(names[a]);
        written.pages.push_back(page);
    }
    return written;
}

QImage renderWithTool(const QString &tool, const QString &pdfPath, int page, const QString &dir)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        ADD_FAILURE() << qPrintable(tool) << " is not installed (tools/debian-packages.txt)";
        return QImage();
    }
    QProcess process;
    QString output;
    qztest::tieToTest(process);
    if (tool == QLatin1String("mutool")) {
        output = dir + QStringLiteral("/mutool-%1.png").arg(page);
        process.start(tool,
                      {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                       QStringLiteral("227"), QStringLiteral("-o"), output, pdfPath,
                       QString::number(page + 1)});
    } else {
        const QString stem = dir + QStringLiteral("/poppler-%1").arg(page);
        // With -singlefile, pdftoppm adds ".png" to the stem itself, so the stem is passed bare
        // and the full name is kept for loading.
        output = stem + QStringLiteral(".png");
        process.start(tool,
                      {QStringLiteral("-r"), QStringLiteral("227"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), QStringLiteral("-f"),
                       QString::number(page + 1), QStringLiteral("-l"), QString::number(page + 1),
                       pdfPath, stem});
    }
    // Waits a minute at most, and a program that could not be started ends up here too.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(tool)
                      << " failed: " << process.readAllStandardError().toStdString();
        return QImage();
    }
    return QImage(output).convertToFormat(QImage::Format_RGB32);
}

double differingFraction(const QImage &a, const QImage &b, int tolerance)
{
    // Takes the larger width and the larger height, and a pixel missing from either image counts
    // as differing. Equal content at 10x8 and 8x10 is compared over 10x10: 64 pixels overlap, 36
    // do not, giving 0.36.
    const QSize size = a.size().expandedTo(b.size());
    // Two empty images count as wholly different, so two failed renderings cannot pass as equal.
    if (size.isEmpty())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool inA = x < a.width() && y < a.height();
            const bool inB = x < b.width() && y < b.height();
            if (!inA || !inB) {
                ++differing;
                continue;
            }
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance
                || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++differing;
        }
    }
    return double(differing) / double(qint64(size.width()) * size.height());
}

QImage renderScene(Scene &scene, const QRect &pageRect)
{
    QImage image(pageRect.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so anything the scene leaves undrawn needs this white.
    image.fill(Qt::white);
    SceneRenderContext context;
    context.targetImage = &image;
    context.targetRect = QRect(QPoint(0, 0), pageRect.size());
    // Moves the page's corner to pixel 0,0: for a page starting at x = -702, scene x -702 lands in
    // column 0.
    context.setTransform(QTransform::fromTranslate(-pageRect.x(), -pageRect.y()));
    context.fillColor = Qt::white;
    scene.render(context);
    return image;
}

} // namespace exporttest
