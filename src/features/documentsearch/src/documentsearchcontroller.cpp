/*
 * Turns a search term into jobs on the document's worker and folds their answers into one cursor
 * over all hits. search and forwardHighlightDetails both lock the document, take its worker and
 * end in startHighlightingSearch, whose job reports through a relay to acceptSearchResultsOf and
 * onHighlightSearchFinishedOf. Hits go into m_store first; the active index, the hits of the shown
 * page and the signals are then derived from it. The worker pointer doubles as the running state,
 * and the document lock lives as long as it does, so each path that ends a search goes through
 * setSearchingWorker(nullptr).
 */
#include "documentsearch/documentsearchcontroller.h"

#include "pagesearch-log.h"

#include "worker/documentworker.h"
#include "worker/sceneprovider.h"

#include "shared/log.h"

#include <QThread>

HighlightingRelay::~HighlightingRelay() = default;

// hasNextResult and hasPreviousResult are computed from the index and the total, so their signals
// are chained to both here and emitted nowhere else. focusOnActiveResult hangs on the index signal
// too: whoever emits currentResultIndexChanged also refreshes the shown page's hits.
DocumentSearchController::DocumentSearchController(QObject *parent) : QObject(parent)
{
    connect(this, &DocumentSearchController::currentResultIndexChanged, this,
            &DocumentSearchController::hasNextResultChanged);
    connect(this, &DocumentSearchController::currentResultIndexChanged, this,
            &DocumentSearchController::hasPreviousResultChanged);
    connect(this, &DocumentSearchController::totalResultsChanged, this,
            &DocumentSearchController::hasNextResultChanged);
    connect(this, &DocumentSearchController::totalResultsChanged, this,
            &DocumentSearchController::hasPreviousResultChanged);
    connect(this, &DocumentSearchController::currentResultIndexChanged, this,
            &DocumentSearchController::focusOnActiveResult);
}

DocumentSearchController::~DocumentSearchController()
{
    // Jobs hold the relay and the abort flag but no pointer to the controller, so one still
    // running can outlive it; cancel tells it to stop and gives up the worker and the lock.
    cancel();
}

void DocumentSearchController::setDocument(QmlDocumentWrapper *document)
{
    if (document == m_document)
        return;
    // Has to come before the switch: the pending jobs, the lock and the stored hits all belong to
    // the old document.
    cancel();
    m_document = document;
    Q_EMIT documentChanged(m_document);
}

void DocumentSearchController::search(QString searchTerm, int page, bool pageOnly)
{
    PESTD_ASSERT(page >= 0);
    // Set before the checks below, so a rejected call still moves the page of interest. Hits of a
    // search already running are then focused from the new page.
    m_store.pageOfInterest = page;
    // The term is what the user typed: it stays out of the log.
    LOG_DEBUG(lcSearch, "Search for page: {} in doc {} {}", page, fmt::ptr(m_document.data()),
              m_running);
    if (!m_document) {
        LOG_WARNING(lcSearch, "Can't search without a documentWrapper");
        return;
    }
    if (searchTerm.isEmpty()) {
        LOG_DEBUG(lcSearch, "empty search term..");
        return;
    }
    // Trimming serves this test only; the term is searched with its outer spaces, so "a " does not
    // match the end of "banana".
    if (searchTerm.trimmed().isEmpty()) {
        LOG_DEBUG(lcSearch, "search term contains only whitespace");
        return;
    }
    // A search does not cancel the one before it: on the same worker the new job is added to the
    // pending ones, and its hits join those already in the store. A caller that wants a fresh
    // result list calls cancel first.
    if (!acquireWorker())
        return;
    searchMixed(searchTerm, page, pageOnly);
}

// Takes the lock first and the worker second, and gives the lock back on each failure after that.
// On success the lock stays in m_documentLock until setSearchingWorker(nullptr), and searchMixed
// reads the document id through it.
bool DocumentSearchController::acquireWorker()
{
    if (!m_document)
        return false;
    const std::shared_ptr<Document> document = m_document->document();
    m_documentLock = document;
    if (!document->isLockedAndClean()) {
        LOG_WARNING(lcSearch, "can't lock document..");
        m_documentLock = nullptr;
        return false;
    }
    auto worker = std::dynamic_pointer_cast<DocumentWorker>(
        document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded));
    if (!worker) {
        LOG_WARNING(lcSearch, "can't acquire worker..");
        m_documentLock = nullptr;
        return false;
    }
    setSearchingWorker(std::move(worker));
    return true;
}

void DocumentSearchController::setSearchingWorker(std::shared_ptr<DocumentWorker> worker)
{
    LOG_DEBUG(lcSearch, "setSearchingWorker {} (was {})", fmt::ptr(worker.get()),
              fmt::ptr(m_searchingWorker.get()));
    // With the same worker the pending jobs must go on, so nothing is aborted or cleared; this is
    // the case of a second search during a running one.
    if (worker == m_searchingWorker)
        return;
    // Job ids belong to the worker that issued them, so they are aborted on the old worker before
    // the pointer is replaced.
    if (m_searchingWorker) {
        for (const quint64 id : std::as_const(m_pendingJobIds))
            m_searchingWorker->abortJob(id);
    }
    m_pendingJobIds.clear();
    m_searchingWorker = std::move(worker);
    if (!m_searchingWorker)
        m_documentLock = nullptr;
    reconsiderSearchingState();
}

void DocumentSearchController::reconsiderSearchingState()
{
    // Running means nothing more than having a worker. The signal goes out on a real change only,
    // so swapping one worker for another stays silent.
    const bool running = m_searchingWorker != nullptr;
    LOG_DEBUG(lcSearch, "{}", running ? "Local search in progress" : "Search totally finished...");
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged(m_running);
}

void DocumentSearchController::forwardLibrarySearcher(LibrarySearcher *librarySearcher)
{
    PESTD_ASSERT(librarySearcher);
    // Shared ownership keeps the searcher usable for later searches; neither cancel nor
    // setDocument clears it.
    m_documentSearcher = librarySearcher->documentSearcher();
}

void DocumentSearchController::forwardHighlightDetails(
    int page, pefm::libs::library::HighlightDetails details)
{
    std::optional<pefm::libs::library::DocumentSearchResults> results = details.details();
    PESTD_ASSERT(results.has_value());
    m_store.pageOfInterest = page;
    LOG_DEBUG(lcSearch, "forwardHighlightDetails: intended page is #{}", page);
    if (!acquireWorker())
        return;
    const std::string &text = results->originalSearchString();
    // The term is copied into a QString here because results, which the text comes from, is moved
    // into the request below.
    const QString term = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Details that already carry handwriting matches are used as they are. Without them the page
    // is searched again by term; both ways stay on the given page.
    if (!results->details().empty()) {
        startHighlightingSearch(
            documentsearch::SearchRequest {term, page, true, std::move(results)});
        return;
    }
    searchMixed(term, page, true);
}

void DocumentSearchController::searchMixed(const QString &searchTerm, int page, bool pageOnly)
{
    PESTD_ASSERT(m_searchingWorker);
    LOG_DEBUG(lcSearch, "Doing hws inside doc search from page {} there is {} documentSearcher",
              page, m_documentSearcher ? "a" : "no");
    const QByteArray documentId = m_documentLock->id().data();
    const std::string term = searchTerm.toUtf8().toStdString();
    // The handwriting lookup runs here, on the calling thread, before the job is queued. With no
    // searcher the request gets an empty result set, and the job then finds typed or source text
    // only.
    pefm::libs::library::DocumentSearchResults results = !m_documentSearcher
        ? pefm::libs::library::DocumentSearchResults(term, {})
        : pageOnly ? m_documentSearcher->searchDocumentPage(documentId, term, page)
                   : m_documentSearcher->searchDocument(documentId, term);
    LOG_DEBUG(lcSearch, "Hws search yielded {} highlightable matches", results.details().size());
    startHighlightingSearch(
        documentsearch::SearchRequest {searchTerm, page, pageOnly, std::move(results)});
}

void DocumentSearchController::startHighlightingSearch(documentsearch::SearchRequest request)
{
    LOG_DEBUG(lcSearch, "startHighlightSearch: for page {}", request.page);
    PESTD_ASSERT(m_searchingWorker);
    // One relay per job, whose deliveries carry the job's generation: what a job of an
    // earlier generation still sends is recognised and dropped on arrival.
    std::shared_ptr<HighlightingRelay> relay(new HighlightingRelay, [](HighlightingRelay *object) {
        // The last reference may be dropped by the job on the worker thread, while the relay
        // belongs to the thread that created it. A QObject must not be deleted from a foreign
        // thread, so in that case the deletion is posted to its own.
        if (object->thread() == QThread::currentThread())
            delete object;
        else
            object->deleteLater();
    });
    const quint64 generation = m_generation;
    // The signal is emitted on the worker thread and this object lives on another, so the
    // automatic connection queues the call. With this as context, the connection ends when the
    // controller is destroyed.
    connect(relay.get(), &HighlightingRelay::hasHighlights, this,
            [this, generation](const QList<PageSearchResult> &results, int page) {
                acceptSearchResultsOf(generation, results, page);
            });
    connect(relay.get(), &HighlightingRelay::finished, this,
            [this, generation] { onHighlightSearchFinishedOf(generation); });
    // A snapshot: page numbers in the hits are positions in this list as it was when the search
    // started.
    const QStringList pageIds = m_searchingWorker->allPageIds();
    // The job keeps the flag of its own generation. cancel sets that one and installs a new one,
    // so later jobs do not start out aborted.
    const std::shared_ptr<std::atomic<bool>> aborted = m_abortFlag;
    ++m_runningJobs;
    m_pendingJobIds.append(m_searchingWorker->requestThreadMultipleSceneCallback(
        [request = std::move(request), relay, pageIds, aborted](SceneProvider *provider) {
            documentsearch::searchAndHighlightPages(
                *provider, pageIds, request,
                [&relay](const QList<PageSearchResult> &results, int page) {
                    Q_EMIT relay->hasHighlights(results, page);
                },
                *aborted);
            Q_EMIT relay->finished();
        }));
}

void DocumentSearchController::acceptSearchResultsOf(quint64 generation,
                                                     QList<PageSearchResult> results, int page)
{
    // A job started in generation 3 may have hits queued when cancel moves on to 4; they arrive
    // with 3 and are dropped, so they cannot reach the emptied store.
    if (generation != m_generation)
        return;
    m_store.registerResults(page, results);
    LOG_DEBUG(lcSearch,
              "after registering {} results for page {} focusing on page {} we want to show page "
              "{}",
              results.size(), page, m_store.pageOfInterest, m_store.cursor.value_or(-1));
    // Runs after registering, since the new hits may have placed the cursor or added to the page
    // shown.
    focusOnPageOfInterest();
    if (!results.isEmpty())
        Q_EMIT totalResultsChanged();
    // Advances for pages without hits as well, which makes it usable as progress. A page can be
    // reported twice, for handwriting and for text.
    m_lastSearchedPage = page;
    Q_EMIT lastSearchedPageChanged(page);
}

void DocumentSearchController::onHighlightSearchFinishedOf(quint64 generation)
{
    if (generation != m_generation)
        return;
    // A search started without a cancel queues behind the running one: the running state
    // ends with the last of them.
    if (--m_runningJobs > 0)
        return;
    // These jobs are done; clearing the ids first keeps setSearchingWorker below from aborting
    // them.
    m_pendingJobIds.clear();
    // No hit at or after the page shown: the search wraps to the document's first.
    if (!m_store.cursor)
        m_store.cursor = m_store.firstAtOrAfter(m_store.pageOfInterest).value_or(0);
    // With page 7 of interest and hits on pages 2 and 3 only, firstAtOrAfter(7) finds nothing and
    // the cursor falls to 0, the first hit on page 2.
    focusOnPageOfInterest();
    setSearchingWorker(nullptr);
}

void DocumentSearchController::cancel()
{
    LOG_DEBUG(lcSearch, "Cancel: {} {}", fmt::ptr(m_document.data()), m_running);
    // A new generation: whatever the jobs started so far still deliver is dropped, and the
    // one that runs stops at its next page.
    ++m_generation;
    m_abortFlag->store(true);
    m_abortFlag = std::make_shared<std::atomic<bool>>(false);
    m_runningJobs = 0;
    // The store is emptied before the first signal, so a handler that reads the properties sees no
    // old hits. Emitting currentResultIndexChanged below also runs focusOnActiveResult, which
    // relies on that too.
    m_store.reset();
    Q_EMIT totalResultsChanged();
    m_filteredResults.clear();
    Q_EMIT filteredResultsChanged(m_filteredResults);
    m_currentPageNumber = -1;
    Q_EMIT currentPageNumberChanged();
    m_lastSearchedPage = -1;
    Q_EMIT lastSearchedPageChanged(-1);
    m_currentResultIndex = 0;
    Q_EMIT currentResultIndexChanged(0);
    m_filteredResultIndex = -1;
    Q_EMIT filteredResultIndexChanged(-1);
    setSearchingWorker(nullptr);
}

std::pair<int, qsizetype> DocumentSearchController::getPageAndResultIndex() const
{
    // decrementCurrentResultIndex gives -1 when it wraps with no hits at all; the pair of -1 then
    // stands for no active hit.
    if (m_currentResultIndex == -1) {
        LOG_DEBUG(lcSearch, "We have not placed the search cursor yet...");
        return {-1, -1};
    }
    return m_store.locate(m_currentResultIndex).value_or(std::pair<int, qsizetype> {-1, -1});
}

void DocumentSearchController::focusOnPageOfInterest()
{
    if (!m_store.cursor)
        return;
    LOG_DEBUG(lcSearch, "focusOnPageOfInterest cursor globalIndex is {}", *m_store.cursor);
    // Through the setter: the counter shows the index it is told of.
    if (*m_store.cursor != m_currentResultIndex)
        setCurrentResultIndex(*m_store.cursor);
    else
        focusOnActiveResult();
}

void DocumentSearchController::focusOnActiveResult()
{
    const auto [page, index] = getPageAndResultIndex();
    LOG_DEBUG(lcSearch, "focusing on result on page {} highlight index {}", page, index);
    const std::vector<PageSearchResult> onPage = m_store.resultsOnPage(page);
    const QList<PageSearchResult> results(onPage.begin(), onPage.end());
    // Called for each batch of hits, so the list and the index are announced only when they differ
    // from what was last shown.
    if (results != m_filteredResults) {
        m_filteredResults = results;
        Q_EMIT filteredResultsChanged(m_filteredResults);
    }
    if (int(index) != m_filteredResultIndex) {
        m_filteredResultIndex = int(index);
        Q_EMIT filteredResultIndexChanged(m_filteredResultIndex);
    }
    // The number is stored before openPage goes out, so a view that answers by writing the same
    // page back meets the early return in setCurrentPageNumber.
    if (page != -1 && page != m_currentPageNumber) {
        m_currentPageNumber = page;
        Q_EMIT openPage(page);
    }
    LOG_DEBUG(lcSearch, "current page is {}", m_currentPageNumber);
    if (m_filteredResultIndex != -1 && !m_filteredResults.isEmpty())
        Q_EMIT resultLocationChanged(resultLocation());
}

void DocumentSearchController::setCurrentPageNumber(int page)
{
    if (page == m_currentPageNumber)
        return;
    m_currentPageNumber = page;
    updateFilteredResults();
    Q_EMIT currentPageNumberChanged();
}

void DocumentSearchController::updateFilteredResults()
{
    // The user may turn to a page other than that of the active hit. Its hits are still listed,
    // but with index -1 none is marked active; the global index stays, so next and previous go on
    // from the old hit.
    const auto [page, index] = getPageAndResultIndex();
    const std::vector<PageSearchResult> onPage = m_store.resultsOnPage(m_currentPageNumber);
    m_filteredResults = QList<PageSearchResult>(onPage.begin(), onPage.end());
    Q_EMIT filteredResultsChanged(m_filteredResults);
    const int filtered = m_currentPageNumber == page ? int(index) : -1;
    if (filtered != m_filteredResultIndex) {
        m_filteredResultIndex = filtered;
        Q_EMIT filteredResultIndexChanged(m_filteredResultIndex);
    }
}

QRectF DocumentSearchController::resultLocation() const
{
    if (m_filteredResultIndex < 0 || m_filteredResultIndex >= m_filteredResults.size())
        return {};
    const PageSearchResult &result = m_filteredResults[m_filteredResultIndex];
    // A hit that spans several lines has one rectangle per line, top line first, so scrolling aims
    // at where the hit begins.
    return result.metrics.isEmpty() ? QRectF() : result.metrics.first().boundingRect;
}

void DocumentSearchController::setCurrentResultIndex(qsizetype index)
{
    m_currentResultIndex = index;
    Q_EMIT currentResultIndexChanged(int(index));
}

void DocumentSearchController::incrementCurrentResultIndex()
{
    // With 3 hits, index 2 wraps to 0, but only once the search has ended: while it runs the total
    // can still grow, and the index stays put.
    if (m_currentResultIndex + 1 < m_store.totalResults)
        setCurrentResultIndex(m_currentResultIndex + 1);
    else if (!m_running)
        setCurrentResultIndex(0);
}

void DocumentSearchController::decrementCurrentResultIndex()
{
    // The mirror case: from 0 it wraps to the total minus 1, so with 3 hits to 2, and again only
    // when no search is running.
    if (m_currentResultIndex > 0)
        setCurrentResultIndex(m_currentResultIndex - 1);
    else if (!m_running)
        setCurrentResultIndex(m_store.totalResults - 1);
}
