#pragma once

// The hits of one in-document search, per page in the order they came, with the global
// numbering over all of them (page by page, in arrival order within a page) and the cursor
// that says which hit to show first.

#include "worker/documentrenderer-types.h"

#include <QtGlobal>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class SearchResultStore
{
public:
    int pageOfInterest = 0;
    std::map<int, std::vector<PageSearchResult>> resultsByPage;
    int highestPage = 0;
    qsizetype totalResults = 0;
    std::optional<qsizetype> cursor;

    void registerResults(int page, const QList<PageSearchResult> &results);
    // The global index of the first hit on the page or on the nearest later page with hits;
    // none when no such page has any.
    std::optional<qsizetype> firstAtOrAfter(int page) const;
    // The page and the index on it of a global index.
    std::optional<std::pair<int, qsizetype>> locate(qsizetype globalIndex) const;
    std::vector<PageSearchResult> resultsOnPage(int page) const;
    void reset();
};
