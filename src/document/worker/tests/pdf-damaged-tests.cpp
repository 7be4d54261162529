#include "pdf-test-support.h"

#include "mupdf/pdfinternal.h"
#include "worker/pdfrenderer.h"

#include <gtest/gtest.h>

// Damaged and hostile files: every operation answers with a result, an error one or not, and
// nothing allocates more than the file can justify.

namespace {

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

pdftest::PageContent pageWith(const QByteArray &content)
{
    pdftest::PageContent page;
    page.content = content;
    return page;
}

QByteArray hugeImageDocument()
{
    pdftest::PdfBuilder builder;
    // Claims a picture of 10^10 pixels and carries a few bytes of it.
    const int image = builder.addStream("<< /Type /XObject /Subtype /Image /Width 100000 "
                                        "/Height 100000 /ColorSpace /DeviceRGB "
                                        "/BitsPerComponent 8 >>",
                                        QByteArray(64, '\x80'));
    pdftest::PageContent page = pageWith(pdftest::imageAt("/Im1", QRectF(0, 0, 595, 842)));
    page.xobjects = "/Im1 " + pdftest::ref(image);
    builder.addPage(page);
    return builder.build();
}

QByteArray selfDrawingFormDocument()
{
    pdftest::PdfBuilder builder;
    const int form = builder.reserve();
    builder.set(form,
                "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << "
                "/XObject << /Fm1 "
                    + pdftest::ref(form) + " >> >> /Length 8 >>\nstream\n/Fm1 Do\nendstream");
    pdftest::PageContent page = pageWith("/Fm1 Do\n");
    page.xobjects = "/Fm1 " + pdftest::ref(form);
    builder.addPage(page);
    return builder.build();
}

QByteArray lyingPageCountDocument()
{
    pdftest::PdfBuilder builder;
    builder.addPage(pageWith(pdftest::textAt(72, 700, 12, "one page")));
    builder.setPageCountOverride(2000000000);
    return builder.build();
}

QByteArray hugePageDocument()
{
    pdftest::PdfBuilder builder;
    pdftest::PageContent page = pageWith(pdftest::textAt(72, 700, 12, "vast"));
    page.mediaBox = QRectF(0, 0, 1e30, 1e30);
    builder.addPage(page);
    return builder.build();
}

QByteArray cyclicPageTreeDocument()
{
    // The page tree's root lists itself as its only kid.
    QByteArray file = pdftest::simpleDocument();
    file.replace("/Kids [ 3 0 R ]", "/Kids [ 1 0 R ]");
    return file;
}

} // namespace

class PdfDamaged : public PdfFileTest
{ };

TEST_F(PdfDamaged, EveryOperationAnswers)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray good = pdftest::linkDocument();
    QByteArray brokenXref = good;
    brokenXref.replace("0000000", "0000009");
    const std::vector<Row> rows = {
        {"truncated", good.left(good.size() / 2)},
        {"header and garbage", "%PDF-1.7\n" + QByteArray(4096, '\xAB')},
        {"xref offsets wrong", brokenXref},
        {"arrays nested deeply", pdftest::singlePage(nested(100000) + " re f\n")},
        {"object nested deeply",
         [] {
             pdftest::PdfBuilder builder;
             builder.addPage(pageWith("0 0 1 1 re f\n"));
             builder.add("<< /Deep " + nested(100000) + " >>");
             return builder.build();
         }()},
        {"huge image", hugeImageDocument()},
        {"form that draws itself", selfDrawingFormDocument()},
        {"page tree that contains itself", cyclicPageTreeDocument()},
        {"page count that lies", lyingPageCountDocument()},
        {"huge page", hugePageDocument()},
        {"drawings far outside the page",
         pdftest::singlePage("0 0 0 rg -1e30 -1e30 2e30 2e30 re f 1 0 0 rg 1e20 1e20 1 1 re f\n"
                             + pdftest::textAt(1e15, -1e15, 12, "far"))},
        {"cyclic outline", pdftest::cyclicOutlineDocument()},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = write(QString("damaged-%1.pdf").arg(index++), row.bytes);
        PdfRenderer renderer;
        renderer.setSourcePath(path);
        if (!renderer.initialize())
            continue;
        // No more pages than the file holds.
        EXPECT_LE(renderer.pageCount(), 3);
        const int pages = std::min(renderer.pageCount(), 3);
        for (int page = 0; page < pages; ++page) {
            const QSizeF size = renderer.pageSize(page);
            const QSizeF scaled = size.isValid() ? size / 4 : QSizeF(150, 200);
            for (const char *filter : {"off", "auto", "fullpage"}) {
                renderer.backgroundFilter = QString(filter);
                renderer.renderToImage(page, QSize(150, 200), QPointF(), scaled);
            }
            renderer.extractTextGlyphs(page);
            renderer.search(page, "e");
            renderer.extractLinks(page, DocumentRenderer::ExtractPdfUrls::Yes);
        }
        renderer.chapters();
        renderer.orientation();
    }
}

TEST_F(PdfDamaged, AHugeImageIsNotAllocated)
{
    const QString path = write("huge-image.pdf", hugeImageDocument());
    PdfRenderer renderer;
    renderer.setSourcePath(path);
    ASSERT_TRUE(renderer.initialize());
    renderer.backgroundFilter = QString("auto");
    // The image cannot be decoded within the engine's memory: the render fails or leaves the
    // page white, and the process lives on.
    const RenderResult result = renderer.renderToImage(0, QSize(595, 842), {}, QSizeF(595, 842));
    if (result.hasImage()) {
        EXPECT_EQ(result.image().pixel(300, 400), 0xFFFFFFFFu);
    }
}

// Looking a page up costs the engine the square of its depth, and each later page-size job
// pays it again: a tree past the bounds is refused when the file opens, before any look-up.
TEST_F(PdfDamaged, APageTreePastItsBoundsIsRefusedWhenOpened)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        // 0 when refused.
        int pages;
    };
    const auto flatPages = [](int count) {
        pdftest::PdfBuilder builder;
        const int root = builder.reserve();
        QByteArray kids;
        for (int index = 0; index < count; ++index)
            kids += ' '
                + pdftest::ref(builder.add("<< /Type /Page /Parent " + pdftest::ref(root)
                                           + " /MediaBox [0 0 595 842] >>"));
        builder.set(root,
                    "<< /Type /Pages /Kids [" + kids + " ] /Count " + QByteArray::number(count)
                        + " >>");
        builder.setPagesRoot(root);
        return builder.build();
    };
    const int depth = PdfInternal::MaxPageTreeDepth;
    const std::vector<Row> rows = {
        {"one page 20,000 levels down", pdftest::nestedPagesDocument(20000, false), 0},
        {"a page on each of 20,000 levels", pdftest::nestedPagesDocument(20000, true), 0},
        {"one page at the deepest level allowed", pdftest::nestedPagesDocument(depth, false), 1},
        {"one page a level below it", pdftest::nestedPagesDocument(depth + 1, false), 0},
        {"a page on each level allowed", pdftest::nestedPagesDocument(depth, true), depth},
        {"as many pages as allowed", flatPages(PdfInternal::MaxPages), PdfInternal::MaxPages},
        {"one page more", flatPages(PdfInternal::MaxPages + 1), 0},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = write(QString("tree-%1.pdf").arg(index++), row.bytes);
        PdfRenderer renderer;
        renderer.setSourcePath(path);
        EXPECT_EQ(renderer.initialize(), row.pages > 0);
        EXPECT_EQ(renderer.pageCount(), row.pages);
        EXPECT_EQ(renderer.readProblem(),
                  row.pages > 0 ? DocumentRenderer::ReadProblem::None
                                : DocumentRenderer::ReadProblem::TooComplex);
    }
}
