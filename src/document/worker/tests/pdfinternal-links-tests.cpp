/*
 * Collects what the engine functions report through callbacks, the links of a first page and the
 * bookmarks of an outline, and compares it with what the test files are built to hold. Two fixture
 * helpers run the walk inside the wrapper and copy each reported item into a vector, so that the
 * tests can look at the results once the wrapper call has returned. Circular and very deep
 * outlines and null handles are covered too.
 */
#include "pdf-test-support.h"

#include "mupdf/pdfinternal.h"

#include <gtest/gtest.h>

using namespace PdfInternal;

namespace {

// A link leads either to a page, with an empty uri, or to the web, with pageIndex -1 and a uri
// that ends in a zero byte.
struct Link
{
    QRectF rect;
    int pageIndex;
    std::vector<char> uri;
};

struct Chapter
{
    QString title;
    int page;
    int level;

    friend bool operator==(const Chapter &, const Chapter &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Chapter.
void PrintTo(const Chapter &chapter, std::ostream *out)
{
    *out << '"' << chapter.title.toStdString() << "\" page " << chapter.page << " level "
         << chapter.level;
}

} // namespace

class PdfLinks : public PdfFileTest
{
protected:
    std::vector<Link> links(const QString &path, ExtractPdfUrls mode)
    {
        std::vector<Link> found;
        onPage(path, 0, [&](DocumentHandle d, PdfInternal::PageHandle p) {
            extractTextLinks(d, p, mode,
                             [&](const QRectF &rect, int page, const std::vector<char> &uri) {
                                 found.push_back({rect, page, uri});
                             });
        });
        return found;
    }

    std::vector<Chapter> chapters(const QString &path)
    {
        std::vector<Chapter> found;
        onDocument(path, [&](DocumentHandle d) {
            getChapters(d, [&](const char16_t *title, std::size_t length, int page, int level) {
                // The title comes as UTF-16 with a length; QString copies it, so nothing refers to
                // the callback's buffer afterwards.
                found.push_back({QString(reinterpret_cast<const QChar *>(title),
                                         static_cast<qsizetype>(length)),
                                 page, level});
            });
        });
        return found;
    }
};

TEST_F(PdfLinks, PageLinksComeInBothModesAndWebLinksOnlyWhenAsked)
{
    const QString path = write("links.pdf", pdftest::linkDocument());
    const std::vector<Link> pagesOnly = links(path, No);
    // To the third page, the destination that wins over its web address, and the GoTo action.
    ASSERT_EQ(pagesOnly.size(), 3u);
    EXPECT_EQ(pagesOnly[0].pageIndex, 2);
    EXPECT_TRUE(pagesOnly[0].uri.empty());
    EXPECT_EQ(pagesOnly[1].pageIndex, 1);
    EXPECT_EQ(pagesOnly[2].pageIndex, 1);
    // The annotation's rectangle (72, 700) to (200, 720) on the displayed page.
    EXPECT_NEAR(pagesOnly[0].rect.left(), 72 * pdftest::K, 1e-3);
    // Page y runs upwards, so the upper edge at 720 lies 842 - 720 = 122 points, or 384.6 pixels,
    // below the top.
    EXPECT_NEAR(pagesOnly[0].rect.top(), (842 - 720) * pdftest::K, 1e-3);
    EXPECT_NEAR(pagesOnly[0].rect.width(), 128 * pdftest::K, 1e-3);
    EXPECT_NEAR(pagesOnly[0].rect.height(), 20 * pdftest::K, 1e-3);

    const std::vector<Link> all = links(path, Yes);
    // The 20-character address and the empty one join; the one of 65534 bytes does not, nor
    // the link without a rectangle.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1].pageIndex, -1);
    const std::string uri = pdftest::LinkDocumentUri;
    // 20 characters and the closing zero make 21 bytes. The string built below stops at the first
    // zero, so this size check is what shows that nothing follows it.
    ASSERT_EQ(all[1].uri.size(), uri.size() + 1);
    EXPECT_EQ(std::string(all[1].uri.data()), uri);
    EXPECT_EQ(all[1].uri.back(), 0);
    EXPECT_EQ(all[2].pageIndex, 1);
    EXPECT_TRUE(all[2].uri.empty());
    EXPECT_EQ(all[3].pageIndex, -1);
    // An empty address still counts as a web link: a single zero byte, unlike the empty vector of
    // a page link.
    EXPECT_EQ(all[3].uri, std::vector<char> {0});
    EXPECT_EQ(all[4].pageIndex, 1);
}

TEST_F(PdfLinks, OutlineIsHandedInPreOrderWithDepths)
{
    const QString path = write("outline.pdf", pdftest::outlineDocument());
    // Children come before their parent's next sibling. A bookmark without destination is kept
    // with page -1, and an empty title is kept as well.
    const std::vector<Chapter> expected = {
        {"A", 0, 0}, {"A1", 1, 1}, {"A2", 2, 1}, {"B", 2, 0}, {"No destination", -1, 0}, {"", 0, 0},
    };
    EXPECT_EQ(chapters(path), expected);
    EXPECT_TRUE(chapters(write("none.pdf", pdftest::simpleDocument())).empty());
}

TEST_F(PdfLinks, AnOutlineThatRunsInCirclesEnds)
{
    const QString path = write("circles.pdf", pdftest::cyclicOutlineDocument());
    // Each item comes out once; following the circular references unchecked would never end.
    const std::vector<Chapter> expected = {{"X", 0, 0}, {"Y", 0, 1}, {"Z", 0, 0}};
    EXPECT_EQ(chapters(path), expected);
}

TEST_F(PdfLinks, ADeepOutlineDoesNotDeepenTheStack)
{
    constexpr int depth = 20000;
    const QString path = write("deep.pdf", pdftest::deepOutlineDocument(depth));
    const std::vector<Chapter> found = chapters(path);
    ASSERT_EQ(found.size(), static_cast<std::size_t>(depth));
    // Levels count from 0, so the innermost of 20000 items, handed over last, has level 19999. A
    // walk that called itself for each level would need as many stack frames.
    EXPECT_EQ(found.back().level, depth - 1);
}

TEST_F(PdfLinks, NullHandlesCallNothing)
{
    bool called = false;
    extractTextLinks(nullptr, nullptr, Yes,
                     [&](const QRectF &, int, const std::vector<char> &) { called = true; });
    getChapters(nullptr, [&](const char16_t *, std::size_t, int, int) { called = true; });
    EXPECT_FALSE(called);
}
