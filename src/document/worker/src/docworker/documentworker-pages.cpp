// Loading, storing, reloading and conflict merging of pages on the worker thread, and the
// page status the views show.

#include "worker/documentworker.h"

#include "worker/documentrenderer.h"
#include "worker/page/pageio.h"

#include "../page/page-log.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include "pestd/assert.h"

namespace {

PageIO::LoadOptions firstLoadOptions()
{
    return {true, true, true, false, 3};
}

} // namespace

void DocumentWorker::updatePageStatus(Page &page, int index, const QString &pageId,
                                      const Page::Status &status)
{
    const Page::Status old = page.status();
    if (old == status)
        return;
    LOG_DEBUG(lcDocWorker, "    updatePageStatus docid='{}' page={} old={} new={}",
              m_files.id().toString(), index, static_cast<int>(old.code),
              static_cast<int>(status.code));
    page.setStatus(status);
    Q_EMIT pageStatusChanged(pageId, status);
}

bool DocumentWorker::lockedForLoading(const DocumentLockGuard &guard, Page &page, int index,
                                      const QString &pageId)
{
    if (guard.acquired())
        return true;
    LOG_WARNING(lcDocWorker, "failed to acquire lock for loading page file");
    updatePageStatus(page, index, pageId, {Page::StatusCode::Locked, {}});
    return false;
}

bool DocumentWorker::loadLinesForPage(Page &page, int index, const QString &pageId)
{
    if (page.status().code == Page::StatusCode::Ready)
        return true;
    DocumentLockGuard guard(*this);
    if (!lockedForLoading(guard, page, index, pageId))
        return false;
    return loadLinesForPageUnprotected(page, index, pageId);
}

bool DocumentWorker::loadLinesForPageUnprotected(Page &page, int index, const QString &pageId)
{
    const Page::Status status = page.status();
    if (status.code == Page::StatusCode::Ready)
        return true;
    LOG_DEBUG(lcDocWorker, " -> doLoadLinesForPage: page: {} {}", index, status.code);
    if (status.code == Page::StatusCode::LoadError || status.code == Page::StatusCode::VersionError)
        return false;
    if (m_settings.hasEnoughMemory && !m_settings.hasEnoughMemory()) {
        LOG_WARNING(lcDocWorker, "Memory full, not loading");
        updatePageStatus(page, index, pageId, {Page::StatusCode::LowMemoryError, {}});
        return false;
    }
    page.ensureScene(m_files, pageId);
    page.scene().setRootDocumentPreferredTextLayout(
        static_cast<Scene::PreferredLayout>(m_settings.defaultTextLayout));
    const PageIO::LoadPageResult result
        = PageIO::loadPage(page, {m_files, pageId}, firstLoadOptions());
    switch (result.status) {
    case PageIO::LoadPageStatus::Success:
    case PageIO::LoadPageStatus::NoFile: {
        if (m_pageDirtyHook && m_pageDirtyHook(pageId))
            LOG_DEBUG(lcDocWorker, "cleared dirty flag for page {}-{} during load", index, pageId);
        bool migrated = false;
        if (result.status == PageIO::LoadPageStatus::NoFile) {
            LOG_INFO(lcDocWorker, "    loaded pageId={} - no file found", pageId);
        } else if (result.version > 5) {
            LOG_INFO(lcDocWorker, "    loaded pageId={}, version={}", pageId, result.version);
        } else {
            migratePage(page, index, pageId, result.version);
            migrated = true;
        }
        Q_EMIT pageLinesReady(index);
        initPage(page, index, pageId, !migrated);
        Scene &scene = page.scene();
        scene.notifyLayerStatesChanged();
        scene.updateBoundingRects(Scene::Items);
        return true;
    }
    case PageIO::LoadPageStatus::LinesFileVersionError:
        Q_EMIT errorOccurred();
        updatePageStatus(page, index, pageId, {Page::StatusCode::VersionError, {}});
        return false;
    case PageIO::LoadPageStatus::OtherError:
        Q_EMIT errorOccurred();
        updatePageStatus(page, index, pageId, {Page::StatusCode::LoadError, result.message});
        return false;
    }
    return false;
}

void DocumentWorker::migratePage(Page &page, int index, const QString &pageId, int version)
{
    Scene &scene = page.scene();
    const int backingPage = hasBackingDocument() ? documentPageIndex(index) : -1;
    if (backingPage >= 0 && m_renderer) {
        const QSizeF size = m_renderer->pageSize(backingPage);
        const bool landscape = size.width() > size.height();
        LOG_INFO(lcDocWorker, " -> migrated external document {} page, pageId={}, version={}",
                 landscape ? "landscape" : "portrait", pageId, version);
        scene.migrateFromOrientation(landscape ? Qt::Horizontal : Qt::Vertical, size);
    } else if (m_orientation.load() == Qt::Horizontal) {
        LOG_INFO(lcDocWorker, " -> migrated landscape notebook, pageId={}, version={}", pageId,
                 version);
        scene.migrateFromOrientation(Qt::Horizontal, QSizeF(1872, 1404));
    } else {
        LOG_INFO(lcDocWorker, " -> migrated portrait notebook, pageId={} version={}", pageId,
                 version);
        scene.migrateFromOrientation(Qt::Vertical, QSizeF(1404, 1872));
    }
}

bool DocumentWorker::doStoreLinesForPage(Page &page, int index, const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, " -> doStoreLinesForPage: page={}", index);
    if (m_settings.hasDiskSpace && !m_settings.hasDiskSpace()) {
        LOG_WARNING(lcDocWorker, "Disk full, not storing");
        updatePageStatus(page, index, pageId, {Page::StatusCode::StorageError, {}});
        deferStore(pageId);
        return false;
    }
    const Page::Status status = page.status();
    if (status.code != Page::StatusCode::Ready) {
        LOG_DEBUG(lcDocWorker, "page {} not ready, status: {}", index, status.code);
        return false;
    }
    DocumentLockGuard guard(*this);
    if (!guard.acquired()) {
        LOG_WARNING(lcDocWorker, "failed to acquire lock for writing page file");
        // The changes are only in memory: the page stays pending and is stored again when
        // the store timer next runs out.
        deferStore(pageId);
        return false;
    }
    return storeLinesForPageUnprotected({&page, index, pageId, false});
}

bool DocumentWorker::storeLinesForPageUnprotected(const StoreRequest &request)
{
    Page &page = *request.page;
    PESTD_ASSERT(page.status().code == Page::StatusCode::Ready, "Page should be ready");
    const bool updated = clearDirtyAndUpdateIfNeeded(page, request.index, request.pageId);
    LOG_DEBUG(lcDocWorker, "    clearDirty returned with result: {}", updated);
    const Page::Status status = page.status();
    if (status.code != Page::StatusCode::Ready) {
        LOG_DEBUG(lcDocWorker, "page {} not ready after update, status:{}", request.index,
                  status.code);
        return false;
    }
    const PageHandle handle {&page, {m_files, request.pageId}, request.fullResourceCheck};
    const PageIO::StorePageResult result = PageIO::storePage(this, handle);
    if (result != PageIO::StorePageResult::AllStored) {
        Q_EMIT errorOccurred();
        // A page too large for the file stays too large until it is edited, which defers it
        // anew.
        if (result == PageIO::StorePageResult::TooLargeError) {
            updatePageStatus(page, request.index, request.pageId,
                             {Page::StatusCode::TooLargeError, {}});
            return false;
        }
        // What could not be written (a full or read-only disk) is only in memory: the page
        // stays Ready and in the view, and is stored again later. Marked failed, it would be
        // read again from its file into the scene that holds the changes, once for every page
        // job, and the person, told only that the changes wait, would lose the view of them.
        deferStore(request.pageId);
        setPageUnsaved(request.pageId, true);
        return false;
    }
    setPageUnsaved(request.pageId, false);
    if (isPageCached(request.pageId)) {
        updatePageStatus(page, request.index, request.pageId, {Page::StatusCode::Ready, {}});
    } else {
        LOG_DEBUG(lcDocWorker, "    page should not be cached, wiping!");
        page.wipe();
        Q_EMIT pageStatusChanged(request.pageId, page.status());
    }
    const qint64 size = FileSystem::instance().size(m_files.pageLinesPath(request.pageId));
    LOG_DEBUG(lcDocWorker, "   page stored with size {}", size);
    Q_EMIT linesStored(request.index, request.pageId, size);
    return true;
}

void DocumentWorker::setPageUnsaved(const QString &pageId, bool unsaved)
{
    bool before = false;
    bool after = false;
    {
        std::lock_guard lock(m_auxMutex);
        before = !m_unsavedPages.isEmpty();
        if (unsaved)
            m_unsavedPages.insert(pageId);
        else
            m_unsavedPages.remove(pageId);
        after = !m_unsavedPages.isEmpty();
    }
    if (before != after)
        Q_EMIT unsavedChangesChanged(after);
}

bool DocumentWorker::doUpdateLinesForPage(Page &page, int index, const QString &pageId)
{
    if (page.status().code != Page::StatusCode::Ready) {
        LOG_WARNING(lcDocWorker, " - doUpdateLinesForPage {} - not ready", index);
        return false;
    }
    DocumentLockGuard guard(*this);
    if (!lockedForLoading(guard, page, index, pageId))
        return false;
    return clearDirtyAndUpdateIfNeeded(page, index, pageId);
}

void DocumentWorker::refreshSceneBounds(Scene &scene)
{
    scene.notifyLayerStatesChanged();
    const QRectF before = scene.boundingRect();
    scene.updateBoundingRects(Scene::Items);
    const QRectF after = scene.boundingRect();
    LOG_DEBUG(lcDocWorker, "    bound rect changes: old:{},{} {}x{} new:{},{} {}x{} ", before.x(),
              before.y(), before.width(), before.height(), after.x(), after.y(), after.width(),
              after.height());
    scene.markDirty(before.united(after), crdt::Id());
    scene.flushChanges();
}

bool DocumentWorker::clearDirtyAndUpdateIfNeeded(Page &page, int index, const QString &pageId)
{
    FileSystem &fs = FileSystem::instance();
    const bool marker = fs.exists(m_files.dirtyPath());
    const bool pageDirty = m_pageDirtyHook && m_pageDirtyHook(pageId);
    if (!marker && !pageDirty) {
        LOG_DEBUG(lcDocWorker, "clearDirtyAndUpdateIfNeeded - no update {}", pageId);
        return true;
    }
    LOG_INFO(lcDocWorker, "clearDirtyAndUpdateIfNeeded - Dirty doc: {} page: {}", marker,
             pageDirty);
    Scene &scene = page.scene();
    const int minimum
        = m_settings.runningOnDevice || scene.migration().migrationId.counter() > 1 ? 6 : 3;
    const PageIO::LoadPageResult result
        = PageIO::loadPage(page, {m_files, pageId}, {true, false, false, false, minimum});
    switch (result.status) {
    case PageIO::LoadPageStatus::NoFile:
        LOG_WARNING(lcDocWorker, " - error when reloading, no file found");
        return false;
    case PageIO::LoadPageStatus::LinesFileVersionError: {
        LOG_WARNING(lcDocWorker, " - version error when reloading: {}", result.version);
        if (result.version < minimum) {
            LOG_WARNING(lcDocWorker, " - version {} detected, device: {} - ignore", result.version,
                        m_settings.runningOnDevice);
            return false;
        }
        const QString path = m_files.pageLinesPath(pageId);
        const QString remote = path + QStringLiteral(".remote");
        if (fs.exists(remote)) {
            // A conflict copy waits to be merged and must not be replaced; the newer page
            // file stays where it is and the page becomes read-only, so nothing overwrites
            // either of them.
            LOG_WARNING(lcDocWorker,
                        " - version {} detected, conflict copy {} kept, page read-only",
                        result.version, remote);
            updatePageStatus(page, index, pageId, {Page::StatusCode::VersionError, {}});
            return false;
        }
        LOG_WARNING(lcDocWorker, " - version {} detected, rename {} to {}", result.version, path,
                    remote);
        if (!fs.rename(path, remote)) {
            LOG_WARNING(lcDocWorker, " - unable to rename {} to {}", path, remote);
            updatePageStatus(page, index, pageId, {Page::StatusCode::VersionError, {}});
        }
        return false;
    }
    case PageIO::LoadPageStatus::OtherError:
        LOG_WARNING(lcDocWorker, " - error when reloading");
        Q_EMIT errorOccurred();
        updatePageStatus(page, index, pageId, {Page::StatusCode::LoadError, result.message});
        return false;
    case PageIO::LoadPageStatus::Success:
        break;
    }
    if (result.version < 6) {
        migratePage(page, index, pageId, result.version);
        scene.setAuthor(m_author, m_settings.runningOnDevice, false);
    }
    LOG_DEBUG(lcDocWorker, "    reloaded lines with success");
    refreshSceneBounds(scene);
    return true;
}

bool DocumentWorker::doResolveConflict(Page &page, int index, const QString &pageId)
{
    LOG_DEBUG(lcDocWorker, " -> doResolveConflict, page={}, id={}", index, pageId);
    if (page.status().code != Page::StatusCode::Ready) {
        LOG_WARNING(lcDocWorker, " - doResolveConflict {} - not ready", index);
        return false;
    }
    DocumentLockGuard guard(*this);
    if (!lockedForLoading(guard, page, index, pageId))
        return false;
    const PageIO::LoadPageResult result
        = PageIO::loadPage(page, {m_files, pageId}, {false, false, false, true, 6});
    switch (result.status) {
    case PageIO::LoadPageStatus::OtherError:
        updatePageStatus(page, index, pageId, {Page::StatusCode::LoadError, result.message});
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
    if (!storeLinesForPageUnprotected({&page, index, pageId, true})) {
        LOG_WARNING(lcDocWorker,
                    "Error when storing result of conflict resolution for {} {}, version:{} ",
                    pageId, index, result.version);
        return false;
    }
    const QString remote = m_files.pageLinesPath(pageId) + QStringLiteral(".remote");
    if (!FileSystem::instance().remove(remote)) {
        LOG_WARNING(lcDocWorker, "Unable to remove conflict file {}", remote);
        return false;
    }
    if (page.status().code == Page::StatusCode::Ready && !page.scene().pristine())
        refreshSceneBounds(page.scene());
    return true;
}
