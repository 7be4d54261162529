/*
 * Drives PdfRenderer over small PDF files that are written to a folder and opened by path. A test
 * gets a renderer from rendererFor, attaches signal spies where it needs them, calls initialize()
 * and then asks for sizes, text, links or images. Documents and pages are cached in the one
 * PdfiumWrapper instance and pixel buffers in a shared pool, so several tests watch that shared
 * state to show what was loaded, reused or given back. The order of spy, call and check matters
 * there, because a spy counts from the moment it is made.
 */
#include "pdf-test-support.h"

#include "mupdf/pdfinternal.h"
#include "pdfbase/image-buffer-pool.h"
#include "worker/pdfrenderer.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The renderer comes back not yet initialized, so a test can attach spies or change its state
// before it calls initialize().
std::unique_ptr<PdfRenderer> rendererFor(const QString &path, const QString &password = QString())
{
    auto renderer = std::make_unique<PdfRenderer>();
    renderer->setSourcePath(path);
    PasswordRendererHost host(password);
    renderer->setHost(&host);
    return renderer;
}

} // namespace

class PdfRendererTest : public PdfFileTest
{ };

TEST_F(PdfRendererTest, InitializeReadsThePageCountAndMetadata)
{
    const QString path = write("doc.pdf", pdftest::simpleDocument(3, "The title", "The author"));
    auto renderer = rendererFor(path);
    // The spy has to be in place before initialize(), because the count is announced during that
    // call: 0 becomes 3 in one signal.
    QSignalSpy counts(renderer.get(), &DocumentRenderer::pageCountChanged);
    ASSERT_TRUE(renderer->initialize());
    EXPECT_EQ(renderer->pageCount(), 3);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(renderer->metadata().value("title").toString(), "The title");
    EXPECT_EQ(renderer->metadata().value("authors").toStringList(), QStringList {"The author"});

    auto bare = rendererFor(write("bare.pdf", pdftest::simpleDocument(1)));
    ASSERT_TRUE(bare->initialize());
    // A document without title and author gives an empty map, not keys with empty values.
    EXPECT_TRUE(bare->metadata().isEmpty());
}

TEST_F(PdfRendererTest, AWrongPasswordEmitsInvalidPasswordOnce)
{
    const QString path = write("locked.pdf", pdftest::encryptedDocument());
    auto renderer = rendererFor(path, "wrong");
    // A count set beforehand gives the failed open something to clear: 4 drops to 0, which is the
    // one change counted below. The spies come after this line so that setting the 4 is not
    // counted.
    renderer->setPageCount(4);
    QSignalSpy invalid(renderer.get(), &DocumentRenderer::invalidPassword);
    QSignalSpy counts(renderer.get(), &DocumentRenderer::pageCountChanged);
    EXPECT_FALSE(renderer->initialize());
    EXPECT_EQ(invalid.count(), 1);
    EXPECT_EQ(renderer->pageCount(), 0);
    EXPECT_EQ(counts.count(), 1);

    auto unlocked = rendererFor(path, pdftest::EncryptedPassword);
    EXPECT_TRUE(unlocked->initialize());
    EXPECT_EQ(unlocked->pageCount(), 1);
    EXPECT_EQ(unlocked->metadata().value("title").toString(), "Locked");

    // The other renderer of the file is cached now; the wrong password still fails.
    EXPECT_FALSE(renderer->initialize());
    EXPECT_EQ(invalid.count(), 2);
    EXPECT_TRUE(renderer->extractTextGlyphs(0).isEmpty());
}

TEST_F(PdfRendererTest, OtherOpenFailuresAreNoPasswordFailures)
{
    for (const QString &path :
         {m_dir.filePath("missing.pdf"), write("junk.pdf", "%PDF-1.4 junk")}) {
        auto renderer = rendererFor(path);
        QSignalSpy invalid(renderer.get(), &DocumentRenderer::invalidPassword);
        EXPECT_FALSE(renderer->initialize());
        EXPECT_EQ(invalid.count(), 0);
        // After a failed open the getters still answer, with the empty value of their kind: an
        // invalid size, no chapters, mixed orientation and a result without an image.
        EXPECT_EQ(renderer->pageSize(0), QSizeF());
        EXPECT_TRUE(renderer->chapters().isEmpty());
        EXPECT_EQ(renderer->orientation(), DocumentOrientation::Mixed);
        EXPECT_FALSE(renderer->renderToImage(0, {10, 10}, {}, {10, 14}).hasImage());
    }
}

TEST_F(PdfRendererTest, PageSizesAreReadOncePerPageInsideTheDocument)
{
    const QString path = write("sizes.pdf", pdftest::simpleDocument(2));
    auto renderer = rendererFor(path);
    QSignalSpy loads(&PdfiumWrapper::instance(), &PdfiumWrapper::cachedDocumentChanged);
    // Before initialize the document has no pages, and the file is not opened.
    EXPECT_EQ(renderer->pageSize(0), QSizeF());
    EXPECT_EQ(loads.count(), 0);
    ASSERT_TRUE(renderer->initialize());
    const QSizeF a4 = renderer->pageSize(1);
    // A4 is about 595 by 842 points, and the expected figures are about 3.15 times that:
    // pageSize() gives scaled units, not PDF points.
    EXPECT_NEAR(a4.width(), 1876, 0.5);
    EXPECT_NEAR(a4.height(), 2655, 0.5);
    EXPECT_EQ(renderer->pageSize(2), QSizeF());
    EXPECT_EQ(renderer->pageSize(-1), QSizeF());
    // Made after the first read of page 1, this spy sees what the repeat does: the same size comes
    // back and the cached page does not change.
    QSignalSpy pages(&PdfiumWrapper::instance(), &PdfiumWrapper::cachedPageChanged);
    EXPECT_EQ(renderer->pageSize(1), a4);
    EXPECT_EQ(pages.count(), 0);
}

TEST_F(PdfRendererTest, SearchGroupsRectanglesIntoHitsAndOrdersThem)
{
    const QString path = write("search.pdf", pdftest::searchDocument());
    auto renderer = rendererFor(path);
    ASSERT_TRUE(renderer->initialize());
    const DocumentRenderer::SearchResult the = renderer->search(0, "the");
    // nextPage tells the caller where to continue: 1 after page 0, and -1 after the last page, as
    // checked at the end.
    EXPECT_EQ(the.nextPage, 1);
    ASSERT_EQ(the.results.size(), 3);
    for (const PageSearchResult &hit : the.results) {
        EXPECT_EQ(hit.page, 0);
        EXPECT_EQ(hit.kind, 2);
        EXPECT_EQ(hit.metrics.size(), 1);
    }
    // Two on the first line by x, then the one on the second line.
    EXPECT_LT(the.results[0].metrics[0].boundingRect.x(),
              the.results[1].metrics[0].boundingRect.x());
    // Baselines grow down the page, so the smaller one belongs to the upper line.
    EXPECT_LT(the.results[1].metrics[0].baseline, the.results[2].metrics[0].baseline);

    const DocumentRenderer::SearchResult split = renderer->search(1, "cat sat");
    // A match covered by two rectangles stays one hit with two metrics; counting rectangles would
    // give two hits here.
    ASSERT_EQ(split.results.size(), 1);
    EXPECT_EQ(split.results[0].metrics.size(), 2);

    const int last = renderer->pageCount() - 1;
    EXPECT_EQ(renderer->search(last, "the").nextPage, -1);
}

TEST_F(PdfRendererTest, GlyphsAreRefusedOutsideTheDocumentAndWhenMemoryIsShort)
{
    const QString path = write("glyphs.pdf", pdftest::searchDocument());
    auto renderer = rendererFor(path);
    ASSERT_TRUE(renderer->initialize());
    EXPECT_EQ(renderer->extractTextGlyphs(0).size(), 31);
    {
        qztest::CategoryLogCapture log("qz.document.pdf");
        QSignalSpy pages(&PdfiumWrapper::instance(), &PdfiumWrapper::cachedPageChanged);
        EXPECT_TRUE(renderer->extractTextGlyphs(-1).isEmpty());
        EXPECT_EQ(log.messages(), std::vector<QString> {"Invalid page index -1 of 6"});
        // The index is checked before a page is loaded, so the cached page stays as it was.
        EXPECT_EQ(pages.count(), 0);
    }
    // The check is consulted at extraction, so replacing it now turns away the same page that gave
    // 31 glyphs above.
    renderer->memoryCheck = [] { return false; };
    qztest::CategoryLogCapture log("qz.document.pdf");
    EXPECT_TRUE(renderer->extractTextGlyphs(0).isEmpty());
    EXPECT_EQ(log.messages(),
              std::vector<QString> {"Not enough memory, refusing to create glyphs"});
}

TEST_F(PdfRendererTest, LinksBecomeSceneLinks)
{
    const QString path = write("links.pdf", pdftest::linkDocument());
    auto renderer = rendererFor(path);
    ASSERT_TRUE(renderer->initialize());
    const std::vector<SceneLink> pagesOnly
        = renderer->extractLinks(0, DocumentRenderer::ExtractPdfUrls::No);
    ASSERT_EQ(pagesOnly.size(), 3u);
    EXPECT_EQ(pagesOnly[0].destinationUrl, "qzinternal://index=2");
    EXPECT_EQ(pagesOnly[0].index(), 2);
    const std::vector<SceneLink> all
        = renderer->extractLinks(0, DocumentRenderer::ExtractPdfUrls::Yes);
    // Asking for addresses too gives 5 links from the same page instead of 3, and the one with the
    // URI stands second, not at the end.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1].destinationUrl, pdftest::LinkDocumentUri);
    // A web link of the terminating NUL alone has no address.
    EXPECT_EQ(all[3].destinationUrl, "");
}

TEST_F(PdfRendererTest, ChaptersAndOrientation)
{
    const QString path = write("outline.pdf", pdftest::outlineDocument());
    auto renderer = rendererFor(path);
    ASSERT_TRUE(renderer->initialize());
    const QList<DocumentChapter> chapters = renderer->chapters();
    ASSERT_EQ(chapters.size(), 6);
    // The initializers are name, path, page and level in member order: A1 has an empty path, and
    // its page and level are both 1.
    EXPECT_EQ(chapters[1], (DocumentChapter {"A1", QString(), 1, 1}));
    EXPECT_EQ(renderer->orientation(), DocumentOrientation::Portrait);
    auto wide = rendererFor(write("wide.pdf", pdftest::pagesOfSizes({{842, 595}})));
    // There is no initialize() before this call: unlike pageSize(), orientation() gives its answer
    // without the page count being read first.
    EXPECT_EQ(wide->orientation(), DocumentOrientation::Landscape);
}

TEST_F(PdfRendererTest, RenderToImageFollowsTheBackgroundFilterExactly)
{
    const QString path = write("grey.pdf", pdftest::colouredTextDocument(QColor(0x55, 0x55, 0x55)));
    auto renderer = rendererFor(path);
    ASSERT_TRUE(renderer->initialize());
    const QSizeF size = renderer->pageSize(0) / 2;
    const auto renderWith = [&](std::optional<QString> filter) {
        renderer->backgroundFilter = filter;
        const RenderResult result = renderer->renderToImage(0, size.toSize(), {}, size);
        EXPECT_TRUE(result.hasImage());
        // ASSERT macros return void and cannot stand in a lambda that returns an image, so a
        // failed render is recorded above and yields a null image here.
        return result.hasImage() ? result.image() : QImage();
    };
    const QImage plain = renderWith(std::nullopt);
    EXPECT_EQ(plain.format(), QImage::Format_RGB32);
    EXPECT_EQ(plain.size(), size.toSize());
    EXPECT_EQ(renderWith(QString("off")), plain);
    const QImage filtered = renderWith(QString("auto"));
    EXPECT_NE(filtered, plain);
    // Not "off": any other text, this one too, selects the filter.
    EXPECT_EQ(renderWith(QString("Off")), filtered);
    EXPECT_NE(renderWith(QString("fullpage")), filtered);
}

// A page drawn from a worker thread into memory freed after each render made glibc map and
// unmap a heap for every page (see image-buffer-pool.h): the renders' buffers are kept.
TEST_F(PdfRendererTest, APageIsDrawnIntoAKeptBuffer)
{
    const QString path = write("kept.pdf", pdftest::simpleDocument());
    auto renderer = rendererFor(path);
    ASSERT_TRUE(renderer->initialize());
    const QSizeF size = renderer->pageSize(0) / 2;
    ImageBufferPool &pool = ImageBufferPool::renders();
    // The pool is shared, so the test measures against the count at its start and not against
    // zero.
    const std::size_t lent = pool.lentCount();
    // Outlives the image it points into, so it serves as an address to compare and is not read
    // through.
    const uchar *pixels = nullptr;
    {
        const RenderResult drawn = renderer->renderToImage(0, size.toSize(), {}, size);
        ASSERT_TRUE(drawn.hasImage());
        EXPECT_EQ(pool.lentCount(), lent + 1);
        // constBits() does not detach, whereas bits() on a shared image would copy it and return
        // another address.
        pixels = drawn.image().constBits();
    }
    EXPECT_EQ(pool.lentCount(), lent);
    const RenderResult again = renderer->renderToImage(0, size.toSize(), {}, size);
    ASSERT_TRUE(again.hasImage());
    EXPECT_EQ(again.image().constBits(), pixels);
}

// A kept buffer still holds the last page drawn into it: every way of drawing a page must
// cover all of it, whatever the page and its filter draw themselves.
TEST_F(PdfRendererTest, APageDrawnIntoAKeptBufferShowsNothingOfTheLastPageInIt)
{
    struct Page
    {
        const char *name;
        QByteArray pdf;
    };
    const std::vector<Page> pages = {
        {"blank", pdftest::singlePage(QByteArray())},
        {"text", pdftest::simpleDocument()},
        {"annotation only", pdftest::annotationOnlyDocument()},
        {"text over graphics", pdftest::textOverGraphicsDocument(QColor(0x40, 0x40, 0x40))},
        {"scan", pdftest::scannedPageDocument()},
    };
    struct Filter
    {
        const char *name;
        // The same filter as name, in the form PdfInternal::render takes; the renderer takes it as
        // text.
        PdfInternal::FilterType type;
    };
    const std::vector<Filter> filters = {{"off", PdfInternal::Off},
                                         {"auto", PdfInternal::Auto},
                                         {"fullpage", PdfInternal::FullPage}};
    auto inked = rendererFor(write("inked.pdf", pdftest::singlePage("0 0 1 rg 0 0 595 842 re f")));
    ASSERT_TRUE(inked->initialize());
    int count = 0;
    for (const Page &page : pages) {
        const QString path = write(QString("page-%1.pdf").arg(count++), page.pdf);
        auto renderer = rendererFor(path);
        ASSERT_TRUE(renderer->initialize());
        const QSizeF size = renderer->pageSize(0) / 2;
        for (const Filter &filter : filters) {
            SCOPED_TRACE(std::string(page.name) + ", " + filter.name);
            const uchar *lastPage = nullptr;
            {
                // Drawn at the size of the page under test, so that the buffer fits it, and
                // released at the end of this scope, so that the next render can take it.
                const RenderResult blue = inked->renderToImage(0, size.toSize(), {}, size);
                ASSERT_TRUE(blue.hasImage());
                ASSERT_EQ(blue.image().pixel(5, 5), qRgb(0, 0, 255));
                lastPage = blue.image().constBits();
            }
            renderer->backgroundFilter = QString(filter.name);
            const RenderResult drawn = renderer->renderToImage(0, size.toSize(), {}, size);
            ASSERT_TRUE(drawn.hasImage());
            // With another address the comparison below would say nothing about leftover pixels,
            // so the test stops here.
            ASSERT_EQ(drawn.image().constBits(), lastPage);
            QImage fresh(size.toSize(), QImage::Format_RGB32);
            // Red differs from the blue left in the kept buffer: a pixel that the drawing skips
            // would be red here and blue there, and the images would not match.
            fresh.fill(Qt::red);
            ASSERT_EQ(onPage(path, 0,
                             [&](PdfInternal::DocumentHandle, PdfInternal::PageHandle handle) {
                                 return PdfInternal::render(fresh, handle, size, {}, filter.type);
                             }),
                      0);
            EXPECT_EQ(drawn.image(), fresh);
        }
    }
}

TEST_F(PdfRendererTest, RenderFailuresGiveTheFailureMarker)
{
    const QString path = write("one.pdf", pdftest::simpleDocument());
    auto renderer = rendererFor(path);
    ASSERT_TRUE(renderer->initialize());
    EXPECT_FALSE(renderer->renderToImage(1, {10, 10}, {}, {10, 14}).hasImage());
    qztest::CategoryLogCapture log("qz.document.pdf");
    // Page 0 exists, so this request fails by its size: 100000 by 100000 pixels at 4 bytes each
    // would take 40 GB.
    EXPECT_FALSE(renderer->renderToImage(0, {100000, 100000}, {}, {100000, 141000}).hasImage());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].startsWith("in process PDF render failed after "));
}

TEST_F(PdfRendererTest, DestroyingTheRendererClosesItsFile)
{
    const QString path = write("closed.pdf", pdftest::simpleDocument());
    auto renderer = rendererFor(path);
    ASSERT_TRUE(renderer->initialize());
    // Made after initialize(), so that the one change counted is the closing, which announces an
    // empty string.
    QSignalSpy documents(&PdfiumWrapper::instance(), &PdfiumWrapper::cachedDocumentChanged);
    renderer.reset();
    ASSERT_EQ(documents.count(), 1);
    EXPECT_EQ(documents.at(0).at(0).toString(), QString());
}
