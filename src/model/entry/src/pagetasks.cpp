#include "entry/pagetasks.h"

#include "entry-log.h"

#include <algorithm>

namespace pagetasks {

int lastPageAfterCopy(int last, const QList<int> &newPages)
{
    for (const int page : newPages) {
        if (last >= page)
            ++last;
    }
    return last;
}

int lastPageAfterDelete(int last, const QList<int> &removed, int pageCount)
{
    const auto before
        = std::count_if(removed.begin(), removed.end(), [last](int page) { return page < last; });
    return std::min(last - static_cast<int>(before), pageCount - 1);
}

int lastPageAfterMove(int last, const QList<int> &from, const QList<int> &to)
{
    if (const qsizetype moved = from.indexOf(last); moved >= 0 && moved < to.size())
        return to[moved];
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) {
        if (from[i] < last)
            --last;
        if (to[i] <= last)
            ++last;
    }
    return last;
}

} // namespace pagetasks

namespace {

// Gives each page the tags that the snapshot holds for the page id it came from.
void tagPagesAsBefore(Document &document, const std::vector<PageTag> &snapshot,
                      const QList<int> &pages, const QStringList &fromIds)
{
    for (qsizetype i = 0; i < pages.size() && i < fromIds.size(); ++i) {
        QStringList names;
        for (const PageTag &tag : snapshot) {
            if (tag.pageId() == fromIds[i])
                names.append(tag.name());
        }
        if (!names.isEmpty() && pages[i] >= 0)
            document.setPageTags(QList<int> {pages[i]}, names, {});
    }
}

// The document's map now holds what the worker made of it; stored and upload requested.
void applyAndStore(Document &document)
{
    document.applyPendingPageMap();
    document.storeChangesAndUpload();
}

} // namespace

void AddPageTask::execute()
{
    if (!initWorker())
        return;
    connect(worker().get(), &IDocumentWorker::pageAdded, this, &AddPageTask::onAdded,
            Qt::QueuedConnection);
    finishLater([this] {
        return worker()->requestAddPage(
            insertIndex,
            DocumentWorkerPageSettings {templateName, paperSize, paperSizeFromPage, pageId});
    });
}

void AddPageTask::onAdded(quint64 id, int page)
{
    if (!isAwaitedJob(id))
        return;
    Document &document = *m_document;
    document.applyPendingPageMap();
    document.setLastOpenedPage(page);
    document.storeChangesAndUpload();
    Q_EMIT document.pageAdded(page);
}

void CopyPagesTask::connectCopied()
{
    connect(worker().get(), &IDocumentWorker::pagesCopied, this, &CopyPagesTask::onCopied,
            Qt::QueuedConnection);
}

void CopyPagesTask::execute()
{
    if (!initWorker())
        return;
    connectCopied();
    finishLater([this] { return worker()->requestCopyPages(pages, position); });
}

void CopyPagesTask::onCopied(quint64 id, QList<int> newPages, QStringList sourceIds)
{
    if (!isAwaitedJob(id))
        return;
    Document &document = *m_document;
    if (newPages.size() != sourceIds.size()) {
        Q_EMIT failed(QString::fromStdString(
            FORMAT_TEXT("failed to copy from {} index size {} mismatch source ids size {}",
                        document.id(), newPages.size(), sourceIds.size())));
        return;
    }
    const int last = pagetasks::lastPageAfterCopy(document.lastOpenedPage(), newPages);
    document.applyPendingPageMap();
    tagPagesAsBefore(document, pageTags, newPages, sourceIds);
    document.setLastOpenedPage(last);
    document.storeChangesAndUpload();
    Q_EMIT document.pagesAdded(newPages);
    if (sourceIds.size() != pages.size()) {
        // The copied pages stay.
        Q_EMIT failed(QString::fromStdString(
            FORMAT_TEXT("not all pages were copied: {} of {} from doc: {:?}", sourceIds.size(),
                        pages.size(), document.id().toString().toStdString())));
    }
}

CopyExternalPagesTask::~CopyExternalPagesTask()
{
    if (sourcePagesLocked && source) {
        LOG_WARNING(lcEntryTasks, "Page still locked when deleting external copy task");
        source->unLockPages();
    }
}

void CopyExternalPagesTask::execute()
{
    if (!initWorker())
        return;
    connectCopied();
    sourcePagesLocked = source && source->lockPages();
    finishLater([this] {
        return worker()->requestCopyExternalPages(source->files(), sourcePageIds, sourceTemplates,
                                                  position);
    });
}

void CopyExternalPagesTask::finish()
{
    if (sourcePagesLocked) {
        source->unLockPages();
        sourcePagesLocked = false;
    }
    DocumentTask::finish();
}

void DeletePagesTask::execute()
{
    if (!initWorker())
        return;
    connect(worker().get(), &IDocumentWorker::pagesRemoved, this, &DeletePagesTask::onRemoved,
            Qt::QueuedConnection);
    finishLater([this] { return worker()->requestDeletePages(pages); });
}

void DeletePagesTask::onRemoved(quint64 id, QList<int> removed, QStringList pageIds)
{
    if (!isAwaitedJob(id))
        return;
    Document &document = *m_document;
    const int last = document.lastOpenedPage();
    document.applyPendingPageMap();
    document.setLastOpenedPage(pagetasks::lastPageAfterDelete(last, removed, document.pageCount()));
    document.setPageTags(pageIds, {}, {});
    document.storeChangesAndUpload();
    Q_EMIT document.pagesRemoved(removed);
}

void RestorePagesTask::execute()
{
    if (!initWorker())
        return;
    connect(worker().get(), &IDocumentWorker::pagesRestored, this, &RestorePagesTask::onRestored,
            Qt::QueuedConnection);
    finishLater([this] { return worker()->requestRestorePages(pageIds, order); });
}

void RestorePagesTask::onRestored(quint64 id, QList<int> restored, QStringList restoredIds)
{
    if (!isAwaitedJob(id))
        return;
    Document &document = *m_document;
    // The page opened last stays the one it was, wherever the pages put back move it.
    const QString lastId = document.pageIdAt(document.lastOpenedPage());
    document.applyPendingPageMap();
    const int last = document.pageNumberFromId(lastId);
    if (last >= 0)
        document.setLastOpenedPage(last);
    QList<int> places;
    for (const QString &page : std::as_const(restoredIds))
        places.append(document.pageNumberFromId(page));
    tagPagesAsBefore(document, pageTags, places, restoredIds);
    document.storeChangesAndUpload();
    if (!restored.isEmpty())
        Q_EMIT document.pagesAdded(restored);
    else
        Q_EMIT document.pageMapChanged();
}

void MovePagesTask::execute()
{
    if (!initWorker())
        return;
    connect(worker().get(), &IDocumentWorker::pagesMoved, this, &MovePagesTask::onMoved,
            Qt::QueuedConnection);
    finishLater([this] { return worker()->requestMovePages(pages, position); });
}

void MovePagesTask::onMoved(quint64 id, QList<int> from, QList<int> to)
{
    if (!isAwaitedJob(id))
        return;
    Document &document = *m_document;
    const int last = pagetasks::lastPageAfterMove(document.lastOpenedPage(), from, to);
    document.applyPendingPageMap();
    document.setLastOpenedPage(last);
    Q_EMIT document.pageTagsChanged(QStringList {document.pageIdAt(last)});
    document.storeChangesAndUpload();
    Q_EMIT document.pagesMoved(from, to);
}

void SetPageTemplateTask::execute()
{
    if (!initWorker())
        return;
    if (paperSize)
        worker()->requestSetExplicitPaperSize(worker()->pageIdAt(page), *paperSize);
    finishLater([this] { return worker()->requestSetTemplate(page, templateName); });
}

void SetPageTemplateTask::finish()
{
    applyAndStore(*m_document);
    DocumentTask::finish();
}

void SetPaperSizeTask::execute()
{
    if (!initWorker())
        return;
    if (page < 0 || !paperSize.isValid()) {
        // Ends at once: a task that waits for nothing would keep its entry-lock level, and
        // the document would never sync again.
        LOG_WARNING(lcEntryTasks, "page or paper size is invalid.");
        Q_EMIT failed(QStringLiteral("page or paper size is invalid."));
        return;
    }
    worker()->requestSetExplicitPaperSize(worker()->pageIdAt(page), paperSize);
    finishLater({});
}

void SetPaperSizeTask::finish()
{
    applyAndStore(*m_document);
    DocumentTask::finish();
}

std::shared_ptr<AddPageTask> makeAddPageTask(std::shared_ptr<Document> document, int insertIndex,
                                             std::optional<QString> templateName,
                                             std::optional<QSizeF> paperSize,
                                             std::optional<int> paperSizeFromPage, QUuid pageId)
{
    auto task = DocumentTask::create<AddPageTask>(std::move(document));
    if (!task)
        return {};
    task->insertIndex = insertIndex;
    task->templateName = std::move(templateName);
    task->paperSize = paperSize;
    task->paperSizeFromPage = paperSizeFromPage;
    task->pageId = pageId;
    return task;
}

std::shared_ptr<CopyPagesTask> makeCopyPagesTask(std::shared_ptr<Document> document,
                                                 QList<int> pages, int position)
{
    if (!DocumentTask::checkEditability(*document))
        return {};
    std::vector<PageTag> tags = document->pageTagsForPages(pages);
    auto task = DocumentTask::create<CopyPagesTask>(std::move(document));
    if (!task)
        return {};
    task->pages = std::move(pages);
    task->position = position;
    task->pageTags = std::move(tags);
    return task;
}

std::shared_ptr<CopyExternalPagesTask> makeCopyExternalPagesTask(std::shared_ptr<Document> source,
                                                                 std::shared_ptr<Document> target,
                                                                 QList<int> pages, int position)
{
    if (!DocumentTask::checkEditability(*source) || !DocumentTask::checkEditability(*target))
        return {};
    auto task = DocumentTask::create<CopyExternalPagesTask>(std::move(target));
    if (!task)
        return {};
    task->pageTags = source->pageTagsForPages(pages);
    QList<int> sorted = pages;
    std::sort(sorted.begin(), sorted.end());
    for (const int page : sorted) {
        task->sourcePageIds.append(source->pageIdAt(page));
        task->sourceTemplates.append(source->templateForPage(page));
    }
    task->source = std::move(source);
    task->pages = std::move(pages);
    task->position = position;
    return task;
}

std::shared_ptr<DeletePagesTask> makeDeletePagesTask(std::shared_ptr<Document> document,
                                                     QList<int> pages)
{
    if (!DocumentTask::checkEditability(*document))
        return {};
    std::vector<PageTag> tags = document->pageTagsForPages(pages);
    auto task = DocumentTask::create<DeletePagesTask>(std::move(document));
    if (task) {
        task->pages = std::move(pages);
        task->pageTags = std::move(tags);
    }
    return task;
}

std::shared_ptr<RestorePagesTask> makeRestorePagesTask(std::shared_ptr<Document> document,
                                                       QStringList pageIds, QStringList order)
{
    if (!DocumentTask::checkEditability(*document))
        return {};
    auto task = DocumentTask::create<RestorePagesTask>(std::move(document));
    if (!task)
        return {};
    task->pageIds = std::move(pageIds);
    task->order = std::move(order);
    return task;
}

std::shared_ptr<MovePagesTask> makeMovePagesTask(std::shared_ptr<Document> document,
                                                 QList<int> pages, int destination)
{
    if (!DocumentTask::checkEditability(*document))
        return {};
    auto task = DocumentTask::create<MovePagesTask>(std::move(document));
    if (!task)
        return {};
    task->pages = std::move(pages);
    task->position = destination;
    return task;
}

std::shared_ptr<SetPageTemplateTask> makeSetPageTemplateTask(std::shared_ptr<Document> document,
                                                             int page, QString templateName,
                                                             std::optional<QSizeF> paperSize)
{
    auto task = DocumentTask::create<SetPageTemplateTask>(std::move(document));
    if (!task)
        return {};
    task->page = page;
    task->templateName = std::move(templateName);
    task->paperSize = paperSize;
    return task;
}

std::shared_ptr<SetPaperSizeTask> makeSetPaperSizeTask(std::shared_ptr<Document> document, int page,
                                                       QSizeF paperSize)
{
    auto task = DocumentTask::create<SetPaperSizeTask>(std::move(document));
    if (!task)
        return {};
    task->page = page;
    task->paperSize = paperSize;
    return task;
}
