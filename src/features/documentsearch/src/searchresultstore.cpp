/*
 * Collects search hits by page and numbers them across the document in page order.
 * registerResults() also sets the cursor to the first hit at or after the page of interest, while
 * locate() turns a global index back into a page and an index on it.
 */
#include "documentsearch/searchresultstore.h"

void SearchResultStore::registerResults(int page, const QList<PageSearchResult> &results)
{
    std::vector<PageSearchResult> &onPage = resultsByPage[page];
    totalResults += results.size();
    onPage.insert(onPage.end(), results.begin(), results.end());
    highestPage = std::max(highestPage, page);
    // Pages arrive in order: the first with hits at or after the page of interest holds the
    // hit to show, and no later page comes before it.
    if (!cursor && page >= pageOfInterest && !results.isEmpty())
        cursor = firstAtOrAfter(pageOfInterest);
}

// Counts the hits on earlier pages. With one hit on page 1 and two on page 3, page 2 gives index
// 1, which locate() resolves to page 3, index 0.
std::optional<qsizetype> SearchResultStore::firstAtOrAfter(int page) const
{
    qsizetype sum = 0;
    for (const auto &[walked, onPage] : resultsByPage) {
        if (walked >= page && !onPage.empty())
            return sum;
        sum += qsizetype(onPage.size());
    }
    return std::nullopt;
}

std::optional<std::pair<int, qsizetype>> SearchResultStore::locate(qsizetype globalIndex) const
{
    qsizetype sum = 0;
    for (int page = 0; page <= highestPage; ++page) {
        const auto found = resultsByPage.find(page);
        const qsizetype count = found == resultsByPage.end() ? 0 : qsizetype(found->second.size());
        if (globalIndex >= sum && globalIndex < sum + count)
            return std::pair {page, globalIndex - sum};
        sum += count;
    }
    // Reached for a negative index or one past the last hit.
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
