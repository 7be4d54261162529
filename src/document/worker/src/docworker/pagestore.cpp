/*
 * Moves pages between memory and their files under the document lock, with the page status
 * deciding what may happen next. load fills the scene and leaves it to the host's initPage to make
 * the page Ready; store, update and resolveConflict work on a Ready page only. Ahead of a write,
 * storeUnprotected calls clearDirtyAndUpdateIfNeeded, so that what changed on disk is looked at
 * before it is replaced. resolveConflict merges the conflict copy, stores through the same path
 * and removes the copy last. These four take the lock once and call helpers that rely on it.
 */
#include "pagestore.h"

#include "documentlock.h"

#include "../page/page-log.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include "pestd/assert.h"

namespace {

// The last value is the lowest page file version accepted, in the place where a reload passes its
// computed minimum. With 3 here, files of versions 3 to 5 are read and then go through migrate.
PageIO::LoadOptions firstLoadOptions()
{
    return {true, true, true, false, 3};
}

} // namespace

void PageStore::setStatus(Page &page, int index, const QString &pageId, const Page::Status &status)
{
    const Page::Status old = page.status();
    if (old == status)
        return;
    LOG_DEBUG(lcDocWorker, "    updatePageStatus docid='{}' page={} old={} new={}",
              m_host.files().id().toString(), index, static_cast<int>(old.code),
              static_cast<int>(status.code));
    page.setStatus(status);
    m_host.statusChanged(pageId, status);
}

bool PageStore::lockedForLoading(bool acquired, Page &page, int index, const QString &pageId)
{
    if (acquired)
        return true;
    LOG_WARNING(lcDocWorker, "failed to acquire lock for loading page file");
    setStatus(page, index, pageId, {Page::StatusCode::Locked, {}});
    return false;
}

bool PageStore::load(Page &page, int index, const QString &pageId)
{
    if (page.status().code == Page::StatusCode::Ready)
        return true;
    DocumentLock guard(m_host.documentLockHook());
    if (!lockedForLoading(guard.acquired(), page, index, pageId))
        return false;
    return loadUnprotected(page, index, pageId);
}

bool PageStore::loadUnprotected(Page &page, int index, const QString &pageId)
{
    const Page::Status status = page.status();
    if (status.code == Page::StatusCode::Ready)
        return true;
    LOG_DEBUG(lcDocWorker, " -> doLoadLinesForPage: page: {} {}", index, status.code);
    // These two failures stand: a further call does not read the file again. Locked and
    // LowMemoryError are let through, so the next call tries anew.
    if (status.code == Page::StatusCode::LoadError || status.code == Page::StatusCode::VersionError)
        return false;
    if (m_host.settings().hasEnoughMemory && !m_host.settings().hasEnoughMemory()) {
        LOG_WARNING(lcDocWorker, "Memory full, not loading");
        setStatus(page, index, pageId, {Page::StatusCode::LowMemoryError, {}});
        return false;
    }
    page.ensureScene(m_host.files(), pageId);
    page.scene().setRootDocumentPreferredTextLayout(
        static_cast<Scene::PreferredLayout>(m_host.settings().defaultTextLayout));
    const PageIO::LoadPageResult result
        = PageIO::loadPage(page, {m_host.files(), pageId}, firstLoadOptions());
    switch (result.status) {
    case PageIO::LoadPageStatus::Success:
    // A page without a file counts as loaded: it goes on with the scene from ensureScene, skips
    // the migration and is handed to initPage like the others.
    case PageIO::LoadPageStatus::NoFile: {
        if (m_host.clearPageDirty(pageId))
            LOG_DEBUG(lcDocWorker, "cleared dirty flag for page {}-{} during load", index, pageId);
        bool migrated = false;
        if (result.status == PageIO::LoadPageStatus::NoFile) {
            LOG_INFO(lcDocWorker, "    loaded pageId={} - no file found", pageId);
        } else if (result.version > 5) {
            LOG_INFO(lcDocWorker, "    loaded pageId={}, version={}", pageId, result.version);
        } else {
            migrate(page, index, pageId, result.version);
            migrated = true;
        }
        m_host.linesReady(index);
        m_host.initPage(page, index, pageId, !migrated);
        Scene &scene = page.scene();
        scene.notifyLayerStatesChanged();
        scene.updateBoundingRects(Scene::Items);
        return true;
    }
    case PageIO::LoadPageStatus::LinesFileVersionError:
        m_host.errorOccurred();
        setStatus(page, index, pageId, {Page::StatusCode::VersionError, {}});
        return false;
    case PageIO::LoadPageStatus::OtherError:
        m_host.errorOccurred();
        setStatus(page, index, pageId, {Page::StatusCode::LoadError, result.message});
        return false;
    }
    return false;
}

void PageStore::migrate(Page &page, int index, const QString &pageId, int version)
{
    Scene &scene = page.scene();
    // The backing page decides before the document's own orientation: one of 800 by 600 migrates
    // as horizontal at that size even when landscape() is false. The comparison is strict, so a
    // square page counts as vertical. Without a backing page, a fixed size is used, its sides
    // swapped for landscape.
    if (const std::optional<QSizeF> backing = m_host.backingPageSize(index)) {
        const QSizeF size = *backing;
        const bool landscape = size.width() > size.height();
        LOG_INFO(lcDocWorker, " -> migrated external document {} page, pageId={}, version={}",
                 landscape ? "landscape" : "portrait", pageId, version);
        scene.migrateFromOrientation(landscape ? Qt::Horizontal : Qt::Vertical, size);
    } else if (m_host.landscape()) {
        LOG_INFO(lcDocWorker, " -> migrated landscape notebook, pageId={}, version={}", pageId,
                 version);
        scene.migrateFromOrientation(Qt::Horizontal, QSizeF(1872, 1404));
    } else {
        LOG_INFO(lcDocWorker, " -> migrated portrait notebook, pageId={} version={}", pageId,
                 version);
        scene.migrateFromOrientation(Qt::Vertical, QSizeF(1404, 1872));
    }
}

bool PageStore::store(Page &page, int index, const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, " -> doStoreLinesForPage: page={}", index);
    if (m_host.settings().hasDiskSpace && !m_host.settings().hasDiskSpace()) {
        LOG_WARNING(lcDocWorker, "Disk full, not storing");
        setStatus(page, index, pageId, {Page::StatusCode::StorageError, {}});
        m_host.deferStore(pageId);
        return false;
    }
    const Page::Status status = page.status();
    if (status.code != Page::StatusCode::Ready) {
        LOG_DEBUG(lcDocWorker, "page {} not ready, status: {}", index, status.code);
        return false;
    }
    // The guard stays in scope over storeUnprotected, so the look at the file on disk and the
    // write that follows happen under one hold of the lock.
    DocumentLock guard(m_host.documentLockHook());
    if (!guard.acquired()) {
        LOG_WARNING(lcDocWorker, "failed to acquire lock for writing page file");
        // The changes are only in memory: the page stays pending and is stored again when
        // the store timer next runs out.
        m_host.deferStore(pageId);
        return false;
    }
    return storeUnprotected({&page, index, pageId, false});
}

bool PageStore::storeUnprotected(const StoreRequest &request)
{
    Page &page = *request.page;
    PESTD_ASSERT(page.status().code == Page::StatusCode::Ready, "Page should be ready");
    // The result is only logged; the page status read next decides. A missing file, one older than
    // the accepted minimum, or a newer one moved to .remote gives false but leaves the page Ready,
    // so the store goes on and writes the scene. When the newer file could not be moved, the
    // status is VersionError and the store stops, which keeps that file from being overwritten.
    const bool updated = clearDirtyAndUpdateIfNeeded(page, request.index, request.pageId);
    LOG_DEBUG(lcDocWorker, "    clearDirty returned with result: {}", updated);
    const Page::Status status = page.status();
    if (status.code != Page::StatusCode::Ready) {
        LOG_DEBUG(lcDocWorker, "page {} not ready after update, status:{}", request.index,
                  status.code);
        return false;
    }
    const PageHandle handle {&page, {m_host.files(), request.pageId}, request.fullResourceCheck};
    const PageIO::StorePageResult result = m_host.storePage(handle);
    if (result != PageIO::StorePageResult::AllStored) {
        m_host.errorOccurred();
        // A page too large for the file stays too large until it is edited, which defers it
        // anew.
        if (result == PageIO::StorePageResult::TooLargeError) {
            setStatus(page, request.index, request.pageId, {Page::StatusCode::TooLargeError, {}});
            return false;
        }
        // What could not be written (a full or read-only disk) is only in memory: the page
        // stays Ready and in the view, and is stored again later. Marked failed, it would be
        // read again from its file into the scene that holds the changes, once for every page
        // job, and the person, told only that the changes wait, would lose the view of them.
        m_host.deferStore(request.pageId);
        setUnsaved(request.pageId, true);
        return false;
    }
    setUnsaved(request.pageId, false);
    if (m_host.isPageCached(request.pageId)) {
        setStatus(page, request.index, request.pageId, {Page::StatusCode::Ready, {}});
    } else {
        LOG_DEBUG(lcDocWorker, "    page should not be cached, wiping!");
        // The host is then told directly, since the status to report is whatever the wipe left on
        // the page. A caller must check the status again before it uses the scene, even after a
        // true result.
        page.wipe();
        m_host.statusChanged(request.pageId, page.status());
    }
    const qint64 size = FileSystem::instance().size(m_host.files().pageLinesPath(request.pageId));
    LOG_DEBUG(lcDocWorker, "   page stored with size {}", size);
    m_host.linesStored(request.index, request.pageId, size);
    return true;
}

bool PageStore::isUnsaved(const QString &pageId) const
{
    std::lock_guard lock(m_unsavedMutex);
    return m_unsavedPages.contains(pageId);
}

// The host hears only of a change between no unsaved page and some. If pages A and B both fail, A
// reports true and B nothing; when A is then stored nothing is reported, and when B is stored
// false is.
void PageStore::setUnsaved(const QString &pageId, bool unsaved)
{
    bool before = false;
    bool after = false;
    {
        std::lock_guard lock(m_unsavedMutex);
        before = !m_unsavedPages.isEmpty();
        if (unsaved)
            m_unsavedPages.insert(pageId);
        else
            m_unsavedPages.remove(pageId);
        after = !m_unsavedPages.isEmpty();
    }
    // Called after the lock is released: std::mutex is not recursive, so a host that asked
    // isUnsaved from this callback would otherwise block on its own thread.
    if (before != after)
        m_host.unsavedChangesChanged(after);
}

bool PageStore::update(Page &page, int index, const QString &pageId)
{
    if (page.status().code != Page::StatusCode::Ready) {
        LOG_WARNING(lcDocWorker, " - doUpdateLinesForPage {} - not ready", index);
        return false;
    }
    DocumentLock guard(m_host.documentLockHook());
    if (!lockedForLoading(guard.acquired(), page, index, pageId))
        return false;
    return clearDirtyAndUpdateIfNeeded(page, index, pageId);
}

void PageStore::refreshSceneBounds(Scene &scene)
{
    scene.notifyLayerStatesChanged();
    const QRectF before = scene.boundingRect();
    scene.updateBoundingRects(Scene::Items);
    const QRectF after = scene.boundingRect();
    LOG_DEBUG(lcDocWorker, "    bound rect changes: old:{},{} {}x{} new:{},{} {}x{} ", before.x(),
              before.y(), before.width(), before.height(), after.x(), after.y(), after.width(),
              after.height());
    // The old bounds are read before the update replaces them and joined with the new, so that
    // places the content has left are marked too: with x from 0 to 100 before and 0 to 60 after, 0
    // to 100 is marked.
    scene.markDirty(before.united(after), crdt::Id());
    scene.flushChanges();
}

bool PageStore::clearDirtyAndUpdateIfNeeded(Page &page, int index, const QString &pageId)
{
    FileSystem &fs = FileSystem::instance();
    const bool marker = fs.exists(m_host.files().dirtyPath());
    // Kept out of the condition below because the call also clears the page's flag, which must
    // happen even when the marker file alone already asks for a reload.
    const bool pageDirty = m_host.clearPageDirty(pageId);
    if (!marker && !pageDirty) {
        LOG_DEBUG(lcDocWorker, "clearDirtyAndUpdateIfNeeded - no update {}", pageId);
        return true;
    }
    LOG_INFO(lcDocWorker, "clearDirtyAndUpdateIfNeeded - Dirty doc: {} page: {}", marker,
             pageDirty);
    Scene &scene = page.scene();
    // The || binds tighter than the ?:, so either condition gives 6. Off the device with a counter
    // of 1 the minimum is 3, and a version 5 file is read and migrated below; on the device the
    // same file is below the minimum, is ignored, and the page stays Ready.
    const int minimum
        = m_host.settings().runningOnDevice || scene.migration().migrationId.counter() > 1 ? 6 : 3;
    const PageIO::LoadPageResult result
        = PageIO::loadPage(page, {m_host.files(), pageId}, {true, false, false, false, minimum});
    switch (result.status) {
    case PageIO::LoadPageStatus::NoFile:
        LOG_WARNING(lcDocWorker, " - error when reloading, no file found");
        return false;
    case PageIO::LoadPageStatus::LinesFileVersionError: {
        LOG_WARNING(lcDocWorker, " - version error when reloading: {}", result.version);
        if (result.version < minimum) {
            LOG_WARNING(lcDocWorker, " - version {} detected, device: {} - ignore", result.version,
                        m_host.settings().runningOnDevice);
            return false;
        }
        const QString path = m_host.files().pageLinesPath(pageId);
        const QString remote = path + QStringLiteral(".remote");
        if (fs.exists(remote)) {
            // A conflict copy waits to be merged and must not be replaced; the newer page
            // file stays where it is and the page becomes read-only, so nothing overwrites
            // either of them.
            LOG_WARNING(lcDocWorker,
                        " - version {} detected, conflict copy {} kept, page read-only",
                        result.version, remote);
            setStatus(page, index, pageId, {Page::StatusCode::VersionError, {}});
            return false;
        }
        LOG_WARNING(lcDocWorker, " - version {} detected, rename {} to {}", result.version, path,
                    remote);
        // A newer page file that cannot be read is moved aside as the conflict copy. The result is
        // false even when the move succeeds, because nothing was read into the scene; the page
        // stays Ready, and a store under way then writes its own file at the freed path.
        if (!fs.rename(path, remote)) {
            LOG_WARNING(lcDocWorker, " - unable to rename {} to {}", path, remote);
            setStatus(page, index, pageId, {Page::StatusCode::VersionError, {}});
        }
        return false;
    }
    case PageIO::LoadPageStatus::OtherError:
        LOG_WARNING(lcDocWorker, " - error when reloading");
        m_host.errorOccurred();
        setStatus(page, index, pageId, {Page::StatusCode::LoadError, result.message});
        return false;
    case PageIO::LoadPageStatus::Success:
        break;
    }
    // A reload does not pass through initPage as a first load does, so the scene gets its author
    // here, after the migration.
    if (result.version < 6) {
        migrate(page, index, pageId, result.version);
        scene.setAuthor(m_host.author(), m_host.settings().runningOnDevice, false);
    }
    LOG_DEBUG(lcDocWorker, "    reloaded lines with success");
    refreshSceneBounds(scene);
    return true;
}

bool PageStore::resolveConflict(Page &page, int index, const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, " -> doResolveConflict, page={}, id={}", index, pageId);
    if (page.status().code != Page::StatusCode::Ready) {
        LOG_WARNING(lcDocWorker, " - doResolveConflict {} - not ready", index);
        return false;
    }
    DocumentLock guard(m_host.documentLockHook());
    if (!lockedForLoading(guard.acquired(), page, index, pageId))
        return false;
    // With a minimum of 6, an older copy is not accepted, so no call to migrate follows this load.
    const PageIO::LoadPageResult result
        = PageIO::loadPage(page, {m_host.files(), pageId}, {false, false, false, true, 6});
    switch (result.status) {
    case PageIO::LoadPageStatus::OtherError:
        setStatus(page, index, pageId, {Page::StatusCode::LoadError, result.message});
        LOG_WARNING(lcDocWorker, "Error during load of {} {}, version: {}", pageId, index,
                    result.version);
        return false;
    case PageIO::LoadPageStatus::NoFile:
        LOG_WARNING(lcDocWorker, "No conflict file found when resolving conflict for {} {}", pageId,
                    index);
        return false;
    case PageIO::LoadPageStatus::LinesFileVersionError:
        LOG_WARNING(lcDocWorker, "Version when resolving conflict file for {} {}, version:{}",
                    pageId, index, result.version);
        return false;
    case PageIO::LoadPageStatus::Success:
        break;
    }
    // The copy must still be in place during this store: if the page file itself proves to be of a
    // newer version, clearDirtyAndUpdateIfNeeded sees the copy, sets VersionError instead of
    // renaming over it, and the store fails. The unprotected form is used because guard already
    // holds the document lock.
    if (!storeUnprotected({&page, index, pageId, true})) {
        LOG_WARNING(lcDocWorker,
                    "Error when storing result of conflict resolution for {} {}, version:{} ",
                    pageId, index, result.version);
        return false;
    }
    const QString remote = m_host.files().pageLinesPath(pageId) + QStringLiteral(".remote");
    // Removed only once the merged page is in its file; done earlier, a failed store would leave
    // the copy's changes in memory alone. False here means that the copy could not be removed,
    // although the merged page was stored.
    if (!FileSystem::instance().remove(remote)) {
        LOG_WARNING(lcDocWorker, "Unable to remove conflict file {}", remote);
        return false;
    }
    // The store may have wiped a page that need not stay cached, so the status is checked before
    // the scene is reached.
    if (page.status().code == Page::StatusCode::Ready && !page.scene().pristine())
        refreshSceneBounds(page.scene());
    return true;
}
