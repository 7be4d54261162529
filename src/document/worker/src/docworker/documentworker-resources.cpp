// The library's request to remove the stale resources of pages.

#include "worker/documentworker.h"

#include "docworker-text.h"

#include "../page/page-log.h"
#include "pageresources.h"

#include "shared/log.h"

// Returns false only when the document lock is not acquired. Failures of single pages show in the
// signal's value, and the signal is emitted once on either path.
bool DocumentWorker::doCleanStaleResources(const QStringList &pageIds)
{
    LOG_DEBUG(lcDocWorker, "Cleaning up stale resources for the following pages: {}",
              shortListText(pageIds, 5, QStringLiteral("elements")));
    DocumentLockGuard guard(*this);
    if (!guard.acquired()) {
        LOG_WARNING(lcDocWorker, "Failed to acquire lock during stale resource cleanup");
        Q_EMIT cleanupStaleResourcesCompleted(false);
        return false;
    }
    bool success = true;
    for (const QString &pageId : pageIds) {
        const int index = pageIndexForId(pageId);
        // An id the page map does not know gives a negative index. Such a page is skipped and
        // leaves the reported result as it was.
        if (index < 0) {
            LOG_WARNING(lcDocWorker, "Failed to find page number for page UUID = {}", pageId);
            continue;
        }
        const std::shared_ptr<Page> page = pageAt(index);
        if (!page) {
            LOG_WARNING(lcDocWorker, "Page UUID={} cannot be locked (page number={})", pageId,
                        index);
            continue;
        }
        LockedPage locked(page);
        // The call stands left of && so that it still runs after an earlier failure: results of
        // true, false, true clean the third page too and report false.
        success = m_resources->cleanStale(m_files, page.get(), pageId) && success;
    }
    Q_EMIT cleanupStaleResourcesCompleted(success);
    return true;
}
