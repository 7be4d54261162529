/*
 * Walks a document's pages in order and turns matches into rectangles in scene coordinates, one
 * result per hit. For each page the handwritten words found beforehand are matched to the strokes
 * in the scene by id range; then the term is looked up in the typed text of a notebook page, or
 * through the renderer for a page that has a source page. Each page is locked while its scene is
 * read, and its hits are emitted before the next page begins, so a caller can show results early
 * and stop in between.
 */
#include "documentsearch/pagesearch.h"

#include "pagesearch-log.h"

#include "worker/documentrenderer.h"
#include "worker/sceneprovider.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <map>

// The threshold keeps debug messages of this category off unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcSearch, "qz.search", QtInfoMsg)

namespace documentsearch {

namespace {

using pefm::libs::search::IdRange;

// Both ends are inclusive, and an end with counter 0 makes the range match nothing. A range from
// counter 10 to 14 of author 1 holds 1:10 and 1:14, but neither 1:15 nor 2:12.
bool rangeHolds(const IdRange &range, const crdt::Id &id)
{
    const auto &[first, last] = range;
    return first.counter() != 0 && last.counter() != 0 && id.author() == first.author()
        && id.counter() >= first.counter() && id.counter() <= last.counter();
}

void traverseAllSceneLineItems(
    const Scene &scene,
    const std::function<void(const SceneTreeNode &, const SceneLineItem &)> &visit)
{
    LOG_DEBUG(lcSearch, "Inspecting Scene");
    for (const SceneTree::NodePtr &node : scene.tree().sortedNodes()) {
        for (const SceneItemPtr &item : node->items(SceneItem::Line)) {
            LOG_DEBUG(lcSearch, "Inspecting Item {}:{}", item->id.author(), item->id.counter());
            // The cast relies on items(SceneItem::Line) returning line items only; a wider filter
            // would need a type check here.
            visit(*node, static_cast<const SceneLineItem &>(*item));
        }
    }
}

// Page coordinates start at the page's left edge; scene coordinates at its middle.
QList<PageSearchResult> searchSourcePage(SceneProvider &provider, int pageNumber,
                                         const QHash<int, int> &sourcePageMap, const QString &term)
{
    DocumentRenderer *renderer = provider.documentRenderer();
    PESTD_ASSERT(renderer);
    // The renderer counts pages of the source document, which differ from the note's page numbers
    // once pages have been added or moved.
    const int sourcePage = provider.documentPageIndex(pageNumber);
    DocumentRenderer::SearchResult found = renderer->search(sourcePage, term);
    for (PageSearchResult &result : found.results) {
        LOG_DEBUG(lcSearch, "Searched rendered-page={}, hit doc-page={}", sourcePage, result.page);
        // The width must be read while result.page is still the source page number, so before the
        // remapping below. On a page 600 wide, a box at x 100 moves to -200; y stays as it is.
        const double halfWidth = renderer->pageSize(result.page).width() / 2;
        for (PageSearchResultMetrics &metrics : result.metrics)
            metrics.boundingRect.translate(-halfWidth, 0);
        result.kind = kSearchHitKind;
        // Translates the hit back to the document's numbering. A page with no entry, or a negative
        // one, leaves the number unchanged.
        const auto mapped = sourcePageMap.constFind(result.page);
        if (mapped != sourcePageMap.cend() && mapped.value() >= 0)
            result.page = mapped.value();
    }
    return found.results;
}

} // namespace

QList<int> findOccurrences(const QString &text, const QString &term)
{
    QList<int> starts;
    // indexOf finds an empty string at every position, so without this test each character would
    // count as a hit.
    if (term.isEmpty())
        return starts;
    // Going on from at + 1 rather than past the match is what finds overlapping hits: "aa" in
    // "aaa" gives 0 and 1.
    for (qsizetype at = text.indexOf(term, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(term, at + 1, Qt::CaseInsensitive))
        starts.append(int(at));
    return starts;
}

std::optional<PageSearchResult> metricsFromGlyphs(const QList<Glyph> &glyphs, int pageNumber)
{
    // Lines by their baseline, top line first.
    std::map<double, QRectF> lines;
    for (const Glyph &glyph : glyphs) {
        // Boxes without width and height (spaces, paragraph ends, inline images) mark no
        // line; a line of them alone has nothing to highlight.
        if (glyph.box.width() == 0 && glyph.box.height() == 0)
            continue;
        // The key is the exact y of the glyph's origin. Glyphs at y 100, 100 and 130 give two
        // rectangles, the first uniting two boxes; since the map is sorted, the smaller y comes
        // first.
        const auto [line, added] = lines.try_emplace(glyph.origin.y(), glyph.box);
        if (!added)
            line->second = line->second.united(glyph.box);
    }
    if (lines.empty())
        return std::nullopt;
    PageSearchResult result;
    result.page = pageNumber;
    result.kind = kSearchHitKind;
    for (const auto &[baseline, rect] : lines)
        result.metrics.append(PageSearchResultMetrics {rect, 0});
    return result;
}

std::optional<PageSearchResult> maybeAccumulateGlyphMetrics(SceneTextItem &text, int pageNumber,
                                                            int start, int length)
{
    const QList<Glyph> glyphs = text.extractGlyphs(start, length);
    if (glyphs.isEmpty()) {
        LOG_WARNING(lcSearch, "No glyphs for text on page {} pos {} of length {}", pageNumber,
                    start, length);
        return std::nullopt;
    }
    return metricsFromGlyphs(glyphs, pageNumber);
}

QList<PageSearchResult> searchPageScene(Scene &scene, const QString &term, int pageNumber)
{
    QList<PageSearchResult> results;
    // A page without typed text has no root text item, which simply means no hits.
    const std::shared_ptr<SceneTextItem> &text = scene.rootText();
    if (!text)
        return results;
    // The text is taken from position 0, so an offset found in it can be passed on unchanged as a
    // text position for the glyphs.
    const QString plain = text->textAt(0, text->length());
    for (const int start : findOccurrences(plain, term)) {
        // A term of inline images alone has no glyphs to highlight: it is passed over
        // rather than treated as impossible.
        if (auto result = maybeAccumulateGlyphMetrics(*text, pageNumber, start, int(term.size())))
            results.append(std::move(*result));
    }
    return results;
}

// Each word becomes at most one result with a single rectangle, grown over all its strokes. The
// scene is walked once per word, so the cost is words times lines.
void accumulateHandwrittenHighlights(const std::vector<pefm::libs::search::WordStrokes> &words,
                                     const Scene &scene, int pageNumber,
                                     QList<PageSearchResult> &results)
{
    for (const pefm::libs::search::WordStrokes &word : words) {
        const std::vector<IdRange> ranges = word.idRanges();
        QList<PageSearchResultMetrics> metrics;
        traverseAllSceneLineItems(scene, [&](const SceneTreeNode &node, const SceneLineItem &item) {
            const bool matched
                = std::any_of(ranges.begin(), ranges.end(),
                              [&](const IdRange &range) { return rangeHolds(range, item.id); });
            if (!matched)
                return;
            // An item's box is relative to its tree node; adding the node's origin brings strokes
            // from different nodes into the same scene coordinates before they are united.
            const QRectF rect = item.boundingRect().translated(node.origin());
            // Lies a third of the stroke's height below its box: top 30 and height 30 give 30 + 40
            // = 70, with the box ending at 60. When boxes are united, the stroke visited last sets
            // the value.
            const double baseline = rect.top() + rect.height() * 4 / 3;
            if (metrics.isEmpty())
                metrics.append(PageSearchResultMetrics {rect, baseline});
            else
                metrics.first()
                    = PageSearchResultMetrics {metrics.first().boundingRect.united(rect), baseline};
        });
        // The strokes of a word found by the content search may no longer be in the scene; such a
        // word yields no result instead of an empty one.
        if (metrics.isEmpty()) {
            LOG_WARNING(lcSearch, "didn't find scene nodes corresponding to wordStrokes {}", word);
            continue;
        }
        PageSearchResult result;
        result.page = pageNumber;
        result.metrics = metrics;
        result.kind = kSearchHitKind;
        results.append(result);
    }
}

void searchAndHighlightPages(SceneProvider &provider, const QStringList &pageIds,
                             const SearchRequest &request, const EmitHits &emitHits,
                             const std::atomic<bool> &aborted)
{
    LOG_DEBUG(lcSearch, "highlighting across {} page scenes", pageIds.size());
    // Maps source pages to document pages; fetched once, as it serves every page of the walk.
    const QHash<int, int> sourcePageMap = provider.documentPageIndexes();
    int pageNumber = 0;
    for (const QString &pageId : pageIds) {
        // Counted before any of the skips below, so the number stays equal to the position in
        // pageIds.
        const int page = pageNumber++;
        // The flag is read between pages only: a page that has begun is finished and its hits are
        // still emitted.
        if (aborted.load())
            return;
        if (request.pageOnly && page != request.page)
            continue;
        LOG_DEBUG(lcSearch, "Checking note page #{} for highlights", page);
        if (request.documentResults) {
            const auto &details = request.documentResults->details();
            const auto found = details.find(page);
            if (found != details.end() && found->second.hitCount() > 0) {
                // This lock ends with its block, before the page is locked again for the text
                // search. Failing to get it costs the handwriting hits only; the text is still
                // tried.
                LockedPage locked = provider.lockedPage(pageId);
                if (!locked) {
                    LOG_WARNING(lcSearch,
                                "Unable to get a Scene lock, skipping word stroke highlighting "
                                "on page {}",
                                pageId);
                } else {
                    LOG_DEBUG(lcSearch, "Checking scene '{}' for highlightable nodes", pageId);
                    QList<PageSearchResult> results;
                    accumulateHandwrittenHighlights(found->second.wordStrokes, locked->scene(),
                                                    page, results);
                    emitHits(results, page);
                }
            }
        }
        if (request.searchTerm.isEmpty())
            continue;
        LockedPage locked = provider.lockedPage(pageId);
        if (!locked) {
            LOG_WARNING(lcSearch, "Unable to get a Scene lock, skipping search of page {}", pageId);
            continue;
        }
        // The term itself is page text a user typed: it stays out of the log.
        LOG_DEBUG(lcSearch, "Searching page '{}' scene", pageId);
        // Notebook pages keep their typed text in the scene; for the others the renderer searches
        // the source page.
        const QList<PageSearchResult> results = provider.isNotebookPage(pageId)
            ? searchPageScene(locked->scene(), request.searchTerm, page)
            : searchSourcePage(provider, page, sourcePageMap, request.searchTerm);
        LOG_DEBUG(lcSearch, "emitting {} search results for page {}", results.size(), page);
        // Emitted even when empty, so that the receiver learns the page has been searched.
        emitHits(results, page);
    }
}

} // namespace documentsearch
