/*
 * Keeps the picked pages as two parallel lists, page numbers and page ids: the id identifies a
 * page, the number is its present position. The edit methods change both lists and finish in
 * updateSelection(), which sorts them, drops unusable entries and emits the signals. When the
 * worker reports a page change, updatePageNumbers() looks the numbers up again from the ids.
 * Whether the selection has text is found by a callback handed to the worker, whose answer returns
 * through a relay object. The library must be set before the document id, and no page can be added
 * without a worker.
 */
#include "documentsearch/pageselection.h"

#include "worker/documentworker.h"
#include "worker/sceneprovider.h"

#include "scene/model/scene.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <QThread>

#include <algorithm>
#include <numeric>

Q_LOGGING_CATEGORY(lcPageSelection, "qz.library.selection.page", QtInfoMsg)

PageSelectionRelay::~PageSelectionRelay() = default;

PageSelection::PageSelection(QObject *parent) : QObject(parent) { }

PageSelection::~PageSelection() = default;

// Turns zero-based page numbers into one-based text with runs joined: {0, 1, 2, 5} gives "1-3, 6".
// The input is taken in the order given, and a repeated page breaks a run, so {1, 1, 2} gives "2,
// 2-3".
QString PageSelection::groupedText(const QList<int> &pageNumbers)
{
    QString text;
    for (qsizetype index = 0; index < pageNumbers.size(); ++index) {
        text += QString::number(pageNumbers[index] + 1);
        qsizetype end = index;
        while (end + 1 < pageNumbers.size() && pageNumbers[end + 1] == pageNumbers[end] + 1)
            ++end;
        if (end > index) {
            text += QLatin1Char('-') + QString::number(pageNumbers[end] + 1);
            // Skips the pages the run has covered, so the loop goes on behind it and the comma
            // test below looks at the run's end.
            index = end;
        }
        if (index + 1 < pageNumbers.size())
            text += QStringLiteral(", ");
    }
    return text;
}

void PageSelection::setLibrary(pefm::libs::library::Library *library)
{
    PESTD_ASSERT(library);
    if (library == m_library)
        return;
    m_library = library;
    Q_EMIT libraryChanged();
}

entry::Id PageSelection::documentId() const
{
    return m_document ? m_document->id() : entry::Id();
}

void PageSelection::setDocumentId(const entry::Id &id)
{
    PESTD_ASSERT(m_library, "Library must be set before resolving documentId");
    // An id that does not lead to a Document gives null here, which unbinds the selection from its
    // current document.
    std::shared_ptr<Document> document = std::dynamic_pointer_cast<Document>(m_library->entry(id));
    if (document == m_document)
        return;
    // The old worker has to be disconnected before the pointer is reset below, or its page changes
    // would go on reaching this selection for as long as something else keeps it alive.
    if (m_worker)
        disconnect(m_worker.get(), nullptr, this, nullptr);
    if (m_relay) {
        // A text scan still running for the old document holds its own reference to this relay.
        // Cutting the connection keeps its later answer from being taken for the new document's;
        // doQueryHasText() makes a fresh relay.
        disconnect(m_relay.get(), nullptr, this, nullptr);
        m_relay.reset();
    }
    m_document = std::move(document);
    m_worker.reset();
    if (m_document) {
        m_worker = std::dynamic_pointer_cast<DocumentWorker>(
            m_document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded));
    }
    connectWorker();
    // The picked ids belong to the old document, so they are dropped before the change is
    // announced.
    clear();
    queryHasText();
    Q_EMIT documentIdChanged();
}

void PageSelection::connectWorker()
{
    if (!m_worker)
        return;
    // The worker reports page changes on its own thread; they arrive here queued.
    const auto follow = [this] { updatePageNumbers(); };
    connect(m_worker.get(), &DocumentWorker::pageAdded, this, follow);
    connect(m_worker.get(), &DocumentWorker::pagesRemoved, this, follow);
    connect(m_worker.get(), &DocumentWorker::pagesMoved, this, follow);
    connect(m_worker.get(), &DocumentWorker::pagesCopied, this, follow);
    // An undo brings pages back or puts moved ones back in their order: a pick left on the
    // numbers it had would name other pages, which a Delete would then take.
    connect(m_worker.get(), &DocumentWorker::pagesRestored, this, follow);
    connect(m_worker.get(), &DocumentWorker::pageCountChanged, this, follow);
}

void PageSelection::setPageNumbers(QList<int> pages)
{
    if (!m_worker)
        return;
    LOG_DEBUG(lcPageSelection, "setPageNumbers {:?}", groupedText(pages));
    m_pageNumbers = pages;
    // The ids must line up with the numbers one to one, since updateSelection() pairs them by
    // index. A number past the last page is weeded out there: {5, 1, 9} in a document of six pages
    // leaves {1, 5}.
    m_pageIds = m_worker->pageIdsForSearch(pages);
    updateSelection();
}

void PageSelection::setPageIds(QStringList pageIds)
{
    if (!m_worker)
        return;
    m_pageIds = pageIds;
    m_pageNumbers = m_worker->pagesForSearch(pageIds);
    LOG_DEBUG(lcPageSelection, "setPageIds {:?}", groupedText(m_pageNumbers));
    updateSelection();
}

void PageSelection::add(int pageNumber)
{
    if (!m_worker || pageNumber < 0 || pageNumber >= m_worker->pageCount())
        return;
    // In single selection a new page replaces the old pick. This comes after the range check, so
    // an invalid number leaves the pick untouched.
    if (m_singleSelection) {
        m_pageNumbers.clear();
        m_pageIds.clear();
    }
    m_pageNumbers.append(pageNumber);
    m_pageIds.append(m_worker->pageIdAt(pageNumber));
    LOG_DEBUG(lcPageSelection, "add {}", pageNumber);
    updateSelection();
}

void PageSelection::remove(int pageNumber)
{
    LOG_DEBUG(lcPageSelection, "remove {}", pageNumber);
    bool removed = false;
    // Walks backwards because removeAt() shifts the later entries down; every occurrence of the
    // page goes, from both lists at the same index.
    for (qsizetype index = m_pageNumbers.size() - 1; index >= 0; --index) {
        if (m_pageNumbers[index] == pageNumber) {
            m_pageNumbers.removeAt(index);
            m_pageIds.removeAt(index);
            removed = true;
        }
    }
    if (removed)
        updateSelection();
}

void PageSelection::toggle(int pageNumber)
{
    if (isSelected(pageNumber))
        remove(pageNumber);
    else
        add(pageNumber);
}

void PageSelection::clear()
{
    LOG_DEBUG(lcPageSelection, "clear");
    m_pageNumbers.clear();
    m_pageIds.clear();
    m_notePages.reset();
    // Falls back to false at once; if a query follows, its answer may set it to true again.
    setSelectionHasText(false);
    updateSelection();
}

// Adds the pages between two ends given in either order, cut to the document. With six pages,
// addRange(7, 2) gives low 2 and high 5 and so adds 2, 3, 4 and 5. With no pages high is -1 and
// start is 0, so nothing is added.
void PageSelection::addRange(int from, int to)
{
    if (!m_worker)
        return;
    const int pageCount = m_worker->pageCount();
    int low = std::min(from, to);
    const int high = std::min(std::max(from, to), pageCount - 1);
    low = std::min(low, high);
    const int start = std::max(low, 0);
    // Pages of the range that are already picked are taken out first, so adding the whole range
    // does not list them twice.
    for (qsizetype index = m_pageNumbers.size() - 1; index >= 0; --index) {
        if (m_pageNumbers[index] >= start && m_pageNumbers[index] <= high) {
            m_pageNumbers.removeAt(index);
            m_pageIds.removeAt(index);
        }
    }
    if (start <= high) {
        QList<int> range(high - start + 1);
        std::iota(range.begin(), range.end(), start);
        m_pageNumbers += range;
        m_pageIds += m_worker->pageIdsForSearch(range);
    }
    updateSelection();
}

void PageSelection::cancelMovePagesAction()
{
    LOG_DEBUG(lcPageSelection, "cancelMovePagesAction");
    Q_EMIT movePagesActionCancelled();
}

// Brings both lists into their final form and announces the change; code that alters them directly
// has to call it afterwards.
void PageSelection::updateSelection()
{
    // Sorts indexes instead of the lists themselves, so that each number stays paired with its id.
    QList<qsizetype> order(m_pageNumbers.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        if (m_pageNumbers[a] != m_pageNumbers[b])
            return m_pageNumbers[a] < m_pageNumbers[b];
        return m_pageIds[a] < m_pageIds[b];
    });
    QList<int> numbers;
    QStringList ids;
    for (const qsizetype index : order) {
        const int number = m_pageNumbers[index];
        const QString &id = m_pageIds[index];
        // A negative number or an empty id marks an entry that names no page of the document, such
        // as a picked page that was since deleted.
        if (number < 0 || id.isEmpty())
            continue;
        // Sorting by number and then id has put equal pairs side by side, so comparing with the
        // last kept entry is enough.
        if (m_removeDuplicates && !numbers.isEmpty() && numbers.last() == number
            && ids.last() == id)
            continue;
        numbers.append(number);
        ids.append(id);
    }
    m_pageNumbers = numbers;
    m_pageIds = ids;
    m_notePages.reset();
    // countChanged is sent only for a new count, while selectionChanged below is sent on every
    // call, even if the lists came out the same.
    if (count() != m_lastCount) {
        m_lastCount = count();
        Q_EMIT countChanged();
    }
    Q_EMIT selectionChanged();
    queryHasText();
}

void PageSelection::updatePageNumbers()
{
    if (!m_worker)
        return;
    // The ids stay fixed and only the positions are looked up: with pages 2 and 4 picked, deleting
    // page 0 gives 1 and 3.
    const QList<int> numbers = m_worker->pagesForSearch(m_pageIds);
    if (numbers == m_pageNumbers)
        return;
    m_pageNumbers = numbers;
    updateSelection();
}

// Returns the picked pages that the redirection map does not redirect, cached until
// updateSelection() or clear() resets it. With the map {0, -1, 1} and pages 0, 1 and 3 picked,
// page 0 is left out, page 1 counts because of its -1, and page 3 because it lies past the map's
// end.
QList<int> PageSelection::notePages()
{
    if (m_notePages)
        return *m_notePages;
    if (!m_document || m_document->fileType() == Document::FileType::Notebook) {
        m_notePages = m_pageNumbers;
        return *m_notePages;
    }
    const QList<int> redirections = m_document->redirectionPageMap();
    if (redirections.isEmpty()) {
        m_notePages = m_pageNumbers;
        return *m_notePages;
    }
    QList<int> notes;
    for (const int page : std::as_const(m_pageNumbers)) {
        if (page >= redirections.size() || redirections[page] == -1)
            notes.append(page);
    }
    m_notePages = notes;
    return *m_notePages;
}

bool PageSelection::containsOriginalPages()
{
    return notePages().size() < m_pageNumbers.size();
}

int PageSelection::notePageCount()
{
    return int(notePages().size());
}

bool PageSelection::selectionHasText()
{
    // Nothing is scanned until this has been read once; later selection or document changes then
    // start queries.
    m_hasTextRequested = true;
    return m_selectionHasText;
}

void PageSelection::queryHasText()
{
    if (m_hasTextQueryPending || !m_hasTextRequested || !m_document)
        return;
    // Several changes in one pass of the event loop share a single query, which runs queued and so
    // sees the final selection.
    m_hasTextQueryPending = true;
    QMetaObject::invokeMethod(this, &PageSelection::doQueryHasText, Qt::QueuedConnection);
}

void PageSelection::doQueryHasText()
{
    // Cleared before the worker check, so that an early return does not block later queries.
    m_hasTextQueryPending = false;
    if (!m_worker)
        return;
    if (!m_relay) {
        // The callback shares ownership of the relay, so it can outlive this selection and be
        // released last on another thread. A QObject should not be deleted outright from a foreign
        // thread, so in that case deletion is left to its own event loop.
        m_relay = std::shared_ptr<PageSelectionRelay>(
            new PageSelectionRelay, [](PageSelectionRelay *relay) {
                if (relay->thread() == QThread::currentThread())
                    delete relay;
                else
                    relay->deleteLater();
            });
        connect(m_relay.get(), &PageSelectionRelay::hasTextResult, this,
                &PageSelection::setSelectionHasText);
    }
    // An empty selection stands for the whole document.
    const QStringList ids = m_pageIds.isEmpty() ? m_worker->allPageIds() : m_pageIds;
    m_worker->requestThreadMultipleSceneCallback([relay = m_relay, ids](SceneProvider *provider) {
        for (const QString &id : ids) {
            if (!provider->isNotebookPage(id))
                continue;
            LockedPage page = provider->lockedPage(id);
            if (!page)
                continue;
            const Scene &scene = page->scene();
            if (scene.rootDocumentVisible() && scene.rootDocumentLength() > 0) {
                // One page with text settles the answer, so the remaining pages are not opened.
                Q_EMIT relay->hasTextResult(true);
                return;
            }
        }
        Q_EMIT relay->hasTextResult(false);
    });
}

void PageSelection::setSelectionHasText(bool hasText)
{
    if (hasText == m_selectionHasText)
        return;
    m_selectionHasText = hasText;
    Q_EMIT selectionHasTextChanged();
}
