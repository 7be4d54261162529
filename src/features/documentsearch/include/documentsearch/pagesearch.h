#pragma once

// The half of the in-document search that runs on the document's worker thread: for one
// page, the rectangles of the handwritten words a content search found, and of the
// occurrences of the term in the page's typed text or in the text of its source page. All
// rectangles are in scene coordinates (horizontal origin at the middle of the page).

#include "library/pagesearchdetails.h"

#include "worker/documentrenderer-types.h"

#include "scene/items/scene-glyph.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Scene;
class SceneProvider;
class SceneTextItem;

namespace documentsearch {

inline constexpr int kSearchHitKind = 2;

// What one search asks of the worker; copied into the job.
struct SearchRequest
{
    QString searchTerm;
    int page = 0;
    bool pageOnly = false;
    std::optional<pefm::libs::library::DocumentSearchResults> documentResults;
};

// Every start of the term in the text, ignoring case, overlapping ones included.
QList<int> findOccurrences(const QString &text, const QString &term);
// One rectangle per line (by baseline, top line first) of the glyphs' boxes; nothing for
// glyphs that cover no line, such as inline images alone.
std::optional<PageSearchResult> metricsFromGlyphs(const QList<Glyph> &glyphs, int pageNumber);

std::optional<PageSearchResult> maybeAccumulateGlyphMetrics(SceneTextItem &text, int pageNumber,
                                                            int start, int length);
QList<PageSearchResult> searchPageScene(Scene &scene, const QString &term, int pageNumber);
void accumulateHandwrittenHighlights(const std::vector<pefm::libs::search::WordStrokes> &words,
                                     const Scene &scene, int pageNumber,
                                     QList<PageSearchResult> &results);

using EmitHits = std::function<void(const QList<PageSearchResult> &results, int page)>;

// Walks the pages of the id list in order and emits the hits of each page, handwriting
// first; stops early once `aborted` is set.
void searchAndHighlightPages(SceneProvider &provider, const QStringList &pageIds,
                             const SearchRequest &request, const EmitHits &emitHits,
                             const std::atomic<bool> &aborted);

} // namespace documentsearch
