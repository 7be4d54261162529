/*
 * Deletes the resource files of a page once nothing names them, along two paths that meet through
 * marker files. cleanStale joins the names in the page file with those of the scene in memory and
 * deletes the listed resources outside that set. deleteMarked goes over the pages collected by
 * setMarkedForDeletion and deletes resources that carry a deleted marker, passing over a page
 * whose stale marker still waits for cleanStale. When the names in use or the listing cannot be
 * read, nothing is deleted, since a picture still in use could be lost.
 */
#include "pageresources.h"

#include "worker/page/page.h"

#include "docworker-text.h"

#include "../page/page-log.h"

#include "scene/model/scene.h"
#include "scene/pagefile/scenefile.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

namespace {

// The resources the page file references; empty when there is no page file.
std::optional<std::set<QString>> resourcesFromLockedPage(const entry::Files &files,
                                                         const QString &pageId)
{
    FileSystem &fs = FileSystem::instance();
    const QString path = files.pageLinesPath(pageId);
    const std::unique_ptr<File> file = fs.openFile(path);
    if (path.isEmpty() || !file->open(File::Read | File::Binary)) {
        LOG_WARNING(lcDocWorker, "Failed to open page {}", path);
        // A page file that does not exist names nothing, so the empty set lets cleanStale delete
        // the listed resources the scene does not hold. A file that exists but cannot be opened,
        // or an empty path, gives nullopt, which ends the clean-up before any deletion.
        if (!path.isEmpty() && !fs.exists(path))
            return std::set<QString>();
        return std::nullopt;
    }
    const auto ids = SceneFile::extractAllResourceIds(file->device().get());
    if (!ids) {
        LOG_WARNING(lcDocWorker, "Failed to extract resource table from page={}: {}", pageId,
                    ids.unwrap_error_as());
        return std::nullopt;
    }
    return ids.unwrap_as();
}

QStringList toList(const std::set<QString> &set)
{
    return QStringList(set.begin(), set.end());
}

} // namespace

// With a, b and c listed, a named in the page file and a and b in the loaded scene, c is deleted,
// a and b lose their deleted and tombstone markers, and the stale marker stays because b is not in
// the file yet. True does not mean that the marker was cleared: it is also returned when there was
// none, and when a conflict or an unstored name leaves it in place.
bool PageResources::cleanStale(const entry::Files &files, Page *page, const QString &pageId)
{
    if (pageId.isEmpty())
        return false;
    if (!files.pageHasStaleMarker(pageId)) {
        LOG_WARNING(lcDocWorker, "Signalled non-existing stale marker for page={}: {}", pageId,
                    files.staleResourcePath(pageId));
        return true;
    }
    if (files.hasConflict(pageId)) {
        LOG_INFO(lcDocWorker, "Page {} has a conflict marker. Will not cleanup resources", pageId);
        return true;
    }
    const entry::Files::Listing listed = files.listResources(pageId);
    if (!listed) {
        LOG_WARNING(lcDocWorker, "Oh no! Failed to retrieve resources for page={}: {}", pageId,
                    listed.unwrap_error_as());
        return false;
    }
    std::optional<std::set<QString>> referenced = resourcesFromLockedPage(files, pageId);
    if (!referenced)
        return false;
    // An image pasted since the last store is in the scene and in its resource file, but
    // not yet in the page file: the page in memory keeps it alive too.
    bool keepsUnstored = false;
    if (page && page->hasScene() && page->status().code == Page::StatusCode::Ready) {
        // The insert stands first so that it runs for each name. With the operands swapped, the
        // first unstored name would short-circuit the later ones out of the set, and their files
        // would be deleted below.
        for (const QString &name : page->scene().referencedResources())
            keepsUnstored = referenced->insert(name).second || keepsUnstored;
    }
    bool result = true;
    for (const QString &name : listed.unwrap_as()) {
        if (!referenced->contains(name)) {
            // The file call stands before the && so that one failure does not keep the remaining
            // resources from being handled; result only remembers it.
            result = files.deleteResource(pageId, name) && result;
            LOG_DEBUG(lcDocWorker, "Deleted resource {} on page {}: {} (was not referenced)", name,
                      pageId, result);
        } else {
            // A name in use again must lose its deleted marker, or deleteMarkedOfPage could remove
            // its file later.
            result = files.clearResourceDeletedMarker(pageId, name) && result;
            result = files.clearResourceTombstoneMarker(pageId, name) && result;
        }
    }
    std::set<QString> dangling;
    for (const QString &name : *referenced) {
        if (!listed->contains(name))
            dangling.insert(name);
    }
    if (!dangling.empty())
        LOG_WARNING(lcDocWorker, "Dangling image references ({}) discovered in doc={}, page={}",
                    shortListText(toList(dangling), 5, QStringLiteral("elements")),
                    files.id().toString(), pageId);
    if (!result) {
        LOG_INFO(lcDocWorker, "Some resource operations failed on page={}. Keeping stale marker",
                 pageId);
        return false;
    }
    // Until the page is stored its file does not name what the scene holds: the marker
    // stays for the store to clear.
    if (keepsUnstored)
        return true;
    LOG_DEBUG(lcDocWorker, "Clearing stale marker for page={}: {}", pageId,
              files.staleResourcePath(pageId));
    return files.clearPageStaleMarker(pageId);
}

void PageResources::deleteMarkedOfPage(const entry::Files &files, const QString &pageId)
{
    FileSystem &fs = FileSystem::instance();
    const QString docId = files.id().toString();
    if (fs.exists(files.dirtyPath())) {
        LOG_INFO(lcDocWorker, "Skipping deleteMarkedResources due to dirty marker for {}", docId);
        return;
    }
    if (files.hasConflict(pageId)) {
        LOG_INFO(lcDocWorker, "Skipping deleteMarkedResources due to conflict file for page {}/{}",
                 docId, pageId);
        return;
    }
    if (files.pageHasStaleMarker(pageId)) {
        LOG_INFO(lcDocWorker, "Skipping deleteMarkedResources due to stale marker for page {}/{}",
                 docId, pageId);
        return;
    }
    const entry::Files::Listing marked = files.resourcesWithDeletedMarker(pageId);
    if (!marked) {
        LOG_WARNING(lcDocWorker,
                    "Skipping deleteMarkedResources due to error {} retrieving deleted markers for "
                    "page {}/{}",
                    marked.unwrap_error_as(), docId, pageId);
        return;
    }
    // The first failure ends the work on this page and leaves its remaining resources alone;
    // deleteMarked still goes on to the next page.
    for (const QString &name : marked.unwrap_as()) {
        if (!files.deleteResource(pageId, name)) {
            LOG_WARNING(lcDocWorker,
                        "Stopping deleteMarkedResources due to error removing resource {}",
                        files.resourcePath(pageId, name));
            return;
        }
    }
}

void PageResources::setMarkedForDeletion(const QString &pageId, bool marked)
{
    if (marked)
        m_marked.insert(pageId);
    else
        m_marked.erase(pageId);
}

void PageResources::deleteMarked(const entry::Files &files)
{
    for (const QString &pageId : m_marked)
        deleteMarkedOfPage(files, pageId);
}
