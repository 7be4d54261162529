// Adding, copying, deleting and moving pages, page templates, and the merge of a page map
// that changed on disk.

#include "worker/documentworker.h"

#include "worker/page/pagecopyhelper.h"
#include "worker/page/pageio.h"

#include "docworker-text.h"

#include "docworker-template.h"

#include "../page/page-log.h"
#include "jobqueue.h"
#include "pageresources.h"

#include "entryfile/helper-functions.h"
#include "entryfile/id-validation.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

namespace {

QString newPageId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

void DocumentWorker::doAddPage(int requested, const DocumentWorkerPageSettings &settings)
{
    LOG_DEBUG(lcDocWorker, " -> doAddPage({})", requested);
    const int count = pageCount();
    const int index = requested < 0 || requested > count ? count : requested;
    std::optional<QSizeF> paperSize = settings.pageSize;
    if (settings.paperSizeFromPage && !settings.pageSize) {
        if (const std::shared_ptr<Page> source = pageAt(*settings.paperSizeFromPage)) {
            LockedPage locked(source);
            const QString sourceId = pageIdAt(*settings.paperSizeFromPage);
            if (loadLinesForPage(*source, *settings.paperSizeFromPage, sourceId)
                && source->scene().explicitPaperSize().isValid())
                paperSize = source->scene().explicitPaperSize();
        }
    }
    auto layout = static_cast<Scene::PreferredLayout>(m_settings.defaultTextLayout);
    if (index > 0 && layout != Scene::PreferredLayout::Reflow) {
        if (const std::shared_ptr<Page> previous = pageAt(index - 1)) {
            LockedPage locked(previous);
            if (loadLinesForPage(*previous, index - 1, pageIdAt(index - 1))
                && previous->scene().rootText()) {
                const double width = previous->scene().rootDocumentTextWidth();
                if (width == 1152)
                    layout = Scene::PreferredLayout::Wide;
                else if (width == 936)
                    layout = Scene::PreferredLayout::Medium;
                else if (width == 740)
                    layout = Scene::PreferredLayout::Narrow;
            }
        }
    }
    QString id = newPageId();
    std::shared_ptr<Page> page = std::make_shared<Page>();
    PageMap copy;
    {
        std::lock_guard lock(m_workerMutex);
        const QString wished = settings.pageId.toString(QUuid::WithoutBraces);
        if (!settings.pageId.isNull() && m_pageMap.indexOf(wished) < 0
            && !m_pageMap.pageIds().contains(wished)
            && !m_pageMap.deletedPageIds().contains(wished)) {
            LOG_DEBUG(lcDocWorker, "Using {:?} as new page id", wished);
            id = wished;
        }
        QString templateName = index == 0 ? entry::blankTemplateName() : templateNameAt(index - 1);
        if (settings.templateName && !settings.templateName->isEmpty())
            templateName = *settings.templateName;
        m_pageMap.insertPage(index, id, templateName, -1, InsertMode::Normal);
        m_pageMap.setLoadedPageAt(index, page);
        copy = m_pageMap;
    }
    {
        LockedPage locked(page);
        page->ensureScene(m_files, id);
        Scene &scene = page->scene();
        if (paperSize)
            scene.setExplicitPaperSize(*paperSize);
        scene.setRootDocumentPreferredTextLayout(layout);
        initPage(*page, index, id, true);
        FileSystem &fs = FileSystem::instance();
        if (!fs.isDir(m_files.documentPath()) && !fs.mkpath(m_files.documentPath()))
            LOG_WARNING(lcDocWorker, "Could not create directory {}", m_files.documentPath());
    }
    Q_EMIT pageMapChanged(copy);
    Q_EMIT pageAdded(m_jobs->currentId(), index);
    Q_EMIT pagesChanged();
    onModifiedPageId(id);
}

void DocumentWorker::doCopyPages(const QList<int> &requested, int destination)
{
    LOG_DEBUG(lcDocWorker, " -> doCopyPages: {} {}", intListText(requested), destination);
    if (m_settings.hasDiskSpace && !m_settings.hasDiskSpace()) {
        LOG_WARNING(lcDocWorker, "Disk full, not copying");
        return;
    }
    QList<int> pages = requested;
    std::sort(pages.begin(), pages.end());
    QList<int> newPages;
    QStringList sourceIds;
    PageMap copy;
    {
        std::lock_guard lock(m_workerMutex);
        const int count = m_pageMap.pageCount();
        struct Source
        {
            QString id;
            QString templateName;
            int redirection;
        };
        QList<Source> sources;
        for (int index : std::as_const(pages)) {
            if (index < 0 || index >= count) {
                LOG_WARNING(lcDocWorker, "invalid index while copying page {}, pageCount={}", index,
                            count);
                continue;
            }
            sources.append({m_pageMap.pageIdAt(index), m_pageMap.templateAt(index),
                            m_pageMap.redirectionAt(index)});
            sourceIds.append(m_pageMap.pageIdAt(index));
        }
        const int start = std::clamp(destination, 0, count);
        for (qsizetype j = 0; j < sources.size(); ++j) {
            const QString id = newPageId();
            if (!pagecopy::copyPageFiles(m_files, sources.at(j).id, m_files, id)) {
                LOG_CRITICAL(lcDocWorker, "Failed to copy page {} to {}", sources.at(j).id, id);
                (void)m_files.deletePageFiles(id);
                break;
            }
            const int at = start + static_cast<int>(j);
            m_pageMap.insertPage(at, id, sources.at(j).templateName, sources.at(j).redirection,
                                 InsertMode::Normal);
            newPages.append(at);
        }
        copy = m_pageMap;
    }
    Q_EMIT pageMapChanged(copy);
    Q_EMIT pagesCopied(m_jobs->currentId(), newPages, sourceIds);
    Q_EMIT pagesChanged();
}

void DocumentWorker::doCopyExternalPages(const DocumentWorkerExternalCopy &request)
{
    LOG_DEBUG(lcDocWorker, " -> doCopyExternalPages: {} {} {} {}",
              request.source.documentFilePrefix(), request.sourcePageIds, request.templates,
              request.destination);
    QList<int> newPages;
    PageMap copy;
    {
        std::lock_guard lock(m_workerMutex);
        const int count = m_pageMap.pageCount();
        int index
            = request.destination < 0 || request.destination > count ? count : request.destination;
        for (qsizetype i = 0; i < request.sourcePageIds.size(); ++i) {
            const QString &sourceId = request.sourcePageIds.at(i);
            const QString id = newPageId();
            if (!pagecopy::copyPageFiles(request.source, sourceId, m_files, id)) {
                LOG_WARNING(lcDocWorker, "Failed to copy source page {}", sourceId);
                (void)m_files.deletePageFiles(id);
                break;
            }
            m_pageMap.insertPage(index, id, request.templates.value(i), -1, InsertMode::Normal);
            newPages.append(index++);
        }
        copy = m_pageMap;
    }
    Q_EMIT pageMapChanged(copy);
    Q_EMIT pagesCopied(m_jobs->currentId(), newPages,
                       request.sourcePageIds.mid(0, newPages.size()));
    Q_EMIT pagesChanged();
}

void DocumentWorker::doDeletePages(const QList<int> &requested)
{
    LOG_DEBUG(lcDocWorker, " -> doDeletePages: {}", intListText(requested));
    QList<int> pages = requested;
    std::sort(pages.begin(), pages.end(), std::greater<>());
    QList<int> removed;
    QStringList removedIds;
    int remaining = 0;
    {
        std::lock_guard lock(m_workerMutex);
        for (int index : std::as_const(pages)) {
            if (index < 0 || index >= m_pageMap.pageCount())
                continue;
            removedIds.append(m_pageMap.pageIdAt(index));
            m_pageMap.deletePage(index);
            removed.append(index);
        }
        remaining = m_pageMap.pageCount();
    }
    std::optional<DocumentLockGuard> guard;
    if (!removedIds.isEmpty()) {
        guard.emplace(*this);
        if (guard->acquired()) {
            // Kept aside first: an undo of the deletion brings the page back as it was.
            const entry::Files held = heldPageFiles();
            for (const QString &id : std::as_const(removedIds)) {
                if (!held.rootPath().isEmpty()
                    && FileSystem::instance().exists(m_files.pageLinesPath(id))
                    && !pagecopy::copyPageFiles(m_files, id, held, id))
                    LOG_WARNING(lcDocWorker, "Could not keep the files of deleted page {}", id);
                (void)m_files.deletePageFiles(id);
            }
        }
    }
    if (remaining == 0) {
        std::shared_ptr<Page> page;
        QString id;
        {
            std::lock_guard lock(m_workerMutex);
            if (m_pageMap.pageCount() == 0) {
                id = newPageId();
                m_pageMap.addPage(id, entry::blankTemplateName(), -1, InsertMode::Normal);
                page = std::make_shared<Page>();
                m_pageMap.setLoadedPageAt(0, page);
            }
        }
        if (page) {
            LockedPage locked(page);
            page->ensureScene(m_files, id);
            page->scene().setRootDocumentPreferredTextLayout(
                static_cast<Scene::PreferredLayout>(m_settings.defaultTextLayout));
            initPage(*page, 0, id, true);
            // Page files are written under the document lock only; without it the new
            // page waits for its deferred store like any other edit.
            if (!guard)
                guard.emplace(*this);
            if (guard->acquired())
                (void)PageIO::storePage(m_resources.get(), {page.get(), {m_files, id}, false});
            else
                deferStore(id);
        }
    }
    guard.reset();
    std::sort(removed.begin(), removed.end());
    const PageMap copy = pageMapCopy();
    Q_EMIT pageMapChanged(copy);
    Q_EMIT pagesRemoved(m_jobs->currentId(), removed, removedIds);
    Q_EMIT pagesChanged();
}

void DocumentWorker::doMovePages(const QList<int> &requested, int destination)
{
    LOG_DEBUG(lcDocWorker, " -> doMovePages: {} {}", intListText(requested), destination);
    QList<int> pages = requested;
    std::sort(pages.begin(), pages.end(), std::greater<>());
    QList<int> kept;
    int target = destination;
    PageMap copy;
    {
        std::lock_guard lock(m_workerMutex);
        const int count = m_pageMap.pageCount();
        for (int index : std::as_const(pages)) {
            if (index < 0 || index >= count) {
                LOG_WARNING(lcDocWorker, "invalid index while moving page {}, pageCount={}", index,
                            count);
                continue;
            }
            kept.append(index);
            if (index < destination)
                target = std::max(0, target - 1);
        }
        m_pageMap.movePages(kept, destination);
        copy = m_pageMap;
    }
    std::sort(kept.begin(), kept.end());
    QList<int> to;
    for (qsizetype i = 0; i < kept.size(); ++i)
        to.append(target + static_cast<int>(i));
    Q_EMIT pageMapChanged(copy);
    Q_EMIT pagesMoved(m_jobs->currentId(), kept, to);
    Q_EMIT pagesChanged();
}

entry::Files DocumentWorker::heldPageFiles()
{
    if (!m_heldPages) {
        m_heldPages = std::make_unique<QTemporaryDir>();
        if (!m_heldPages->isValid())
            LOG_WARNING(lcDocWorker, "No place to keep deleted pages: {}",
                        m_heldPages->errorString());
    }
    if (!m_heldPages->isValid())
        return {};
    return entry::Files(m_heldPages->path(), m_files.id());
}

void DocumentWorker::doRestorePages(const DocumentWorkerPageRestore &restore)
{
    LOG_DEBUG(lcDocWorker, " -> doRestorePages: {} pages, order of {}", restore.pageIds.size(),
              restore.order.size());
    const entry::Files held
        = m_heldPages && m_heldPages->isValid() ? heldPageFiles() : entry::Files();
    QStringList restoredIds;
    {
        DocumentLockGuard guard(*this);
        for (const QString &id : restore.pageIds) {
            if (!entry::acceptPageId(id, "page restore"))
                continue;
            {
                std::lock_guard lock(m_workerMutex);
                if (m_pageMap.indexOf(id) >= 0 || !m_pageMap.deletedPageIds().contains(id))
                    continue;
            }
            // A page of a PDF without strokes has no files to bring back, only its place.
            if (!held.rootPath().isEmpty()
                && FileSystem::instance().exists(held.pageLinesPath(id))) {
                if (!guard.acquired() || !pagecopy::copyPageFiles(held, id, m_files, id)) {
                    LOG_WARNING(lcDocWorker, "Could not bring back the files of page {}", id);
                    continue;
                }
                (void)held.deletePageFiles(id);
            }
            std::lock_guard lock(m_workerMutex);
            if (m_pageMap.restorePage(id))
                restoredIds.append(id);
        }
    }
    QList<int> restored;
    PageMap copy;
    {
        std::lock_guard lock(m_workerMutex);
        // Page by page into the order asked for; pages of it that are gone are skipped.
        int place = 0;
        for (const QString &id : restore.order) {
            const int index = m_pageMap.indexOf(id);
            if (index < 0)
                continue;
            if (index > place)
                m_pageMap.movePages({index}, place);
            ++place;
        }
        for (const QString &id : std::as_const(restoredIds))
            restored.append(m_pageMap.indexOf(id));
        copy = m_pageMap;
    }
    std::sort(restored.begin(), restored.end());
    Q_EMIT pageMapChanged(copy);
    Q_EMIT pagesRestored(m_jobs->currentId(), restored, restoredIds);
    Q_EMIT pagesChanged();
}

void DocumentWorker::doSetPageTemplate(Page &page, int index, const QString &pageId,
                                       const QString &name)
{
    LOG_DEBUG(lcDocWorker, " -> doSetPageTemplate: {}, name={}, id={}", index, name, pageId);
    if (!isNotebookPage(index))
        return;
    PageMap copy;
    {
        std::lock_guard lock(m_workerMutex);
        if (index < 0 || index >= m_pageMap.pageCount() || m_pageMap.templateAt(index) == name)
            return;
        m_pageMap.setTemplate(index, name);
        copy = m_pageMap;
    }
    Scene &scene = page.scene();
    applyPageTemplate(scene, m_settings, templateNameAt(index));
    scene.markDirty(scene::unboundedRect, crdt::Id());
    scene.flushChanges();
    Q_EMIT pageMapChanged(copy);
    Q_EMIT templateChanged(index, name);
}

void DocumentWorker::doUpdatePageMap()
{
    LOG_DEBUG(lcDocWorker, " -> doUpdatePageMap");
    const QStringList pendingStores = pendingStorePageIds();
    QStringList storesToRequest;
    {
        std::lock_guard lock(m_workerMutex);
        if (!m_pendingPageMap)
            return;
        const PageMap pending = std::move(*m_pendingPageMap);
        m_pendingPageMap.reset();
        const PageMap::MergeResult result = m_pageMap.merge(pending);
        if (result.empty() && !result.registersChanged) {
            LOG_DEBUG(lcDocWorker, "No changed when applying pending pagemap");
            return;
        }
        for (const QString &id : result.deletionChanged) {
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
                storesToRequest.append(id);
            }
        }
        Q_EMIT pageMapChanged(m_pageMap);
        Q_EMIT pageMapMerged();
    }
    for (const QString &id : std::as_const(storesToRequest))
        requestStoreLines(id);
}
