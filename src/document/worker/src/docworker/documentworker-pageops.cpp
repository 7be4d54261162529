// Page templates, and the merge of a page map that changed on disk.

#include "worker/documentworker.h"

#include "docworker-template.h"

#include "../page/page-log.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

void DocumentWorker::doSetPageTemplate(Page &page, int index, const QString &pageId,
                                       const QString &name)
{
    LOG_DEBUG(lcDocWorker, " -> doSetPageTemplate: {}, name={}, id={}", index, name, pageId);
    // Pages that are not notebook pages take no template, so nothing is changed or signalled for
    // them.
    if (!isNotebookPage(index))
        return;
    PageMap copy;
    {
        std::lock_guard lock(m_workerMutex);
        // The index is checked again under the mutex, against the map about to be changed. Setting
        // the name a page already has ends here, without a repaint or signals.
        if (index < 0 || index >= m_pageMap.pageCount() || m_pageMap.templateAt(index) == name)
            return;
        m_pageMap.setTemplate(index, name);
        // Copied under the mutex, so the signal below can carry a consistent map after the mutex
        // is released.
        copy = m_pageMap;
    }
    Scene &scene = page.scene();
    applyPageTemplate(scene, m_settings, templateNameAt(index));
    scene.markDirty(scene::unboundedRect, crdt::Id());
    scene.flushChanges();
    Q_EMIT pageMapChanged(copy);
    Q_EMIT templateChanged(index, name);
}

// Merges the waiting page map into the current one, then brings back pages the merge deleted that
// still have content here. A deleted page stays deleted only if it has no pending store, no lines
// file and no cached copy.
void DocumentWorker::doUpdatePageMap()
{
    LOG_DEBUG(lcDocWorker, " -> doUpdatePageMap");
    const QStringList pendingStores = pendingStorePageIds();
    QStringList storesToRequest;
    {
        std::lock_guard lock(m_workerMutex);
        if (!m_pendingPageMap)
            return;
        // Taken out and cleared, so a second job queued for the same map finds nothing and
        // returns.
        const PageMap pending = std::move(*m_pendingPageMap);
        m_pendingPageMap.reset();
        const PageMap::MergeResult result = m_pageMap.merge(pending);
        if (result.empty() && !result.registersChanged) {
            LOG_DEBUG(lcDocWorker, "No changed when applying pending pagemap");
            return;
        }
        for (const QString &id : result.deletionChanged) {
            // Still in the map after the merge, so this page was not deleted and needs no rescue.
            if (m_pageMap.indexOf(id) >= 0)
                continue;
            if (pendingStores.contains(id)) {
                LOG_INFO(lcDocWorker, " - pending store request, undeleting page: {}", id);
                m_pageMap.restorePage(id);
            } else if (FileSystem::instance().exists(m_files.pageLinesPath(id))) {
                LOG_INFO(lcDocWorker, " - qz file present, undeleting page: {}", id);
                m_pageMap.restorePage(id);
            } else if (m_pageMap.cacheCount(id) == 0) {
                m_pageMap.releaseLoadedPage(id);
            } else {
                LOG_INFO(lcDocWorker, " - page cached, undeleting page: {}", id);
                m_pageMap.restorePage(id);
                // This page lives only in the cache, with neither a file nor a pending store, so
                // bringing it back also calls for a store.
                storesToRequest.append(id);
            }
        }
        // Sent after the loop, so that the map already includes the restored pages.
        Q_EMIT pageMapChanged(m_pageMap);
        Q_EMIT pageMapMerged();
    }
    // Requested once the block above has released the mutex.
    for (const QString &id : std::as_const(storesToRequest))
        requestStoreLines(id);
}
