#pragma once

// The search bar of an open document: searches the document on its worker thread, collects
// the hits page by page as they arrive, and keeps a cursor over all of them (the active
// hit, the next and previous one, the page to show, the hits of the page shown for the
// overlay and the rectangle of the active hit for scrolling).
//
// Every search job is tagged with the search generation it was started in; cancelling
// starts a new generation, so hits and ends of jobs of an earlier one are dropped, and the
// running state ends with the last job of the current generation. GUI thread only.

#include "documentsearch/pagesearch.h"
#include "documentsearch/searchresultstore.h"

#include "library/pagesearchdetails.h"
#include "libraryview/libraryexplorer.h"

#include "entry/document.h"
#include "entry/locker.h"
#include "entry/qmldocumentwrapper.h"

#include "worker/documentrenderer-types.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <atomic>
#include <memory>
#include <optional>

class DocumentWorker;

// Brings the hits and the end of one job from the worker thread, queued.
class HighlightingRelay : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~HighlightingRelay() override;

Q_SIGNALS:
    void hasHighlights(QList<PageSearchResult> results, int resultPage);
    void finished();
};

class DocumentSearchController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlDocumentWrapper *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(
        qsizetype currentResultIndex READ currentResultIndex NOTIFY currentResultIndexChanged)
    Q_PROPERTY(int filteredResultIndex READ filteredResultIndex NOTIFY filteredResultIndexChanged)
    Q_PROPERTY(bool hasNextResult READ hasNextResult NOTIFY hasNextResultChanged)
    Q_PROPERTY(bool hasPreviousResult READ hasPreviousResult NOTIFY hasPreviousResultChanged)
    Q_PROPERTY(
        QList<PageSearchResult> filteredResults READ filteredResults NOTIFY filteredResultsChanged)
    Q_PROPERTY(qsizetype totalResults READ totalResults NOTIFY totalResultsChanged)
    Q_PROPERTY(int lastSearchedPage READ lastSearchedPage NOTIFY lastSearchedPageChanged)
    Q_PROPERTY(int currentPageNumber READ currentPageNumber WRITE setCurrentPageNumber NOTIFY
                   currentPageNumberChanged)

public:
    explicit DocumentSearchController(QObject *parent = nullptr);
    ~DocumentSearchController() override;

    QmlDocumentWrapper *document() const { return m_document; }
    void setDocument(QmlDocumentWrapper *document);
    bool running() const { return m_running; }
    qsizetype currentResultIndex() const { return m_currentResultIndex; }
    int filteredResultIndex() const { return m_filteredResultIndex; }
    bool hasNextResult() const { return m_currentResultIndex + 1 < m_store.totalResults; }
    bool hasPreviousResult() const { return m_currentResultIndex > 0; }
    QList<PageSearchResult> filteredResults() const { return m_filteredResults; }
    qsizetype totalResults() const { return m_store.totalResults; }
    int lastSearchedPage() const { return m_lastSearchedPage; }
    int currentPageNumber() const { return m_currentPageNumber; }
    void setCurrentPageNumber(int page);

    // The generation whose jobs may still report; earlier ones are dropped.
    quint64 searchGeneration() const { return m_generation; }
    int pageOfInterest() const { return m_store.pageOfInterest; }

    Q_INVOKABLE void incrementCurrentResultIndex();
    Q_INVOKABLE void decrementCurrentResultIndex();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void search(QString searchTerm, int page = 0, bool pageOnly = false);
    Q_INVOKABLE void forwardHighlightDetails(int page,
                                             pefm::libs::library::HighlightDetails details);
    Q_INVOKABLE void forwardLibrarySearcher(LibrarySearcher *librarySearcher);
    Q_INVOKABLE QRectF resultLocation() const;

public Q_SLOTS:
    // The hits of one page of a job of the given generation; stale generations are dropped.
    void acceptSearchResultsOf(quint64 generation, QList<PageSearchResult> results, int page);
    void onHighlightSearchFinishedOf(quint64 generation);

Q_SIGNALS:
    void documentChanged(QmlDocumentWrapper *document);
    void runningChanged(bool isRunning);
    void currentResultIndexChanged(int currentResultIndex);
    void filteredResultIndexChanged(int filteredResultIndex);
    void filteredResultsChanged(QList<PageSearchResult> results);
    void hasNextResultChanged();
    void hasPreviousResultChanged();
    void totalResultsChanged();
    void resultLocationChanged(QRectF resultLocation);
    void currentPageNumberChanged();
    void lastSearchedPageChanged(int lastSearchedPage);
    void openPage(int pageNumber);
    void totalResultsCountUpdated(int totalResultsCount);

private:
    bool acquireWorker();
    void setSearchingWorker(std::shared_ptr<DocumentWorker> worker);
    void reconsiderSearchingState();
    void searchMixed(const QString &searchTerm, int page, bool pageOnly);
    void startHighlightingSearch(documentsearch::SearchRequest request);
    void focusOnPageOfInterest();
    void focusOnActiveResult();
    void updateFilteredResults();
    std::pair<int, qsizetype> getPageAndResultIndex() const;
    void setCurrentResultIndex(qsizetype index);

    QPointer<QmlDocumentWrapper> m_document;
    Locker<Document> m_documentLock;
    std::shared_ptr<DocumentWorker> m_searchingWorker;
    QList<quint64> m_pendingJobIds;
    std::shared_ptr<pefm::libs::library::DocumentSearcher> m_documentSearcher;
    qsizetype m_currentResultIndex = 0;
    int m_filteredResultIndex = 0;
    QList<PageSearchResult> m_filteredResults;
    int m_currentPageNumber = -1;
    bool m_running = false;
    int m_lastSearchedPage = -1;
    SearchResultStore m_store;
    quint64 m_generation = 1;
    // Jobs of the current generation that have not finished yet.
    int m_runningJobs = 0;
    // Set when the generation ends, so that its running job stops between pages.
    std::shared_ptr<std::atomic<bool>> m_abortFlag = std::make_shared<std::atomic<bool>>(false);
};
