/*
 * Makes PDF files that are broken, oversized or oddly shaped, writes them to disk and runs
 * PdfRenderer over them. A table of damaged files goes through the renderer's operations one after
 * another, and a second table holds page trees against the bounds in PdfInternal. The last test
 * compares the page boxes that the document code reports with those from the engine's own look-up.
 * Page trees that addPage cannot make are set object by object and named with setPagesRoot. Table
 * rows are written under file names of their own and opened by a new renderer, so no state passes
 * between them.
 */
#include "pdf-test-support.h"

#include "mupdf/mupdf-engine.h"
#include "mupdf/pdfinternal-write.h"
#include "mupdf/pdfinternal.h"
#include "pdfiumwrapper/pdfiumdocument.h"
#include "worker/pdfrenderer.h"

#include <gtest/gtest.h>

// Damaged and hostile files: every operation answers with a result, an error one or not, and
// nothing allocates more than the file can justify.

namespace {

// The brackets balance, so depth is the only strain on a parser: nested(3) is "[[[]]]".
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
    // Drawn over the whole default page, so that rendering cannot miss the image. Its claim comes
    // to 3 * 10^10 bytes of colour against the 64 that are there.
    pdftest::PageContent page = pageWith(pdftest::imageAt("/Im1", QRectF(0, 0, 595, 842)));
    page.xobjects = "/Im1 " + pdftest::ref(image);
    builder.addPage(page);
    return builder.build();
}

QByteArray selfDrawingFormDocument()
{
    pdftest::PdfBuilder builder;
    // Reserved first because the body has to contain its own number. The form's resources name the
    // form itself as /Fm1, and its content draws /Fm1, so following it naively would not end.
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
    // Two billion still fits an int, so the value reaches the file as given while /Kids lists a
    // single page.
    builder.setPageCountOverride(2000000000);
    return builder.build();
}

QByteArray hugePageDocument()
{
    pdftest::PdfBuilder builder;
    pdftest::PageContent page = pageWith(pdftest::textAt(72, 700, 12, "vast"));
    // The builder writes numbers in fixed notation, so the box holds 1e30 as a full row of digits
    // and stays valid syntax.
    page.mediaBox = QRectF(0, 0, 1e30, 1e30);
    builder.addPage(page);
    return builder.build();
}

QByteArray cyclicPageTreeDocument()
{
    // The page tree's root lists itself as its only kid.
    QByteArray file = pdftest::simpleDocument();
    // Old and new text are equally long, so the offsets in the cross-reference table stay right
    // and the cycle is the only damage.
    file.replace("/Kids [ 3 0 R ]", "/Kids [ 1 0 R ]");
    return file;
}

} // namespace

class PdfDamaged : public PdfFileTest
{ };

// Results are mostly ignored on purpose: what counts is that each call returns. A file that fails
// to open has given its answer and is skipped.
TEST_F(PdfDamaged, EveryOperationAnswers)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray good = pdftest::linkDocument();
    QByteArray brokenXref = good;
    // Hits offsets below 1000, which begin with seven zeros: 0000000015 becomes 0000009015 and
    // points 9000 bytes too far. Larger offsets have fewer leading zeros and stay as they are.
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
             // No page refers to this object, so the depth lies in the file's structure and not in
             // page content as in the row before.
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
        // The check above does not end the test when it fails, so the loop is capped as well; a
        // false count in the billions would otherwise keep it running.
        const int pages = std::min(renderer.pageCount(), 3);
        for (int page = 0; page < pages; ++page) {
            const QSizeF size = renderer.pageSize(page);
            // A quarter of the page's size keeps the renders small. A page without a valid size is
            // still rendered, at a made-up one.
            const QSizeF scaled = size.isValid() ? size / 4 : QSizeF(150, 200);
            // Each page is drawn once per filter setting, so that the damaged content goes through
            // each of the three.
            for (const char *filter : {"off", "auto", "fullpage"}) {
                renderer.backgroundFilter = QString(filter);
                renderer.renderToImage(page, QSize(150, 200), QPointF(), scaled);
            }
            renderer.extractTextGlyphs(page);
            renderer.search(page, "e");
            renderer.extractLinks(page, DocumentRenderer::ExtractPdfUrls::Yes);
        }
        // These two concern the whole document and are called even when it reports no pages.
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
        // A point near the middle of the 595 by 842 page, well inside the rectangle of the image,
        // so anything drawn from it would show here. The value is opaque white.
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
    // Pages of one object each, without content or resources, directly under one root. The root's
    // number is reserved first since each page names it as parent, and setPagesRoot makes the
    // catalogue point to it.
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
    // Taken from the constant, so the rows at the limit and one past it follow when the bound
    // changes.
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
        // A refused file has to fail in three ways at once: initialize() returns false, the page
        // count stays 0 and the problem reads TooComplex. An accepted one reports exactly the
        // pages of its row.
        EXPECT_EQ(renderer.initialize(), row.pages > 0);
        EXPECT_EQ(renderer.pageCount(), row.pages);
        EXPECT_EQ(renderer.readProblem(),
                  row.pages > 0 ? DocumentRenderer::ReadProblem::None
                                : DocumentRenderer::ReadProblem::TooComplex);
    }
}

// Pages are looked up through an index made once a document, where the tree is one the index
// reads as the engine's own look-up does. Whatever the tree, each page is the one the engine
// finds: the rows below must come out as without an index. Page n is n + 100 points tall.
TEST_F(PdfDamaged, EachPageOfAnOddTreeIsTheOneTheEngineFinds)
{
    using pdftest::ref;
    // Builds one page tree by hand. builder has to stay declared before root, whose initialiser
    // takes a number from it. made counts the pages in the order they are written, and that count
    // sets their heights, so pages must be made in reading order for a height to tell which page
    // was found.
    struct Tree
    {
        pdftest::PdfBuilder builder;
        int root = builder.reserve();
        int made = 0;

        // Returns the dictionary only and adds no object, so that a caller can also write it
        // inline. An empty type leaves /Type out.
        QByteArray page(const QByteArray &parent, const QByteArray &type = "/Type /Page")
        {
            return "<< " + type + " /Parent " + parent + " /MediaBox [0 0 200 "
                + QByteArray::number(100 + made++) + "] >>";
        }
        // Adds the pages as objects and returns their references, each with a space in front, so
        // that results can be joined into one /Kids list.
        QByteArray pages(int count, int parent)
        {
            QByteArray kids;
            for (int index = 0; index < count; ++index)
                kids += ' ' + ref(builder.add(page(ref(parent))));
            return kids;
        }
        QByteArray build(const QByteArray &rootBody)
        {
            builder.set(root, rootBody);
            builder.setPagesRoot(root);
            return builder.build();
        }
    };
    const auto flat = [] {
        Tree tree;
        return tree.build("<< /Type /Pages /Kids [" + tree.pages(5, tree.root) + " ] /Count 5 >>");
    };
    // The first node gets heights 100 and 101, the page between the nodes 102 and the second node
    // 103 to 105. Making the middle page before the first node's or after the second's would break
    // that order.
    const auto nested = [](const QByteArray &innerType) {
        Tree tree;
        const int first = tree.builder.reserve();
        const int second = tree.builder.reserve();
        tree.builder.set(first,
                         "<< " + innerType + " /Parent " + ref(tree.root) + " /Kids ["
                             + tree.pages(2, first) + " ] /Count 2 >>");
        const QByteArray middle = tree.pages(1, tree.root);
        tree.builder.set(second,
                         "<< " + innerType + " /Parent " + ref(tree.root) + " /Kids ["
                             + tree.pages(3, second) + " ] /Count 3 >>");
        return tree.build("<< /Type /Pages /Kids [" + ref(first) + middle + ' ' + ref(second)
                          + " ] /Count 6 >>");
    };
    const auto inlinePage = [] {
        Tree tree;
        const QByteArray before = tree.pages(2, tree.root);
        // Its dictionary goes into /Kids itself instead of a reference, so this page, 102 points
        // tall, has no object number of its own.
        const QByteArray written = tree.page(ref(tree.root));
        const QByteArray after = tree.pages(2, tree.root);
        return tree.build("<< /Type /Pages /Kids [" + before + ' ' + written + after
                          + " ] /Count 5 >>");
    };
    const auto sharedSubtree = [] {
        Tree tree;
        const int shared = tree.builder.reserve();
        tree.builder.set(shared,
                         "<< /Type /Pages /Parent " + ref(tree.root) + " /Kids ["
                             + tree.pages(2, shared) + " ] /Count 2 >>");
        const QByteArray middle = tree.pages(1, tree.root);
        // The shared node stands at both ends, so the tree reads 100, 101, 102, 100, 101: five
        // places in the list from three page objects.
        return tree.build("<< /Type /Pages /Kids [" + ref(shared) + middle + ' ' + ref(shared)
                          + " ] /Count 5 >>");
    };
    const auto untypedPage = [] {
        Tree tree;
        const QByteArray before = tree.pages(2, tree.root);
        const QByteArray bare = ref(tree.builder.add(tree.page(ref(tree.root), "")));
        const QByteArray after = tree.pages(2, tree.root);
        return tree.build("<< /Type /Pages /Kids [" + before + ' ' + bare + after
                          + " ] /Count 5 >>");
    };
    const auto countBeyondPages = [] {
        Tree tree;
        // Four pages under a /Count of 6; the next tree has it the other way round, five pages
        // under a /Count of 3.
        return tree.build("<< /Type /Pages /Kids [" + tree.pages(4, tree.root) + " ] /Count 6 >>");
    };
    const auto countShortOfPages = [] {
        Tree tree;
        return tree.build("<< /Type /Pages /Kids [" + tree.pages(5, tree.root) + " ] /Count 3 >>");
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"a flat list", flat()},
        {"two levels", nested("/Type /Pages")},
        {"inner nodes without a type", nested("")},
        {"inner nodes typed as pages", nested("/Type /Page")},
        {"a page written inline", inlinePage()},
        {"a subtree listed twice", sharedSubtree()},
        {"a page without a type", untypedPage()},
        {"a count beyond the pages", countBeyondPages()},
        {"a count short of the pages", countShortOfPages()},
    };
    int index = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = write(QString("odd-tree-%1.pdf").arg(index++), row.bytes);
        // The file is opened twice: here for a handle that can be given to the engine directly,
        // and below by the renderer under test.
        std::unique_ptr<PdfiumFileDocument> document = PdfiumFileDocument::open(path);
        ASSERT_TRUE(document && document->load(nullptr));
        const PdfInternal::DocumentHandle handle = document->document;
        PdfRenderer renderer;
        renderer.setSourcePath(path);
        ASSERT_TRUE(renderer.initialize());
        // The expected count is the one countPages finds, not the /Count in the file, since two of
        // the trees have a count that does not match their pages.
        const int count = PdfInternal::countPages(handle);
        EXPECT_EQ(renderer.pageCount(), count);
        for (int page = 0; page < count; ++page) {
            SCOPED_TRACE(page);
            // The engine's own look-up, through no index.
            double height = -1;
            pdfengine::guarded([&](fz_context *ctx) {
                fz_rect box;
                fz_matrix ctm;
                // The engine walks the tree to the page and works out its box. Only the height is
                // kept, as it is what tells the pages apart.
                pdf_page_obj_transform(ctx, pdf_lookup_page_obj(ctx, handle, page), &box, &ctm);
                height = box.y1 - box.y0;
            });
            bool read = false;
            const PdfInternal::PageBoxes boxes = PdfInternal::pageBoxesAt(handle, page, &read);
            EXPECT_TRUE(read);
            // Compared exactly: heights differ by whole points, and a neighbouring page would be
            // off by 1.
            EXPECT_EQ(boxes.height, height);
            // The renderer gives sizes in pixels, so the height is scaled first, and the small
            // tolerance allows for the rounding of that product.
            EXPECT_NEAR(renderer.pageSize(page).height(), height * PdfInternal::PixelsPerPoint,
                        1e-6);
        }
    }
}
