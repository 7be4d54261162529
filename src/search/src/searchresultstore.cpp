/*
 * Groups search results by page and numbers them globally by summing page counts in ascending
 * order. Registering appends to a page and, on the page of interest, places the cursor. Locating
 * turns a global number back into a page and an index there.
 */
#include "documentsearch/searchresultstore.h"

void SearchResultStore::registerResults(int page, const QList<PageSearchResult> &results)
{
    std::vector<PageSearchResult> &onPage = resultsByPage[page];
    totalResults += results.size();
    onPage.insert(onPage.end(), results.begin(), results.end());
    highestPage = std::max(highestPage, page);
    if (page == pageOfInterest)
        cursor = placeCursor(pageOfInterest);
}

// With 2, 0 and 3 results on pages 0 to 2, page 2 gives 2; page 1 gives 0, the start of the
// nearest earlier page with results.
qsizetype SearchResultStore::placeCursor(int page) const
{
    qsizetype sum = 0;
    qsizetype placed = 0;
    for (int walked = 0; walked <= page; ++walked) {
        const auto found = resultsByPage.find(walked);
        const qsizetype count = found == resultsByPage.end() ? 0 : qsizetype(found->second.size());
        if (count > 0)
            placed = sum;
        sum += count;
    }
    return placed;
}

std::optional<std::pair<int, qsizetype>> SearchResultStore::locate(qsizetype globalIndex) const
{
    qsizetype sum = 0;
    for (int page = 0; page <= highestPage; ++page) {
        const auto found = resultsByPage.find(page);
        const qsizetype count = found == resultsByPage.end() ? 0 : qsizetype(found->second.size());
        // With those counts, global index 3 is index 1 on page 2.
        if (globalIndex >= sum && globalIndex < sum + count)
            return std::pair {page, globalIndex - sum};
        sum += count;
    }
    return std::nullopt;
}

std::vector<PageSearchResult> SearchResultStore::resultsOnPage(int page) const
{
    const auto found = resultsByPage.find(page);
    return found == resultsByPage.end() ? std::vector<PageSearchResult>() : found->second;
}

void SearchResultStore::reset()
{
    pageOfInterest = 0;
    resultsByPage.clear();
    cursor.reset();
    totalResults = 0;
}
