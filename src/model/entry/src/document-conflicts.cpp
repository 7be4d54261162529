// Repairs after a sync that only the worker can make, because both read page content:
// conflict copies of page files merged into their pages, and resources that pages no
// longer reference removed. What the worker reports back reaches the document on the
// document's own thread.

#include "entry/document.h"

#include "document/document-parts.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

#include <QUuid>

void Document::processConflictingPathsAndUpdateState()
{
    const QStringList paths = files().conflictFiles();
    LOG_INFO(lcEntry, "Processing {} conflicts paths for {}", paths.size(), id());
    QStringList pages;
    for (const QString &path : paths) {
        const QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (parts.size() < 3) {
            LOG_WARNING(lcEntry, "Unsupported path: {}", path);
            continue;
        }
        if (parts.at(parts.size() - 1) != QLatin1String("remote")) {
            LOG_WARNING(lcEntry, "Unsupported path - missing conflict extension: {}", path);
            continue;
        }
        // Copies of entry-level files stay for the entry's own processing below.
        if (parts.at(parts.size() - 2) != QLatin1String("qz")) {
            LOG_WARNING(lcEntry, "Unsupported path - missing qz extension: {}", path);
            continue;
        }
        const QString &stem = parts.at(parts.size() - 3);
        const QString pageId = stem.mid(stem.lastIndexOf(QLatin1Char('/')) + 1);
        if (QUuid::fromString(pageId).isNull()) {
            LOG_WARNING(lcEntry, "Unsupported path - bad pageId: {}", path);
            continue;
        }
        pages.append(pageId);
    }
    if (pages.isEmpty()) {
        Entry::processConflictingPathsAndUpdateState();
        return;
    }
    if (DocumentWorkerPointer worker
        = acquireDocumentWorker(WorkerAcquireBehavior::CreateIfNeeded)) {
        for (const QString &pageId : pages)
            worker->requestResolveConflict(pageId);
        // After the merges; the entry's state changes on the entry's own thread.
        const std::weak_ptr<Entry> weakSelf = weak_from_this();
        worker->requestThreadCallback([weakSelf] {
            const std::shared_ptr<Entry> self = weakSelf.lock();
            if (!self)
                return;
            const auto document = std::static_pointer_cast<Document>(self);
            document->runOnOwnThread([weakSelf] {
                const std::shared_ptr<Entry> entry = weakSelf.lock();
                if (!entry)
                    return;
                entry->Entry::processConflictingPathsAndUpdateState();
                if (!entry->hasSyncError())
                    entry->askForStoreAndUpload();
            });
        });
        // Nothing waits for these jobs here; without a holder the worker would end before
        // they run.
        retainWorkerUntilCompleted(std::move(worker));
        return;
    }
    if (files().isCloudArchived()) {
        FileSystem &fileSystem = FileSystem::instance();
        for (const QString &pageId : pages) {
            const QString copy = files().pageLinesPath(pageId) + QLatin1String(".remote");
            LOG_WARNING(lcEntry, "Document archived, removing conflict file directly:{}", copy);
            fileSystem.remove(copy);
        }
        Entry::processConflictingPathsAndUpdateState();
        return;
    }
    LOG_WARNING(lcEntry, "Unable to aquire worker for {}", id());
}

void Document::onCleanupStaleResources()
{
    LOG_INFO(lcEntry, "Cleaning up stale resources from doc");
    // A completion that is still owed from an earlier request is answered now, once.
    const auto listed = files().pagesWithStaleResources();
    if (!listed) {
        m_staleCleanup->answer(false);
        return;
    }
    const QSet<QString> &set = listed.unwrap_as();
    const std::vector<QString> pages(set.cbegin(), set.cend());
    LOG_DEBUG(lcEntry, "Collected {} page(s) in need of stale resource adjustment", pages.size());
    const DocumentWorkerPointer worker
        = acquireDocumentWorker(WorkerAcquireBehavior::CreateIfNeeded);
    if (!worker) {
        LOG_WARNING(lcEntry,
                    "Oh no! Failed to acquired DocumentWorker for stale resources processing");
        m_staleCleanup->answer(false);
        return;
    }
    m_staleCleanup->expect();
    worker->requestCleanStaleResources(pages);
    worker->completeJobs();
    // The worker's completion is queued behind the jobs that have now run.
    m_staleCleanup->queueFallback();
}

void Document::onCleanupStaleResourcesCompleted(bool success)
{
    m_staleCleanup->onWorkerAnswer(success);
}
