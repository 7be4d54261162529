// The document's side of its page list: what a change of the pages marks and announces.

#include "entry/document.h"

#include "document/document-parts.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

bool Document::hasPageMap() const
{
    return m_pages->hasPageMap();
}

bool Document::hasValidPageIdList() const
{
    return m_pages->hasValidPageIdList();
}

QString Document::pageIdAt(int index) const
{
    return m_pages->pageIdAt(index);
}

QStringList Document::pageIds() const
{
    return m_pages->pageIds();
}

int Document::pageNumberFromId(const QString &id) const
{
    return m_pages->pageNumberFromId(id);
}

std::function<QString(int)> Document::pageIdFromPageNumberFunction() const
{
    return [this](int index) { return pageIdAt(index); };
}

std::function<int(const QString &)> Document::pageNumberFromIdFunction() const
{
    return [this](const QString &id) { return pageNumberFromId(id); };
}

int Document::lastOpenedPage() const
{
    return std::max(m_pages->lastOpenedPage(metadata().lastOpenedPage()), 0);
}

int Document::coverPageNumber() const
{
    return m_coverPageNumber >= 0 ? m_coverPageNumber : lastOpenedPage();
}

int Document::originalPageCount() const
{
    return m_pages->originalPageCount();
}

QList<int> Document::redirectionPageMap() const
{
    return m_pages->redirections();
}

bool Document::isNotepage(int index) const
{
    return m_fileType == FileType::Notebook || m_pages->isNotepage(index);
}

QStringList Document::templates() const
{
    return m_pages->templates();
}

std::optional<double> Document::scrollPosition(int index) const
{
    return m_pages->scrollPosition(index);
}

bool Document::hasContentsOnPage(int index)
{
    if (FileSystem::instance().exists(pageLinesPath(index)))
        return true;
    const DocumentWorkerPointer worker = acquireDocumentWorker(WorkerAcquireBehavior::ExistingOnly);
    // Blocks while the worker holds that page.
    return worker && worker->pageHasContent(index);
}

bool Document::hasContentsOnAnyPage()
{
    for (int index = 0; index < pageCount(); ++index) {
        if (hasContentsOnPage(index))
            return true;
    }
    return false;
}

QString Document::pageLinesPath(const QString &pageId) const
{
    return pageId.isEmpty() ? QString() : files().pageLinesPath(pageId);
}

QString Document::pageLinesPath(int index) const
{
    return pageLinesPath(pageIdAt(index));
}

void Document::setPageCount(int pageCount)
{
    const int oldCount = m_pages->count();
    if (pageCount == oldCount)
        return;
    if (pageCount < 0) {
        LOG_WARNING(lcEntry, "Invalid new page count: {}", pageCount);
        return;
    }
    m_pages->resize(pageCount, m_formatVersion == CurrentFormatVersion,
                    m_fileType != FileType::Notebook);
    setLastOpenedPage(lastOpenedPage());
    Q_EMIT pageCountChanged(m_pages->count(), oldCount);
}

void Document::setLastOpenedPage(int page)
{
    page = std::min(std::max(page, 0), m_pages->count() - 1);
    if (hasPageMap()) {
        if (page == m_pages->pageMap().lastOpenedPage() && page == metadata().lastOpenedPage())
            return;
        m_pages->setLastOpenedPage(page);
    } else if (page == metadata().lastOpenedPage()) {
        return;
    }
    // Where the reader is, not an edit: the document keeps its time, and with it its place
    // in the "Last modified" order on every device. The content keeps the page too, but only
    // a move stores it: a load announces the page again without moving.
    mutableMetadata().setLastOpenedPage(page);
    m_storeContent = true;
    Q_EMIT lastOpenedPageChanged(page);
}

void Document::setScrollPosition(int index, double position)
{
    ensurePageMap();
    m_pages->setScrollPosition(index, position);
}

void Document::setTemplateCount(int count)
{
    m_pages->setTemplateCount(count);
}

void Document::setPageAndTemplateLists(const QStringList &ids, const QStringList &templateNames,
                                       const QList<int> &redirections)
{
    m_pages->setLists(ids, templateNames, redirections);
    const int count = m_pages->pageIdList().count();
    ensurePageMap();
    m_sizeInBytesDirty = true;
    m_storeContent = true;
    setPageCount(count);
    Q_EMIT pageMapChanged();
    Q_EMIT templateMapChanged();
}

void Document::ensurePageMap()
{
    m_pages->ensurePageMap(m_fileType == FileType::Notebook, metadata().lastOpenedPage());
}

void Document::setPendingPageMap(PageMap map)
{
    m_pages->setPending(std::move(map));
}

void Document::applyPendingPageMap()
{
    const DocumentPageList::Merge merge = m_pages->mergePending();
    if (!merge.merged)
        return;
    // Signals only after the list's mutex is released.
    setLastModified(now());
    m_sizeInBytesDirty = true;
    m_storeContent = true;
    setPageCount(merge.pageCount);
    if (merge.pagesChanged)
        Q_EMIT pageMapChanged();
    if (merge.templatesChanged) {
        m_storeContent = true;
        Q_EMIT templateMapChanged();
    }
}

void Document::setPageDirty(const QString &pageId)
{
    m_pages->setDirty(pageId);
}

bool Document::clearPageDirty(const QString &pageId)
{
    return m_pages->clearDirty(pageId);
}

bool Document::isPageDirty(const QString &pageId) const
{
    return m_pages->isDirty(pageId);
}

void Document::updatedPages(const QStringList &pageIds)
{
    const int cover = coverPageNumber();
    QList<QString> stale;
    for (const QString &id : pageIds) {
        if (pageNumberFromId(id) != cover)
            stale.append(id);
    }
    deleteThumbnails(stale, ThumbnailDeleteMode::AllPages);
    if (const DocumentWorkerPointer worker
        = acquireDocumentWorker(WorkerAcquireBehavior::ExistingOnly)) {
        LOG_WARNING(lcEntry, "- has worker during updatedPages()");
        worker->requestUpdatePages(pageIds);
    } else {
        LOG_DEBUG(lcEntry, "- no worker during updatedPages() {}", id());
    }
    if (stale.size() != pageIds.size())
        Q_EMIT missingThumbnailRequested(cover);
}
