// The seam between the loader thread and the tree: results wait in the pending vector,
// under its mutex, until a queued slot takes them on the GUI thread.

#include "library/library.h"

#include "library-log.h"

#include <utility>

namespace pefm::libs::library {

void Library::setThreadedLoadResults(std::vector<std::shared_ptr<Entry>> &&results)
{
    LOG_DEBUG(lcLibrary, "Setting threaded load results, count: {}", results.size());
    {
        std::lock_guard guard(m_pendingMutex);
        // Single entries loaded meanwhile may still wait here (held, or their event not yet
        // taken): they go after the sorted full load, which drops the ids it already has.
        std::vector<std::shared_ptr<Entry>> earlier
            = std::exchange(m_pendingResults, std::move(results));
        m_pendingResults.insert(m_pendingResults.end(), std::make_move_iterator(earlier.begin()),
                                std::make_move_iterator(earlier.end()));
    }
    Q_EMIT threadedLoadResultsPending();
}

void Library::setThreadedAppendResults(const std::shared_ptr<Entry> &entry)
{
    LOG_DEBUG(lcLibrary, "Setting threaded append results: {}", entry->id());
    {
        std::lock_guard guard(m_pendingMutex);
        m_pendingResults.push_back(entry);
    }
    Q_EMIT threadedAppendResultsPending();
}

std::vector<std::shared_ptr<Entry>> Library::takePendingResults()
{
    std::vector<std::shared_ptr<Entry>> taken;
    std::lock_guard guard(m_pendingMutex);
    taken.swap(m_pendingResults);
    return taken;
}

void Library::holdLoadResults()
{
    m_loadResultsHeld = true;
}

void Library::releaseLoadResults()
{
    if (!std::exchange(m_loadResultsHeld, false))
        return;
    // A full load takes everything pending, appends that came after it included.
    if (std::exchange(m_heldFullLoad, false)) {
        m_heldAppends = false;
        onThreadedLoadResultsPending();
    } else if (std::exchange(m_heldAppends, false)) {
        onThreadedAppendResultsPending();
    }
}

void Library::onThreadedLoadResultsPending()
{
    if (m_loadResultsHeld) {
        m_heldFullLoad = true;
        return;
    }
    postload(takePendingResults());
}

void Library::onThreadedAppendResultsPending()
{
    if (m_loadResultsHeld) {
        m_heldAppends = true;
        return;
    }
    const std::vector<std::shared_ptr<Entry>> entries = takePendingResults();
    for (const std::shared_ptr<Entry> &entry : entries)
        insertLoadedEntry(entry);
    reportDowngrades(entries);
}

void Library::reportDowngrades(const std::vector<std::shared_ptr<Entry>> &entries)
{
    // Each document's own state shows the downgrade; the window says it once per batch.
    bool downgraded = false;
    for (const std::shared_ptr<Entry> &entry : entries) {
        if (entry->type() == Entry::Type::Document)
            downgraded
                = std::static_pointer_cast<Document>(entry)->takeDetectedDowngrade() || downgraded;
    }
    if (downgraded)
        Q_EMIT downgradeDetected();
}

void Library::insertLoadedEntry(const std::shared_ptr<Entry> &entry)
{
    // A second object for an id already in the tree (a single-entry load crossing a full
    // one) is dropped: the first one is wired and shown.
    if (m_entries.contains(entry->id())) {
        insertExistingEntry(entry);
        return;
    }
    insertExistingEntry(entry);
    attachToParent(entry, OrphanType::Transient);
}

void Library::postload(std::vector<std::shared_ptr<Entry>> entries)
{
    LOG_DEBUG(lcLibrary, "Library::postload:");
    for (const std::shared_ptr<Entry> &entry : entries)
        insertLoadedEntry(entry);
    // Parents that arrived later in the list have placed their children by now; what is
    // still missing does not exist at all.
    const QList<std::shared_ptr<Entry>> all = m_entries.values();
    for (const std::shared_ptr<Entry> &entry : all)
        attachToParent(entry, OrphanType::MarkAsOrphan);
    for (const std::shared_ptr<Entry> &entry : all) {
        if (entry->type() != Entry::Type::Collection)
            continue;
        const auto collection = std::static_pointer_cast<Collection>(entry);
        if (collection->id() == meetingNotesFolderId()) {
            std::lock_guard guard(m_meetingNotesMutex);
            m_meetingNotes = collection;
        }
        if (collection->hasChildren())
            collection->invalidateLastModified();
    }
    m_trash->setTrashed(true);
    setState(State::Ready);
    Q_EMIT changed();
    reportDowngrades(entries);
    cleanupNextStaleResource();
}

} // namespace pefm::libs::library
