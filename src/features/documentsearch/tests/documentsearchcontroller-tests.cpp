/*
 * Tests the search controller by feeding it hits directly, with no document or worker behind it.
 * Each search has a generation number that is handed back with its results, which lets the tests
 * play both a current and an outdated job. The cases cover where the cursor starts, stepping and
 * wrapping, empty results and cancelled searches. The last two tests check the text matching and
 * the building of highlight rectangles on their own.
 */
#include "documentsearch/documentsearchcontroller.h"
#include "documentsearch/pagesearch.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The x position tells hits on one page apart; deliver() passes the hit's index on the page for
// it.
PageSearchResult hit(int page, double x)
{
    PageSearchResult result;
    result.page = page;
    result.metrics.append(PageSearchResultMetrics {QRectF(x, 10, 5, 5), 0});
    result.kind = documentsearch::kSearchHitKind;
    return result;
}

// Results arrive as the worker would send them: every page in order, empty ones included.
void deliver(DocumentSearchController &controller, const std::map<int, int> &hitsPerPage, int pages)
{
    for (int page = 0; page < pages; ++page) {
        QList<PageSearchResult> results;
        const auto found = hitsPerPage.find(page);
        // A page missing from the map skips this loop and is still delivered below with an empty
        // list.
        for (int index = 0; found != hitsPerPage.end() && index < found->second; ++index)
            results.append(hit(page, index));
        controller.acceptSearchResultsOf(controller.searchGeneration(), results, page);
    }
}

TEST(DocumentSearchController, CursorStartsAtThePageOfInterest)
{
    // The cursor is an index over all hits, not a page. In the first row page 1 holds hit 0, so
    // the first hit on page 3 has index 1.
    const struct
    {
        const char *name;
        int pageOfInterest;
        std::map<int, int> hits;
        qsizetype cursor;
        int page;
    } rows[] = {
        {"nearest later page", 2, {{1, 1}, {3, 2}}, 1, 3},
        {"the page itself", 3, {{1, 1}, {3, 2}}, 1, 3},
        {"first hit after the page", 0, {{5, 1}}, 0, 5},
        {"none after the page wraps to the first", 4, {{1, 1}, {3, 2}}, 0, 1},
        {"the last page's hit is the last", 5, {{0, 1}, {2, 1}, {4, 1}, {5, 1}}, 3, 5},
    };
    for (const auto &row : rows) {
        DocumentSearchController controller;
        // A search without a document still moves the page of interest.
        controller.search(QStringLiteral("term"), row.pageOfInterest);
        // The spies are made after search(), so signals it sends itself are not counted.
        QSignalSpy opened(&controller, &DocumentSearchController::openPage);
        QSignalSpy told(&controller, &DocumentSearchController::currentResultIndexChanged);
        deliver(controller, row.hits, 6);
        // The row with page of interest 4 needs this call: none of its hits lies at or after page
        // 4, so only the end of the search can settle on the first hit.
        controller.onHighlightSearchFinishedOf(controller.searchGeneration());
        EXPECT_EQ(controller.currentResultIndex(), row.cursor) << row.name;
        // The counter reads the index it was last told of.
        const int toldIndex = told.isEmpty() ? 0 : told.last().at(0).toInt();
        EXPECT_EQ(toldIndex, row.cursor) << row.name;
        EXPECT_EQ(controller.currentPageNumber(), row.page) << row.name;
        ASSERT_FALSE(opened.isEmpty()) << row.name;
        EXPECT_EQ(opened.last().at(0).toInt(), row.page) << row.name;
        // In every row the cursor lands on the first hit of its page, hence 0 within that page.
        EXPECT_EQ(controller.filteredResultIndex(), 0) << row.name;
    }
}

TEST(DocumentSearchController, SteppingWrapsOnlyWhenNotRunning)
{
    DocumentSearchController controller;
    controller.search(QStringLiteral("term"), 0);
    deliver(controller, {{1, 1}, {3, 2}}, 4);
    EXPECT_EQ(controller.totalResults(), 3);
    // Two steps lead from hit 0 on page 1 to hit 2, the second one on page 3. Its index on the
    // page is 1, and that is also the x of its rectangle.
    controller.incrementCurrentResultIndex();
    controller.incrementCurrentResultIndex();
    EXPECT_EQ(controller.currentResultIndex(), 2);
    EXPECT_EQ(controller.currentPageNumber(), 3);
    EXPECT_EQ(controller.filteredResultIndex(), 1);
    EXPECT_EQ(controller.resultLocation(), QRectF(1, 10, 5, 5));
    QSignalSpy indexSpy(&controller, &DocumentSearchController::currentResultIndexChanged);
    // The step from the last of three hits goes round to 0 and is announced once; the step back
    // below goes round the other way.
    controller.incrementCurrentResultIndex();
    EXPECT_EQ(controller.currentResultIndex(), 0);
    EXPECT_EQ(indexSpy.size(), 1);
    controller.decrementCurrentResultIndex();
    EXPECT_EQ(controller.currentResultIndex(), 2);

    // Another page without hits shows none; back on the hit's page the index returns.
    controller.setCurrentPageNumber(2);
    EXPECT_TRUE(controller.filteredResults().isEmpty());
    EXPECT_EQ(controller.filteredResultIndex(), -1);
    controller.setCurrentPageNumber(3);
    EXPECT_EQ(controller.filteredResultIndex(), 1);
}

TEST(DocumentSearchController, NoHitsStepsToNothing)
{
    DocumentSearchController controller;
    // Stepping before any search must cope with a total of zero: the index stays -1 and the
    // location is an empty rectangle.
    controller.decrementCurrentResultIndex();
    EXPECT_EQ(controller.currentResultIndex(), -1);
    EXPECT_TRUE(controller.filteredResults().isEmpty());
    EXPECT_EQ(controller.resultLocation(), QRectF());
}

TEST(DocumentSearchController, HitsOfACancelledSearchAreNeverShown)
{
    DocumentSearchController controller;
    controller.search(QStringLiteral("old"), 0);
    // Kept so that the old job can still report under its own number once a new search has begun.
    const quint64 oldGeneration = controller.searchGeneration();
    controller.acceptSearchResultsOf(oldGeneration, {hit(0, 1)}, 0);
    controller.cancel();
    EXPECT_EQ(controller.totalResults(), 0);

    // The old job goes on and reports after the cancel, and after a new search began.
    controller.search(QStringLiteral("new"), 0);
    controller.acceptSearchResultsOf(oldGeneration, {hit(1, 1), hit(1, 2)}, 1);
    controller.onHighlightSearchFinishedOf(oldGeneration);
    EXPECT_EQ(controller.totalResults(), 0);
    EXPECT_TRUE(controller.filteredResults().isEmpty());
    // The late report for page 1 must not count as progress of the new search either.
    EXPECT_EQ(controller.lastSearchedPage(), -1);

    // Page 0 reports no hits first, so the one hit on page 2 is the only one counted.
    controller.acceptSearchResultsOf(controller.searchGeneration(), {}, 0);
    controller.acceptSearchResultsOf(controller.searchGeneration(), {hit(2, 7)}, 2);
    EXPECT_EQ(controller.totalResults(), 1);
    ASSERT_EQ(controller.filteredResults().size(), 1);
    EXPECT_EQ(controller.filteredResults().first().page, 2);
}

TEST(PageSearch, OccurrencesOverlapAndIgnoreCase)
{
    const struct
    {
        const char *text;
        const char *term;
        QList<int> starts;
    } rows[] = {
        {"aaaa", "aa", {0, 1, 2}},
        {"foo FOO", "Foo", {0, 4}},
        {"caf\u00e9", "cafe", {}},
        {"abc", "", {}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(documentsearch::findOccurrences(QString::fromUtf8(row.text),
                                                  QString::fromUtf8(row.term)),
                  row.starts)
            << row.text << " / " << row.term;
    }
}

TEST(PageSearch, GlyphsMakeOneRectanglePerLine)
{
    // A match that wraps: "a" and a space on the line at y 40, "b" and a line break on the line at
    // y 60. The space and the line break have no width, so each rectangle equals the box of its
    // line's one letter.
    const QList<Glyph> wrapped {
        {QPointF(90, 40), QRectF(90, 30, 10, 12), QChar('a')},
        {QPointF(100, 40), QRectF(100, 30, 0, 12), QChar(' ')},
        {QPointF(0, 60), QRectF(0, 50, 8, 12), QChar('b')},
        {QPointF(8, 60), QRectF(8, 50, 0, 0), QChar('\n')},
    };
    const auto result = documentsearch::metricsFromGlyphs(wrapped, 4);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->page, 4);
    EXPECT_EQ(result->kind, 2);
    ASSERT_EQ(result->metrics.size(), 2);
    EXPECT_EQ(result->metrics[0].boundingRect, QRectF(90, 30, 10, 12));
    EXPECT_EQ(result->metrics[1].boundingRect, QRectF(0, 50, 8, 12));

    // Inline images alone (boxes without width and height) leave nothing to highlight, and
    // the search passes over them instead of stopping the program.
    EXPECT_FALSE(documentsearch::metricsFromGlyphs({{QPointF(0, 10), QRectF(), QChar(0xfffc)}}, 0));
    // No glyphs at all also gives no result, rather than a result without rectangles.
    EXPECT_FALSE(documentsearch::metricsFromGlyphs({}, 0));
}

} // namespace
