// A document's page list. The current format keeps a page map; the older one a page id
// list with side lists of templates and redirections. Which of the two answers is decided
// per call: the page map as soon as it holds any page.

#include "entry/document.h"

#include "entryfile/helper-functions.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

bool Document::hasPageMap() const
{
    return m_pageMap.hasPages();
}

bool Document::hasValidPageIdList() const
{
    if (m_pageIdList.isEmpty())
        return false;
    const QStringList ids = m_pageIdList.toList();
    return std::none_of(ids.cbegin(), ids.cend(), [](const QString &id) { return id.isEmpty(); });
}

QString Document::pageIdAt(int index) const
{
    if (hasPageMap()) {
        if (index < 0 || index >= m_pageMap.pageCount())
            return {};
        return m_pageMap.pageIdAt(index);
    }
    return m_pageIdList.at(index);
}

QStringList Document::pageIds() const
{
    return hasPageMap() ? m_pageMap.pageIds() : m_pageIdList.toList();
}

int Document::pageNumberFromId(const QString &id) const
{
    return hasPageMap() ? m_pageMap.indexOf(id) : m_pageIdList.indexOf(id);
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
    const int page = hasPageMap() ? m_pageMap.lastOpenedPage() : metadata().lastOpenedPage();
    return std::max(page, 0);
}

int Document::coverPageNumber() const
{
    return m_coverPageNumber >= 0 ? m_coverPageNumber : lastOpenedPage();
}

int Document::originalPageCount() const
{
    return hasPageMap() ? m_pageMap.originalPageCount() : m_originalPageCount;
}

QList<int> Document::redirectionPageMap() const
{
    if (!hasPageMap())
        return m_redirectionPageMap;
    if (m_pageMap.originalPageCount() < 0)
        return {};
    return m_pageMap.redirections();
}

bool Document::isNotepage(int index) const
{
    if (m_fileType == FileType::Notebook)
        return true;
    if (index < 0)
        return false;
    if (!hasPageMap())
        return index >= m_redirectionPageMap.size() || m_redirectionPageMap.at(index) == -1;
    return index < m_pageMap.pageCount() && m_pageMap.redirectionAt(index) == -1;
}

QStringList Document::templates() const
{
    return hasPageMap() ? m_pageMap.templates() : m_templates;
}

std::optional<double> Document::scrollPosition(int index) const
{
    if (!hasPageMap())
        return std::nullopt;
    return m_pageMap.verticalScrollAt(index);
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
    for (int index = 0; index < m_pageCount; ++index) {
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
    if (pageCount == m_pageCount)
        return;
    if (pageCount < 0) {
        LOG_WARNING(lcEntry, "Invalid new page count: {}", pageCount);
        return;
    }
    const int oldCount = m_pageCount;
    if (hasPageMap() || (!hasValidPageIdList() && m_formatVersion == CurrentFormatVersion)) {
        // A smaller count removes no page.
        if (pageCount > m_pageMap.pageCount())
            m_pageMap.resizePages(pageCount, m_fileType != FileType::Notebook);
        m_pageCount = m_pageMap.pageCount();
    } else {
        m_pageCount = pageCount;
        m_pageIdList.ensureSize(pageCount);
        setTemplateCount(pageCount);
    }
    setLastOpenedPage(lastOpenedPage());
    Q_EMIT pageCountChanged(m_pageCount, oldCount);
}

void Document::setLastOpenedPage(int page)
{
    page = std::min(std::max(page, 0), m_pageCount - 1);
    if (hasPageMap()) {
        if (page == m_pageMap.lastOpenedPage() && page == metadata().lastOpenedPage())
            return;
        m_pageMap.setLastOpenedPage(page);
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
    m_pageMap.setVerticalScroll(index, position);
}

void Document::setTemplateCount(int count)
{
    while (m_templates.size() < count)
        m_templates.append(QString());
    for (QString &name : m_templates) {
        if (name.isEmpty())
            name = entry::blankTemplateName();
    }
}

void Document::setPageAndTemplateLists(const QStringList &ids, const QStringList &templateNames,
                                       const QList<int> &redirections)
{
    m_pageIdList = PageIdList(ids);
    const int count = m_pageIdList.count();
    m_templates = templateNames.isEmpty() ? QStringList(ids.size(), QString()) : templateNames;
    if (hasPageMap())
        m_pageMap = PageMap(m_authorId);
    m_redirectionPageMap = redirections;
    ensurePageMap();
    m_sizeInBytesDirty = true;
    m_storeContent = true;
    setPageCount(count);
    Q_EMIT pageMapChanged();
    Q_EMIT templateMapChanged();
}

void Document::ensurePageMap()
{
    if (m_pageMap.hasPages() && m_pageIdList.isEmpty())
        return;
    const bool notebook = m_fileType == FileType::Notebook;
    if (m_pageMap.hasPages()) {
        const QStringList ids = m_pageIdList.toList();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QString name = i < m_templates.size() ? m_templates.at(i) : QString();
            const int redirection
                = notebook || i >= m_redirectionPageMap.size() ? -1 : m_redirectionPageMap.at(i);
            m_pageMap.addPage(ids.at(i), name, redirection, InsertMode::Recovered);
        }
    } else {
        m_pageMap = PageMap(m_authorId);
        const QList<int> redirections = redirectionPageMap();
        m_pageMap.initializePages(m_pageIdList.toList(), m_templates, redirections,
                                  originalPageCount(), !notebook);
        m_pageMap.setLastOpenedPage(metadata().lastOpenedPage());
    }
    m_pageIdList.clear();
    m_templates.clear();
    m_redirectionPageMap.clear();
    m_pageCount = m_pageMap.pageCount();
}

void Document::setPendingPageMap(PageMap map)
{
    std::lock_guard guard(m_pageMapMutex);
    m_pendingPageMap = std::move(map);
    m_hasPendingPageMap = true;
}

void Document::applyPendingPageMap()
{
    bool pagesChanged = false;
    bool templatesChanged = false;
    int count = 0;
    {
        std::lock_guard guard(m_pageMapMutex);
        if (!m_hasPendingPageMap)
            return;
        m_hasPendingPageMap = false;
        const QStringList before = templates();
        const PageMap::MergeResult result = m_pageMap.merge(m_pendingPageMap);
        if (result.empty())
            return;
        pagesChanged
            = !result.deletionChanged.empty() || !result.added.empty() || !result.moved.empty();
        templatesChanged = templates() != before;
        count = m_pageMap.pageCount();
    }
    // Signals only after the mutex is released.
    setLastModified(now());
    m_sizeInBytesDirty = true;
    m_storeContent = true;
    setPageCount(count);
    if (pagesChanged)
        Q_EMIT pageMapChanged();
    if (templatesChanged) {
        m_storeContent = true;
        Q_EMIT templateMapChanged();
    }
}

void Document::setPageDirty(const QString &pageId)
{
    LOG_DEBUG(lcEntry, "Setting page {} to dirty", pageId);
    std::lock_guard guard(m_dirtyPagesMutex);
    m_dirtyPages.insert(pageId);
}

bool Document::clearPageDirty(const QString &pageId)
{
    bool wasDirty = false;
    {
        std::lock_guard guard(m_dirtyPagesMutex);
        wasDirty = m_dirtyPages.remove(pageId);
    }
    LOG_DEBUG(lcEntry, "Clear dirty page {} - val: {}", pageId, wasDirty);
    return wasDirty;
}

bool Document::isPageDirty(const QString &pageId) const
{
    std::lock_guard guard(m_dirtyPagesMutex);
    return m_dirtyPages.contains(pageId);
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
