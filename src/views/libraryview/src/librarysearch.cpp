/*
 * Fills the base view's id list with search hits or with recent entries. A setter that changes its
 * value emits a signal, the signal schedules a deferred update, and several changes before the
 * timer fires share one run of updateEntries.
 */
#include "libraryview/librarysearch.h"

#include "libraryview-log.h"
#include "libraryview/entryordering.h"

#include "shared/log.h"

LibrarySearch::LibrarySearch(QObject *parent) : LibraryView(parent)
{
    connect(this, &LibrarySearch::searchTermChanged, this, &LibraryView::scheduleUpdateEntries);
    connect(this, &LibrarySearch::showRecentsIfTermEmptyChanged, this,
            &LibraryView::scheduleUpdateEntries);
    connect(this, &LibrarySearch::maximumResultsChanged, this, &LibraryView::scheduleUpdateEntries);
}

LibrarySearch::~LibrarySearch() = default;

void LibrarySearch::setSearchTerm(const QString &term)
{
    if (term == m_searchTerm)
        return;
    m_searchTerm = term;
    Q_EMIT searchTermChanged();
}

void LibrarySearch::setShowRecentsIfTermEmpty(bool show)
{
    if (show == m_showRecents)
        return;
    m_showRecents = show;
    Q_EMIT showRecentsIfTermEmptyChanged(show);
}

void LibrarySearch::setMaximumResults(int maximum)
{
    if (maximum == m_maximumResults)
        return;
    m_maximumResults = maximum;
    Q_EMIT maximumResultsChanged(maximum);
}

void LibrarySearch::updateEntries()
{
    if (!library())
        return;
    // Recents start at the current directory, the search at the root directory. With recents
    // switched off, an empty term takes the search branch, where filterEntries skips the name test
    // and the whole tree is listed.
    if (m_showRecents && m_searchTerm.isEmpty()) {
        // A current directory that names no folder lists nothing, as an invalid root does
        // for the search below.
        EntryList entries;
        if (const std::shared_ptr<Collection> folder = collectionFor(currentDirectoryId()))
            entries = folder->descendants();
        filterEntries(entries, {});
        libraryordering::sortRecents(entries);
        publishIds(entries);
    } else if (const std::shared_ptr<Collection> root = collectionFor(rootDirectoryId())) {
        EntryList entries = root->descendants();
        filterEntries(entries, m_searchTerm);
        sortEntries(entries);
        publishIds(entries);
    } else {
        LOG_WARNING(lcLibraryView, "invalid parent specified, returning empty list");
        clearIds();
    }
    // A negative limit means no limit, and 0 empties the list. Cutting after the sort keeps the
    // first entries in order: with a limit of 5 and 12 hits, the first 5 remain.
    if (m_maximumResults >= 0)
        truncateIds(m_maximumResults);
    Q_EMIT entryIdsChanged();
}
